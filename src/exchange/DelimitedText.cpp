/*
 * Reads delimited text into cards. TxtRecords cuts the decoded text into records, SplitRecord cuts
 * a record into fields by one of two readings, and GetCard makes a title and a body from them.
 * LoadCardfile_TXT first cuts plain lines, lets SetDefaults guess the settings from them, fills
 * the field list and hands both text and settings to the wizard. Since the RFC 4180 setting
 * changes where records end, the records are cut again when it was guessed or chosen.
 */
#include "exchange/DelimitedText.h"
#include "exchange/CsvExport.h"
#include "exchange/PlainTextCard.h"

#include "core/AnsiCodePage.h"
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextDocument>

namespace qdx {

namespace {

// Stands in for a space while SplitFields runs, because isBlank would otherwise take the space for
// a gap between fields.
const QString kSpace = QStringLiteral("^`~");

// Control characters and space; NUL too, so that a stray NUL cannot stall the split.
bool isBlank(QChar c) { return c.unicode() <= 32; }

// Takes blanks off both ends; a string of nothing else comes back empty, which is how GetCard
// tells a field without content.
QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

}  // namespace

// Default settings have rfc4180 off, so this gives the plain lines.
QStringList TxtSourceLines(const QByteArray& bytes) { return TxtRecords(DecodeText(bytes), {}); }

QStringList TxtRecords(const QString& text, const TxtImportSettings& s)
{
    QStringList out;
    if (!s.rfc4180) {
        // Empty lines hold no record.
        out = SplitTextLines(text);
        out.removeAll(QString());
        return out;
    }
    const QChar d = s.delimiter, q = s.qualifier;
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool quoted = false, fieldStart = true;
    // Adds the text from start up to end as a record. Two line ends in a row give an empty range,
    // which is dropped.
    auto endRecord = [&](qsizetype end) {
        if (end > start) out << text.mid(start, end - start);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled qualifier is one; a lone one closes the field.
            if (c == q) {
                // Skipping the second of a pair keeps the field open. The qualifiers stay in the
                // record; SplitFieldsRfc4180 takes them out later.
                if (i + 1 < n && text[i + 1] == q) ++i;
                else quoted = false;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRecord(i);
            // CR LF counts as one line end, and so does a lone CR or LF.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
            fieldStart = true;
            continue;
        }
        // Only a qualifier at the very start of a field opens quotes, so the one in 5" pipe is
        // plain text. SplitFieldsRfc4180 must apply the same rule, or the two would disagree on
        // where a field ends. The null check keeps a NUL in the text from matching an unset
        // qualifier.
        if (fieldStart && !q.isNull() && c == q) quoted = true;
        fieldStart = c == d;
    }
    // An unclosed quote runs to the end of the text.
    endRecord(n);
    return out;
}

QStringList SplitFields(const QString& input, QChar d, QChar q)
{
    QString line = input;
    line.replace(u' ', kSpace);
    QStringList fields;
    // Measured after the replacement, which makes the line longer by two characters for each
    // space.
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(line[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (!q.isNull() && line[i] == q) {
            ++i;
            while (i < n) {
                if (line[i] == q) {
                    // Two qualifiers in a row give one in the field; a single one ends it.
                    if (i + 1 < n && line[i + 1] == q) {
                        field += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            // An unquoted field ends at the delimiter or at any control character: with ; as
            // delimiter, a;b, a tab and c give the three fields a, b and c.
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]) && line[i] != d) ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        skipBlanks();
        if (i < n && line[i] == d) {
            // The loop ends with the line, so the empty field after a closing delimiter has to be
            // added here: a; gives a and an empty field.
            if (i == n - 1) fields << QString();
            ++i;
            skipBlanks();
        }
    }
    for (QString& f : fields) f.replace(kSpace, QStringLiteral(" "));
    return fields;
}

QStringList SplitFieldsRfc4180(const QString& record, QChar d, QChar q)
{
    QStringList fields;
    const qsizetype n = record.size();
    qsizetype i = 0;
    // Runs at least once, so an empty record gives one empty field, and a delimiter at the end is
    // followed by a last empty one.
    while (true) {
        QString field;
        if (!q.isNull() && i < n && record[i] == q) {
            for (++i; i < n; ++i) {
                if (record[i] != q) field += record[i];
                else if (i + 1 < n && record[i + 1] == q) field += record[++i];
                else {
                    ++i;
                    break;
                }
            }
        }
        // Without a delimiter the whole record is one field.
        const qsizetype end = d.isNull() ? -1 : record.indexOf(d, i);
        // For an unquoted field this is the entire content; after a closing qualifier it is what
        // follows, so "a"b;c gives ab and c.
        field += record.mid(i, end < 0 ? n - i : end - i);
        fields << field;
        if (end < 0) break;
        i = end + 1;
    }
    return fields;
}

QStringList SplitRecord(const QString& record, const TxtImportSettings& s)
{
    return s.rfc4180 ? SplitFieldsRfc4180(record, s.delimiter, s.qualifier)
                     : SplitFields(record, s.delimiter, s.qualifier);
}

namespace {

// Fields of a sampled line that open with the quote character c, and of those the ones that
// also close with it before the next delimiter or the line's end.
struct QuoteCount {
    int opened = 0, closed = 0;
};

// Looks for c only where a field starts. In it's;'a' the apostrophe at index 2 is passed over, the
// one at 5 opens and the one at 7 closes, so both counts are 1.
QuoteCount countQuoted(const QString& line, QChar d, QChar c)
{
    QuoteCount count;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && line[i] != c && line[i].unicode() < 32) ++i;
        if (i < n && line[i] == c) {
            ++count.opened;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (line[j] != c) continue;
                if (j + 1 < n && line[j + 1] == c) ++j;
                else break;
            }
            // Without a closing quote the scan has used up the line, and nothing after it can be
            // counted.
            if (j < n) {
                ++count.closed;
                i = j + 1;
            } else return count;
        }
        const qsizetype next = line.indexOf(d, i);
        if (next < 0) break;
        i = next + 1;
    }
    return count;
}

}  // namespace

