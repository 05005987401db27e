/*
 * Small text routines for identifiers, stamps, titles, tag attributes, phone numbers and
 * searching, which keep no state between calls. Stamps are written in one fixed form but read more
 * loosely, and attributes are encoded on writing and decoded on reading, so each pair must change
 * together. The phone search cuts text into words and tests each with the token check. Search
 * positions count from 1, with 0 for not found.
 */
#include "core/Helpers.h"

#include "core/XmlTree.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace qdx {

// Just the GUID is upper-cased; the prefix keeps its letter case.
QString NewUID(const QString& prefix) { return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString FormatStamp(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss:zzz")); }

// "2024.3.5 9:07" gives 5 March 2024, 09:07:00. The pattern checks the shape alone, so a date such
// as 2023.2.30 passes it and is turned down by QDate.
QDateTime ParseStamp(const QString& stamp)
{
    // Date "y.m.d", then optionally a time "h:n[:s[:z]]"; milliseconds are ignored.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})\.(\d{1,2})\.(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?::\d*)?)?\s*$)"));
    const auto m = re.match(stamp);
    if (!m.hasMatch()) return QDateTime();
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return QDateTime();
    QTime time(0, 0);
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        // Seconds are optional and count as 0 when left out.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!time.isValid()) return QDateTime();
    }
    return QDateTime(date, time);
}

// Parsing first also pads the parts: "2024.3.5 9:07" comes out as "2024.03.05 09:07".
QString FormatStampShort(const QString& stamp)
{
    const QDateTime dt = ParseStamp(stamp);
    if (!dt.isValid()) return QString();
    return dt.toString(QStringLiteral("yyyy.MM.dd HH:mm"));
}

namespace {

bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

}  // namespace

// A text that is short enough and has no line breaks is returned unchanged. Otherwise characters
// are copied one by one until the next would pass the limit.
QString OneLineTitle(const QString& text, bool* cut)
{
    if (cut) *cut = false;
    if (text.size() <= kMaxTitleLength && std::none_of(text.begin(), text.end(), IsLineBreak)) return text;
    QString out;
    out.reserve(std::min(text.size(), kMaxTitleLength));
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool space = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (IsLineBreak(c)) {
            // The space is only noted here and written before the next kept character, so
            // "a\r\n\nb" gives "a b" and breaks at either end leave nothing.
            space = !out.isEmpty();
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
        // Counts the waiting space and both halves of a pair: with 999 characters out, a pair
        // would make 1001, so it is left out whole.
        if (out.size() + (space ? 1 : 0) + (pair ? 2 : 1) > kMaxTitleLength) break;
        if (space) out += u' ';
        space = false;
        out += c;
        if (pair) out += text[++i];
    }
    // Stopped at the limit: only line breaks left over lose nothing.
    if (cut) *cut = std::any_of(text.begin() + i, text.end(), [](QChar c) { return !IsLineBreak(c); });
    return out;
}

// The ellipsis comes on top of the limit, so the result can be kMaxTitleLength + 1 characters
// long.
QString ShownTitle(const QString& title)
{
    bool cut = false;
    QString shown = OneLineTitle(title, &cut);
    if (cut) shown += QChar(0x2026);
    return shown;
}

QString EncodeAttrText(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('>'), QLatin1String("{[gt]}"));
}

QString DecodeAttrText(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1String("{[gt]}"), QLatin1String(">"));
}

// A value equal to the default is stored as no attribute at all. GetTagAttr returns an empty
// string for that, not the default, so a caller with another default must supply it when reading.
void SetTagAttr(XmlElement* tag, std::string_view name, const QString& value, const QString& defaultValue)
{
    if (!tag) return;
    if (value == defaultValue) {
        tag->removeAttribute(name);
        return;
    }
    tag->setAttribute(name, EncodeAttrText(value));
}

