/*
 * Writes a card body as plain text from either of its two forms. toString() walks the items of the
 * QTextDocument and descends into table cells, while PlainTextOf() takes a ready list of
 * paragraphs and runs. Separators go before each paragraph but the first, so neither result gets a
 * line end after its last paragraph.
 */
#include "richtext/PlainTextWriter.h"

#include "richtext/BodyParagraphs.h"
#include "richtext/RichInternal.h"

namespace qdx {

using namespace detail;

namespace {

// Appends one scope, the body or a table cell, to out. Inside a cell sep is a blank, so paragraphs
// and nested rows stay on the line of the outer row; line separators within text still become
// lineEnd.
void plainScope(const RichDocument& doc, QTextFrame::iterator it, QString& out, int lineWidth, const QString& sep,
                const QString& lineEnd, int depth)
{
    bool any = false;
    walkItems(doc, it, [&](const ItemInfo& item) {
        if (item.startsParagraph || item.kind == ItemKind::Table) {
            if (any) out += sep;
            any = true;
            if (item.startsParagraph && item.block.textList()) out += listMarker(item.block) + QLatin1Char(' ');
        }
        switch (item.kind) {
        case ItemKind::Text: out += QString(item.text).replace(QChar::LineSeparator, lineEnd); break;
        case ItemKind::Tab: out += QLatin1Char('\t'); break;
        case ItemKind::HorizontalLine:
            if (!item.startsParagraph) out += sep;
            out += QString(lineWidth > 0 ? lineWidth : 80, QLatin1Char('-'));
            break;
        case ItemKind::Table: {
            QTextTable* t = item.table;
            for (int r = 0; r < t->rows(); ++r) {
                if (r > 0) out += sep;
                bool firstCell = true;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.column() != c) continue;  // covered by a cell spanning columns
                    if (!firstCell) out += QLatin1Char('\t');
                    firstCell = false;
                    // A cell reaching down from the row above keeps its tab but not its text:
                    // below a cell spanning two rows, the line starts with an empty field, so
                    // later columns stay aligned.
                    if (cell.row() != r || depth > 16) continue;
                    plainScope(doc, cell.begin(), out, lineWidth, QStringLiteral(" "), lineEnd, depth + 1);
                }
            }
            break;
        }
        default: break;
        }
        return true;
    });
}

}  // namespace

QString PlainTextWriter::toString() const
{
    QString out;
    plainScope(document(), document().textDocument()->rootFrame()->begin(), out, m_lineWidth, m_lineEnd, m_lineEnd, 0);
    return out;
}

// Pictures leave no text here. A ruled line follows the paragraph's runs on a line of its own, or
// is the whole line when there are none.
QString PlainTextOf(const QList<BodyParagraph>& paragraphs, int lineWidth, const QString& lineEnd)
{
    QString out;
    bool any = false;
    for (const BodyParagraph& p : paragraphs) {
        if (any) out += lineEnd;
        any = true;
        for (const BodyRun& r : p.runs) {
            if (r.kind == BodyRun::Text) {
                for (const QChar c : r.text) {
                    if (c == QChar::LineSeparator) out += lineEnd;
                    else out += c;
                }
            } else if (r.kind == BodyRun::Tab) {
                out += QLatin1Char('\t');
            }
        }
        if (p.horizontalLine) {
            if (!p.runs.isEmpty()) out += lineEnd;
            out += QString(lineWidth > 0 ? lineWidth : 80, QLatin1Char('-'));
        }
    }
    return out;
}

}  // namespace qdx
