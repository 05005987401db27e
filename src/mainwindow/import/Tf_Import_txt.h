#pragma once

// The "Import text file" wizard: three pages that ask for the delimiter and qualifier, the
// fields and the title field, and show the resulting cards. It only asks; splitting and the
// cards are made by exchange/DelimitedText.

#include "exchange/DelimitedText.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qdx {

class Tf_Import_txt : public QDialog {
    Q_OBJECT
public:
    // text: the file as decoded; its records follow the reading chosen on page 1.
    Tf_Import_txt(const QString& text, const TxtImportSettings& defaults, QWidget* parent = nullptr);

    // The choices as they stand.
    TxtImportSettings Settings() const;
    int Page() const;
    void Next();
    void Back();

private:
    void readPage1();
    void readPage2();
    void readPage3();
    void setPage(int page);
    void enterPage2();
    void enterPage3();
    void ShowSelectedCard();
    void delimiterChosen(int option);
    void titleRule();

    QString m_text;
    QStringList m_lines;  // the records
    TxtImportSettings m_s;
    bool m_filling = false;

    QStackedWidget* m_pages;
    QRadioButton* m_delimiters[4];
    QLineEdit* e_Delimiter;
    QCheckBox* chb_FirstRow;
    QComboBox* cb_TextQualifier;
    QCheckBox* chb_Rfc4180;
    QPlainTextEdit* m_Text;
    QListWidget* chlb_fields;
    QPushButton* b_CheckAll;
    QPushButton* b_UncheckAll;
    QComboBox* cb_TitleField;
    QCheckBox* chb_IncludeFieldNames;
    QCheckBox* chb_IncludeTitleField;
    QCheckBox* chb_IgnoreEmptyLines;
    QListWidget* lb_titles;
    QPlainTextEdit* m_Card;
    QPushButton* b_back;
    QPushButton* b_next;
    QPushButton* b_Cancel;
};

// Shows the wizard; true when it ended with Finish (settings then hold the choices).
bool RunTextImportWizard(QWidget* parent, const QString& text, TxtImportSettings& settings);

}  // namespace qdx
