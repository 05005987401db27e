/*
 * Writes a rich-text document as HTML, with the formatting inline so that it survives in programs
 * that ignore style sheets. HtmlWriter::render() walks the document's frames through
 * HtmlOut::scope(), which calls table() for a table, which in turn calls scope() for a cell's
 * content. HtmlBodyWriter::write() takes a flat list of paragraphs through HtmlOut::paragraphs()
 * instead and reuses paragraph markup from call to call. Both paths collect text in HtmlOut::out
 * and share run() and imageSource(), so the two must be kept in step when the markup changes.
 * Picture numbers run on from the background in the head to the body, so the head has to be built
 * first.
 */
#include "richtext/HtmlWriter.h"

#include "richtext/BodyParagraphs.h"
#include "richtext/RichInternal.h"

#include <QRegularExpression>

namespace qdx {

using namespace detail;

namespace {

// Escapes <, >, & and the double quote but leaves single quotes alone, so an attribute filled with
// its result must be written in double quotes.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A tab as browsers and our reader keep it: white space that is not collapsed.
const QLatin1String kTab("<span style=\"white-space:pre\">\t</span>");

// Gives #rrggbb; the alpha of a colour is not carried over.
QString cssColor(const QColor& c) { return c.name(QColor::HexRgb); }

// The character properties as inline CSS. The same string serves the style sheet's span.tN rules
// and the style attribute of a run, so the two cannot drift apart.
QString textCss(const TextStyle& s)
{
    // The name and the size go in through one arg() call, so a font name that happens to contain
    // %2 is not taken for a place marker.
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;").arg(s.fontName, QString::number(s.size));
    if (s.bold) css += QLatin1String("font-weight:bold;");
    if (s.italic) css += QLatin1String("font-style:italic;");
    // Gathered into one declaration, since a second text-decoration would override the first:
    // underline and strikeout give "text-decoration:underline line-through;".
    QStringList deco;
    if (s.underline) deco << QStringLiteral("underline");
    if (s.strikeout) deco << QStringLiteral("line-through");
    if (s.overline) deco << QStringLiteral("overline");
    if (!deco.isEmpty()) css += QLatin1String("text-decoration:") + deco.join(QLatin1Char(' ')) + QLatin1Char(';');
    // Super- and subscript win over a vertical shift, as all three need the same CSS property;
    // vshift counts only for text that is neither.
    if (s.scriptType == ScriptType::Superscript) css += QLatin1String("vertical-align:super;");
    else if (s.scriptType == ScriptType::Subscript) css += QLatin1String("vertical-align:sub;");
    else if (s.vshift != 0) css += QStringLiteral("vertical-align:%1%;").arg(s.vshift);
    if (s.color.isValid()) css += QLatin1String("color:") + cssColor(s.color) + QLatin1Char(';');
    if (s.backColor.isValid()) css += QLatin1String("background-color:") + cssColor(s.backColor) + QLatin1Char(';');
    // Spacing is held in twentieths of a point: 30 becomes 1.5pt. The division by 20.0 keeps the
    // fraction.
    if (s.charSpacing != 0) css += QStringLiteral("letter-spacing:%1pt;").arg(s.charSpacing / 20.0);
    return css;
}

// The paragraph properties as inline CSS. Both scope() and buildParaMarkup() append
// page-break-before straight after this string, so it has to end with a semicolon.
QString paraCss(const ParaStyle& s)
{
    static const char* align[] = {"left", "right", "center", "justify"};
    // CSS takes margins as top, right, bottom, left. Space before 6, after 12 and left indent 36
    // give "margin:6pt 0pt 12pt 36pt". The alignment is clamped to the table above, so a value
    // past 3 comes out as justify.
    QString css = QStringLiteral("text-align:%1;margin:%2pt %3pt %4pt %5pt;text-indent:%6pt;")
                      .arg(QLatin1String(align[std::clamp(int(s.alignment), 0, 3)]))
                      .arg(s.spaceBefore)
                      .arg(s.rightIndent)
                      .arg(s.spaceAfter)
                      .arg(s.leftIndent)
                      .arg(s.firstIndent);
    // Only percentage spacing other than 100 is written; for other spacing types no line-height
    // appears and the reader's own applies.
    if (s.lineSpacingType == LineSpacingType::Percent && s.lineSpacing != 100)
        css += QStringLiteral("line-height:%1%;").arg(s.lineSpacing);
    if (s.backgroundColor.isValid())
        css += QLatin1String("background-color:") + cssColor(s.backgroundColor) + QLatin1Char(';');
    if (s.borderStyle != BorderStyle::None) {
        // One value shared by the four sides; which of them get it is decided by the flags below.
        const QString b =
            QStringLiteral("%1px %2 %3;")
                .arg(s.borderWidth)
                .arg(QLatin1String(s.borderStyle == BorderStyle::Double ? "double" : "solid"), cssColor(s.borderColor));
        if (s.borderVisTop) css += QLatin1String("border-top:") + b;
        if (s.borderVisBottom) css += QLatin1String("border-bottom:") + b;
        if (s.borderVisLeft) css += QLatin1String("border-left:") + b;
        if (s.borderVisRight) css += QLatin1String("border-right:") + b;
    }
    if (s.keepWithNext) css += QLatin1String("page-break-after:avoid;");
    if (s.keepLinesTogether) css += QLatin1String("page-break-inside:avoid;");
    return css;
}

// The heading level a paragraph style stands for (0: none), by its name.
int headingLevel(const ParaStyle& s)
{
    static const QRegularExpression numbered(QStringLiteral("^Heading ([1-6])$"));
    if (s.name == QLatin1String("Heading")) return 1;
    if (s.name == QLatin1String("Subheading")) return 2;
    const QRegularExpressionMatch m = numbered.match(s.name);
    // Levels below the third are folded into it: "Heading 2" gives 2, "Heading 5" gives 3, and
    // "Heading 7" does not match and gives 0.
    return m.hasMatch() ? std::min(m.captured(1).toInt(), 3) : 0;
}

// The start tag of a list: numbering type, first number and the suffix where it is not ".".
QString listTag(const QTextList* list)
{
    const QTextListFormat f = list->format();
    // A list without the property counts from 1. The number is used only for the numbered lists
    // further down.
    const int start = f.hasProperty(RichProp::ListStart) ? f.intProperty(RichProp::ListStart) : 1;
    const auto bulleted = [&](const char* open, const QString& usual) -> QString {
        // A bullet of its own as CSS names it; readers that know no such value show the usual one.
        const QString bullet = f.stringProperty(RichProp::ListBullet);
        if (bullet.isEmpty() || bullet == usual) return QLatin1String(open) + QLatin1Char('>');
        QString css = bullet;
        // Backslashes must be doubled before quotes are escaped. The other way round, the
        // backslash put before a quote would be doubled too, and the quote would end the CSS
        // string early.
        css.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1String(open) + QStringLiteral(" style=\"list-style-type:'%1'\">").arg(esc(css));
    };
    switch (f.style()) {
    case QTextListFormat::ListDisc: return bulleted("<ul", QStringLiteral("\u2022"));
    case QTextListFormat::ListCircle: return bulleted("<ul type=\"circle\"", QStringLiteral("\u25E6"));
    case QTextListFormat::ListSquare: return bulleted("<ul type=\"square\"", QStringLiteral("\u25AA"));
    default: break;
    }
    // Styles without a case below, decimal among them, stay a plain <ol>, which browsers number 1,
    // 2, 3.
    QString tag = QStringLiteral("<ol");
    switch (f.style()) {
    case QTextListFormat::ListLowerAlpha: tag += QLatin1String(" type=\"a\""); break;
    case QTextListFormat::ListUpperAlpha: tag += QLatin1String(" type=\"A\""); break;
    case QTextListFormat::ListLowerRoman: tag += QLatin1String(" type=\"i\""); break;
    case QTextListFormat::ListUpperRoman: tag += QLatin1String(" type=\"I\""); break;
    default: break;
    }
    if (start != 1) tag += QStringLiteral(" start=\"%1\"").arg(start);
    if (!f.numberSuffix().isEmpty() && f.numberSuffix() != QLatin1String("."))
        tag += QStringLiteral(" style=\"-qt-list-number-suffix:'%1'\"").arg(esc(f.numberSuffix()));
    return tag + QLatin1Char('>');
}

// File extension for a picture format: "jpeg" becomes "jpg", an unknown (empty) format "png", and
// others are used as they are.
QString extensionOf(const QString& format)
{
    if (format == QLatin1String("jpeg")) return QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("png") : format;
}

}  // namespace

// Paragraph tags built once and kept between calls of HtmlBodyWriter::write(). Entries are not
// rebuilt when a style changes, so a writer must not outlive a change to the styles it has already
// used.
struct HtmlBodyWriter::Markup {
    struct Pair {
        QString open, close;
    };
    QList<Pair> spans;  // by text style number; empty open: not built yet
    QList<Pair> paras;  // by paragraph style: the open tag up to its inline style's end
};

namespace {

// The state of one output pass: the text so far, the picture counter and the list that collects
// pictures. It holds the document and the picture list by reference, so both must outlive it.
struct HtmlOut {
    const RichDocument& doc;
    QString prefix;  // empty: pictures embedded
    QList<HtmlWriter::Image>& images;
    QString out;
    // Number of the last picture named. Callers set it to the count of pictures written before, as
    // imageSource() increments it first.
    int imageNo = 0;
    // Must be set before paragraphs() is called, which uses it unchecked; the scope() path leaves
    // it null.
    HtmlBodyWriter::Markup* markup = nullptr;

