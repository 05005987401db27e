// Plain text, HTML and RTF out of a card body, all written from the same items.

#include "core/AnsiCodePage.h"
#include "core/SafeFile.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

namespace qdx {

using namespace detail;

namespace {

// The item's number is its zero-based place in the list plus the list's first number, 1 when
// ListStart is absent, so the third item of a list starting at 3 gets 5. A block outside a list
// gives an empty string. The writers test textList() before they add a marker and its trailing
// space.
QString listMarker(const QTextBlock& block)
{
    QTextList* l = block.textList();
    if (!l) return {};
    const QTextListFormat f = l->format();
    const int n = l->itemNumber(block) + (f.hasProperty(RichProp::ListStart) ? f.intProperty(RichProp::ListStart) : 1);
    // Letters count in base 26 without a zero digit, hence the v - 1 in both the remainder and the
    // division: 26 gives "z", 27 gives "aa" and 28 gives "ab". Values below 1 are raised to 1,
    // otherwise the loop would not run and the marker would have no letter.
    auto alpha = [](int v, bool upper) {
        QString s;
        for (v = std::max(v, 1); v > 0; v = (v - 1) / 26) s.prepend(QChar((upper ? 'A' : 'a') + (v - 1) % 26));
        return s;
    };
    // Takes the largest value that still fits and repeats. The subtractive pairs such as "cm" and
    // "iv" sit in the table between the plain letters, so 14 becomes "x" and then "iv". The table
    // must stay in descending order.
    auto roman = [](int v, bool upper) {
        static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
        QString s;
        // Zero and negative numbers would give an empty numeral, and beyond 3999 the thousands
        // would just pile up as more "m", so both ends are clamped.
        v = std::clamp(v, 1, 3999);
        for (const auto& [value, text] : table)
            while (v >= value) {
                s += QLatin1String(text);
                v -= value;
            }
        return upper ? s.toUpper() : s;
    };
    const QString suffix = f.numberSuffix();
    switch (f.style()) {
    case QTextListFormat::ListDecimal: return QString::number(n) + suffix;
    case QTextListFormat::ListLowerAlpha: return alpha(n, false) + suffix;
    case QTextListFormat::ListUpperAlpha: return alpha(n, true) + suffix;
    case QTextListFormat::ListLowerRoman: return roman(n, false) + suffix;
    case QTextListFormat::ListUpperRoman: return roman(n, true) + suffix;
    // Disc, circle and square lists all end here and share one bullet character, without the
    // number suffix.
    default: return QStringLiteral("\u2022");
    }
}

// A line break inside a paragraph is held as a line separator character; plain text spells it as
// CR LF, also within table cells.
QString lineText(QString t)
{
    t.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return t;
}

// ---------------------------------------------------------------- plain text

void plainScope(const RichDocument& doc, QTextFrame::iterator it, QString& out, int lineWidth, const QString& sep, int depth)
{
    // Separators are written before a paragraph or table, not after it, so the output has no
    // trailing one. This flag keeps the first paragraph or table of the scope from getting one in
    // front.
    bool any = false;
    walkItems(doc, it, [&](const ItemInfo& item) {
        // A table item does not carry startsParagraph, so it is tested by kind. A page break item
        // matches neither test and has no case below, so it leaves no trace in plain text.
        if (item.startsParagraph || item.kind == ItemKind::Table) {
            if (any) out += sep;
            any = true;
            if (item.startsParagraph && item.block.textList()) out += listMarker(item.block) + QLatin1Char(' ');
        }
        switch (item.kind) {
        case ItemKind::Text: out += lineText(item.text); break;
        case ItemKind::Tab: out += QLatin1Char('\t'); break;
        case ItemKind::HorizontalLine:
            // A rule that follows text in its own paragraph needs a line of its own. When the rule
            // starts the paragraph, the separator was already written above.
            if (!item.startsParagraph) out += sep;
            // lineWidth sets just the length of the rule and text is not wrapped to it; zero or a
            // negative width gives 80 dashes.
            out += QString(lineWidth > 0 ? lineWidth : 80, QLatin1Char('-'));
            break;
        case ItemKind::Table: {
            QTextTable* t = item.table;
            for (int r = 0; r < t->rows(); ++r) {
                if (r > 0) out += sep;
                bool firstCell = true;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    // cellAt returns the covering cell for each grid position it spans, and row()
                    // and column() give that cell's top left corner. Comparing them with r and c
                    // tells a cell's own position from a covered one.
                    if (cell.column() != c) continue;  // covered by a cell spanning columns
                    if (!firstCell) out += QLatin1Char('\t');
                    firstCell = false;
                    // A position covered from the row above has had its tab written but gets no
                    // text, so later columns stay aligned: a covered first column followed by "B"
                    // gives a tab and then "B". The depth limit ends the recursion into nested
                    // tables in the same way.
                    if (cell.row() != r || depth > 16) continue;
                    // Inside a cell, paragraphs and the rows of a nested table are joined by a
                    // space, because a line end would break the outer table's row.
                    plainScope(doc, cell.begin(), out, lineWidth, QStringLiteral(" "), depth + 1);
                }
            }
            break;
        }
        default: break;
        }
        return true;
    });
}

// ---------------------------------------------------------------- HTML

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// HexRgb gives "#rrggbb", so any alpha of the colour is dropped.
QString cssColor(const QColor& c) { return c.name(QColor::HexRgb); }

// Builds the declarations for one span.tN rule. Properties left at their neutral value are omitted
// and so fall back to what the span inherits.
QString textCss(const TextStyle& s)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;").arg(s.fontName, QString::number(s.size));
    if (s.bold) css += QLatin1String("font-weight:bold;");
    if (s.italic) css += QLatin1String("font-style:italic;");
    // The decorations go into a single declaration, since a second text-decoration would replace
    // the first: underline with strikeout gives "text-decoration:underline line-through;".
    QStringList deco;
    if (s.underline) deco << QStringLiteral("underline");
    if (s.strikeout) deco << QStringLiteral("line-through");
    if (s.overline) deco << QStringLiteral("overline");
    if (!deco.isEmpty()) css += QLatin1String("text-decoration:") + deco.join(QLatin1Char(' ')) + QLatin1Char(';');
    // Superscript and subscript take precedence over vshift because all three use vertical-align
    // and one value can hold. RtfWriter::charProps chooses in the same order.
    if (s.scriptType == ScriptType::Superscript) css += QLatin1String("vertical-align:super;");
    else if (s.scriptType == ScriptType::Subscript) css += QLatin1String("vertical-align:sub;");
    else if (s.vshift != 0) css += QStringLiteral("vertical-align:%1%;").arg(s.vshift);
    if (s.color.isValid()) css += QLatin1String("color:") + cssColor(s.color) + QLatin1Char(';');
    if (s.backColor.isValid()) css += QLatin1String("background-color:") + cssColor(s.backColor) + QLatin1Char(';');
    // charSpacing is in twentieths of a point, so 30 becomes 1.5pt. The RTF writer passes the same
    // value through unconverted, as \expndtw takes twips.
    if (s.charSpacing != 0) css += QStringLiteral("letter-spacing:%1pt;").arg(s.charSpacing / 20.0);
    return css;
}

