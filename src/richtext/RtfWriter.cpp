/*
 * Turns a rich text document into RTF. The writer walks the document and appends paragraphs, runs,
 * tables and pictures to one byte buffer, while the fonts, colours, lists and heading levels it
 * meets are collected in tables beside it. Control words refer to these tables by index, so the
 * body is produced first, set aside, and appended only after a header built from the finished
 * tables. Helpers that need a fragment out of order swap the shared buffer with a local one, let
 * the ordinary methods append, and swap back.
 */
#include "richtext/RtfWriter.h"

#include "core/AnsiCodePage.h"
#include "richtext/RichInternal.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

namespace qdx {

using namespace detail;

namespace {

// One \ls of the output: a list at level 0 with the lists nested in it, one format per level.
struct ListOut {
    // Indexed by list level. A slot whose style is undefined marks a level no paragraph has used
    // yet, and listNumber() fills it when one does.
    QList<QTextListFormat> levels;
};

// The heading level a paragraph style stands for (0: none), by its name.
int headingLevel(const ParaStyle& s)
{
    // The pattern is anchored and case-sensitive: "Heading 3" gives 3, while "Heading 7" gives 0
    // and is written as an ordinary paragraph.
    static const QRegularExpression numbered(QStringLiteral("^Heading ([1-6])$"));
    if (s.name == QLatin1String("Heading")) return 1;
    if (s.name == QLatin1String("Subheading")) return 2;
    const QRegularExpressionMatch m = numbered.match(s.name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

constexpr int kMaxNesting = 16;  // the depth of tables in tables the RTF reader keeps

// State for writing one document. The index handed out by font() or color(), and the list number
// from listNumber(), are already in the emitted text, so entries may be appended but not reordered
// or removed.
struct RtfOut {
    const RichDocument& doc;
    QByteArray out;
    QStringList fonts;
    QList<QColor> colors;  // index 0 is "auto"
    int symbolFont = 0;
    // Caches the one-byte substitute for each non-ASCII code unit, so the code page conversion
    // runs once for each distinct unit. The entries hold only for the current codePage.
    QHash<char16_t, char> fallback;
    QString codePage;
    QList<ListOut> lists;
    const QTextList* topList = nullptr;  // the level-0 list of the current \ls
    // Whether the paragraph written last was in a list. listNumber() reads it before paraProps()
    // updates it.
    bool lastInList = false;
    QSet<int> headings;  // the levels of the heading styles used

    // Returns the index of the name in the font table, adding it on first use. The search is
    // linear and an index stays fixed once given, because \f words already written depend on it.
    int font(const QString& name)
    {
        int i = int(fonts.indexOf(name));
        if (i < 0) {
            fonts.append(name);
            i = int(fonts.size() - 1);
        }
        return i;
    }
    int color(const QColor& c)
    {
        // An invalid colour means "auto", the empty first entry of the RTF colour table. The
        // search below therefore starts at 1.
        if (!c.isValid()) return 0;
        // Equality of QColor also compares the colour model, so everything is brought to RGB
        // first. Otherwise the same colour given as HSV would get a second entry.
        const QColor rgb = c.toRgb();
        for (int i = 1; i < colors.size(); ++i)
            if (colors[i] == rgb) return i;
        colors.append(rgb);
        return int(colors.size() - 1);
    }
    // Appends a control word with its numeric parameter and no delimiter. A caller that goes on
    // with plain text must write a space first, or a leading digit would be read as part of the
    // number.
    void num(const char* word, long v)
    {
        out += word;
        out += QByteArray::number(qlonglong(v));
    }
    // RTF lengths are in twips, twenty to the point: an indent of 36 points becomes 720.
    static int twips(double points) { return int(std::lround(points * 20)); }

    // Appends document text with RTF's special characters escaped. The tests run in order: the
    // escapes and the tab must come before the ranges that would pass them through or drop them.
    void text(const QString& s)
    {
        for (const QChar ch : s) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                // The remaining control characters have no meaning as RTF text, and a raw line
                // feed would be ignored by readers, so they are dropped.
                continue;
            } else {
                // Unicode with a one-byte fallback in the code page for older readers.
                auto it = fallback.find(u);
                if (it == fallback.end()) {
                    const QByteArray b = toAnsi(QString(ch), codePage);
                    // A character that has no exact single byte in the code page falls back to a
                    // question mark.
                    char f = (b.size() == 1 && b[0] != '?' && fitsAnsi(QString(ch), codePage)) ? b[0] : '?';
                    it = fallback.insert(u, f);
                }
                num("\\u", short(u));
                const unsigned char f = static_cast<unsigned char>(*it);
                if (f < 0x80) out += char(f);
                else {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\'";
                    out += hex[f >> 4];
                    out += hex[f & 15];
                }
            }
        }
    }

    // Returns the control words for a text style without adding them to the output. Fonts and
    // colours met on the way are still registered. The result has no trailing space, so the caller
    // adds the delimiter.
    QByteArray charProps(int styleNo)
    {
        const auto& styles = doc.styleSheet().textStyles;
        const TextStyle& s = styles.value(std::clamp(styleNo, 0, int(styles.size()) - 1));
        QByteArray saved;
        // Sets the output written so far aside, so that num() can build the fragment in out. The
        // swap at the end restores it, and an early return between the two would lose the
        // document.
        std::swap(saved, out);
        // Resets character formatting, so each run states its style in full and attributes that
        // are off need no words of their own.
        out += "\\plain";
        num("\\f", font(s.fontName));
        // \fs counts half-points: a size of 10.5 is written as 21.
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
            // The background is written both as character shading and as \cb, since readers differ
            // in which of the two they honour.
            num("\\chcbpat", c);
            num("\\cb", c);
        }
        if (s.charSpacing != 0) num("\\expndtw", s.charSpacing);
        if (s.charScale != 100) num("\\charscalex", s.charScale);
        std::swap(saved, out);
        return saved;
    }