    // Returns what goes into src. Without a prefix the picture is embedded as a base64 data URI,
    // and neither the counter nor the image list changes. With a prefix it is appended to the list
    // under a new name: prefix "pic", counter 0 and format "jpeg" give "pic1.jpg". The caller has
    // to store the listed data under these names.
    QString imageSource(const QByteArray& data, QString format)
    {
        if (format.isEmpty()) format = detectPictureFormat(data);
        if (prefix.isEmpty()) {
            const QString mime = QStringLiteral("image/") + (format.isEmpty() ? QStringLiteral("png") : format);
            return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(data.toBase64()));
        }
        const QString name = prefix + QString::number(++imageNo) + QLatin1Char('.') + extensionOf(format);
        images.append({name, data});
        return name;
    }

    // The lists open around the current paragraph, outermost first.
    struct OpenList {
        const QTextList* list;
        int level;
    };

    // Closes the lists deeper than keepLevel, innermost first; -1 closes them all. With levels 0,
    // 1 and 2 open, keepLevel 0 closes 2, then 1. The last item of an open list is still open,
    // hence the </li> before the list's end tag.
    void closeLists(QList<OpenList>& lists, int keepLevel)
    {
        while (!lists.isEmpty() && lists.last().level > keepLevel) {
            // The kind of end tag is read off the start tag that listTag() builds, so the two
            // match whatever style the list has.
            const bool ordered = !listTag(lists.last().list).startsWith(QLatin1String("<ul"));
            out += ordered ? QLatin1String("</li></ol>\n") : QLatin1String("</li></ul>\n");
            lists.removeLast();
        }
    }

