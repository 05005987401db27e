/*
 * Scans the HTML text once from left to right, tag by tag and without building a tree, and stops
 * at the first bound that is passed. Two things carry over from tag to tag: the number of open
 * elements, and a stack of open tables with the row and column counts of each. Start tags raise
 * the counts and end tags lower them again. The check works on the raw text, so its cost stays
 * small even for input the toolkit would choke on.
 */
#include "richtext/HtmlLimits.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace qdx {

namespace {

// The colon keeps prefixed names such as o:p in one piece; a space, slash or angle bracket ends
// the name.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':'); }

// Elements that never hold others, and those whose end tag HTML lets writers leave out: neither
// may count as nesting, or plain paragraphs would add up to a deep tree.
bool opensNoLevel(QStringView name)
{
    static const char* const names[] = {"area",  "base",  "br",     "col",      "embed", "hr",   "img",      "input",
                                        "link",  "meta",  "param",  "source",   "track", "wbr",  "p",        "li",
                                        "dt",    "dd",    "option", "optgroup", "rt",    "rp",   "colgroup", "thead",
                                        "tbody", "tfoot", "tr",     "td",       "th",    "html", "head",     "body"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The value of a span attribute (colspan, rowspan) in a tag's attribute text; 1 when absent.
long long spanOf(QStringView attrs, QLatin1String attr)
{
    const qsizetype at = attrs.indexOf(attr, 0, Qt::CaseInsensitive);
    if (at < 0) return 1;
    qsizetype i = at + attr.size();
    while (i < attrs.size() && (attrs[i].isSpace() || attrs[i] == QLatin1Char('=') || attrs[i] == QLatin1Char('"') ||
                                attrs[i] == QLatin1Char('\'')))
        ++i;
    long long v = 0;
    bool any = false;
    // Stopping at a thousand million keeps the sum inside long long however many digits follow:
    // the largest value that gets out is 9999999999, still far beyond each bound it is compared
    // with.
    for (; i < attrs.size() && attrs[i].isDigit() && v < 1000000000; ++i) {
        v = v * 10 + attrs[i].digitValue();
        any = true;
    }
    // A span of 0 or one without digits counts as 1, so each cell takes up at least one column.
    return any ? std::max(1LL, v) : 1;
}

// Counts for one open table. A nested table gets its own entry, so the outer row goes on from its
// old column count once the inner table ends.
struct Table {
    long long rows = 0;
    long long columns = 0;  // of the row being read
};

}  // namespace

QString HtmlBeyondLimits(const QString& html)
{
    const QStringView s(html);
    int depth = 0;
    long long cells = 0;
    std::vector<Table> tables;
    for (qsizetype i = s.indexOf(QLatin1Char('<')); i >= 0 && i < s.size(); i = s.indexOf(QLatin1Char('<'), i)) {
        if (s.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = s.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0) break;
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < s.size() && s[i + 1] == QLatin1Char('/');
        qsizetype n = i + (closing ? 2 : 1);
        const qsizetype nameStart = n;
        while (n < s.size() && isNameChar(s[n])) ++n;
        const QStringView name = s.mid(nameStart, n - nameStart);
        const qsizetype end = s.indexOf(QLatin1Char('>'), n);
        if (end < 0) break;
        const QStringView attrs = s.mid(n, end - n);
        // Moves past the tag before any of the continues below, which is what keeps the loop going
        // forward.
        i = end + 1;
        // Reached by a doctype or a bare "<" in text, which open nothing.
        if (name.isEmpty()) continue;
        // Script and style hold no markup.
        if (!closing && (name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
                         name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
            const QString endTag = QStringLiteral("</") + name.toString();
            const qsizetype close = s.indexOf(endTag, i, Qt::CaseInsensitive);
            if (close < 0) break;
            i = close;
            continue;
        }
        const bool table = name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        if (closing) {
            if (table && !tables.empty()) tables.pop_back();
            // Stops at zero, so surplus end tags earn no allowance for later start tags.
            if (!opensNoLevel(name) && depth > 0) --depth;
            continue;
        }
        const bool row = name.compare(QLatin1String("tr"), Qt::CaseInsensitive) == 0;
        const bool cell = name.compare(QLatin1String("td"), Qt::CaseInsensitive) == 0 ||
                          name.compare(QLatin1String("th"), Qt::CaseInsensitive) == 0;
        // Rows and cells outside any table still make one for the toolkit's parser.
        if (table || (tables.empty() && (row || cell))) tables.emplace_back();
        if (row || cell) {
            // The stack has an entry here: either a table was open or the line above has just
            // added one.
            Table& t = tables.back();
            if (row) {
                t.columns = 0;
                t.rows += 1;
                if (t.rows > HtmlLimits::kMaxRows)
                    return QStringLiteral("a table has more than %1 rows").arg(HtmlLimits::kMaxRows);
            } else if (cell) {
                const long long span = spanOf(attrs, QLatin1String("colspan"));
                const long long rows = spanOf(attrs, QLatin1String("rowspan"));
                // After 60 columns, a cell with colspan 5 gives 65 and is refused; a row of
                // exactly 64 passes.
                t.columns += span;
                if (t.columns > HtmlLimits::kMaxColumns)
                    return QStringLiteral("a table row has more than %1 columns").arg(HtmlLimits::kMaxColumns);
                // A rowspan is checked by itself and is not added to the table's row count.
                if (rows > HtmlLimits::kMaxRows)
                    return QStringLiteral("a table cell spans more than %1 rows").arg(HtmlLimits::kMaxRows);
                // Counts cells over all tables, with a spanning cell as one.
                if (++cells > HtmlLimits::kMaxCells)
                    return QStringLiteral("the tables have more than %1 cells").arg(HtmlLimits::kMaxCells);
            }
        }
        // Rows and cells are on that list, so a table inside a cell adds one level, that of its
        // own tag.
        if (attrs.endsWith(QLatin1Char('/')) || opensNoLevel(name)) continue;
        if (++depth > HtmlLimits::kMaxDepth)
            return QStringLiteral("elements are nested more than %1 deep").arg(HtmlLimits::kMaxDepth);
    }
    return QString();
}

}  // namespace qdx
