#include "mainwindow/spelling/SpellHighlighter.h"

#include "spelling/SpellChecker.h"
#include "spelling/SpellText.h"

#include <QTextDocument>

namespace qdx {

SpellHighlighter::SpellHighlighter(SpellChecker& checker, QTextDocument* doc)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), m_checker(checker)
{
    m_walker.setInterval(0);
    connect(&m_walker, &QTimer::timeout, this, &SpellHighlighter::Step);
    // Connected before the highlighter's own reaction, so the kind of an edit is known when
    // its paragraphs come up. A card being loaded has no undo, and comes piece by piece.
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int, int removed, int added) {
        m_typing = removed + added <= kTypedChars && doc->isUndoRedoEnabled();
        if (m_typing) QTimer::singleShot(0, this, [this] { m_typing = false; });
    });
    setDocument(doc);
    Restart();
}

void SpellHighlighter::Restart()
{
    // States below 1 are the document's own (-1: never seen).
    ++m_round;
    m_resume = 0;
    m_walker.start();
}

bool SpellHighlighter::IsDone() const { return !m_walker.isActive(); }

bool SpellHighlighter::InBudget()
{
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_turn.start();
        QTimer::singleShot(0, this, [this] { m_turnOpen = false; });
    }
    return m_turn.elapsed() < kSliceMs;
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    Q_UNUSED(text);
    const QTextBlock block = currentBlock();
    // A paragraph typed in is checked now; a whole card loaded is checked as far as one
    // slice allows, the walker does the rest.
    if (block != m_forced && !m_typing && !InBudget()) {
        setCurrentBlockState(0);  // unchecked: the walker comes back for it
        if (!m_walker.isActive()) {
            m_resume = 0;
            m_walker.start();
        } else {
            m_resume = qMin(m_resume, block.blockNumber());
        }
        return;
    }
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const SpellWord& w : MisspelledWords(block, m_checker)) setFormat(w.start, w.length, mark);
    setCurrentBlockState(m_round);
}

void SpellHighlighter::Step()
{
    QTextDocument* doc = document();
    if (!doc) {
        m_walker.stop();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    QTextBlock b = doc->findBlockByNumber(m_resume);
    for (; b.isValid(); b = b.next()) {
        if (slice.elapsed() >= kSliceMs) {
            m_resume = b.blockNumber();
            return;
        }
        if (b.userState() == m_round) continue;
        m_forced = b;
        rehighlightBlock(b);
        m_forced = QTextBlock();
    }
    m_walker.stop();
    Q_EMIT done();
}

bool SpellHighlighter::MisspelledAt(int position, int* start, int* length) const
{
    const QTextDocument* doc = document();
    if (!doc) return false;
    const QTextBlock b = doc->findBlock(position);
    if (!b.isValid()) return false;
    const int at = position - b.position();
    for (const SpellWord& w : MisspelledWords(b, m_checker))
        if (at >= w.start && at <= w.start + w.length) {
            *start = b.position() + w.start;
            *length = w.length;
            return true;
        }
    return false;
}

}  // namespace qdx
