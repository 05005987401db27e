// HTML in: QTextDocument parses it, and its formats become styles of our sheet.

#include "richtext/HtmlLimits.h"
#include "richtext/HtmlNormalize.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace qdx {

using namespace detail;

namespace {

// Lengths in the units office suites write (in, cm, mm, pt, em) as the pixels QTextDocument
// reads, in the declarations that place paragraphs.
QString lengthsInPixels(const QString& value)
{
    // The word boundary after the unit keeps longer words out. Numbers in px, percentages and bare
    // numbers do not match and pass through as they are.
    static const QRegularExpression number(QStringLiteral(R"((-?\d*\.?\d+)\s*(in|cm|mm|pt|pc|em)\b)"));
    QString out;
    qsizetype at = 0;
    for (auto it = number.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double v = m.captured(1).toDouble();
        const QString unit = m.captured(2);
        const double px = unit == QLatin1String("in")   ? v * 96
                          : unit == QLatin1String("cm") ? v * 96 / 2.54
                          : unit == QLatin1String("mm") ? v * 96 / 25.4
                          : unit == QLatin1String("pt") ? v * 96 / 72
                          : unit == QLatin1String("pc") ? v * 16
                                                        : v * 16;  // em of a 12 pt font
        // Copies what stood between the last match and this one, then the converted length: "0
        // 0.5in" becomes "0 48.00px", and "36pt" also gives 48.00px.
        out += value.mid(at, m.capturedStart() - at) + QString::number(px, 'f', 2) + QLatin1String("px");
        at = m.capturedEnd();
    }
    return out + value.mid(at);
}

// QTextDocument reads no justification from CSS: a block state set beside it marks it.
constexpr int kJustifiedState = 0x4a757374;

// What prepareHtml() hands to loadHtml(). The two lists run in parallel, and a list's place in
// them is the order in which its tag opens, which Importer::listStyle() counts again on the parsed
// document.
struct Prepared {
    QString html;
    QList<int> listStarts;    // per <ol>/<ul> in order: its start attribute, or 1
    QStringList listBullets;  // per <ol>/<ul> in order: a bullet of its own in its style, or empty
};

// What QTextDocument's HTML reader does not know, in forms it does: <strike> and <del> as <s>,
// justified text as the align attribute, lengths in pixels, and the first numbers of lists.
Prepared prepareHtml(const QString& html)
{
    Prepared p;
    static const QRegularExpression struck(QStringLiteral(R"(<(/?)(?:strike|del)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Group 2 is the value alone, up to the end of the declaration, so a shorthand such as
    // "margin: 0 0 8pt" has all its lengths converted together.
    static const QRegularExpression placing(
        QStringLiteral(R"(((?:margin|padding)(?:-(?:left|right|top|bottom))?|text-indent)\s*:\s*([^;"'}<>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression list(QStringLiteral(R"(<(ol|ul)\b([^>]*)>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression start(QStringLiteral(R"(\bstart\s*=\s*["']?(-?\d+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    // CSS's string marker, list-style-type: '●', which QTextDocument does not read.
    static const QRegularExpression bullet(
        QStringLiteral(R"(list-style(?:-type)?\s*:\s*(?:'((?:[^'\\]|\\.){1,8})'|&quot;((?:[^&\\]|\\.){1,8})&quot;))"),
        QRegularExpression::CaseInsensitiveOption);
    // Takes in a following !important as well; left behind, it would end up attached to the state
    // value that placed() appends.
    static const QRegularExpression justify(QStringLiteral(R"(text-align\s*:\s*justify(\s*!\s*important)?)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // QTextDocument reads a colour alone after "background:" as black.
    static const QRegularExpression background(
        QStringLiteral(R"(\bbackground\s*:\s*(#[0-9a-f]{3,6}|rgba?\([^)]*\)|[a-z]+)\s*(?=;|$|!))"),
        QRegularExpression::CaseInsensitiveOption);
    // No background at all: QTextDocument would read it as transparent black, and a paragraph's
    // would hide the colour of the cell it sits in.
    static const QRegularExpression noBackground(
        QStringLiteral(
            R"(\bbackground(?:-color)?\s*:\s*(?:transparent|none|inherit|initial|unset)\s*(?:!\s*important\s*)?(?:;|(?=["'}]|$)))"),
        QRegularExpression::CaseInsensitiveOption);
    // Rewrites one piece of CSS, a whole sheet or one attribute's value. Empty backgrounds must go
    // first: the colour pattern accepts words, and would otherwise turn "background: none" into a
    // background-color.
    const auto placed = [](QString css) -> QString {
        css.remove(noBackground);
        css.replace(justify, QStringLiteral("text-align: justify;-qt-user-state: %1").arg(kJustifiedState));
        css.replace(background, QStringLiteral("background-color: \\1"));
        QString result;
        qsizetype from = 0;
        for (auto it = placing.globalMatch(css); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The property name is copied unchanged and its value converted; from then points just
            // behind the value.
            result += css.mid(from, m.capturedStart(2) - from) + lengthsInPixels(m.captured(2));
            from = m.capturedEnd(2);
        }
        return result + css.mid(from);
    };
    QString h = html;
    // White space after the last block (before and after </body> and </html>) shows nothing in a
    // browser, but QTextDocument appends it to the last paragraph as a space.
    {
        // Peels white space and closing tags off the end by turns, collecting the tags in front of
        // each other so their order stays: "a </body>\n</html>\n" becomes "a</body></html>".
        qsizetype end = h.size();
        QString closing;
        for (;;) {
            while (end > 0 && h[end - 1].isSpace()) --end;
            const QStringView before = QStringView(h).left(end);
            if (before.endsWith(QLatin1String("</body>"), Qt::CaseInsensitive))
                closing.prepend(QLatin1String("</body>"));
            else if (before.endsWith(QLatin1String("</html>"), Qt::CaseInsensitive))
                closing.prepend(QLatin1String("</html>"));
            else break;
            // Both closing tags are seven characters long.
            end -= 7;
        }
        h = h.left(end) + closing;
    }
    // The optional slash is kept, so "</del>" becomes "</s>"; attributes stay where they are.
    h.replace(struck, QStringLiteral("<\\1s"));
    // Style sheets and style attributes, never the text.
    QString out;
    // Everything before this position of h is already in out. The loop copies up to each rewritten
    // piece and moves it on; the rest follows after the loop.
    qsizetype at = 0;
    for (qsizetype i = h.indexOf(QLatin1Char('<')); i >= 0; i = h.indexOf(QLatin1Char('<'), i)) {
        // The first '>' ends the tag because NormalizeHtml() has written those inside attribute
        // values as references. It does the same to a '<' in text, which therefore opens no tag
        // here.
        const qsizetype end = h.indexOf(QLatin1Char('>'), i);
        if (end < 0) break;
        const QStringView tag = QStringView(h).mid(i, end - i);
        if (tag.startsWith(QLatin1String("<style"), Qt::CaseInsensitive)) {
            const qsizetype close = h.indexOf(QLatin1String("</style"), end, Qt::CaseInsensitive);
            if (close < 0) break;
            out += h.mid(at, end + 1 - at) + placed(h.mid(end + 1, close - end - 1));
            // The closing tag is left to be copied with the next piece, while the search goes on
            // behind its '<' so that it is not met again.
            at = close;
            i = close + 1;
            continue;
        }
        // The tag begins with '<', so a match lies above 0 and the -1 of a failed search ends the
        // loop.
        for (qsizetype a = tag.indexOf(QLatin1String("style"), 0, Qt::CaseInsensitive); a > 0;
             a = tag.indexOf(QLatin1String("style"), a + 5, Qt::CaseInsensitive)) {
            // The space before the name tells a style attribute from the end of a longer name such
            // as data-style.
            if (!tag[a - 1].isSpace()) continue;
            qsizetype v = a + 5;
            while (v < tag.size() && tag[v].isSpace()) ++v;
            if (v >= tag.size() || tag[v] != QLatin1Char('=')) continue;
            ++v;
            while (v < tag.size() && tag[v].isSpace()) ++v;
            if (v >= tag.size() || (tag[v] != QLatin1Char('"') && tag[v] != QLatin1Char('\''))) continue;
            // Looks for the same quote that opened the value. Double quotes within a value arrive
            // as &quot; and do not end it early.
            const qsizetype valueEnd = tag.indexOf(tag[v], v + 1);
            if (valueEnd < 0) break;
            out += h.mid(at, i + v + 1 - at) + placed(tag.mid(v + 1, valueEnd - v - 1).toString());
            // Points at the closing quote, which is copied with the next piece. One style
            // attribute per tag is enough, as Tag::add() drops repeated names.
            at = i + valueEnd;
            break;
        }
        i = end + 1;
    }
    out += h.mid(at);
    // Runs over the finished markup, so the entries follow the order of the opening tags, nested
    // lists included.
    for (auto it = list.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRegularExpressionMatch s = start.match(m.captured(2));
        // Negative starts become 0, and so does a number too large for an int, since toInt()
        // returns 0 when it fails.
        p.listStarts.append(s.hasMatch() ? std::clamp(s.captured(1).toInt(), 0, 32767) : 1);
        const QRegularExpressionMatch b = bullet.match(m.captured(2));
        // One of the two groups is empty, depending on which kind of quote the marker stood in.
        QString marker = b.hasMatch() ? b.captured(1) + b.captured(2) : QString();
        static const QRegularExpression escaped(QStringLiteral(R"(\\(.))"));
        marker.replace(escaped, QStringLiteral("\\1"));
        // The ampersand comes last, so that "&amp;lt;" ends as the text "&lt;" and is not decoded
        // a second time into '<'.
        for (const auto& [entity, c] :
             {std::pair{"&quot;", u'"'}, {"&#39;", u'\''}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}})
            marker.replace(QLatin1String(entity), QString(QChar(c)));
        p.listBullets.append(marker);
        // Bounds the work on pages full of lists. Lists past this point have no entry and get the
        // defaults in listStyle(): start 1 and no bullet of their own.
        if (p.listStarts.size() > 10000) break;
    }
    p.html = out;
    return p;
}

// Returns an invalid colour for no brush, an invalid colour or full transparency, so a caller
// needs just isValid() to know whether there is something to paint.
QColor brushColor(const QBrush& b)
{
    return b.style() != Qt::NoBrush && b.color().isValid() && b.color().alpha() > 0 ? b.color() : QColor();
}

// Walks the parsed document and rebuilds it in doc through a BodyBuilder, turning formats into
// indexes of the style sheet on the way. It holds references and uses the source's list pointers
// as keys, so src must outlive it. loadHtml() fills the fields by position: a change in their
// order has to be made there too.
struct Importer {
    RichDocument& doc;
    const QTextDocument& src;
    QList<int> listStarts;
    QStringList listBullets;
    QString baseFolder;
    // The start number of each list met so far; its size is also the number of the next new list.
    QHash<const QTextList*, int> startOf;
    QHash<const QTextList*, QString> bulletOf;
    QSet<int> headings;  // the heading styles made here

    // Returns the index of a matching text style, appending one when there is none. What the
    // format leaves open is based on the sheet's first style, with the name and the standard mark
    // reset so that the copy does not pass for a built-in one.
    int textStyle(const QTextCharFormat& f)
    {
        StyleSheet& sheet = doc.styleSheet();
        TextStyle base = sheet.textStyles.value(0);
        base.name = QStringLiteral("Font Style");
        base.standard = false;
        const TextStyle s = TextStyle::fromFormat(f, base);
        const int found = sheet.findTextStyle(s);
        if (found >= 0) return found;
        sheet.textStyles.append(s);
        return int(sheet.textStyles.size() - 1);
    }

    // Returns the index of a matching paragraph style, appending one if needed. Headings and
    // ordinary paragraphs are matched apart, because a heading's style name carries meaning for
    // the writers.
    int paraStyle(const QTextBlockFormat& f)
    {
        StyleSheet& sheet = doc.styleSheet();
        ParaStyle base = sheet.paraStyles.value(0);
        base.name = QStringLiteral("Paragraph Style");
        base.standard = false;
        ParaStyle p = ParaStyle::fromFormat(f, base);
        if (f.headingLevel() > 0) {
            // Headings keep their name, which the writers turn back into headings.
            p.name = QStringLiteral("Heading %1").arg(std::min(f.headingLevel(), 6));
            // The name is compared too, so that two heading levels that look alike keep their own
            // styles.
            for (int i : std::as_const(headings))
                if (sheet.paraStyles[i].name == p.name && sameParaStyle(sheet.paraStyles[i], p)) return i;
            sheet.paraStyles.append(p);
            headings.insert(int(sheet.paraStyles.size() - 1));
            return int(sheet.paraStyles.size() - 1);
        }
        for (int i = 0; i < sheet.paraStyles.size(); ++i)
            if (!headings.contains(i) && sameParaStyle(sheet.paraStyles[i], p)) return i;
        sheet.paraStyles.append(p);
        return int(sheet.paraStyles.size() - 1);
    }

    // Builds a style of one level from the toolkit's list format and returns its index in the
    // sheet. It is called for each paragraph of a list, so the start and the bullet are looked up
    // once and remembered by list.
    int listStyle(const QTextList* list)
    {
        const QTextListFormat f = list->format();
        ListStyle ls;
        ls.name = QStringLiteral("List Style");
        ls.standard = false;
        ListLevel level;
        switch (f.style()) {
        case QTextListFormat::ListDecimal: level.type = ListType::Decimal; break;
        case QTextListFormat::ListLowerAlpha: level.type = ListType::LowerAlpha; break;
        case QTextListFormat::ListUpperAlpha: level.type = ListType::UpperAlpha; break;
        case QTextListFormat::ListLowerRoman: level.type = ListType::LowerRoman; break;
        case QTextListFormat::ListUpperRoman: level.type = ListType::UpperRoman; break;
        case QTextListFormat::ListCircle:
            level.type = ListType::Bullet;
            level.bullet = QStringLiteral("\u25E6");
            break;
        case QTextListFormat::ListSquare:
            level.type = ListType::Bullet;
            level.bullet = QStringLiteral("\u25AA");
            break;
        default:
            level.type = ListType::Bullet;
            // Nested lists without a type show circles, then squares, as browsers draw them.
            if (f.indent() == 2) level.bullet = QStringLiteral("\u25E6");
            else if (f.indent() > 2) level.bullet = QStringLiteral("\u25AA");
            break;
        }
        // Bullets take no suffix; a numbered level keeps its default one unless the format sets
        // another.
        if (level.type != ListType::Bullet && f.hasProperty(QTextFormat::ListNumberSuffix))
            level.suffix = f.numberSuffix();
        // Lists are met in the order their elements open.
        auto known = startOf.constFind(list);
        if (known == startOf.constEnd()) {
            // Read before the insert below, which raises the size: the third list met gets order 2
            // and so listStarts[2]. This holds as long as scope() visits the paragraphs in
            // document order.
            const qsizetype order = startOf.size();
            bulletOf.insert(list, listBullets.value(order));
            known = startOf.insert(list, listStarts.value(order, 1));
        }
        level.startFrom = *known;
        // A string marker from the page's style replaces the shape chosen above, but does not
        // touch a numbered list.
        if (const QString own = bulletOf.value(list); level.type == ListType::Bullet && !own.isEmpty())
            level.bullet = own;

        ls.levels.append(level);
        return doc.styleSheet().findOrAddListStyle(ls);
    }

    // The bytes of a picture: a data URL, a file beside the page, or what the document holds.
    QByteArray pictureBytes(const QString& name) const
    {
        // 32 MiB, the largest picture file read from the page's folder.
        constexpr qsizetype kMaxPicture = 32 * 1024 * 1024;
        if (name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
            const qsizetype comma = name.indexOf(QLatin1Char(','));
            // The part before the comma is a short media type. Without a comma, or with one this
            // far off, the URL gives no picture.
            if (comma < 0 || comma > 200) return {};
            // Skips the five characters of "data:", leaving for instance "image/png;base64".
            const QStringView head = QStringView(name).mid(5, comma - 5);
            const QByteArray payload = name.mid(comma + 1).toLatin1();
            // Without the base64 mark the payload is percent-encoded bytes.
            if (!head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
                return QByteArray::fromPercentEncoding(payload);
            return QByteArray::fromBase64(payload);
        }
        const QUrl url(name);
        // With a base folder, relative and file URLs are settled here: a file that is refused or
        // not found gives no bytes and is not looked up in the document's resources.
        if (!baseFolder.isEmpty() && (url.isRelative() || url.isLocalFile())) {
            // Only files in the page's folder or below it.
            const QDir base(baseFolder);
            const QString path = url.isLocalFile() ? url.toLocalFile() : base.filePath(url.path());
            // Resolves links and ".." parts, so the comparison below sees where the file really
            // lies. It is empty when the file does not exist.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            // The slash at the end matters: without it a folder "/a/page2" would count as lying
            // below "/a/page".
            const QString root = base.canonicalPath() + QLatin1Char('/');
            QFile f(canonical);
            if (!canonical.isEmpty() && canonical.startsWith(root) && f.size() <= kMaxPicture &&
                f.open(QIODevice::ReadOnly))
                return f.readAll();
            return {};
        }
        const QVariant res = src.resource(QTextDocument::ImageResource, url);
        QByteArray data;
        if (res.userType() == QMetaType::QByteArray) data = res.toByteArray();
        else if (res.userType() == QMetaType::QImage) {
            // A resource held as a decoded image has no file bytes, so it is encoded as PNG.
            QBuffer buf(&data);
            buf.open(QIODevice::WriteOnly);
            res.value<QImage>().save(&buf, "PNG");
        }
        return data;
    }

    // Copies the blocks and tables from it to the end of its frame into b, and calls itself for
    // the content of table cells. loadHtml() starts it on the root frame at depth 0.
    void scope(QTextFrame::iterator it, BodyBuilder& b, int depth)
    {
        bool afterTable = false;
        // The exchange lets the mark left by a table reach just the next item.
        for (; !it.atEnd(); ++it) {
            // QTextDocument keeps an empty paragraph after every table; the page had none.
            const bool skipEmpty = std::exchange(afterTable, false);
            if (QTextFrame* frame = it.currentFrame()) {
                afterTable = true;
                auto* t = qobject_cast<QTextTable*>(frame);
                // Frames that are not tables, and tables nested inside more than 16 others, are
                // left out with their content.
                if (!t || depth > 16) continue;
                QTextTable* dst = b.table(t->rows(), t->columns(), defaultTableFormat());
                // All spans are merged before a cell is filled, so that the second pass writes
                // into the table's final shape.
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // cellAt() returns the same cell for all the positions it spans. With a
                        // cell spanning two columns at 0,0, position 0,1 reports column 0 and is
                        // passed over, so each cell is handled once.
                        if (cell.row() != r || cell.column() != c) continue;
                        if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                            dst->mergeCells(r, c, cell.rowSpan(), cell.columnSpan());
                    }
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() != r || cell.column() != c) continue;
                        // The background is the one cell property carried over; the rest comes
                        // from the default table format.
                        if (const QColor bg = brushColor(cell.format().background()); bg.isValid()) {
                            QTextTableCell to = dst->cellAt(r, c);
                            QTextTableCellFormat cf = to.format().toTableCellFormat();
                            cf.setBackground(bg);
                            to.setFormat(cf);
                        }
                        // A cell has its own builder, and the recursion fills it before endTable()
                        // closes the table.
                        BodyBuilder cb = b.cell(dst, r, c);
                        scope(cell.begin(), cb, depth + 1);
                    }
                b.endTable(dst);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            // A length of 1 is the paragraph separator alone. An empty list item or a horizontal
            // line after a table shows something, so those stay.
            if (skipEmpty && block.length() == 1 && !block.textList() && !isHorizontalLine(block.blockFormat()))
                continue;
            QTextBlockFormat bf = block.blockFormat();
            // Turns the mark set by prepareHtml() back into an alignment. bf is a copy, so the
            // source block keeps its format.
            if (block.userState() == kJustifiedState) bf.setAlignment(Qt::AlignJustify);
            if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) b.pageBreak();
            // -1 stands for a paragraph outside lists. The toolkit counts indents from 1 and the
            // levels here from 0, so indent 2 becomes level 1.
            int listNo = -1, level = 0;
            if (QTextList* l = block.textList()) {
                listNo = listStyle(l);
                level = std::max(0, l->format().indent() - 1);
            }
            b.startParagraph(paraStyle(bf), textStyle(block.charFormat()), listNo, level);
            // QTextDocument gives a named anchor (an id) its first UTF-16 unit alone: the half of
            // a surrogate pair left at a fragment's end goes on with the next.
            QString carried;
            // A paragraph of one no-break space is how pages (ours too) keep an empty one visible.
            const bool empty = block.length() == 2 && block.text() == QStringLiteral("\u00A0");
            for (auto fit = block.begin(); !empty && !fit.atEnd(); ++fit) {
                const QTextFragment fr = fit.fragment();
                const QTextCharFormat cf = fr.charFormat();
                // An anchor that has just a name leaves this empty and makes no link.
                const QString tag = cf.isAnchor() ? cf.anchorHref() : QString();
                if (cf.isImageFormat()) {
                    const QTextImageFormat imf = cf.toImageFormat();
                    PictureData p;
                    p.data = pictureBytes(imf.name());
                    p.format = detectPictureFormat(p.data);
                    // Bytes of no known picture format, which includes a picture that was not
                    // found, leave nothing in the paragraph.
                    if (p.format.isEmpty()) continue;
                    readPictureSize(imf, p);
                    b.picture(p, textStyle(cf), tag);
                    continue;
                }
                QString text = std::exchange(carried, QString()) + fr.text();
                // This character stands for embedded objects in the toolkit's text; pictures were
                // dealt with above.
                text.remove(QChar::ObjectReplacementCharacter);
                if (!text.isEmpty() && text.back().isHighSurrogate()) {
                    // Looks ahead on a copy, so the loop's own iterator stays put. For U+1F600
                    // split in two, the first fragment is D83D alone: it is carried and the
                    // fragment skipped, then the next puts it before its DE00 and writes the pair
                    // in its own style. A half without a partner stays in its text.
                    auto next = fit;
                    if (!(++next).atEnd() && next.fragment().text().front().isLowSurrogate()) {
                        carried = text.back();
                        text.chop(1);
                        if (text.isEmpty()) continue;
                    }
                }
                b.text(text, textStyle(cf), tag);
            }
            // The line belongs to the paragraph started above, so it comes after that paragraph's
            // text.
            if (isHorizontalLine(bf)) b.horizontalLine();
        }
    }
};

}  // namespace

// Replaces the document's content with the page. The old content is cleared first, so after a
// refusal the document is empty. error may be null and is written just on refusal; without a base
// folder, pictures in files beside the page are not read from disk here.
bool RichDocument::loadHtml(const QString& html, QString* error, const QString& baseFolder)
{
    clear();
    // Comes first because both later steps rely on it: the limits are measured on the markup the
    // toolkit will get, and prepareHtml() counts on quoted values and escaped angle brackets.
    const QString normal = NormalizeHtml(html);
    // Has to stand before setHtml(), whose parser is what the bounds protect.
    if (const QString beyond = HtmlBeyondLimits(normal); !beyond.isEmpty()) {
        if (error) *error = QStringLiteral("the HTML is too complex to import: %1").arg(beyond);
        return false;
    }
    const Prepared prepared = prepareHtml(normal);
    QTextDocument src;
    src.setHtml(prepared.html);
    // The values follow the order of Importer's fields; the three empty ones are its two maps and
    // the set of headings.
    Importer imp{*this, src, prepared.listStarts, prepared.listBullets, baseFolder, {}, {}, {}};
    {
        // The inner block ends the builder's life before the cursor is renewed and the modified
        // flag is cleared.
        BodyBuilder b(*this, QTextCursor(m_doc.get()), true, true);
        imp.scope(src.rootFrame()->begin(), b, 0);
    }
    m_cursor = QTextCursor(m_doc.get());
    // Building the body counts as editing, so the flag is reset last and a freshly loaded page
    // shows as unchanged.
    m_doc->setModified(false);
    return true;
}

}  // namespace qdx
