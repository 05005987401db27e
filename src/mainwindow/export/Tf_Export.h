#pragma once

// The export options below the export file dialog's own controls: which cards, titles only,
// and a page break after each card.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFileDialog;

namespace qdx {

class Tf_Export : public QWidget {
    Q_OBJECT
public:
    explicit Tf_Export(bool pageBreaks, QWidget* parent = nullptr);

    // Places a panel below the controls of a (non-native) file dialog, which owns it from then
    // on and grows by its height.
    static Tf_Export* CreateForDialog(QFileDialog* dialog, bool pageBreaks);

    int Cards() const;
    bool ListOnly() const;
    bool PageBreaks() const;

private:
    QComboBox* m_cards;
    QCheckBox* m_listOnly;
    QCheckBox* m_pageBreaks;
};

}  // namespace qdx
