#pragma once

// Live spell checking: misspelled words of the editor's document get a wavy red underline
// that lives in the layout only (the card's formatting is untouched). Typing rechecks the
// paragraph typed in at once; a whole card (a card shown, the dictionaries changed) is checked
// a slice at a time from the event loop, so a long card never holds up typing.

#include <QElapsedTimer>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>

namespace qdx {

class SpellChecker;
struct SpellWord;

class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(SpellChecker& checker, QTextDocument* doc);

    // Checks every paragraph again (old marks stay until their paragraph is checked anew).
    void Restart();
    // Every paragraph has been checked since the last change of the dictionaries.
    bool IsDone() const;
    // The misspelled word at a document position: its start in the document and its length.
    bool MisspelledAt(int position, int* start, int* length) const;

    // Time one event-loop turn may spend checking before the rest waits for the next slice.
    static constexpr int kSliceMs = 8;
    // An edit up to this size (typing, a word replaced) is checked at once, whatever it takes.
    static constexpr int kTypedChars = 1000;

Q_SIGNALS:
    void done();

protected:
    void highlightBlock(const QString& text) override;

private:
    bool InBudget();
    void Step();

    SpellChecker& m_checker;
    int m_round = 1;  // a paragraph whose state is the round is checked
    QTextBlock m_forced;
    QTimer m_walker;
    QElapsedTimer m_turn;
    bool m_turnOpen = false;
    bool m_typing = false;
    int m_resume = 0;  // block number the walker goes on from
};

}  // namespace qdx
