/*
 * Turns a document into Markdown by walking its items in order and gathering one paragraph at a
 * time. MdOut::top opens a paragraph with its list or heading marker, run appends each item's
 * markup, and flush moves the finished paragraph to the output with the blank line it needs.
 * Tables bypass the paragraph buffer and write their rows directly, using run for the cell
 * contents. Picture files are collected in the writer's image list, which MdOut holds by
 * reference.
 */
#include "richtext/MarkdownWriter.h"

#include "richtext/RichInternal.h"

#include <QRegularExpression>

namespace qdx {

using namespace detail;

namespace {

// Characters that would otherwise start markup.
QString escaped(const QString& text)
{
    static const QRegularExpression special(QStringLiteral(R"(([\\`*_\[\]<>#|~]))"));
    QString s = text;
    // The raw string is a literal backslash followed by the reference \1, so "a*b" becomes "a\*b".
    s.replace(special, QStringLiteral(R"(\\1)"));
    // Two blanks before the line end are Markdown's hard line break; a bare newline would be read
    // as a space.
    s.replace(QChar::LineSeparator, QLatin1String("  \n"));
    return s;
}

// Used for file names only. A data URL keeps "jpeg", which is the name of the media type.
QString extensionOf(const QString& format)
{
    if (format == QLatin1String("jpeg")) return QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("png") : format;
}

// State of one rendering. It is filled by position in MarkdownWriter::render, so the order of the
// fields matters there.
struct MdOut {
    const RichDocument& doc;
    int headingPara;
    QString prefix;
    QList<HtmlWriter::Image>& images;
    QString out;
    int imageNo = 0;

    QString picture(const QTextImageFormat& f)
    {
        const QByteArray data = f.property(RichProp::PictureData).toByteArray();
        QString format = f.stringProperty(RichProp::PictureFormat);
        if (format.isEmpty()) format = detectPictureFormat(data);
        if (prefix.isEmpty())
            return QStringLiteral("![](data:image/%1;base64,%2)")
                .arg(format.isEmpty() ? QStringLiteral("png") : format, QString::fromLatin1(data.toBase64()));
        // The number is raised before use: with 3 pictures before, the first file is prefix +
        // "4.png". Embedded pictures have returned already and neither count nor enter the image
        // list.
        const QString name = prefix + QString::number(++imageNo) + QLatin1Char('.') + extensionOf(format);
        images.append({name, data});
        return QStringLiteral("![](%1)").arg(name);
    }

    QString run(const ItemInfo& item, bool heading = false)
    {
        QString s;
        switch (item.kind) {
        case ItemKind::Text: {
            // Blank text goes out without emphasis or link, as markers around nothing but spaces
            // would show up as plain characters.
            if (item.text.trimmed().isEmpty()) return item.text;
            s = escaped(item.text);
            const QList<TextStyle>& styles = doc.styleSheet().textStyles;
            if (!heading && item.styleNo >= 0 && item.styleNo < styles.size()) {
                // Emphasis must hug the words: spaces stay outside the markers.
                const TextStyle& st = styles[item.styleNo];
                const QString marks = QString(st.bold ? QStringLiteral("**") : QString()) +
                                      QString(st.italic ? QStringLiteral("*") : QString());
                if (!marks.isEmpty()) {
                    // Counts the white space at both ends, so bold " word " becomes " **word** ".
                    // Blank text has returned above, hence the two counts cannot overlap. Hard
                    // breaks at the ends count as white space too and stay outside.
                    const qsizetype lead =
                        s.size() - QString(s).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
                    const qsizetype trail =
                        s.size() - QString(s).remove(QRegularExpression(QStringLiteral("\\s+$"))).size();
                    QString reversed = marks;
                    std::reverse(reversed.begin(), reversed.end());
                    s = s.left(lead) + marks + s.mid(lead, s.size() - lead - trail) + reversed + s.right(trail);
                }
            }
            break;
        }
        case ItemKind::Tab: s = QStringLiteral(" "); break;
        case ItemKind::Picture: s = picture(item.format.toImageFormat()); break;
        default: return {};
        }
        // The angle brackets let a target contain spaces, as in "card:My title". Pictures with a
        // tag become linked pictures.
        if (!item.tag.isEmpty()) s = QStringLiteral("[%1](<%2>)").arg(s, item.tag);
        return s;
    }