    // Opens or continues the lists a paragraph belongs to; a sub-list stays inside the item
    // before it.
    void enterList(QList<OpenList>& lists, const QTextBlock& block)
    {
        const QTextList* list = block.textList();
        if (!list) {
            closeLists(lists, -1);
            return;
        }
        // A missing level property reads as 0.
        const int level = std::clamp(block.blockFormat().intProperty(RichProp::ListLevel), 0, 8);
        closeLists(lists, level);
        // Another list at the same level is a sibling, not a continuation, so the open one is
        // ended first; lists further out stay open.
        if (!lists.isEmpty() && lists.last().level == level && lists.last().list != list) closeLists(lists, level - 1);
        if (!lists.isEmpty() && lists.last().list == list) {
            // The previous item is closed only now, when the next one arrives. Until then it stays
            // open so that a deeper list can be nested inside it.
            out += QLatin1String("</li>\n");
        } else {
            out += listTag(list);
            lists.append({list, level});
        }
        out += QLatin1String("<li>");
    }

    // Writes the items of one frame or table cell. The open paragraph and lists are locals because
    // cells come back here through table(), and the content of a cell must not close anything
    // outside it.
    void scope(QTextFrame::iterator it, int depth)
    {
        bool open = false;
        // A page break has no element of its own; it is remembered here until the next paragraph
        // or table takes it as a style.
        bool pageBreak = false;
        QString closeTag;
        QList<OpenList> lists;
        auto close = [&] {
            if (open) out += closeTag + QLatin1Char('\n');
            open = false;
        };
        walkItems(doc, it, [&](const ItemInfo& item) {
            if (item.kind == ItemKind::PageBreak) {
                pageBreak = true;
                return true;
            }
            if (item.kind == ItemKind::Table) {
                // HTML allows no table inside <p>, so the paragraph ends first, and the open lists
                // with it.
                close();
                closeLists(lists, -1);
                table(item.table, depth, pageBreak);
                pageBreak = false;
                return true;
            }
            if (item.startsParagraph) {
                close();
                enterList(lists, item.block);
                // Formatting goes inline as well: other programs read no class rules.
                const auto& paras = doc.styleSheet().paraStyles;
                // A number outside the sheet takes the nearest style, while the class below keeps
                // the number as given.
                const ParaStyle& ps = paras.value(std::clamp(item.paraNo, 0, int(paras.size()) - 1));
                // List items are written as <p> even in a heading style.
                const int heading = item.block.textList() ? 0 : headingLevel(ps);
                const QString element = heading > 0 ? QStringLiteral("h%1").arg(heading) : QStringLiteral("p");
                closeTag = QStringLiteral("</%1>").arg(element);
                out += QStringLiteral("<%1 class=\"p%2\" style=\"%3%4\">")
                           .arg(element)
                           .arg(item.paraNo)
                           .arg(paraCss(ps), pageBreak ? QStringLiteral("page-break-before:always;") : QString());
                pageBreak = false;
                open = true;
            }
            // A horizontal line gets no link: its case closes the paragraph, which would leave the
            // <a> open across the end tag.
            const bool link = !item.tag.isEmpty() && item.kind != ItemKind::HorizontalLine;
            if (link) out += QStringLiteral("<a href=\"%1\">").arg(esc(item.tag));
            switch (item.kind) {
            case ItemKind::Text:
                // Browsers give an empty <p> no height; the non-breaking space keeps the blank
                // line visible.
                if (item.text.isEmpty()) out += QLatin1String("&nbsp;");
                else out += run(item.styleNo, esc(item.text).replace(QChar::LineSeparator, QLatin1String("<br>")));
                break;
            case ItemKind::Tab: out += kTab; break;
            case ItemKind::Picture: {
                const QTextImageFormat f = item.format.toImageFormat();
                out += QStringLiteral("<img src=\"%1\" alt=\"\"")
                           .arg(imageSource(f.property(RichProp::PictureData).toByteArray(),
                                            f.stringProperty(RichProp::PictureFormat)));
                if (f.hasProperty(QTextFormat::ImageWidth)) out += QStringLiteral(" width=\"%1\"").arg(int(f.width()));
                if (f.hasProperty(QTextFormat::ImageHeight))
                    out += QStringLiteral(" height=\"%1\"").arg(int(f.height()));
                out += QLatin1Char('>');
                break;
            }
            case ItemKind::HorizontalLine:
                close();
                closeLists(lists, -1);
                out += QLatin1String("<hr>\n");
                break;
            default: break;
            }
            if (link) out += QLatin1String("</a>");
            return true;
        });
        close();
        closeLists(lists, -1);
    }

