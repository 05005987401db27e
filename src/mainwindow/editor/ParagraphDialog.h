#pragma once

// The paragraph dialog: indents, spacing, alignment, borders and background of a paragraph
// style, on two pages.

#include "richtext/StyleSheet.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace qdx {

class ParagraphDialog : public QDialog {
    Q_OBJECT
public:
    // page 0: indents and spacing, 1: borders and background.
    ParagraphDialog(const ParaStyle& style, int page, QWidget* parent = nullptr);

    // The style with what the dialog shows.
    ParaStyle style() const;

    // Shows the dialog; on OK the style takes its values. False: cancelled.
    static bool edit(QWidget* parent, ParaStyle& style, int page);

private:
    QPushButton* colourButton(QColor& colour);

    ParaStyle m_style;
    QComboBox* m_align;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_right;
    QDoubleSpinBox* m_first;
    QDoubleSpinBox* m_before;
    QDoubleSpinBox* m_after;
    QSpinBox* m_spacing;
    QComboBox* m_borderStyle;
    QSpinBox* m_borderWidth;
    QCheckBox* m_sides[4];  // left, top, right, bottom
    QCheckBox* m_noBack;
    QColor m_borderColor;
    QColor m_backColor;
};

}  // namespace qdx
