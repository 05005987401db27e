#pragma once

// Find or replace in the card: the text to find, the replacement (when replacing), match case
// and whole words.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace qdx {

class FindInCardDialog : public QDialog {
    Q_OBJECT
public:
    FindInCardDialog(const QString& text, const QString& replacement, bool matchCase, bool wholeWords, bool replace,
                     QWidget* parent = nullptr);

    QString text() const;
    QString replacement() const;
    bool matchCase() const;
    bool wholeWords() const;

    // Shows the dialog; on OK with something to find, the arguments take its values. False:
    // cancelled, or nothing to find.
    static bool edit(QWidget* parent, QString& text, QString& replacement, bool& matchCase, bool& wholeWords,
                     bool replace);

private:
    QLineEdit* m_what;
    QLineEdit* m_with;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
};

}  // namespace qdx