// Builds the declarations for one p.pN rule. The margin shorthand runs top, right, bottom, left,
// which is why spaceBefore, rightIndent, spaceAfter and leftIndent are passed in that order.
QString paraCss(const ParaStyle& s)
{
    // Indexed by the numeric value of the alignment, so the order must match the enum. The clamp
    // keeps an out of range value from reading past the array.
    static const char* align[] = {"left", "right", "center", "justify"};
    QString css = QStringLiteral("text-align:%1;margin:%2pt %3pt %4pt %5pt;text-indent:%6pt;")
                      .arg(QLatin1String(align[std::clamp(int(s.alignment), 0, 3)]))
                      .arg(s.spaceBefore)
                      .arg(s.rightIndent)
                      .arg(s.spaceAfter)
                      .arg(s.leftIndent)
                      .arg(s.firstIndent);
    // Just percentage spacing other than 100 is expressed here; the other line spacing types leave
    // the browser's own line height.
    if (s.lineSpacingType == LineSpacingType::Percent && s.lineSpacing != 100)
        css += QStringLiteral("line-height:%1%;").arg(s.lineSpacing);
    if (s.backgroundColor.isValid()) css += QLatin1String("background-color:") + cssColor(s.backgroundColor) + QLatin1Char(';');
    if (s.borderStyle != BorderStyle::None) {
        // One value serves all four sides; the visibility flags below decide which sides receive
        // it.
        const QString b = QStringLiteral("%1px %2 %3;").arg(s.borderWidth).arg(
            QLatin1String(s.borderStyle == BorderStyle::Double ? "double" : "solid"), cssColor(s.borderColor));
        if (s.borderVisTop) css += QLatin1String("border-top:") + b;
        if (s.borderVisBottom) css += QLatin1String("border-bottom:") + b;
        if (s.borderVisLeft) css += QLatin1String("border-left:") + b;
        if (s.borderVisRight) css += QLatin1String("border-right:") + b;
    }
    if (s.keepWithNext) css += QLatin1String("page-break-after:avoid;");
    if (s.keepLinesTogether) css += QLatin1String("page-break-inside:avoid;");
    return css;
}

// Gives a file extension for a format name. An unrecognised picture, whose format is empty, is
// named as PNG, which matches the MIME type imageSource falls back to.
QString extensionOf(const QString& format)
{
    if (format == QLatin1String("jpeg")) return QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("png") : format;
}

