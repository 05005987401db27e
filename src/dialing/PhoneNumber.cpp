/*
 * Finds a telephone number among a card's texts and turns it into a dial string. DetectPhoneNr()
 * tries its sources in a fixed order and stops at the first that yields something; ItemTexts()
 * splits a body into pieces to search. PrepareDialString() has to run before ModemDialDigits(),
 * which drops most letters.
 */
#include "dialing/PhoneNumber.h"

#include "core/Helpers.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace qdx {

namespace {

// Qt's document text can hold Unicode paragraph and line separators where plain text has a
// newline, so both end a word.
bool IsWordEnd(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u';' || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

}  // namespace

QString WordAfterPrefix(const QString& text, const QString& prefix)
{
    // An empty prefix would match at position 0 and return the first word of the text.
    if (prefix.isEmpty()) return QString();
    const qsizetype at = text.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at < 0) return QString();
    qsizetype b = at + prefix.size();
    while (b < text.size() && text[b] == u' ') ++b;
    qsizetype e = b;
    while (e < text.size() && !IsWordEnd(text[e])) ++e;
    return text.mid(b, e - b);
}

QString DetectPhoneNr(const PhoneSources& s)
{
    if (!s.stored.isEmpty()) return s.stored;
    if (s.detectFromTitle) {
        const QString n = FindPhoneNumber(s.title, s.minLength);
        if (!n.isEmpty()) return n;
    }
    if (!s.prefix.isEmpty()) {
        // This word is taken as it stands: minLength applies only to numbers found in the title
        // and the items.
        const QString n = WordAfterPrefix(s.textFromCaret, s.prefix);
        if (!n.isEmpty()) return n;
    }
    for (const QString& item : s.items) {
        const QString n = FindPhoneNumber(item, s.minLength);
        if (!n.isEmpty()) return n;
    }
    return QString();
}

QStringList ItemTexts(const QTextDocument& doc)
{
    QStringList items;
    // Table cells are blocks of the document too, so one walk over the blocks sees them.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A fragment is a run of one character format, so a number that is partly bold falls into
        // two items.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QStringList pieces = f.text().split(u'\t');
            for (const QString& p : pieces)
                if (!p.isEmpty()) items << p;
        }
    }
    return items;
}

QString PrepareDialString(const QString& number, const QString& dialPrefix, bool lettersAsDigits)
{
    const QString d = dialPrefix + number;
    return lettersAsDigits ? LettersToDigits(d) : d;
}

QString ModemDialDigits(const QString& dialString)
{
    static const QString allowed = QStringLiteral("0123456789*#+,WwPp!@");
    QString out;
    // For example, "(555) 12-34w5" becomes "5551234W5".
    for (const QChar c : dialString)
        if (allowed.contains(c)) out += c.toUpper();
    return out;
}

}  // namespace qdx