    // The start of a paragraph in a table cell at depth itap (0: outside tables).
    void tablePara(int itap)
    {
        // \pard clears the properties of the previous paragraph, table membership included, so
        // \intbl has to be repeated for each paragraph in a cell. \intbl alone means depth 1, and
        // \itap is needed only beyond that.
        out += "\\pard";
        if (itap > 0) out += "\\intbl";
        if (itap > 1) num("\\itap", itap);
    }
    // Opens a paragraph: its properties, the list marker if it has one, then the character style
    // of the paragraph itself. Nothing here ends the previous paragraph, so scope() writes \par
    // first.
    void paraProps(const QTextBlock& block, int paraNo, int itap, bool pageBreak)
    {
        const auto& styles = doc.styleSheet().paraStyles;
        const ParaStyle& p = styles.value(std::clamp(paraNo, 0, int(styles.size()) - 1));
        tablePara(itap);
        static const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        out += align[std::clamp(int(p.alignment), 0, 3)];
        double left = p.leftIndent, first = p.firstIndent;
        QTextList* list = block.textList();
        const int level = list ? std::clamp(block.blockFormat().intProperty(RichProp::ListLevel), 0, 8) : 0;
        if (list) {
            // List text hangs 18 points right of its marker, one step further for each level. With
            // no style indent, level 1 gives \li720 and \fi-360, the same figures listTable()
            // writes for that level. The first-line indent of the style is replaced.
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
                // With \slmult1 the value is a multiple of single spacing, where 240 is one line:
                // 150 percent gives 360.
                num("\\sl", 240L * p.lineSpacing / 100);
                out += "\\slmult1";
            }
            break;
        case LineSpacingType::Exactly:
            // The sign carries the meaning: with \slmult0 a negative \sl is an exact line height,
            // and a positive one, as in the default case, is a minimum.
            num("\\sl", -twips(p.lineSpacing));
            out += "\\slmult0";
            break;
        default:
            num("\\sl", twips(p.lineSpacing));
            out += "\\slmult0";
            break;
        }
        if (p.keepLinesTogether) out += "\\keep";
        if (p.keepWithNext) out += "\\keepn";
        if (pageBreak) out += "\\pagebb";
        // RTF has no rule: a bottom border alone stands for it, as word processors draw one.
        if (isHorizontalLine(block.blockFormat())) out += "\\brdrb\\brdrs\\brdrw15\\brsp20";
        if (p.backgroundColor.isValid()) num("\\cbpat", color(p.backgroundColor));
        if (p.borderStyle != BorderStyle::None) {
            const char* kind = p.borderStyle == BorderStyle::Double ? "\\brdrdb" : "\\brdrs";
            // A side's words must stay in this order: the side is named first, and the style,
            // width, space and colour after it apply to that side. A width of 2 gives \brdrw30,
            // and widths below 1 count as 1.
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
            // Leader and alignment apply to the next \tx, so they precede the position. A left tab
            // is the default and has no alignment word.
            if (t.leader == QLatin1String(".")) out += "\\tldot";
            else if (t.leader == QStringLiteral("\u00B7")) out += "\\tlmdot";
            else if (t.leader == QLatin1String("-")) out += "\\tlhyph";
            else if (t.leader == QLatin1String("_")) out += "\\tlul";
            else if (t.leader == QLatin1String("=")) out += "\\tleq";
            out += kinds[std::clamp(t.align, 0, 3)];
            num("\\tx", twips(t.position));
        }
        if (const int heading = std::min(headingLevel(p), 9); heading > 0) {
            // A paragraph of a heading style, which word processors know by its name.
            num("\\s", heading);
            num("\\outlinelevel", heading - 1);
            headings.insert(heading);
        }
        if (list) {
            // This call has to come before lastInList is updated below, because it depends on
            // whether the previous paragraph was in a list.
            num("\\ls", listNumber(list, level));
            num("\\ilvl", level);
            // The marker as text, for readers without lists.
            out += "{\\listtext\\pard\\plain ";
            text(listMarker(block));
            out += "\\tab}";
        }
        lastInList = list != nullptr;
        // The style is set outside any group, so it covers the paragraph mark and also an empty
        // paragraph. Runs bring their own style in a group and leave this one unchanged.
        out += charProps(styleOf(block.charFormat()));
        out += ' ';
    }