// Collects the page in out. scope writes the items of the body or of a cell and hands tables to
// table, which calls scope again for each cell it owns. The numbered classes it writes rely on the
// style rules that toHtml puts in the head.
struct HtmlWriter {
    const RichDocument& doc;
    QString prefix;
    bool embed;
    // Owned by the caller and may be null, in which case pictures are embedded even when embed is
    // false.
    QList<RichDocument::HtmlImage>* images;
    QString out;
    int imageNo = 0;

    // Returns what goes into a src attribute or url(): a data URI, or a file name whose bytes are
    // added to images for the caller to save. An empty format is first detected from the data.
    QString imageSource(const QByteArray& data, QString format)
    {
        if (format.isEmpty()) format = detectPictureFormat(data);
        if (embed || !images) {
            const QString mime = QStringLiteral("image/") + (format.isEmpty() ? QStringLiteral("png") : format);
            return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(data.toBase64()));
        }
        // Numbers start at 1 and rise with each call, whatever the picture's content, so one
        // picture used twice yields two files. With prefix "pic" a first JPEG is named "pic1.jpg".
        const QString name = prefix + QString::number(++imageNo) + QLatin1Char('.') + extensionOf(format);
        images->append({name, data});
        return name;
    }

    void scope(QTextFrame::iterator it, int depth)
    {
        bool open = false;
        // walkItems reports a page break before the paragraph or table it belongs to, so it is
        // remembered here and written as a style on that next element.
        bool pageBreak = false;
        // Does nothing when no paragraph is open, so it can be called before each block element
        // and once more at the end.
        auto close = [&] {
            if (open) out += QLatin1String("</p>\n");
            open = false;
        };
        walkItems(doc, it, [&](const ItemInfo& item) {
            if (item.kind == ItemKind::PageBreak) {
                pageBreak = true;
                return true;
            }
            if (item.kind == ItemKind::Table) {
                // HTML does not allow a table inside a p element, so the open paragraph has to end
                // first.
                close();
                table(item.table, depth, pageBreak);
                pageBreak = false;
                return true;
            }
            if (item.startsParagraph) {
                close();
                out += QStringLiteral("<p class=\"p%1\"").arg(item.paraNo);
                if (pageBreak) out += QLatin1String(" style=\"page-break-before:always\"");
                out += QLatin1Char('>');
                pageBreak = false;
                open = true;
                // The marker is written as ordinary text because list paragraphs are plain p
                // elements here, not li, and the browser would not number them.
                if (item.block.textList()) out += esc(listMarker(item.block)) + QLatin1String("&nbsp;");
            }
            // A rule ends the paragraph, so an anchor around it would open inside the p and close
            // outside it.
            const bool link = !item.tag.isEmpty() && item.kind != ItemKind::HorizontalLine;
            if (link) out += QStringLiteral("<a href=\"%1\">").arg(esc(item.tag));
            switch (item.kind) {
            case ItemKind::Text:
                // walkItems emits one empty text item for an empty block. The no-break space gives
                // that paragraph a line's height; an empty p would collapse. For other text,
                // escaping comes before the line separators are replaced, otherwise the br tags
                // would be escaped too.
                if (item.text.isEmpty()) out += QLatin1String("&nbsp;");
                else
                    out += QStringLiteral("<span class=\"t%1\">").arg(item.styleNo) +
                           esc(item.text).replace(QChar::LineSeparator, QLatin1String("<br>")) + QLatin1String("</span>");
                break;
            case ItemKind::Tab: out += QLatin1String("&emsp;"); break;
            case ItemKind::Picture: {
                const QTextImageFormat f = item.format.toImageFormat();
                out += QStringLiteral("<img src=\"%1\" alt=\"\"")
                           .arg(imageSource(f.property(RichProp::PictureData).toByteArray(),
                                            f.stringProperty(RichProp::PictureFormat)));
                if (f.hasProperty(QTextFormat::ImageWidth)) out += QStringLiteral(" width=\"%1\"").arg(int(f.width()));
                if (f.hasProperty(QTextFormat::ImageHeight)) out += QStringLiteral(" height=\"%1\"").arg(int(f.height()));
                out += QLatin1Char('>');
                break;
            }
            case ItemKind::HorizontalLine:
                // A hr cannot sit inside a p, so the paragraph is closed first. The rule is the
                // last item of its block, so the next item opens a paragraph of its own.
                close();
                out += QLatin1String("<hr>\n");
                break;
            default: break;
            }
            if (link) out += QLatin1String("</a>");
            return true;
        });
        close();
    }

    void table(QTextTable* t, int depth, bool pageBreak)
    {
        const QTextTableFormat tf = t->format();
        out += QStringLiteral("<table border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\" style=\"border-collapse:collapse%4\">\n")
                   .arg(tf.border())
                   .arg(tf.cellPadding())
                   .arg(tf.cellSpacing())
                   .arg(pageBreak ? QStringLiteral(";page-break-before:always") : QString());
        for (int r = 0; r < t->rows(); ++r) {
            out += QLatin1String("<tr>");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // Positions covered by a spanning cell are left out, since the colspan and rowspan
                // of the owning cell already fill them. Writing a td there would push the row's
                // later cells to the right.
                if (cell.row() != r || cell.column() != c) continue;
                out += QLatin1String("<td");
                if (cell.columnSpan() > 1) out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1) out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                const QBrush bg = cell.format().background();
                if (bg.style() != Qt::NoBrush) out += QStringLiteral(" style=\"background-color:%1\"").arg(cssColor(bg.color()));
                out += QLatin1Char('>');
                // Below the depth limit the td is still written but stays empty, which bounds the
                // recursion and keeps the table's shape.
                if (depth < 16) scope(cell.begin(), depth + 1);
                out += QLatin1String("</td>");
            }
            out += QLatin1String("</tr>\n");
        }
        out += QLatin1String("</table>\n");
    }
};