    // The same as scope() for paragraphs without lists or tables, item by item.
    using Markup = HtmlBodyWriter::Markup;

    // The markup scope() builds for a paragraph style, up to the page break and the tag's end.
    Markup::Pair buildParaMarkup(int paraNo) const
    {
        const auto& styles = doc.styleSheet().paraStyles;
        const ParaStyle& ps = styles.value(std::clamp(paraNo, 0, int(styles.size()) - 1));
        const int heading = headingLevel(ps);
        const QString element = heading > 0 ? QStringLiteral("h%1").arg(heading) : QStringLiteral("p");
        return {QStringLiteral("<%1 class=\"p%2\" style=\"%3").arg(element).arg(paraNo).arg(paraCss(ps)),
                QStringLiteral("</%1>").arg(element)};
    }

    // Built once for the numbers of the sheet's styles.
    Markup::Pair cached(QList<Markup::Pair>& cache, int n, qsizetype count, Markup::Pair (HtmlOut::*build)(int) const)
    {
        if (n < 0 || n >= count) return (this->*build)(n);
        if (cache.size() <= n) cache.resize(n + 1);
        if (cache[n].open.isEmpty()) cache[n] = (this->*build)(n);
        return cache[n];
    }

    // Writes flat paragraphs one after another. The start tag waits for the first output, so a
    // paragraph that turns out to have no content is noticed at the end and gets a non-breaking
    // space.
    void paragraphs(const QList<BodyParagraph>& paras)
    {
        for (const BodyParagraph& p : paras) {
            bool starts = true;
            // Does its work once per paragraph, however often it is called, and closes the
            // paragraph before it; every piece of output must call it first.
            const auto start = [&] {
                if (!starts) return;
                starts = false;
                closeParagraph();
                const Markup::Pair m =
                    cached(markup->paras, p.paraNo, doc.styleSheet().paraStyles.size(), &HtmlOut::buildParaMarkup);
                out += m.open;
                if (p.pageBreakBefore) out += QLatin1String("page-break-before:always;");
                out += QLatin1String("\">");
                paraCloseTag = m.close;
                paraOpen = true;
            };
            const auto linked = [&](const QString& tag, const auto& write) {
                if (!tag.isEmpty()) out += QStringLiteral("<a href=\"%1\">").arg(esc(tag));
                write();
                if (!tag.isEmpty()) out += QLatin1String("</a>");
            };
            for (const BodyRun& r : p.runs) {
                if (r.kind == BodyRun::Picture) {
                    start();
                    linked(r.tag, [&] {
                        out +=
                            QStringLiteral("<img src=\"%1\" alt=\"\"").arg(imageSource(r.pictureData, r.pictureFormat));
                        if (r.width > 0) out += QStringLiteral(" width=\"%1\"").arg(r.width);
                        if (r.height > 0) out += QStringLiteral(" height=\"%1\"").arg(r.height);
                        out += QLatin1Char('>');
                    });
                    continue;
                }
                // Tabs are items of their own, as the document's walk splits them off.
                qsizetype from = 0;
                // Runs one step past the end so that the text after the last tab is written too.
                // For "a\tb" the tab at 1 writes "a" and the tab, and the end at 3 writes "b".
                // Adjacent tabs give no empty runs, and an empty text writes nothing.
                for (qsizetype i = 0; i <= r.text.size(); ++i) {
                    if (i < r.text.size() && r.text[i] != QLatin1Char('\t')) continue;
                    if (i > from) {
                        start();
                        linked(r.tag, [&] {
                            out += run(
                                r.styleNo,
                                esc(r.text.mid(from, i - from)).replace(QChar::LineSeparator, QLatin1String("<br>")));
                        });
                    }
                    if (i < r.text.size()) {
                        start();
                        linked(r.tag, [&] { out += kTab; });
                    }
                    from = i + 1;
                }
            }
            if (p.horizontalLine) {
                // Opening the paragraph first ends the previous one and gives a pending page break
                // a tag to sit on, even if the line is all there is. It is closed again because
                // <hr> cannot stand inside <p>.
                start();
                closeParagraph();
                out += QLatin1String("<hr>\n");
            }
            if (starts) {
                start();
                out += QLatin1String("&nbsp;");
            }
        }
        closeParagraph();
    }