    // The \ls of a list paragraph: a new one for each list at level 0, and for a sub-list that
    // follows no list; the levels take the formats of the lists met at them.
    int listNumber(const QTextList* list, int level)
    {
        // An outer item, an item of a sub-list and another item of the outer list share one \ls:
        // the second follows a list paragraph, and the third still matches topList. Ordinary
        // paragraphs between two items of the same outer list do not start a new number either.
        if (lists.isEmpty() || (level == 0 && list != topList) || (level > 0 && !lastInList)) {
            lists.append(ListOut());
            topList = level == 0 ? list : nullptr;
        }
        QList<QTextListFormat>& levels = lists.last().levels;
        while (levels.size() <= level) levels.append(QTextListFormat());
        // The first list met at a level decides its format. Later sub-lists at that level under
        // the same \ls do not change it.
        if (!levels[level].isValid() || levels[level].style() == QTextListFormat::ListStyleUndefined)
            levels[level] = list->format();
        // Numbers start at 1 and match the i + 1 that listTable() writes for \listid and \ls.
        return int(lists.size());
    }

    // Writes the list definitions and then one override for each. Paragraphs name an override
    // through \ls, which in turn names a list through \listid, so the numbers of both tables must
    // agree.
    void listTable()
    {
        if (lists.isEmpty()) return;
        out += "{\\*\\listtable";
        for (int i = 0; i < lists.size(); ++i) {
            num("\n{\\list\\listtemplateid", i + 1);
            // Each list gets all nine levels RTF provides for. Levels the document did not use are
            // filled in as decimal numbers followed by a period, starting at 1.
            for (int level = 0; level < 9; ++level) {
                const QTextListFormat f = lists[i].levels.value(level);
                const bool valid = f.isValid() && f.style() != QTextListFormat::ListStyleUndefined;
                int nfc = 0;
                switch (valid ? f.style() : QTextListFormat::ListDecimal) {
                case QTextListFormat::ListUpperRoman: nfc = 1; break;
                case QTextListFormat::ListLowerRoman: nfc = 2; break;
                case QTextListFormat::ListUpperAlpha: nfc = 3; break;
                case QTextListFormat::ListLowerAlpha: nfc = 4; break;
                case QTextListFormat::ListDisc:
                case QTextListFormat::ListCircle:
                case QTextListFormat::ListSquare: nfc = 23; break;
                default: break;
                }
                num("{\\listlevel\\levelnfc", nfc);
                num("\\levelnfcn", nfc);
                num("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat",
                    valid && f.hasProperty(RichProp::ListStart) ? f.intProperty(RichProp::ListStart) : 1);
                if (nfc == 23) {
                    QString bullet = f.stringProperty(RichProp::ListBullet);
                    if (bullet.isEmpty())
                        bullet = f.style() == QTextListFormat::ListCircle   ? QStringLiteral("\u25E6")
                                 : f.style() == QTextListFormat::ListSquare ? QStringLiteral("\u25AA")
                                                                            : QStringLiteral("\u2022");
                    // Level text begins with its length as a hex byte. The bullet is cut to one
                    // character to match the count of 1, and \levelnumbers stays empty because the
                    // text holds no number.
                    out += "{\\leveltext\\'01";
                    text(bullet.left(1));
                    out += ";}{\\levelnumbers;}";
                } else {
                    const QString suffix = valid ? f.numberSuffix() : QStringLiteral(".");
                    static const char hex[] = "0123456789abcdef";
                    // The length covers the number's placeholder plus the suffix and is written as
                    // a single hex digit, so the suffix is limited to 14 characters: 1 + 14 = 15,
                    // or f.
                    const QString own = suffix.left(14);
                    out += "{\\leveltext\\'0";
                    out += hex[1 + own.size()];
                    out += "\\'0";
                    // The placeholder for the number is a byte holding the level's own index. At
                    // level 2 with the suffix "." the text is \'02\'02. : the length, the
                    // placeholder, then the period. \levelnumbers says the placeholder is at
                    // position 1.
                    out += char('0' + level);
                    text(own);
                    out += ";}{\\levelnumbers\\'01;}";
                }
                num("\\fi", -360);
                num("\\li", 360L * (level + 1));
                out += '}';
            }
            num("\\listid", i + 1);
            out += '}';
        }
        out += "}\n{\\*\\listoverridetable";
        for (int i = 0; i < lists.size(); ++i) {
            num("{\\listoverride\\listid", i + 1);
            num("\\listoverridecount0\\ls", i + 1);
            out += '}';
        }
        out += "}\n";
    }