QString GetTagAttr(const XmlElement* tag, std::string_view name)
{
    if (!tag) return QString();
    const XmlAttribute* a = tag->findAttribute(name);
    if (!a) return QString();
    QString v = a->valueQ();
    if (v.contains(QLatin1String("{[gt]}"))) return DecodeAttrText(v);
    return v;
}

QString LettersToDigits(const QString& text)
{
    // Indexed by letter from A to Z, so it must hold 26 digits: "Flowers" becomes "3569377".
    static const char keypad[] = "22233344455566677778889999";
    QString out = text;
    for (QChar& c : out) {
        char16_t u = c.unicode();
        // Maps lower case to upper case, for ASCII letters alone.
        if (u >= 'a' && u <= 'z') u = char16_t(u - 32);
        if (u >= 'A' && u <= 'Z') c = QLatin1Char(keypad[u - 'A']);
    }
    return out;
}

// minLength is compared with all characters left after trimming, punctuation included: "555-01"
// counts as 6. No digit is required, and a minLength of 0 or less accepts an empty text.
bool IsPhoneNumberToken(const QString& text, int minLength)
{
    // Only the blank is trimmed, as a dialing string may legitimately hold other characters.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    if (e - b < minLength) return false;
    static const QString allowed = QStringLiteral(" #()*+,-./[]{}");
    for (qsizetype i = b; i < e; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        if (c.unicode() < 128 && allowed.contains(c)) continue;
        return false;
    }
    return true;
}

// Returns the first word that passes. In "call 555-0123" with minLength 7, "call" fails and the 8
// characters of "555-0123" pass. Since blanks end a word, "555 1234" is tested as two short ones.
QString FindPhoneNumber(const QString& text, int minLength)
{
    // The added blank makes the loop test the last word too.
    const QString s = text + QLatin1Char(' ');
    // Three hyphens in a row anywhere in the text mean no number is looked for.
    if (s.contains(QLatin1String("---"))) return QString();
    QString word;
    for (const QChar c : s) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ') ||
            c == QLatin1Char(';')) {
            if (IsPhoneNumberToken(word, minLength)) return word;
            word.clear();
        } else {
            word += c;
        }
    }
    return QString();
}

int PosFrom(const QString& pattern, const QString& text, int start)
{
    if (pattern.isEmpty()) return 0;
    // Turns the 1-based start into an index; 0 or less searches from the beginning.
    const qsizetype from = start <= 0 ? 0 : start - 1;
    if (from >= text.size()) return 0;
    const qsizetype i = text.indexOf(pattern, from, Qt::CaseSensitive);
    return i < 0 ? 0 : int(i + 1);
}

// A word ends at a blank or at either end of the text, so "cat" is not found in "cat, dog".
int PosWholeWord(const QString& pattern, const QString& text)
{
    if (pattern.isEmpty()) return 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype i = text.indexOf(pattern, from, Qt::CaseSensitive);
        if (i < 0) return 0;
        const qsizetype end = i + pattern.size();
        const bool startOk = i == 0 || text[i - 1] == QLatin1Char(' ');
        const bool endOk = end == text.size() || text[end] == QLatin1Char(' ');
        if (startOk && endOk) return int(i + 1);
        // Moves on by one character, not by the pattern's length, so overlapping places are tried:
        // "a a" in "ba a a" fails at 2 and is found at 4.
        from = i + 1;
    }
}

// Blanks separate words and double quotes keep blanks inside one: foo "bar baz" Foo gives foo and
// bar baz.
QStringList SplitSearchWords(const QString& text)
{
    QStringList words;
    QString current;
    auto add = [&] {
        if (current.isEmpty()) return;
        // Repeats in any letter case are dropped and the first spelling stays.
        if (!words.contains(current, Qt::CaseInsensitive)) words << current;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ')) {
            add();
            current.clear();
        } else if (c == QLatin1Char('"')) {
            // Collects up to the closing quote, or to the end of the text if there is none.
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != QLatin1Char('"')) current += text[j++];
            add();
            i = j;  // at the closing quote (or past the end)
        } else {
            current += c;
        }
    }
    add();
    return words;
}

}  // namespace qdx