    // Shared by start() in paragraphs() and closeParagraph(). Members suffice here, as
    // paragraphs() never nests the way scope() does.
    bool paraOpen = false;
    QString paraCloseTag;
    void closeParagraph()
    {
        if (paraOpen) out += paraCloseTag + QLatin1Char('\n');
        paraOpen = false;
    }

    // A run in its style: the class for pages that keep the style sheet, the same properties
    // inline, and the tags that readers ignoring styles still show.
    QString run(int styleNo, const QString& html) const
    {
        const Markup::Pair m = runMarkup(styleNo);
        return m.open + html + m.close;
    }

    // Builds the tags around a run with the span outermost. Overline, vertical shift, font and
    // colours exist only in the CSS, as no tag is written for them.
    Markup::Pair runMarkup(int styleNo) const
    {
        const auto& styles = doc.styleSheet().textStyles;
        const TextStyle& s = styles.value(std::clamp(styleNo, 0, int(styles.size()) - 1));
        QString open, close;
        const auto wrap = [&](bool on, const char* tag) {
            if (!on) return;
            open += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
            // End tags are prepended so that they close in reverse order: bold and italic open as
            // <b><i> and close as </i></b>.
            close.prepend(QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>'));
        };
        wrap(s.bold, "b");
        wrap(s.italic, "i");
        wrap(s.underline, "u");
        wrap(s.strikeout, "s");
        wrap(s.scriptType == ScriptType::Superscript, "sup");
        wrap(s.scriptType == ScriptType::Subscript, "sub");
        return {QStringLiteral("<span class=\"t%1\" style=\"%2\">").arg(styleNo).arg(textCss(s)) + open,
                close + QLatin1String("</span>")};
    }

    // Writes a table whose cells go back through scope(). A page break before the table becomes
    // part of its own style, as no paragraph is there to carry it.
    void table(QTextTable* t, int depth, bool pageBreak)
    {
        const QTextTableFormat tf = t->format();
        const QTextLength width = tf.width();
        // A width that is neither a percentage nor fixed gets no attribute, which leaves it to the
        // reader.
        const QString widthAttr =
            width.type() == QTextLength::PercentageLength ? QStringLiteral(" width=\"%1%\"").arg(width.rawValue())
            : width.type() == QTextLength::FixedLength    ? QStringLiteral(" width=\"%1\"").arg(width.rawValue())
                                                          : QString();
        out += QStringLiteral(
                   "<table border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\"%4 "
                   "style=\"border-collapse:collapse%5\">\n")
                   .arg(tf.border())
                   .arg(tf.cellPadding())
                   .arg(tf.cellSpacing())
                   .arg(widthAttr, pageBreak ? QStringLiteral(";page-break-before:always") : QString());
        // Columns without a set width still get an empty <col>, or the widths after them would
        // slip to the wrong columns.
        for (const QTextLength& c : tf.columnWidthConstraints()) {
            if (c.type() == QTextLength::PercentageLength)
                out += QStringLiteral("<col width=\"%1%\">").arg(c.rawValue());
            else if (c.type() == QTextLength::FixedLength)
                out += QStringLiteral("<col width=\"%1\">").arg(c.rawValue());
            else out += QLatin1String("<col>");
        }
        for (int r = 0; r < t->rows(); ++r) {
            out += QLatin1String("<tr>");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt() returns a merged cell for every position it covers, so it is written
                // only at its top left. With a cell at column 0 spanning two, position 1 also
                // yields column 0 and is skipped; colspan covers it.
                if (cell.row() != r || cell.column() != c) continue;
                out += QLatin1String("<td");
                if (cell.columnSpan() > 1) out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1) out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                const QBrush bg = cell.format().background();
                if (bg.style() != Qt::NoBrush)
                    out += QStringLiteral(" style=\"background-color:%1\"").arg(cssColor(bg.color()));
                out += QLatin1Char('>');
                // Limits the recursion for nested tables. The body is depth 0, so sixteen levels
                // of tables are written with their content, and the cells of a seventeenth come
                // out empty.
                if (depth < 16) scope(cell.begin(), depth + 1);
                out += QLatin1String("</td>");
            }
            out += QLatin1String("</tr>\n");
        }
        out += QLatin1String("</table>\n");
    }
};

}  // namespace