    // Embeds a picture as hex digits. Data that is neither PNG nor JPEG and cannot be decoded
    // writes nothing, leaving an empty run.
    void picture(const QTextImageFormat& f)
    {
        QByteArray data = f.property(RichProp::PictureData).toByteArray();
        QString format = f.stringProperty(RichProp::PictureFormat);
        if (format.isEmpty()) format = detectPictureFormat(data);
        QBuffer buf(&data);
        QImageReader reader(&buf);
        // The pixel size comes from the original bytes, before they may be replaced by a PNG. If
        // it can't be read the size is invalid, and the max() calls below raise it to 1.
        const QSize natural = reader.size();
        if (format != QLatin1String("png") && format != QLatin1String("jpeg")) {
            // RTF readers know PNG and JPEG; other pictures travel as PNG.
            const QImage img = QImage::fromData(data);
            if (img.isNull()) return;
            QByteArray png;
            QBuffer pb(&png);
            pb.open(QIODevice::WriteOnly);
            img.save(&pb, "PNG");
            data = png;
            format = QStringLiteral("png");
        }
        // A size set in the format is the size shown, and the natural one is the default. \picw
        // and \pich keep the natural size, while the goal words carry the shown one: 200 pixels
        // become 3000 twips.
        const int w = f.hasProperty(QTextFormat::ImageWidth) ? int(f.width()) : std::max(1, natural.width());
        const int h = f.hasProperty(QTextFormat::ImageHeight) ? int(f.height()) : std::max(1, natural.height());
        out += format == QLatin1String("png") ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
        num("\\picw", std::max(1, natural.width()));
        num("\\pich", std::max(1, natural.height()));
        num("\\picwgoal", w * 15);  // pixels at 96 dpi to twips
        num("\\pichgoal", h * 15);
        out += '\n';
        const QByteArray hex = data.toHex();
        // 128 digits, or 64 bytes of the picture, go on each line. Readers skip the line breaks
        // within the hex data.
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128);
            out += '\n';
        }
        out += '}';
    }

    // Writes one run in its own group, so its formatting ends with it. A run with a tag is wrapped
    // in a HYPERLINK field, with the run as the visible result.
    void inlineItem(const ItemInfo& item)
    {
        const bool link = !item.tag.isEmpty();
        if (link) {
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            QString target = item.tag;
            // The target stands in quotes inside the field instruction, where a quote of its own
            // would end it early.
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
    // itap: the depth of tables the scope is in (0: the body).
    void scope(QTextFrame::iterator it, int itap)
    {
        // open tells whether a paragraph still lacks its end mark. pageBreak holds a break until
        // the next paragraph of this scope starts, since RTF states it as a paragraph property; a
        // table in between leaves it pending.
        bool open = false, pageBreak = false;
        walkItems(doc, it, [&](const ItemInfo& item) {
            switch (item.kind) {
            case ItemKind::PageBreak: pageBreak = true; return true;
            case ItemKind::Table:
                // The paragraph before the table must be ended first, or its text would run into
                // the first cell. The table ends its own rows, so nothing is open afterwards.
                if (open) out += "\\par\n";
                open = false;
                if (itap < kMaxNesting) {
                    table(item.table, itap + 1);
                } else {
                    // Deeper than readers nest: the table's cells become paragraphs of this one.
                    QTextTable* t = item.table;
                    for (int r = 0; r < t->rows(); ++r)
                        for (int c = 0; c < t->columns(); ++c) {
                            const QTextTableCell cell = t->cellAt(r, c);
                            // cellAt() returns the same merged cell for every position it covers.
                            // Only its top left position is written, so its text appears once.
                            if (cell.row() != r || cell.column() != c) continue;
                            if (open) out += "\\par\n";
                            scope(cell.begin(), itap);
                            // The inner call leaves its last paragraph open, so the next cell or
                            // paragraph ends it with \par.
                            open = true;
                        }
                }
                return true;
            default: break;
            }
            if (item.startsParagraph) {
                if (open) out += "\\par\n";
                paraProps(item.block, item.paraNo, itap, pageBreak);
                pageBreak = false;
                open = true;
            }
            if (item.kind == ItemKind::HorizontalLine) {
                // Written with the paragraph's properties.
            } else if (!(item.kind == ItemKind::Text && item.text.isEmpty())) {
                // Empty text items only mark a paragraph that has no content, and paraProps() has
                // already written that paragraph.
                inlineItem(item);
            }
            return true;
        });
        // Happens for an empty scope and for one that ends with a table. The caller's \par or
        // \cell then has a paragraph of the right depth to end.
        if (!open) {
            tablePara(itap);
            out += ' ';
        }
    }

    // A table at depth itap: the outer one's rows are defined before their cells, a nested
    // one's after them, in \nesttableprops.
    void table(QTextTable* t, int itap)
    {
        const int cols = t->columns();
        // Depth 1 is 9360 twips wide, depth 2 is 4680, and from depth 5 on the width stays at 585.
        const int width = 9360 >> std::min(itap - 1, 4);  // 6.5 inches, halved in each nesting
        for (int r = 0; r < t->rows(); ++r) {
            QByteArray cells;
            // The cells' text is collected apart from the row definition, because their order
            // depends on the depth. Nested tables reach this point recursively, each with buffers
            // of its own.
            std::swap(cells, out);
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c) {
                    scope(cell.begin(), itap);
                } else {
                    // A position covered by a merged cell still gets an empty cell, because a row
                    // needs as many cell marks as it has \cellx definitions.
                    tablePara(itap);
                    out += ' ';
                }
                out += itap > 1 ? "\\nestcell\n" : "\\cell\n";
            }
            std::swap(cells, out);
            QByteArray row;
            std::swap(row, out);
            if (itap > 1) out += "{\\*\\nesttableprops";
            out += "\\trowd\\trgaph108\\trleft0";
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c) {
                    // The first cell of a merge carries the "gf" word and the positions it covers
                    // carry "mrg". A cell spanning two columns gives \clmgf at its own position
                    // and \clmrg at the next.
                    if (cell.rowSpan() > 1) out += "\\clvmgf";
                    if (cell.columnSpan() > 1) out += "\\clmgf";
                } else {
                    if (cell.row() < r) out += "\\clvmrg";
                    if (cell.column() < c) out += "\\clmrg";
                }
                const QBrush bg = cell.format().background();
                if (bg.style() != Qt::NoBrush) num("\\clcbpat", color(bg.color()));
                if (t->format().border() > 0)
                    out +=
                        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
                // \cellx is the right edge of the cell, not its width, and it closes the
                // definition of that cell, so the merge, colour and border words come before it.
                // Three columns at depth 1 end at 3120, 6240 and 9360.
                num("\\cellx", long(width) * (c + 1) / cols);
            }
            std::swap(row, out);
            if (itap > 1) {
                out += cells;
                out += row;
                // \nestrow ends the row inside the properties group. The \nonesttables group gives
                // a paragraph break to readers that do not know nested tables, and others skip it.
                out += "\\nestrow}{\\nonesttables\\par}\n";
            } else {
                out += row;
                out += '\n';
                out += cells;
                out += "\\row\n";
            }
        }
    }

    // Produces the whole file. It expects a freshly built object, since it adds to the tables and
    // to out without clearing them.
    QByteArray write()
    {
        // Must be set before any text is written, because text() chooses its fallback bytes by
        // this code page and the header announces the same one.
        codePage = ansiCodePage();
        QString digits = codePage;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // Fonts of the styles are registered first, so \deff0 refers to the font of the first text
        // style. A style that uses Symbol shares its entry with the line below.
        for (const TextStyle& s : doc.styleSheet().textStyles) font(s.fontName);
        symbolFont = font(QStringLiteral("Symbol"));
        // Reserves index 0 for "auto" before the body asks for colours.
        colors.append(QColor());
        QByteArray body;
        std::swap(out, body);
        const Background& bg = doc.background();
        scope(doc.textDocument()->rootFrame()->begin(), 0);
        // Ends the paragraph scope() left open. The brace closes the group that the header opens
        // with {\rtf1 further down.
        out += "\\par\n}";
        std::swap(out, body);
        out += "{\\rtf1\\ansi";
        // Only the digits of the code page name are used, so a name like "windows-1251" gives
        // 1251. A name without digits gives 1252.
        num("\\ansicpg", digits.isEmpty() ? 1252 : digits.toLong());
        out += "\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts.size(); ++i) {
            num("{\\f", i);
            out += i == symbolFont ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset0 ";
            text(fonts[i]);
            out += ";}";
        }
        // The semicolon right after \colortbl is the empty "auto" entry, so the loop starts at 1
        // and the positions match the indexes from color().
        out += "}\n{\\colortbl;";
        for (int i = 1; i < colors.size(); ++i) {
            num("\\red", colors[i].red());
            num("\\green", colors[i].green());
            num("\\blue", colors[i].blue());
            out += ';';
        }
        out += "}\n";
        if (!headings.isEmpty()) {
            out += "{\\stylesheet{\\s0 Normal;}";
            // QSet has no fixed order, so the levels are sorted to keep the output the same from
            // run to run.
            QList<int> levels(headings.cbegin(), headings.cend());
            std::sort(levels.begin(), levels.end());
            for (int level : levels) {
                num("{\\s", level);
                num("\\outlinelevel", level - 1);
                num("\\sbasedon0\\snext0 heading ", level);
                out += ";}";
            }
            out += "}\n";
        }
        // Comes after the body, which fills lists, but ahead of it in the file, so readers know
        // the lists before the first \ls.
        listTable();
        if (bg.color.isValid()) {
            // Page colour, shown by the word processors that honour it.
            out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv ";
            // The value holds red in the low byte and blue in the high one: pure red is 255 and
            // pure blue is 16711680.
            out += QByteArray::number(bg.color.red() | (bg.color.green() << 8) | (bg.color.blue() << 16));
            out += "}}}}}\n";
        }
        out += "\\viewkind4\n";
        out += body;
        return out;
    }
};

}  // namespace

QByteArray RtfWriter::render()
{
    // The initialisers follow the order of the members in RtfOut, so a member added or moved there
    // must be matched here. Each call starts with empty tables.
    RtfOut w{document(), {}, {}, {}, 0, {}, {}, {}, nullptr, false, {}};
    return w.write();
}

}  // namespace qdx