// ---------------------------------------------------------------- RTF

struct RtfWriter {
    const RichDocument& doc;
    // num, text and the other methods append here. charProps and write swap it out for a while so
    // that these same helpers can fill a separate buffer.
    QByteArray out;
    // The position in this list is the number used with \f. Entries may be appended while the body
    // is written, but must not be reordered or removed afterwards.
    QStringList fonts;
    QList<QColor> colors;  // index 0 is "auto"
    int symbolFont = 0;
    // Remembers the one-byte substitute for each non-ASCII character, so that the code page
    // conversion runs once per distinct character.
    QHash<char16_t, char> fallback;
    QString codePage;

    // Returns the font's number in the font table, adding the name if it is new.
    int font(const QString& name)
    {
        int i = int(fonts.indexOf(name));
        if (i < 0) {
            fonts.append(name);
            i = int(fonts.size() - 1);
        }
        return i;
    }
    // Returns the colour's number in the colour table, adding it if new; an invalid colour maps to
    // entry 0. The search starts at 1 because entry 0 is the placeholder added by write().
    int color(const QColor& c)
    {
        if (!c.isValid()) return 0;
        // QColor equality also compares the colour model, so an HSV and an RGB form of one colour
        // would otherwise take two entries.
        const QColor rgb = c.toRgb();
        for (int i = 1; i < colors.size(); ++i)
            if (colors[i] == rgb) return i;
        colors.append(rgb);
        return int(colors.size() - 1);
    }
    // Writes a control word with its number and no delimiter. What follows must be a backslash,
    // brace, space or line end, because a digit or letter would run into the word.
    void num(const char* word, long v)
    {
        out += word;
        out += QByteArray::number(qlonglong(v));
    }
    // A twip is a twentieth of a point, so 18 points give 360; fractions are rounded to the
    // nearest twip.
    static int twips(double points) { return int(std::lround(points * 20)); }