// Everything up to and including <body>. A background picture goes into m_images here and takes
// the next number, before the pictures of the body.
QByteArray HtmlWriter::headPart()
{
    const RichDocument& doc = document();
    const Background& background = doc.background();
    const StyleSheet& sheet = doc.styleSheet();
    HtmlOut w{doc, m_imagePrefix, m_images, {}};
    // The counter goes on from the pictures already listed.
    w.imageNo = int(m_images.size());
    w.out += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + esc(m_title) +
             QLatin1String("</title>\n<style>\n");
    QString body = QStringLiteral("body{");
    if (background.color.isValid())
        body += QLatin1String("background-color:") + cssColor(background.color) + QLatin1Char(';');
    // The placements None and Color leave the picture out, so it is neither embedded nor listed.
    if (!background.picture.isEmpty() && background.placement != BackgroundPlacement::None &&
        background.placement != BackgroundPlacement::Color) {
        body += QStringLiteral("background-image:url('%1');").arg(w.imageSource(background.picture, QString()));
        switch (background.placement) {
        case BackgroundPlacement::Stretch:
            body += QLatin1String("background-size:100% 100%;background-repeat:no-repeat;");
            break;
        case BackgroundPlacement::Center:
            body += QLatin1String("background-position:center;background-repeat:no-repeat;");
            break;
        case BackgroundPlacement::FixedTile: body += QLatin1String("background-attachment:fixed;"); break;
        // Other placements add nothing: CSS repeats a background image by default.
        default: break;
        }
    }
    w.out += body + QLatin1String("}\n");
    // The index is the number run() writes in the class, so rule span.t3 belongs to text style 3.
    for (int i = 0; i < sheet.textStyles.size(); ++i)
        w.out += QStringLiteral("span.t%1{%2}\n").arg(i).arg(textCss(sheet.textStyles[i]));
    // Paragraphs carry their properties inline alone: some readers add a class's margins to the
    // same margins inline.
    w.out += QLatin1String("</style>\n</head>\n<body>\n");
    return w.out.toUtf8();
}