    // Cell contents on one line, for pipe tables.
    QString cellText(QTextTable* t, int r, int c)
    {
        QString s;
        // A table row must stay on one line, so further paragraphs are joined with "<br>" and the
        // newline of a hard break becomes a space.
        walkItems(doc, t->cellAt(r, c).begin(), [&](const ItemInfo& item) {
            if (item.startsParagraph && !s.isEmpty()) s += QLatin1String("<br>");
            s += run(item).replace(QLatin1Char('\n'), QLatin1Char(' '));
            return true;
        });
        return s;
    }

    void table(QTextTable* t)
    {
        if (!out.isEmpty()) out += QLatin1Char('\n');
        for (int r = 0; r < t->rows(); ++r) {
            out += QLatin1Char('|');
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // For a position covered by a merged cell, cellAt returns the merged cell with its
                // top left row and column. Its text is written there once; the other positions
                // stay empty, which keeps the number of columns equal in all rows.
                const bool own = cell.row() == r && cell.column() == c;
                out += QLatin1Char(' ') + (own ? cellText(t, r, c) : QString()) + QStringLiteral(" |");
            }
            out += QLatin1Char('\n');
            // Pipe tables need the delimiter row after the first row, so the table's first row
            // always becomes the header.
            if (r == 0)
                out += QStringLiteral("|") + QStringLiteral(" --- |").repeated(t->columns()) + QLatin1Char('\n');
        }
    }

    void top()
    {
        QString para;
        bool open = false;
        bool list = false;      // the open paragraph is a list item
        bool lastList = false;  // so was the last one written
        // Empty paragraphs are dropped; a blank line ends a paragraph, list items follow
        // each other directly.
        auto flush = [&] {
            if (open && !para.trimmed().isEmpty()) {
                if (!out.isEmpty() && !(list && lastList)) out += QLatin1Char('\n');
                out += para + QLatin1Char('\n');
                lastList = list;
            }
            para.clear();
            open = false;
        };
        walkItems(doc, doc.textDocument()->rootFrame()->begin(), [&](const ItemInfo& item) {
            if (item.kind == ItemKind::Table) {
                flush();
                table(item.table);
                lastList = false;
                return true;
            }
            if (item.kind == ItemKind::PageBreak) return true;
            if (item.startsParagraph) {
                flush();
                open = true;
                list = item.block.textList() != nullptr;
                if (item.kind == ItemKind::HorizontalLine) {
                    // flush puts a blank line before this outside a list; directly under text,
                    // "---" would turn that text into a heading.
                    para = QStringLiteral("---");
                    return true;
                }
                if (list) {
                    const QTextListFormat lf = item.block.textList()->format();
                    // List indent 1 gives no spaces, 2 gives two and 3 gives four.
                    const QString indent = QString(2 * std::max(0, lf.indent() - 1), QLatin1Char(' '));
                    // Letter and roman lists count as numbered too and come out with digits.
                    // itemNumber starts at 0, hence the 1 added below.
                    const bool numbered = lf.style() != QTextListFormat::ListDisc &&
                                          lf.style() != QTextListFormat::ListCircle &&
                                          lf.style() != QTextListFormat::ListSquare;
                    para = indent + (numbered
                                         ? QStringLiteral("%1. ").arg(item.block.textList()->itemNumber(item.block) + 1)
                                         : QStringLiteral("- "));
                } else if (item.paraNo == headingPara) {
                    para = QStringLiteral("## ");
                }
            }
            // The marker at the start tells run to leave out bold and italic in headings. Body
            // text cannot imitate it, because escaped turns a typed "#" into "\#".
            para += run(item, para.startsWith(QLatin1String("## ")));
            return true;
        });
        flush();
    }
};

}  // namespace

QByteArray MarkdownWriter::render()
{
    // The list describes the last rendering only, so a second one must not add to the pictures of
    // the first.
    m_images.clear();
    MdOut w{document(), m_headingPara, m_imagePrefix, m_images, {}};
    w.imageNo = m_picturesBefore;
    w.top();
    return w.out.toUtf8();
}

}  // namespace qdx