void SetDefaults(const QStringList& lines, TxtImportSettings& s)
{
    // With one line or none the settings stay as they came in.
    if (lines.size() <= 1) return;
    const QString& first = lines.first();
    // The first character found in this order wins: Name;Price, net is split at the semicolon.
    if (first.contains(u';')) s.delimiter = u';';
    else if (first.contains(u',')) s.delimiter = u',';
    else if (first.contains(u'\t')) s.delimiter = u'\t';
    else s.delimiter = u';';
    // Overrides the guess above, which does not know the | separator: Title|Card Text would have
    // got a semicolon.
    if (const std::optional<QChar> sep = CsvHeaderSeparator(first)) {
        s.delimiter = *sep;
        s.qualifier = u'"';
        s.firstRow = true;
        s.rfc4180 = true;
        return;
    }
    // A header line is rarely quoted where the records are: look further than line 0. An
    // apostrophe often opens a word, so single quotes count only around a whole field.
    constexpr qsizetype kSampled = 50;
    // Only opened is summed for double quotes and only closed for single ones; the choice below
    // reads nothing else.
    QuoteCount doubles, singles;
    for (qsizetype i = 0; i < std::min(kSampled, lines.size()); ++i) {
        const QuoteCount d = countQuoted(lines[i], s.delimiter, u'"');
        const QuoteCount q = countQuoted(lines[i], s.delimiter, u'\'');
        doubles.opened += d.opened;
        singles.closed += q.closed;
    }
    if (first.startsWith(u'"')) s.qualifier = u'"';
    else if (first.startsWith(u'\'')) s.qualifier = u'\'';
    else if (doubles.opened > 0) s.qualifier = u'"';
    else if (singles.closed > 0) s.qualifier = u'\'';
    else s.qualifier = QChar();
}

void RebuildFieldList(const QStringList& lines, TxtImportSettings& s)
{
    // Depends on the delimiter, qualifier and reading in s, so it has to run again when one of
    // them changes; the earlier checks and title choice are then lost.
    s.fieldNames = lines.isEmpty() ? QStringList() : SplitRecord(lines.first(), s);
    s.checked = QList<bool>(s.fieldNames.size(), true);
    s.titleField = 0;
}

void CheckTitleField(TxtImportSettings& s)
{
    // An index out of range falls back to field 0 as well, and field 0 is taken even when it is
    // unchecked itself.
    if (s.titleField < 0 || s.titleField >= s.checked.size() || !s.checked[s.titleField]) s.titleField = 0;
}

TxtCard GetCard(const QStringList& lines, int index, const TxtImportSettings& s)
{
    TxtCard card;
    if (index < 0 || index >= lines.size() || (s.firstRow && index == 0)) return card;
    const QStringList fields = SplitRecord(lines[index], s);
    // Without a header line there are no names to choose from: field 0 is the title and the checks
    // are not consulted.
    const int t = s.firstRow ? s.titleField : 0;
    // A record too short to reach the title field still becomes a card, under this title.
    card.title = t >= 0 && t < fields.size() ? fields[t] : QStringLiteral("undefined");
    for (int k = 0; k < fields.size(); ++k) {
        if (s.firstRow && !(k < s.checked.size() && s.checked[k])) continue;
        if (s.ignoreEmptyLines && trimControls(fields[k]).isEmpty()) continue;
        if (k == t && !s.includeTitleField) continue;
        if (s.includeFieldNames && s.firstRow)
            card.body += s.fieldNames.value(k) + QStringLiteral(":   ") + fields[k] + QStringLiteral("\r\n");
        else card.body += fields[k] + QStringLiteral("\r\n");
    }
    card.ok = true;
    return card;
}

bool LoadCardfile_TXT(tCardFile& target, const QString& path, const TxtWizard& wizard)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    const QString text = DecodeText(f.readAll());
    f.close();
    TxtImportSettings settings;
    QStringList lines = TxtRecords(text, settings);
    SetDefaults(lines, settings);
    const bool guessedRfc4180 = settings.rfc4180;
    // Line breaks inside quoted fields had been taken for record ends.
    if (guessedRfc4180) lines = TxtRecords(text, settings);
    RebuildFieldList(lines, settings);
    // A missing wizard counts as a cancelled one.
    if (!wizard || !wizard(text, settings)) return false;
    // The lines of the plain reading stay what they were, whatever else was chosen.
    if (settings.rfc4180 || guessedRfc4180) lines = TxtRecords(text, settings);

    ProgressGuard progress(QStringLiteral("Importing file"), int(lines.size()) - 1, false);
    RichDocument body;
    const StyleSheet sheet = StyleSheet::factoryTemplates();
    for (int i = 0; i < lines.size(); ++i) {
        SetProgress(i);
        const TxtCard c = GetCard(lines, i, settings);
        if (!c.ok) continue;
        QString cardText = c.body;
        // GetCard ends each body line with CR LF; the last one would add an empty line to the
        // card.
        if (cardText.endsWith(QLatin1String("\r\n"))) cardText.chop(2);
        AddPlainTextCard(target, body, sheet, c.title, cardText);
    }
    return true;
}

}  // namespace qdx
