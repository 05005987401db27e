#pragma once

// The "Spelling" dialog: walks the card from its start, shows each misspelled word selected
// in the editor with suggestions, and offers Ignore, Ignore All, Add, Change and Change All.
// Window-modal without a nested event loop; it ends with finished().

#include "spelling/SpellText.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace qdx {

class SpellChecker;

class SpellDialog : public QDialog {
    Q_OBJECT
public:
    SpellDialog(QTextEdit& editor, SpellChecker& checker, QWidget* parent);

    // Finds the first word; false (and nothing shown) when the card has none.
    bool Start();

    QLineEdit* NotInDictionary() const { return m_word; }
    QLineEdit* ChangeTo() const { return m_changeTo; }
    QListWidget* Suggestions() const { return m_suggestions; }
    QPushButton* Button(const QString& objectName) const;
    int Changes() const { return m_run.changes(); }

Q_SIGNALS:
    // A word went into the custom dictionary or the ignore list.
    void wordsAccepted();

private:
    void Advance();
    void Show();

    QTextEdit& m_editor;
    SpellCheckRun m_run;
    QLineEdit* m_word = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
};

}  // namespace qdx
