#pragma once

// Which words of card text are checked, and a spelling check that walks a document word by
// word for the spelling dialog.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextCursor>

class QTextBlock;
class QTextDocument;

namespace qdx {

class SpellChecker;

struct SpellWord {
    int start = 0;
    int length = 0;
    bool operator==(const SpellWord&) const = default;
};

// The words of a text that spelling looks at: runs of letters (accented ones and combining
// marks included) with apostrophes inside them. Web and e-mail addresses, anything holding
// an @, and words touching a digit or an underscore (part numbers, file names) are left out.
QList<SpellWord> SpellWords(QStringView text);

// The misspelled words of one paragraph; link text and objects are left out.
QList<SpellWord> MisspelledWords(const QTextBlock& block, const SpellChecker& checker);

// The spelling dialog's walk through a document from its start.
class SpellCheckRun {
public:
    SpellCheckRun(QTextDocument& doc, SpellChecker& checker);

    // Moves to the next misspelled word (replacing words chosen for Change All on the way).
    // False at the end of the document.
    bool next();
    // The misspelled word found by next(), selected.
    QTextCursor current() const { return m_cursor; }
    QString word() const { return m_cursor.selectedText(); }
    QStringList suggestions() const;

    void ignore();
    void ignoreAll();
    // Adds the word to the custom dictionary and saves it.
    void add();
    void change(const QString& to);
    // This word and every later one like it.
    void changeAll(const QString& to);
    // How many words were replaced.
    int changes() const { return m_changes; }

private:
    void replace(const QString& to);

    QTextDocument& m_doc;
    SpellChecker& m_checker;
    QTextCursor m_cursor;
    int m_pos = 0;
    QHash<QString, QString> m_changeAll;
    int m_changes = 0;
};

}  // namespace qdx
