#pragma once

// "Export to delimited file": the fields, the strings around fields and card-text lines, the
// quick settings and a live preview of the first cards. The lines themselves come from
// exchange/CsvExport, the same code the file is written with.

#include "exchange/CsvExport.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace qdx {

class TCard;

class Tf_Export_csv : public QDialog {
    Q_OBJECT
public:
    Tf_Export_csv(const QList<TCard*>& cards, const CsvOptions& initial, QWidget* parent = nullptr);

    CsvOptions Options() const;
    void SetOptions(const CsvOptions& o);
    // Rebuilds the preview from the first cards.
    void ExportSample();
    QString PreviewText() const;

private:
    void SampleCountChanged();
    void QuickSetting(int index);

    QList<TCard*> m_cards;
    int m_sampleCount = 5;
    bool m_filling = false;
    QRadioButton* m_single;
    QRadioButton* m_multi;
    QCheckBox* m_title;
    QCheckBox* m_created;
    QCheckBox* m_modified;
    QCheckBox* m_phone;
    QCheckBox* m_text;
    QCheckBox* m_firstLine;
    QCheckBox* m_bom;
    QLineEdit* m_bf;
    QLineEdit* m_af;
    QLineEdit* m_bc;
    QLineEdit* m_ac;
    QCheckBox* m_lineOn;
    QLineEdit* m_line;
    QLineEdit* m_count;
    QComboBox* m_quick;
    QGroupBox* m_previewBox;
    QPlainTextEdit* m_preview;
};

}  // namespace qdx
