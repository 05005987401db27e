/*
 * Turns cards into delimited text and writes it as UTF-8. CsvHeaderLine and CsvCardLines make the
 * lines; both first ask DetectCsvDialect whether the field strings amount to a plain separator,
 * and then quote and join the fields, or else put the strings around them as typed. CsvLines
 * collects these lines in memory, WriteCsv sends them to a device in chunks, and ExportCsvFile
 * runs WriteCsv through WriteFileSafely. Field names and field values must keep the same order,
 * and CsvHeaderSeparator holds the names a second time to recognise a header on import.
 */
#include "exchange/CsvExport.h"

#include "core/CardModel.h"
#include "core/SafeFile.h"

#include <QIODevice>

#include <algorithm>

namespace qdx {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Names as the header line writes them, in field order.
QStringList fieldNames(const CsvOptions& o)
{
    // CsvHeaderSeparator compares against the same literals in the same order; changing one here
    // without the other makes the import miss the header.
    QStringList n{QStringLiteral("Title")};
    if (o.createdAt) n << QStringLiteral("Date Created");
    if (o.modifiedAt) n << QStringLiteral("Date Modified");
    if (o.phoneNr) n << QStringLiteral("Phone Nr.");
    if (o.cardText) n << QStringLiteral("Card Text");
    return n;
}

// Follows the order and conditions of fieldNames except for the card text, which CsvCardLines adds
// itself because the two output forms place it differently.
QStringList fieldValues(const CsvOptions& o, const CsvCard& c)
{
    QStringList v{c.title};
    if (o.createdAt) v << c.created;
    if (o.modifiedAt) v << c.modified;
    if (o.phoneNr) v << c.phone;
    return v;
}

QString wrapped(const CsvOptions& o, const QString& s) { return o.beforeField + s + o.afterField; }

}  // namespace

void CsvOptions::ApplyQuickSetting(int index)
{
    // Any index but 0 and 1 leaves the options untouched.
    if (index < 0 || index > 1) return;
    singleLine = true;
    firstLine = true;
    // Nothing before and one separator after is what DetectCsvDialect reads as a dialect that
    // quotes on demand.
    beforeField.clear();
    afterField = index == 0 ? QStringLiteral(",") : QStringLiteral("\t");
}

QStringList CsvOptions::QuickSettingNames()
{
    return {QStringLiteral("Comma Separated Values"), QStringLiteral("Tab Separated Values")};
}

std::optional<CsvDialect> DetectCsvDialect(const QString& beforeField, const QString& afterField)
{
    if (afterField.isEmpty()) return std::nullopt;
    // The last character has to be the separator. With a quote before and a quote plus comma
    // after, sep is the comma and rest the quote, so every field is quoted; a comma followed by a
    // space ends in a space and makes no dialect.
    const QChar sep = afterField.back();
    if (sep != QLatin1Char(',') && sep != QLatin1Char(';') && sep != QLatin1Char('\t') && sep != QLatin1Char('|'))
        return std::nullopt;
    const QString rest = afterField.chopped(1);
    if (beforeField.isEmpty() && rest.isEmpty()) return CsvDialect{sep, false};
    if (beforeField == QLatin1String("\"") && rest == QLatin1String("\"")) return CsvDialect{sep, true};
    return std::nullopt;
}

QString QuoteCsvField(const QString& value, const CsvDialect& dialect)
{
    // Outside quotes a tab or any other control character separates fields when read back.
    const bool needs = dialect.alwaysQuote || value.contains(dialect.separator) || value.contains(QLatin1Char('"')) ||
                       std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 32; });
    // Otherwise say "hi" becomes "say ""hi""".
    if (!needs) return value;
    QString q = value;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