    // Appends text with RTF's special characters escaped. The tab test has to come before the one
    // that drops the remaining control characters.
    void text(const QString& s)
    {
        for (const QChar ch : s) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                // The space ends the control word and is swallowed by the reader. Without it a
                // following "le" would turn \tab into \table.
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else {
                // Unicode with a one-byte fallback in the code page for older readers.
                auto it = fallback.find(u);
                if (it == fallback.end()) {
                    const QByteArray b = toAnsi(QString(ch), codePage);
                    char f = (b.size() == 1 && b[0] != '?' && fitsAnsi(QString(ch), codePage)) ? b[0] : '?';
                    it = fallback.insert(u, f);
                }
                num("\\u", short(u));
                const unsigned char f = static_cast<unsigned char>(*it);
                if (f < 0x80) out += char(f);
                else {
                    // Substitutes above 0x7F are written as a \' hex escape to keep the file
                    // ASCII; the reader counts the escape as one character.
                    static const char hex[] = "0123456789abcdef";
                    out += "\\'";
                    out += hex[f >> 4];
                    out += hex[f & 15];
                }
            }
        }
    }

    // Returns the character properties of a style as control words, without the space that must
    // end them. An out of range style number takes the nearest existing style. Unseen fonts and
    // colours are added to the tables on the way.
    QByteArray charProps(int styleNo)
    {
        const auto& styles = doc.styleSheet().textStyles;
        const TextStyle& s = styles.value(std::clamp(styleNo, 0, int(styles.size()) - 1));
        // The output so far is parked in saved while num writes into an empty out. The second swap
        // restores it and leaves the new properties in saved.
        QByteArray saved;
        std::swap(saved, out);
        // Resets the character formatting, so that nothing from a previous run or the list marker
        // carries over.
        out += "\\plain";
        num("\\f", font(s.fontName));
        num("\\fs", std::lround(s.size * 2));
        if (s.bold) out += "\\b";
        if (s.italic) out += "\\i";
        if (s.underline) out += "\\ul";
        if (s.strikeout) out += "\\strike";
        if (s.scriptType == ScriptType::Superscript) out += "\\super";
        else if (s.scriptType == ScriptType::Subscript) out += "\\sub";
        else if (s.vshift > 0) num("\\up", std::lround(s.size * 2 * s.vshift / 100.0));
        else if (s.vshift < 0) num("\\dn", std::lround(-s.size * 2 * s.vshift / 100.0));
        if (s.color.isValid()) num("\\cf", color(s.color));
        if (s.backColor.isValid()) {
            const int c = color(s.backColor);
            num("\\chcbpat", c);
            num("\\cb", c);
        }
        if (s.charSpacing != 0) num("\\expndtw", s.charSpacing);
        if (s.charScale != 100) num("\\charscalex", s.charScale);
        std::swap(saved, out);
        return saved;
    }

    // Starts a paragraph: reset, layout, borders, tabs, list marker and finally the character
    // properties of the paragraph itself. It ends with a space, so text or a group may follow
    // directly.
    void paraProps(const QTextBlock& block, int paraNo, bool inCell, bool pageBreak)
    {
        const auto& styles = doc.styleSheet().paraStyles;
        const ParaStyle& p = styles.value(std::clamp(paraNo, 0, int(styles.size()) - 1));
        out += "\\pard";
        if (inCell) out += "\\intbl";
        static const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        out += align[std::clamp(int(p.alignment), 0, 3)];
        // For a list paragraph the left indent grows by 18 points per level and the first line
        // hangs back by 18, replacing the style's own first indent. With no left indent, level 0
        // gives \li360\fi-360 and level 1 gives \li720\fi-360.
        double left = p.leftIndent, first = p.firstIndent;
        QTextList* list = block.textList();
        if (list) {
            const int level = block.blockFormat().intProperty(RichProp::ListLevel);
            left += 18 * (level + 1);
            first = -18;
        }
        if (left != 0) num("\\li", twips(left));
        if (p.rightIndent != 0) num("\\ri", twips(p.rightIndent));
        if (first != 0) num("\\fi", twips(first));
        if (p.spaceBefore != 0) num("\\sb", twips(p.spaceBefore));
        if (p.spaceAfter != 0) num("\\sa", twips(p.spaceAfter));
        switch (p.lineSpacingType) {
        case LineSpacingType::Percent:
            if (p.lineSpacing != 100) {
                // With \slmult1 the value counts in 240ths of a single line, so 150 percent
                // becomes 360.
                num("\\sl", 240L * p.lineSpacing / 100);
                out += "\\slmult1";
            }
            break;
        // A negative \sl means an exact line height and a positive one a minimum, so 12 points are
        // written as -240 here and as 240 in the default case.
        case LineSpacingType::Exactly: num("\\sl", -twips(p.lineSpacing)); out += "\\slmult0"; break;
        default: num("\\sl", twips(p.lineSpacing)); out += "\\slmult0"; break;
        }
        if (p.keepLinesTogether) out += "\\keep";
        if (p.keepWithNext) out += "\\keepn";
        if (pageBreak) out += "\\pagebb";
        if (p.backgroundColor.isValid()) num("\\cbpat", color(p.backgroundColor));
        if (p.borderStyle != BorderStyle::None) {
            const char* kind = p.borderStyle == BorderStyle::Double ? "\\brdrdb" : "\\brdrs";
            // The line style, width, spacing and colour words apply to the side named just before
            // them, so they are repeated for each visible side. A width below one pixel is raised
            // to one, and a pixel counts as 15 twips.
            auto side = [&](bool visible, const char* word, int space) {
                if (!visible) return;
                out += word;
                out += kind;
                num("\\brdrw", std::max(1, p.borderWidth) * 15);
                num("\\brsp", space * 20);
                num("\\brdrcf", color(p.borderColor));
            };
            side(p.borderVisTop, "\\brdrt", p.borderBOTop);
            side(p.borderVisBottom, "\\brdrb", p.borderBOBottom);
            side(p.borderVisLeft, "\\brdrl", p.borderBOLeft);
            side(p.borderVisRight, "\\brdrr", p.borderBORight);
        }
        for (const TabStop& t : p.tabs) {
            static const char* kinds[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
            // The kind of a tab stop must precede its \tx position; a left tab has no word of its
            // own.
            out += kinds[std::clamp(t.align, 0, 3)];
            num("\\tx", twips(t.position));
        }
        // The marker is written twice: \pntext holds it as literal text for readers without list
        // support, and the \pn group describes the numbering for those that have it. The \* lets a
        // reader that does not know \pn skip the group.
        if (list) {
            const QTextListFormat lf = list->format();
            const QString marker = listMarker(block);
            if (lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
                lf.style() == QTextListFormat::ListSquare) {
                num("{\\pntext\\f", symbolFont);
                // 0xB7 is the bullet in the Symbol font, which is why this group selects that font
                // instead of the style's.
                out += "\\'b7\\tab}";
                num("{\\*\\pn\\pnlvlblt\\pnf", symbolFont);
                out += "\\pnindent0{\\pntxtb\\'b7}}";
            } else {
                out += "{\\pntext ";
                text(marker);
                out += "\\tab}{\\*\\pn\\pnlvlbody\\pnindent0";
                // This is the first number of the list, not of this paragraph, so it is the same
                // in all paragraphs of one list; the reader does the counting.
                num("\\pnstart", lf.hasProperty(RichProp::ListStart) ? lf.intProperty(RichProp::ListStart) : 1);
                switch (lf.style()) {
                case QTextListFormat::ListLowerAlpha: out += "\\pnlcltr"; break;
                case QTextListFormat::ListUpperAlpha: out += "\\pnucltr"; break;
                case QTextListFormat::ListLowerRoman: out += "\\pnlcrm"; break;
                case QTextListFormat::ListUpperRoman: out += "\\pnucrm"; break;
                default: out += "\\pndec"; break;
                }
                out += "{\\pntxta ";
                text(lf.numberSuffix());
                out += "}}";
            }
        }
        out += charProps(styleOf(block.charFormat()));
        out += ' ';
    }

    // Writes a \pict group with the picture as hex. \picw and \pich carry the natural size in
    // pixels, and the goal words the display size.
    void picture(const QTextImageFormat& f)
    {
        QByteArray data = f.property(RichProp::PictureData).toByteArray();
        QString format = f.stringProperty(RichProp::PictureFormat);
        if (format.isEmpty()) format = detectPictureFormat(data);
        QBuffer buf(&data);
        QImageReader reader(&buf);
        // Must be read before the data is replaced by its PNG form below. A size that cannot be
        // read is invalid and negative, hence the lower bound of 1 where it is used.
        const QSize natural = reader.size();
        if (format != QLatin1String("png") && format != QLatin1String("jpeg")) {
            // RTF readers know PNG and JPEG; other pictures travel as PNG.
            const QImage img = QImage::fromData(data);
            // A picture that cannot be decoded writes nothing here; the group that inlineItem
            // opened around it is still closed.
            if (img.isNull()) return;
            QByteArray png;
            QBuffer pb(&png);
            pb.open(QIODevice::WriteOnly);
            img.save(&pb, "PNG");
            data = png;
            format = QStringLiteral("png");
        }
        const int w = f.hasProperty(QTextFormat::ImageWidth) ? int(f.width()) : std::max(1, natural.width());
        const int h = f.hasProperty(QTextFormat::ImageHeight) ? int(f.height()) : std::max(1, natural.height());
        out += format == QLatin1String("png") ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
        num("\\picw", std::max(1, natural.width()));
        num("\\pich", std::max(1, natural.height()));
        num("\\picwgoal", w * 15);  // pixels at 96 dpi to twips
        num("\\pichgoal", h * 15);
        // The line end also closes \pichgoal. Hex digits placed directly after its number would be
        // read as part of it.
        out += '\n';
        const QByteArray hex = data.toHex();
        // Splits the hex into lines of 128 digits, or 64 bytes; readers ignore line ends inside
        // picture data.
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += '\n';
        }
        out += '}';
    }

    // Writes one item in a group of its own, so its character formatting ends with the closing
    // brace. A tagged item is wrapped in a HYPERLINK field, with the item as the field's visible
    // result.
    void inlineItem(const ItemInfo& item)
    {
        const bool link = !item.tag.isEmpty();
        if (link) {
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            QString target = item.tag;
            // The target stands between double quotes in the field instruction, so a quote inside
            // it would end it early.
            target.replace(QLatin1Char('"'), QLatin1String("%22"));
            text(target);
            out += "\"}}{\\fldrslt";
        }
        out += '{';
        out += charProps(item.styleNo);
        out += ' ';
        switch (item.kind) {
        case ItemKind::Text: text(item.text); break;
        case ItemKind::Tab: out += "\\tab "; break;
        case ItemKind::Picture: picture(item.format.toImageFormat()); break;
        default: break;
        }
        out += '}';
        if (link) out += "}}";
    }

    // Writes the paragraphs of a scope; the last paragraph is left open for the caller to
    // end (with \par at the top level, \cell in a table).
    void scope(QTextFrame::iterator it, bool inCell, int depth)
    {
        // open says that a paragraph has been started but not yet ended. Its \par is written when
        // the next one begins, which is what leaves the last one to the caller.
        bool open = false, pageBreak = false;
        walkItems(doc, it, [&](const ItemInfo& item) {
            switch (item.kind) {
            case ItemKind::PageBreak: pageBreak = true; return true;
            case ItemKind::Table:
                if (open) out += "\\par\n";
                open = false;
                if (!inCell) {
                    table(item.table, depth);
                } else if (depth < 16) {
                    // Nested tables are flattened into the cell's paragraphs.
                    QTextTable* t = item.table;
                    for (int r = 0; r < t->rows(); ++r)
                        for (int c = 0; c < t->columns(); ++c) {
                            const QTextTableCell cell = t->cellAt(r, c);
                            if (cell.row() != r || cell.column() != c) continue;
                            if (open) out += "\\par\n";
                            scope(cell.begin(), true, depth + 1);
                            // The recursive call left its last paragraph open, so the next cell,
                            // or the text after the nested table, has to end it with \par first.
                            open = true;
                        }
                }
                return true;
            default: break;
            }
            if (item.startsParagraph) {
                if (open) out += "\\par\n";
                paraProps(item.block, item.paraNo, inCell, pageBreak);
                pageBreak = false;
                open = true;
            }
            if (item.kind == ItemKind::HorizontalLine) {
                // RTF has no rule: a paragraph with a bottom border stands for it.
                if (!item.startsParagraph) {
                    // The text before the rule belongs to the same block, so it is ended here and
                    // the rule gets a fresh paragraph; the border would otherwise be drawn on the
                    // text's paragraph. \pard clears the properties, so \intbl must be repeated
                    // inside a cell.
                    out += "\\par\n\\pard";
                    if (inCell) out += "\\intbl";
                }
                out += "\\brdrb\\brdrs\\brdrw15\\brsp20 ";
            } else if (!(item.kind == ItemKind::Text && item.text.isEmpty())) {
                inlineItem(item);
            }
            return true;
        });
        // With no paragraph left open, for instance when nothing was written, an empty one is
        // started so that the caller's \par or \cell has something to end.
        if (!open) {
            out += "\\pard";
            if (inCell) out += "\\intbl";
            out += ' ';
        }
    }

    // RTF has no table object, just rows. Each row first defines its cells by their right edges,
    // then gives their contents, then ends with \row. Both loops run over all grid columns because
    // the number of \cellx and \cell words must agree.
    void table(QTextTable* t, int depth)
    {
        const int cols = t->columns();
        const int width = 9360;  // 6.5 inches
        for (int r = 0; r < t->rows(); ++r) {
            out += "\\trowd\\trgaph108\\trleft0";
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // Unlike HTML, merged cells stay in the row: the owner is flagged as first of the
                // merge and covered positions as merged into it. A cell spanning two columns gives
                // \clmgf and then \clmrg.
                if (cell.row() == r && cell.column() == c) {
                    if (cell.rowSpan() > 1) out += "\\clvmgf";
                    if (cell.columnSpan() > 1) out += "\\clmgf";
                } else {
                    if (cell.row() < r) out += "\\clvmrg";
                    if (cell.column() < c) out += "\\clmrg";
                }
                const QBrush bg = cell.format().background();
                if (bg.style() != Qt::NoBrush) num("\\clcbpat", color(bg.color()));
                if (t->format().border() > 0)
                    out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
                // Edges are measured from the left margin, not as widths. Three columns give 3120,
                // 6240 and 9360; multiplying before dividing puts the last edge exactly at the
                // full width.
                num("\\cellx", long(width) * (c + 1) / cols);
            }
            out += '\n';
            for (int c = 0; c < cols; ++c) {
                // A covered position still needs an empty paragraph and its own \cell, or the
                // following contents would move one column to the left.
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c) scope(cell.begin(), true, depth + 1);
                else out += "\\pard\\intbl ";
                out += "\\cell\n";
            }
            out += "\\row\n";
        }
    }

    // Writes the body before the header, because the body is what fills the font and colour tables
    // the header lists. The tables stay filled afterwards, so a writer object serves for one
    // document.
    QByteArray write()
    {
        codePage = ansiCodePage();
        QString digits = codePage;
        // \ansicpg wants a bare number, so the other characters of the code page name are removed:
        // "windows-1251" gives 1251. A name without digits falls back to 1252.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // Style fonts are registered first, so style 0's font becomes font 0, the default that
        // \deff0 names. Symbol then gets the next free number, or keeps its own if a style already
        // uses it.
        for (const TextStyle& s : doc.styleSheet().textStyles) font(s.fontName);
        symbolFont = font(QStringLiteral("Symbol"));
        // Takes up entry 0, so that real colours start at 1 and color() can return 0 for none.
        colors.append(QColor());
        QByteArray body;
        std::swap(out, body);
        const Background& bg = doc.background();
        scope(doc.textDocument()->rootFrame()->begin(), false, 0);
        // Ends the paragraph that scope left open and closes the outermost group, whose opening
        // brace is written with the header below.
        out += "\\par\n}";
        std::swap(out, body);
        out += "{\\rtf1\\ansi";
        num("\\ansicpg", digits.isEmpty() ? 1252 : digits.toLong());
        out += "\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts.size(); ++i) {
            num("{\\f", i);
            // The symbol character set makes readers take the bullet's byte as a glyph code of the
            // font, not as a character of the code page.
            out += i == symbolFont ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset0 ";
            text(fonts[i]);
            out += ";}";
        }
        // The lone semicolon is the empty entry 0, the automatic colour, which is why the loop
        // below starts at 1.
        out += "}\n{\\colortbl;";
        for (int i = 1; i < colors.size(); ++i) {
            num("\\red", colors[i].red());
            num("\\green", colors[i].green());
            num("\\blue", colors[i].blue());
            out += ';';
        }
        out += "}\n";
        if (bg.color.isValid()) {
            // Page colour, shown by the word processors that honour it.
            out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv ";
            // fillColor is one decimal number with red in the lowest byte: red 255, green 128 and
            // blue 0 give 255 + 32768 = 33023.
            out += QByteArray::number(bg.color.red() | (bg.color.green() << 8) | (bg.color.blue() << 16));
            out += "}}}}}\n";
        }
        out += "\\viewkind4\n";
        out += body;
        return out;
    }
};

}  // namespace

