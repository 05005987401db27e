/*
 * Splits text into checkable words, filters them through the spell checker and steps a cursor over
 * the ones that fail. SpellWords works on plain text, and MisspelledWords adds what only the
 * document knows, namely which ranges are links or objects. SpellCheckRun::next() finds a word
 * from m_pos on and selects it in m_cursor; the caller then ignores, adds or changes it, which
 * moves m_pos past it, and calls next() again. Calling next() twice without such a step finds the
 * same word again.
 */
#include "spelling/SpellText.h"

#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "spelling/SpellChecker.h"

#include <QTextBlock>
#include <QTextDocument>

namespace qdx {

namespace {

bool IsApostrophe(QChar c) { return c == u'\'' || c == u'\u2019'; }
bool IsWordChar(QChar c) { return c.isLetter() || c.isMark(); }
// An inline object such as an image shows up in the text as one replacement character, so it
// separates words like a space does.
bool IsBlank(QChar c) { return c.isSpace() || c == QChar::ObjectReplacementCharacter; }

}  // namespace

QList<SpellWord> SpellWords(QStringView text)
{
    QList<SpellWord> words;
    const QList<FoundAddress> addresses = FindAddresses(text);
    qsizetype nextAddress = 0;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        // One blank-separated token at a time.
        while (i < n && IsBlank(text[i])) ++i;
        const int tokenStart = i;
        while (i < n && !IsBlank(text[i])) ++i;
        const int tokenEnd = i;
        if (tokenStart == tokenEnd) continue;
        const QStringView token = text.mid(tokenStart, tokenEnd - tokenStart);
        if (token.contains(u'@')) continue;
        // Addresses that end before this token are dropped for good, so each is passed once. This
        // relies on FindAddresses returning them in text order.
        while (nextAddress < addresses.size() &&
               addresses[nextAddress].start + addresses[nextAddress].length <= tokenStart)
            ++nextAddress;
        int j = tokenStart;
        while (j < tokenEnd) {
            if (!IsWordChar(text[j])) {
                ++j;
                continue;
            }
            const int b = j;
            // An apostrophe counts only between letters: 'don't' in single quotes gives start 1,
            // length 5, and "dogs'" gives "dogs".
            while (j < tokenEnd &&
                   (IsWordChar(text[j]) || (IsApostrophe(text[j]) && j + 1 < tokenEnd && IsWordChar(text[j + 1]))))
                ++j;
            const int e = j;
            // In "x86" the run "x" is followed by a digit and is dropped; in "my_file" both parts
            // touch the underscore. The range test covers words at either end of the text.
            const auto touches = [&](int at) { return at >= 0 && at < n && (text[at].isDigit() || text[at] == u'_'); };
            bool inAddress = false;
            // Both ranges exclude their end, so a word that starts exactly where an address ends
            // is not part of it.
            for (qsizetype a = nextAddress; a < addresses.size() && addresses[a].start < e; ++a)
                if (addresses[a].start + addresses[a].length > b) inAddress = true;
            if (!touches(b - 1) && !touches(e) && !inAddress) words.append({b, e - b});
        }
    }
    return words;
}

QList<SpellWord> MisspelledWords(const QTextBlock& block, const SpellChecker& checker)
{
    QList<SpellWord> out;
    const QString text = block.text();
    // The ranges of links and objects in the paragraph.
    QList<QPair<int, int>> skipped;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat cf = f.charFormat();
        // Fragment positions count from the start of the document, while SpellWord counts from the
        // start of the paragraph, so the block's position is subtracted.
        if (cf.isAnchor() || !cf.stringProperty(RichProp::Tag).isEmpty() || cf.isImageFormat() ||
            cf.objectType() != QTextFormat::NoObject)
            skipped.append({f.position() - block.position(), f.position() - block.position() + f.length()});
    }
    for (const SpellWord& w : SpellWords(text)) {
        bool skip = false;
        // One shared character is enough: a word only partly inside a link is left out whole.
        for (const auto& [from, to] : skipped)
            if (w.start < to && w.start + w.length > from) skip = true;
        if (!skip && !checker.isCorrect(text.mid(w.start, w.length))) out.append(w);
    }
    return out;
}

SpellCheckRun::SpellCheckRun(QTextDocument& doc, SpellChecker& checker) : m_doc(doc), m_checker(checker) {}

bool SpellCheckRun::next()
{
    // Words chosen for Change All are replaced on the way, without stopping.
    for (;;) {
        m_cursor = QTextCursor();
        for (QTextBlock b = m_doc.findBlock(m_pos); b.isValid() && m_cursor.isNull(); b = b.next()) {
            // The paragraph is checked afresh at each call, so words ignored or added since the
            // last stop no longer turn up, and positions are right after a replacement changed the
            // length.
            for (const SpellWord& w : MisspelledWords(b, m_checker)) {
                const int at = b.position() + w.start;
                // m_pos may lie in the middle of the first paragraph; words before it were dealt
                // with earlier.
                if (at < m_pos) continue;
                m_cursor = QTextCursor(&m_doc);
                m_cursor.setPosition(at);
                m_cursor.setPosition(at + w.length, QTextCursor::KeepAnchor);
                break;
            }
        }
        if (m_cursor.isNull()) {
            // This position is past the last block, so further calls find nothing and return false
            // too.
            m_pos = m_doc.characterCount();
            return false;
        }
        // The match is exact, so a choice made for "teh" leaves "Teh" to be asked about.
        const auto it = m_changeAll.constFind(word());
        if (it == m_changeAll.constEnd()) return true;
        replace(*it);
    }
}

QStringList SpellCheckRun::suggestions() const { return m_checker.suggest(word()); }

void SpellCheckRun::ignore()
{
    if (m_cursor.isNull()) return;
    m_pos = m_cursor.selectionEnd();
}

void SpellCheckRun::ignoreAll()
{
    // Without a current word, word() is empty, which the checker disregards.
    m_checker.ignoreAll(word());
    ignore();
}

void SpellCheckRun::add()
{
    m_checker.addCustomWord(word());
    (void)m_checker.saveCustomDictionary();
    ignore();
}

void SpellCheckRun::replace(const QString& to)
{
    // The replacement keeps the format of the word's first letter.
    m_cursor.insertText(to);
    // The cursor now stands behind the inserted text. The replacement itself is therefore not
    // checked, and one that is misspelled or contains the old word cannot make next() loop
    // forever.
    m_pos = m_cursor.position();
    ++m_changes;
}

void SpellCheckRun::change(const QString& to)
{
    if (!m_cursor.isNull()) replace(to);
}

void SpellCheckRun::changeAll(const QString& to)
{
    if (m_cursor.isNull()) return;
    // The word must be read before replace(), which removes the selection that word() returns.
    m_changeAll.insert(word(), to);
    replace(to);
}

}  // namespace qdx