std::optional<QChar> CsvHeaderSeparator(const QString& line)
{
    static const QStringList kOptional = {QStringLiteral("Date Created"), QStringLiteral("Date Modified"),
                                          QStringLiteral("Phone Nr."), QStringLiteral("Card Text")};
    for (const QChar sep : {u',', u';', u'\t', u'|'}) {
        // A plain split is enough, since none of the known names holds a separator.
        QStringList names = line.split(sep);
        if (names.size() < 2) continue;
        // Either every name quoted (the always-quoted form) or none.
        const auto quoted = [](const QString& n) { return n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'); };
        const bool allQuoted = std::all_of(names.cbegin(), names.cend(), quoted);
        if (allQuoted)
            for (QString& n : names) n = n.mid(1, n.size() - 2);
        if (names.first() != QLatin1String("Title")) continue;
        qsizetype next = 0;
        bool inOrder = true;
        for (qsizetype i = 1; i < names.size() && inOrder; ++i) {
            // Searching on from the last hit enforces the order and refuses repeats: Title, Phone
            // Nr., Date Created finds index 2, then searches from 3 and fails.
            const qsizetype at = kOptional.indexOf(names[i], next);
            inOrder = at >= 0;
            next = at + 1;
        }
        if (inOrder) return sep;
    }
    return std::nullopt;
}

CsvCard CsvCard::From(const TCard& card, bool withText)
{
    CsvCard c{card.Title(), card.CreatedFormated(), card.ModifiedFormated(), card.PhoneNr(), {}};
    // Without the text the items stay empty and the card's XML is not read.
    if (withText) c.items = cardItemTexts(card.XMLtag());
    return c;
}

QString CsvHeaderLine(const CsvOptions& o)
{
    if (!o.firstLine) return {};
    const QStringList names = fieldNames(o);
    if (const auto d = DetectCsvDialect(o.beforeField, o.afterField)) {
        QStringList q;
        for (const QString& n : names) q << QuoteCsvField(n, *d);
        return q.join(d->separator);
    }
    // Here the last name keeps its afterField too, unlike the joined form above.
    QString line;
    for (const QString& n : names) line += wrapped(o, n);
    return line;
}

QStringList CsvCardLines(const CsvOptions& o, const CsvCard& card)
{
    QStringList lines;
    if (const auto d = DetectCsvDialect(o.beforeField, o.afterField)) {
        QStringList fields;
        for (const QString& v : fieldValues(o, card)) fields << QuoteCsvField(v, *d);
        if (o.cardText) {
            // One field: paragraphs apart by a space on a single line, by a line break otherwise.
            QString text;
            for (const BodyItemText& item : card.items) {
                // The break goes before a paragraph, not after it, so the text neither starts nor
                // ends with one. A CR LF inside makes QuoteCsvField quote the field.
                if (item.startsParagraph && !text.isEmpty()) text += o.singleLine ? QStringLiteral(" ") : kCrLf;
                text += o.beforeLine + (item.tab ? QStringLiteral("\t") : item.text) + o.afterLine;
            }
            fields << QuoteCsvField(text, *d);
        }
        lines << fields.join(d->separator);
        // The separator line becomes a record of its own with a single field.
        if (o.cardText && o.lineBetween) lines << QuoteCsvField(o.lineText, *d);
        return lines;
    }

    QString fieldLine;
    for (const QString& v : fieldValues(o, card)) fieldLine += wrapped(o, v);
    lines << fieldLine;
    if (!o.cardText) return lines;
    if (o.singleLine) {
        QString joined;
        for (const BodyItemText& item : card.items) joined += o.beforeLine + item.text + o.afterLine;
        lines << joined;
    } else {
        for (const BodyItemText& item : card.items) lines << o.beforeLine + item.text + o.afterLine;
        // An empty line closes the card in the multi line form.
        lines << QString();
    }
    if (o.lineBetween) lines << o.lineText;
    return lines;
}

QStringList CsvLines(const CsvOptions& o, const QList<TCard*>& cards, int maxCards)
{
    QStringList lines;
    if (o.firstLine) lines << CsvHeaderLine(o);
    const qsizetype n = maxCards < 0 ? cards.size() : std::min<qsizetype>(maxCards, cards.size());
    for (qsizetype i = 0; i < n; ++i) lines << CsvCardLines(o, CsvCard::From(*cards[i], o.cardText));
    return lines;
}

IoResult WriteCsv(QIODevice& device, const CsvOptions& o, const QList<TCard*>& cards)
{
    QByteArray chunk;
    if (o.byteOrderMark) chunk = QByteArrayLiteral("\xEF\xBB\xBF");
    if (o.firstLine) chunk += (CsvHeaderLine(o) + kCrLf).toUtf8();
    // Written in chunks: neither all lines nor all bodies are held at once.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        for (const QString& line : CsvCardLines(o, CsvCard::From(*cards[i], o.cardText)))
            chunk += (line + kCrLf).toUtf8();
        // Flushes above 1 MiB and after the last card.
        if (chunk.size() > (1 << 20) || i + 1 == cards.size()) {
            // A short write counts as a failure.
            if (device.write(chunk) != chunk.size()) return WriteFailure(device);
            chunk.clear();
        }
    }
    // With cards the loop has emptied the chunk; this writes the byte-order mark and header when
    // there are none.
    if (!chunk.isEmpty() && device.write(chunk) != chunk.size()) return WriteFailure(device);
    return IoResult::success();
}

IoResult ExportCsvFile(const QString& path, const CsvOptions& o, const QList<TCard*>& cards)
{
    return WriteFileSafely(path, [&](QIODevice& device) { return WriteCsv(device, o, cards); });
}

}  // namespace qdx