HtmlBodyWriter::HtmlBodyWriter(const RichDocument& doc, const QString& imagePrefix)
    : m_doc(doc), m_imagePrefix(imagePrefix), m_markup(std::make_unique<Markup>())
{
}

// Defined here, where Markup is complete: a unique_ptr cannot delete a type that is only declared.
HtmlBodyWriter::~HtmlBodyWriter() = default;

// Returns body markup only, without head or tail. picturesBefore must count the pictures already
// named under this prefix, or names would repeat: with 4, the first one here is number 5. New
// pictures are added to the end of images; with null the names still appear in the markup but the
// data is dropped.
QByteArray HtmlBodyWriter::write(const QList<BodyParagraph>& paragraphs, int picturesBefore,
                                 QList<HtmlWriter::Image>* images)
{
    QList<HtmlWriter::Image> pictures;
    HtmlOut w{m_doc, m_imagePrefix, pictures, {}};
    w.imageNo = picturesBefore;
    w.markup = m_markup.get();
    w.paragraphs(paragraphs);
    if (images) *images += pictures;
    return w.out.toUtf8();
}

// Closes what headPart() opened, so it belongs after the body.
QByteArray HtmlWriter::tailPart() { return QByteArrayLiteral("</body>\n</html>\n"); }

// Builds the whole page, or with m_bodyOnly just the content of the body, and fills m_images on
// the way.
QByteArray HtmlWriter::render()
{
    // Each call starts afresh; otherwise a second one would list its pictures again under higher
    // numbers.
    m_images.clear();
    const QByteArray head = m_bodyOnly ? QByteArray() : headPart();
    HtmlOut w{document(), m_imagePrefix, m_images, {}};
    // Read only after headPart() has run: a background picture saved as number 1 makes the first
    // body picture number 2. A body on its own goes on from the count it was given.
    w.imageNo = m_bodyOnly ? m_picturesBefore : int(m_images.size());
    w.scope(document().textDocument()->rootFrame()->begin(), 0);
    if (m_bodyOnly) return w.out.toUtf8();
    return head + w.out.toUtf8() + tailPart();
}

}  // namespace qdx