// Top level paragraphs and table rows are separated by CR LF, with none after the last. lineWidth
// affects horizontal rules alone.
QString RichDocument::toPlainText(int lineWidth) const
{
    QString out;
    plainScope(*this, m_doc->rootFrame()->begin(), out, lineWidth, QStringLiteral("\r\n"), 0);
    return out;
}

// Returns the page as UTF-8, matching the charset declared in its head. With embedImages set or
// images null, pictures become data URIs; otherwise they are appended to images under the names
// the page uses, and the caller has to store them.
QByteArray RichDocument::toHtml(const QString& title, const QString& imagePrefix, QList<HtmlImage>* images,
                                bool embedImages) const
{
    HtmlWriter w{*this, imagePrefix, embedImages, images, {}};
    w.out += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + esc(title) +
             QLatin1String("</title>\n<style>\n");
    QString body = QStringLiteral("body{");
    if (m_background.color.isValid()) body += QLatin1String("background-color:") + cssColor(m_background.color) + QLatin1Char(';');
    if (!m_background.picture.isEmpty() && m_background.placement != BackgroundPlacement::None &&
        m_background.placement != BackgroundPlacement::Color) {
        // This runs before the body is walked, so a background picture takes the first image
        // number.
        body += QStringLiteral("background-image:url('%1');").arg(w.imageSource(m_background.picture, QString()));
        switch (m_background.placement) {
        case BackgroundPlacement::Stretch: body += QLatin1String("background-size:100% 100%;background-repeat:no-repeat;"); break;
        case BackgroundPlacement::Center: body += QLatin1String("background-position:center;background-repeat:no-repeat;"); break;
        case BackgroundPlacement::FixedTile: body += QLatin1String("background-attachment:fixed;"); break;
        // A plain tile needs no declaration, since CSS repeats a background picture by default.
        // The fixed tile above relies on the same default and just stops it from scrolling.
        default: break;
        }
    }
    w.out += body + QLatin1String("}\n");
    // All styles get a rule, used or not, so that the number in a class name is the style's index
    // in the sheet, as scope writes it.
    for (int i = 0; i < m_sheet.textStyles.size(); ++i)
        w.out += QStringLiteral("span.t%1{%2}\n").arg(i).arg(textCss(m_sheet.textStyles[i]));
    for (int i = 0; i < m_sheet.paraStyles.size(); ++i)
        w.out += QStringLiteral("p.p%1{%2}\n").arg(i).arg(paraCss(m_sheet.paraStyles[i]));
    w.out += QLatin1String("</style>\n</head>\n<body>\n");
    w.scope(m_doc->rootFrame()->begin(), 0);
    w.out += QLatin1String("</body>\n</html>\n");
    return w.out.toUtf8();
}

// Saves the page with its pictures as separate files in the same folder, where the bare file names
// in the src attributes find them. Returns false at the first failed write, with the message in
// error if that is not null.
bool RichDocument::saveHtml(const QString& path, const QString& title, const QString& imagePrefix, QString* error) const
{
    QList<HtmlImage> images;
    const QByteArray html = toHtml(title, imagePrefix, &images, false);
    const QDir dir = QFileInfo(path).absoluteDir();
    auto write = [error](const QString& file, const QByteArray& data) {
        const IoResult r = WriteFileSafely(file, data);
        if (!r && error) *error = r.message;
        return bool(r);
    };
    // Pictures go first and the page last, so a failed picture stops the save before a page refers
    // to it. Pictures already written stay on disk.
    for (const HtmlImage& img : images)
        if (!write(dir.filePath(img.fileName), img.data)) return false;
    return write(path, html);
}

QByteArray RichDocument::toRtf() const
{
    // Only the document is passed in; write() fills the tables, the symbol font number and the
    // code page itself.
    RtfWriter w{*this, {}, {}, {}, 0, {}, {}};
    return w.write();
}

}  // namespace qdx
