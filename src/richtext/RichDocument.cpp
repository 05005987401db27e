/*
 * Holds a card body in a QTextDocument whose blocks and characters carry the numbers of their
 * styles next to the look made from them. The style sheet is the source: formats are built from it
 * and cached, so a changed sheet needs refreshFormats() to reach the text. BodyBuilder writes
 * paragraphs, pictures, lines, objects and tables at a cursor. Items are not stored: an index is
 * found by walking the document from its start, so indexes shift with edits. Restyling gathers its
 * ranges first and changes formats afterwards.
 */
#include "richtext/RichDocument.h"

#include "core/XmlTree.h"
#include "richtext/RichInternal.h"

#include <QTextDocumentFragment>
#include <QUrl>

namespace qdx {

using namespace detail;

// Goes by the leading bytes alone, so a file damaged further on still gets its format; anything
// but PNG, JPEG and GIF gives an empty string.
QString detectPictureFormat(const QByteArray& data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("png");
    if (data.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpeg");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return QStringLiteral("gif");
    return {};
}

namespace detail {

// Makes text fit into one block: a line end or paragraph separator inside it would split the block
// when inserted, so each becomes a line separator. Only the CR LF pair, merged first, changes the
// length; without that step it would give two breaks.
QString paragraphText(QString text)
{
    if (text.contains(QLatin1Char('\r'))) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text) {
        switch (c.unicode()) {
        case '\r':
        case '\n':
        case 0x0B:
        case 0x2029: c = QChar::LineSeparator; break;
        // Left in, these would be taken for the start or end of a frame, or for an embedded
        // picture or object.
        case 0xFDD0:  // frame markers of QTextDocument
        case 0xFDD1:
        case 0xFFFC:  // object replacement
            c = QChar::ReplacementCharacter;
            break;
        default: break;
        }
    }
    return text;
}

QTextTableFormat defaultTableFormat()
{
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    f.setBorderCollapse(true);
    return f;
}

// fresh says that the block at the cursor is empty and unused, so that the first paragraph takes
// it instead of leaving an empty one in front. With grouped, an edit block stays open for the
// builder's lifetime, except while a table is being filled, and the destructor closes it.
BodyBuilder::BodyBuilder(RichDocument& doc, QTextCursor cursor, bool fresh, bool grouped)
    : m_doc(doc), m_cursor(std::move(cursor)), m_fresh(fresh), m_grouped(grouped)
{
    group(true);
}

BodyBuilder::~BodyBuilder() { group(false); }

// The flag keeps begin and end calls paired, whatever the order of table(), endTable() and
// destruction.
void BodyBuilder::group(bool on)
{
    if (!m_grouped || on == m_inGroup) return;
    if (on) m_cursor.beginEditBlock();
    else m_cursor.endEditBlock();
    m_inGroup = on;
}

void BodyBuilder::startParagraph(int paraNo, int styleNo, int listNo, int level)
{
    QTextBlockFormat bf = m_doc.blockFormatFor(paraNo);
    // A requested break waits for the next block, paragraph or table, and is used once.
    if (m_pendingBreak) {
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pendingBreak = false;
    }
    const QTextCharFormat cf = m_doc.charFormatFor(styleNo);
    if (m_fresh) {
        m_cursor.setBlockFormat(bf);
        setBlockCharFormat(m_cursor, cf);
        m_fresh = false;
    } else {
        m_cursor.insertBlock(bf, cf);
    }
    // A negative number is passed on too when the block already sits in a list, since
    // setBlockList() then takes it out.
    if (listNo >= 0 || m_cursor.currentList()) m_doc.setBlockList(m_cursor, listNo, level);
    m_inParagraph = true;
    m_lastWasText = false;
}

void BodyBuilder::setList(int listNo, int level) { m_doc.setBlockList(m_cursor, listNo, level); }

void BodyBuilder::ensureParagraph()
{
    if (!m_inParagraph) startParagraph(0, 0);
}

void BodyBuilder::text(const QString& text, int styleNo, const QString& tag)
{
    // Done before the test for empty text, so that an empty run still makes its paragraph.
    ensureParagraph();
    if (text.isEmpty()) return;
    // QTextDocument joins neighbouring text of equal format into one fragment; a new serial makes
    // the formats differ.
    QTextCharFormat f = m_doc.itemFormat(styleNo, tag);
    // Two runs in one style side by side stay two items.
    if (m_lastWasText && m_lastStyle == styleNo && m_lastTag == tag)
        f.setProperty(RichProp::ItemSerial, m_doc.freshSerial());
    m_cursor.insertText(paragraphText(text), f);
    m_lastWasText = !text.endsWith(QLatin1Char('\t'));
    m_lastStyle = styleNo;
    m_lastTag = tag;
}

void BodyBuilder::picture(const PictureData& p, int styleNo, const QString& tag)
{
    ensureParagraph();
    QTextImageFormat f;
    // The style and link come first and the picture's own properties on top, so the character is
    // an image that still knows its text style.
    f.merge(m_doc.itemFormat(styleNo, tag));
    f.setObjectType(QTextFormat::ImageObject);
    // The counter makes the name unique in this document. The layout finds the bytes under it as a
    // resource, while the copy in the format is what picture() reads back.
    const QString name = QStringLiteral("qdx-picture:%1").arg(++m_doc.m_nextPicture);
    f.setName(name);
    // A size of 0 or less is not stored, which means the natural size.
    if (p.width > 0) f.setWidth(p.width);
    if (p.height > 0) f.setHeight(p.height);
    f.setProperty(RichProp::PictureData, p.data);
    f.setProperty(RichProp::PictureFormat, p.format.isEmpty() ? detectPictureFormat(p.data) : p.format);
    m_doc.textDocument()->addResource(QTextDocument::ImageResource, QUrl(name), p.data);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    m_lastWasText = false;
}

void BodyBuilder::horizontalLine()
{
    // The line is a property of the paragraph, not a character; merging it in leaves the paragraph
    // style in place.
    ensureParagraph();
    QTextBlockFormat bf;
    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    m_cursor.mergeBlockFormat(bf);
    m_lastWasText = false;
}

// Stored as one placeholder character whose id leads to the element kept by storeForeignObject().
void BodyBuilder::object(int id, int styleNo)
{
    ensureParagraph();
    QTextCharFormat f = m_doc.itemFormat(styleNo, {});
    f.setObjectType(kForeignObjectType);
    f.setProperty(RichProp::ObjectId, id);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    m_lastWasText = false;
}

// Call endTable() once the cells are filled, before anything else is written with this builder: it
// opens again the group closed here and puts the cursor behind the table.
QTextTable* BodyBuilder::table(int rows, int columns, QTextTableFormat format)
{
    // The block before a table always exists; an unused fresh block simply becomes it.
    m_fresh = false;
    if (m_pendingBreak) {
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pendingBreak = false;
    }
    group(false);
    // insertTable() moves its cursor into the first cell, so a copy is used.
    QTextCursor c = m_cursor;
    c.movePosition(QTextCursor::EndOfBlock);
    QTextTable* t = c.insertTable(rows, columns, format);
    return t;
}

// A new cell holds one empty block, which the cell's first paragraph takes over.
BodyBuilder BodyBuilder::cell(QTextTable* table, int row, int column)
{
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    return BodyBuilder(m_doc, c, true, m_grouped);
}

void BodyBuilder::endTable(QTextTable* table)
{
    group(true);
    // Filling the cells moves the table's end, so its last position is asked for only now. A block
    // always follows a table; when it is empty (length 1, just its end) the next paragraph takes
    // it.
    m_cursor.setPosition(table->lastPosition() + 1);
    m_fresh = m_cursor.block().length() == 1;
    m_inParagraph = false;
    m_lastWasText = false;
}

}  // namespace detail

// ---------------------------------------------------------------- document

namespace {
constexpr char kOwnerProperty[] = "qdxRichDocument";
}

RichDocument::RichDocument()
    : m_doc(std::make_unique<QTextDocument>()), m_sheet(StyleSheet::cardDefault()),
      m_objects(std::make_unique<XmlDocument>())
{
    m_doc->setUndoRedoEnabled(false);
    // owning() gets back from the bare QTextDocument to this object by this pointer, so the object
    // must keep its address.
    m_doc->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<void*>(this)));
    clear();
}

RichDocument* RichDocument::owning(const QTextDocument* doc)
{
    return doc ? static_cast<RichDocument*>(doc->property(kOwnerProperty).value<void*>()) : nullptr;
}

RichDocument::~RichDocument() = default;

// Text keeps its style numbers and takes the look the new sheet has under them; a number the new
// sheet lacks falls back to 0.
void RichDocument::setStyleSheet(const StyleSheet& sheet)
{
    m_sheet = sheet;
    m_sheet.ensureNotEmpty();
    refreshFormats();
}

// The style sheet is kept, but the stored objects go, so their ids are void afterwards. The one
// block left is given style 0, since a cleared document has no style numbers.
void RichDocument::clear()
{
    m_doc->clear();
    m_objects->clear();
    m_objectList.clear();
    m_sheet.ensureNotEmpty();
    m_cacheValid = false;
    m_cursor = QTextCursor(m_doc.get());
    m_cursor.setBlockFormat(blockFormatFor(0));
    m_cursor.setBlockCharFormat(charFormatFor(0));
    m_doc->setModified(false);
}

bool RichDocument::isEmpty() const { return m_doc->isEmpty(); }

// The caches hold one format per style at the style's own index. Growth of the sheet is noticed by
// the counts; a style changed in place is not, so that needs m_cacheValid set to false first.
void RichDocument::rebuildFormatCache() const
{
    if (m_cacheValid && m_charCache.size() == m_sheet.textStyles.size() &&
        m_blockCache.size() == m_sheet.paraStyles.size())
        return;
    // Styles appended to a valid cache (a reader meeting new formats) add their formats alone;
    // rebuilding all of them at every new style took time growing with the square of their count.
    if (!m_cacheValid || m_charCache.size() > m_sheet.textStyles.size() ||
        m_blockCache.size() > m_sheet.paraStyles.size()) {
        m_charCache.clear();
        m_blockCache.clear();
    }
    // With 5 formats cached and 7 styles in the sheet, only 5 and 6 are built.
    for (int i = int(m_charCache.size()); i < m_sheet.textStyles.size(); ++i) {
        const TextStyle& s = m_sheet.textStyles[i];
        QTextCharFormat f;
        f.setFontFamilies(QStringList{s.fontName});
        f.setFontPointSize(s.size > 0 ? s.size : 10);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strikeout);
        f.setFontOverline(s.overline);
        if (s.scriptType == ScriptType::Superscript) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (s.scriptType == ScriptType::Subscript) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (s.vshift != 0) f.setBaselineOffset(s.vshift);
        if (s.color.isValid()) f.setForeground(s.color);
        if (s.backColor.isValid()) f.setBackground(s.backColor);
        if (s.charScale != 100 && s.charScale > 0) f.setFontStretch(s.charScale);
        if (s.charSpacing != 0) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(s.charSpacing / 20.0);
        }
        // The number in the format is the way back to the sheet: styleNoOf() reads it from the
        // text.
        f.setProperty(RichProp::TextStyleNo, i);
        m_charCache.append(f);
    }
    for (int i = int(m_blockCache.size()); i < m_sheet.paraStyles.size(); ++i) {
        const ParaStyle& s = m_sheet.paraStyles[i];
        QTextBlockFormat f;
        switch (s.alignment) {
        case ParaAlignment::Right: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
        case ParaAlignment::Center: f.setAlignment(Qt::AlignHCenter); break;
        case ParaAlignment::Justify: f.setAlignment(Qt::AlignJustify); break;
        default: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
        }
        // Points to pixels at 96 dpi.
        constexpr double px = 96.0 / 72.0;
        f.setLeftMargin(s.leftIndent * px);
        f.setRightMargin(s.rightIndent * px);
        f.setTextIndent(s.firstIndent * px);
        f.setTopMargin(s.spaceBefore * px);
        f.setBottomMargin(s.spaceAfter * px);
        switch (s.lineSpacingType) {
        case LineSpacingType::Percent:
            if (s.lineSpacing != 100 && s.lineSpacing > 0)
                f.setLineHeight(s.lineSpacing, QTextBlockFormat::ProportionalHeight);
            break;
        case LineSpacingType::Exactly: f.setLineHeight(s.lineSpacing * px, QTextBlockFormat::FixedHeight); break;
        case LineSpacingType::AtLeast: f.setLineHeight(s.lineSpacing * px, QTextBlockFormat::MinimumHeight); break;
        case LineSpacingType::SpaceBetween:
            f.setLineHeight(s.lineSpacing * px, QTextBlockFormat::LineDistanceHeight);
            break;
        }
        if (s.backgroundColor.isValid()) f.setBackground(s.backgroundColor);
        if (s.keepLinesTogether) f.setNonBreakableLines(true);
        if (s.bidiMode == 2) f.setLayoutDirection(Qt::RightToLeft);
        if (!s.tabs.isEmpty()) {
            QList<QTextOption::Tab> tabs;
            for (const TabStop& t : s.tabs) {
                auto type = t.align == 1   ? QTextOption::RightTab
                            : t.align == 2 ? QTextOption::CenterTab
                            : t.align == 3 ? QTextOption::DelimiterTab
                                           : QTextOption::LeftTab;
                tabs.append(QTextOption::Tab(t.position * px, type));
            }
            f.setTabPositions(tabs);
        }
        f.setProperty(RichProp::ParaStyleNo, i);
        m_blockCache.append(f);
    }
    m_cacheValid = true;
}

// Out-of-range numbers give style 0, and value() gives a plain format should the cache be empty.
QTextCharFormat RichDocument::charFormatFor(int styleNo) const
{
    rebuildFormatCache();
    if (styleNo < 0 || styleNo >= m_charCache.size()) styleNo = 0;
    return m_charCache.value(styleNo);
}

QTextBlockFormat RichDocument::blockFormatFor(int paraNo) const
{
    rebuildFormatCache();
    if (paraNo < 0 || paraNo >= m_blockCache.size()) paraNo = 0;
    return m_blockCache.value(paraNo);
}

// A format without a number reads as 0, as does one whose number the sheet no longer has.
int RichDocument::styleNoOf(const QTextCharFormat& f) const
{
    const int n = f.intProperty(RichProp::TextStyleNo);
    return n >= 0 && n < m_sheet.textStyles.size() ? n : 0;
}

int RichDocument::paraNoOf(const QTextBlockFormat& f) const
{
    const int n = f.intProperty(RichProp::ParaStyleNo);
    return n >= 0 && n < m_sheet.paraStyles.size() ? n : 0;
}

// The tag is kept twice, in its own property and as the anchor address Qt uses for links;
// setItemTag() has to change both.
QTextCharFormat RichDocument::itemFormat(int styleNo, const QString& tag) const
{
    QTextCharFormat f = charFormatFor(styleNo);
    if (!tag.isEmpty()) {
        f.setProperty(RichProp::Tag, tag);
        f.setAnchor(true);
        f.setAnchorHref(tag);
    }
    return f;
}

namespace {
// Properties that belong to the item, not to its text style.
constexpr int kItemProps[] = {
    RichProp::Tag,           RichProp::ItemSerial,    RichProp::PictureData,
    RichProp::PictureFormat, RichProp::ObjectId,      QTextFormat::ObjectType,
    QTextFormat::ImageName,  QTextFormat::ImageWidth, QTextFormat::ImageHeight,
    QTextFormat::IsAnchor,   QTextFormat::AnchorHref, QTextFormat::AnchorName,
};
}  // namespace

// Starts from the style's plain format, so looks set by hand are lost, and brings over just the
// properties that make the character a link, picture or object.
QTextCharFormat RichDocument::restyled(const QTextCharFormat& old, int styleNo) const
{
    QTextCharFormat f = charFormatFor(styleNo);
    for (int p : kItemProps)
        if (old.hasProperty(p)) f.setProperty(p, old.property(p));
    return f;
}

// Rebuilds the block and character formats from the sheet by their numbers; needed whenever styles
// change in place.
void RichDocument::refreshFormats()
{
    m_cacheValid = false;
    rebuildFormatCache();
    // In one edit block: outside one, every cursor move lays out its paragraph again.
    QTextCursor group(m_doc.get());
    group.beginEditBlock();
    struct Change {
        int from, to;
        QTextCharFormat format;
    };
    // Setting a format can split or join fragments and upset the loop over them, so the ranges are
    // gathered first. They stay right because formatting moves no text.
    QList<Change> changes;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        bc.setBlockFormat([&] {
            QTextBlockFormat f = blockFormatFor(paraNoOf(b.blockFormat()));
            const QTextBlockFormat old = b.blockFormat();
            // These belong to the paragraph itself, not to its style, and would be lost with the
            // replaced format.
            for (int p : {int(QTextFormat::PageBreakPolicy), int(QTextFormat::BlockTrailingHorizontalRulerWidth),
                          int(RichProp::ListStyleNo), int(RichProp::ListLevel)})
                if (old.hasProperty(p)) f.setProperty(p, old.property(p));
            return f;
        }());
        setBlockCharFormat(bc, restyled(b.charFormat(), styleNoOf(b.charFormat())));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            changes.append(
                {fr.position(), fr.position() + fr.length(), restyled(fr.charFormat(), styleNoOf(fr.charFormat()))});
        }
    }
    QTextCursor c(m_doc.get());
    for (const Change& ch : changes) {
        c.setPosition(ch.from);
        c.setPosition(ch.to, QTextCursor::KeepAnchor);
        c.setCharFormat(ch.format);
    }
    group.endEditBlock();
}

// Copies the element into this document's own tree, so the source is not needed afterwards. The id
// is the index in the list, which only grows until clear().
int RichDocument::storeForeignObject(const XmlElement* src)
{
    XmlElement* e = m_objects->createElement(src->name());
    e->copyContentFrom(*src);
    if (src->hasText()) e->setText(src->text());
    m_objectList.append(e);
    return int(m_objectList.size() - 1);
}

const XmlElement* RichDocument::storedObject(int id) const
{
    return id >= 0 && id < m_objectList.size() ? m_objectList[id] : nullptr;
}

QString RichDocument::objectName(const XmlElement* e) const { return e ? e->nameQ() : QString(); }

// Puts the cursor's paragraph into a list at a level, or takes it out when listNo names no list
// style. The paragraph records number and level itself, besides the QTextList that counts it.
void RichDocument::setBlockList(QTextCursor& c, int listNo, int level)
{
    QTextBlock block = c.block();
    if (listNo < 0 || listNo >= m_sheet.listStyles.size()) {
        if (QTextList* l = block.textList()) l->remove(block);
        // Read after remove(), which adds the list's indent to the block's; that is why the indent
        // is set to 0 here.
        QTextBlockFormat bf = c.blockFormat();
        bf.clearProperty(RichProp::ListStyleNo);
        bf.clearProperty(RichProp::ListLevel);
        bf.setIndent(0);
        c.setBlockFormat(bf);
        return;
    }
    const ListStyle& ls = m_sheet.listStyles[listNo];
    level = std::clamp(level, 0, 8);
    QTextBlockFormat bf;
    bf.setProperty(RichProp::ListStyleNo, listNo);
    bf.setProperty(RichProp::ListLevel, level);
    c.mergeBlockFormat(bf);
    // Consecutive paragraphs of one list and level share a QTextList (and its numbering); the
    // items of a sub-list between them do not interrupt it.
    QTextBlock prev = block.previous();
    // With levels 0, 1, 1, 0 the last paragraph passes over both sub-items and joins the first
    // one's list. With 0, 1, 0, 1 the last one meets a level 0 at once, so it starts a new list
    // and its numbering anew.
    while (prev.isValid() && prev.textList() && prev.blockFormat().hasProperty(RichProp::ListStyleNo) &&
           prev.blockFormat().intProperty(RichProp::ListLevel) > level)
        prev = prev.previous();
    if (QTextList* pl = prev.isValid() ? prev.textList() : nullptr) {
        const QTextListFormat pf = pl->format();
        if (pf.intProperty(RichProp::ListStyleNo) == listNo && pf.intProperty(RichProp::ListLevel) == level &&
            prev.blockFormat().hasProperty(RichProp::ListStyleNo)) {
            if (block.textList() != pl) {
                if (QTextList* old = block.textList()) old->remove(block);
                pl->add(block);
            }
            return;
        }
    }
    // A level deeper than the style defines uses its last one; a style without levels uses the
    // defaults.
    const ListLevel lv =
        ls.levels.isEmpty() ? ListLevel() : ls.levels.value(std::min<int>(level, int(ls.levels.size()) - 1));
    QTextListFormat lf;
    switch (lv.type) {
    case ListType::Bullet:
        lf.setStyle(lv.bullet == QStringLiteral("\u25E6") || lv.bullet == QStringLiteral("o")
                        ? QTextListFormat::ListCircle
                    : lv.bullet == QStringLiteral("\u25AA") || lv.bullet == QStringLiteral("\u25A0")
                        ? QTextListFormat::ListSquare
                        : QTextListFormat::ListDisc);
        // Qt's bullet styles are just disc, circle and square, so the style's real bullet is kept
        // in a property.
        lf.setProperty(RichProp::ListBullet, lv.bullet.isEmpty() ? QStringLiteral("\u2022") : lv.bullet);
        break;
    case ListType::Decimal: lf.setStyle(QTextListFormat::ListDecimal); break;
    case ListType::LowerAlpha: lf.setStyle(QTextListFormat::ListLowerAlpha); break;
    case ListType::UpperAlpha: lf.setStyle(QTextListFormat::ListUpperAlpha); break;
    case ListType::LowerRoman: lf.setStyle(QTextListFormat::ListLowerRoman); break;
    case ListType::UpperRoman: lf.setStyle(QTextListFormat::ListUpperRoman); break;
    }
    lf.setIndent(level + 1);
    lf.setProperty(RichProp::ListStart, lv.startFrom);
    lf.setNumberSuffix(lv.suffix);
    if (lv.type != ListType::Bullet && !lv.prefix.isEmpty()) lf.setNumberPrefix(lv.prefix);
    // The search above reads these two when a later paragraph looks for a list to join.
    lf.setProperty(RichProp::ListStyleNo, listNo);
    lf.setProperty(RichProp::ListLevel, level);
    if (QTextList* old = block.textList()) old->remove(block);
    c.createList(lf);
}

// ---------------------------------------------------------------- other formats in

void RichDocument::loadPlainText(const QString& text)
{
    clear();
    // One edit block: outside one, every line inserted lays out its paragraph to place the cursor.
    QTextCursor group(m_doc.get());
    group.beginEditBlock();
    insertText(text);
    group.endEditBlock();
    m_cursor.movePosition(QTextCursor::Start);
    m_doc->setModified(false);
}

void RichDocument::insertText(const QString& text)
{
    const int styleNo = currentTextStyle();
    // No tag is passed, so text inserted inside a link does not become part of it.
    const QTextCharFormat cf = itemFormat(styleNo, {});
    QString t = text;
    // Pairs go first: replacing single CRs before them would turn each CR LF into two line ends.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    m_cursor.beginEditBlock();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // The new paragraph keeps the caret's paragraph format but not a page break or line,
            // which would otherwise repeat with each line of text.
            QTextBlockFormat bf = m_cursor.blockFormat();
            bf.clearProperty(QTextFormat::PageBreakPolicy);
            bf.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            m_cursor.insertBlock(bf, cf);
        }
        if (!lines[i].isEmpty()) m_cursor.insertText(paragraphText(lines[i]), cf);
    }
    m_cursor.endEditBlock();
}

void RichDocument::appendParagraph(const QString& text, int styleNo, int paraNo, bool pageBreakBefore)
{
    QTextCursor c(m_doc.get());
    c.movePosition(QTextCursor::End);
    // In an empty document the first line takes the block that is already there.
    BodyBuilder b(*this, c, isEmpty());
    if (pageBreakBefore) b.pageBreak();
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        // Each line becomes a paragraph of its own; the page break is used up by the first.
        b.startParagraph(paraNo, styleNo);
        b.text(line, styleNo);
    }
}

void RichDocument::insertPicture(const PictureData& picture, int styleNo)
{
    BodyBuilder b(*this, m_cursor, false);
    b.continueParagraph();
    b.picture(picture, styleNo < 0 ? currentTextStyle() : styleNo);
}

void RichDocument::insertHorizontalLine()
{
    m_cursor.beginEditBlock();
    // The line's paragraph takes the caret's style, never its page break.
    if (m_cursor.block().length() > 1)
        m_cursor.insertBlock(blockFormatFor(paraNoOf(m_cursor.blockFormat())), charFormatFor(currentTextStyle()));
    QTextBlockFormat bf;
    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    m_cursor.mergeBlockFormat(bf);
    // A paragraph for the text that follows, built from the sheet so that it does not repeat the
    // line. The caret ends up in it.
    QTextBlockFormat next = blockFormatFor(paraNoOf(m_cursor.blockFormat()));
    m_cursor.insertBlock(next, charFormatFor(currentTextStyle()));
    m_cursor.endEditBlock();
}

QTextTable* RichDocument::insertTable(int rows, int columns)
{
    // Both are read first, as inserting moves the caret into the table.
    const int paraNo = currentParaStyle();
    const int styleNo = currentTextStyle();
    QTextTable* t = m_cursor.insertTable(std::max(1, rows), std::max(1, columns), defaultTableFormat());
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            QTextCursor cc = t->cellAt(r, c).firstCursorPosition();
            cc.setBlockFormat(blockFormatFor(paraNo));
            setBlockCharFormat(cc, charFormatFor(styleNo));
        }
    return t;
}

// ---------------------------------------------------------------- styles

int RichDocument::currentTextStyle() const { return styleNoOf(m_cursor.charFormat()); }
int RichDocument::currentParaStyle() const { return paraNoOf(m_cursor.blockFormat()); }

void RichDocument::applyTextStyle(int styleNo)
{
    if (m_cursor.hasSelection()) applyTextStyle(styleNo, m_cursor.selectionStart(), m_cursor.selectionEnd());
}

// Works on the characters from from up to, but not including, to. Unlike in charFormatFor(), an
// unknown style number changes nothing instead of meaning 0.
void RichDocument::applyTextStyle(int styleNo, int from, int to)
{
    if (from > to) std::swap(from, to);
    if (from == to || styleNo < 0 || styleNo >= m_sheet.textStyles.size()) return;
    struct Change {
        int from, to;
        QTextCharFormat format;
    };
    QList<Change> changes;
    QList<QTextBlock> emptyBlocks;
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // An empty paragraph has no fragment to restyle; its style sits in the block's character
        // format.
        if (b.length() == 1 && b.position() >= from) emptyBlocks.append(b);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Fragments are cut to the range: for 5 to 12, fragments 3 to 8 and 8 to 20 give 5 to
            // 8 and 8 to 12.
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            if (s < e) changes.append({s, e, restyled(fr.charFormat(), styleNo)});
        }
    }
    QTextCursor c(m_doc.get());
    c.beginEditBlock();
    for (const Change& ch : changes) {
        c.setPosition(ch.from);
        c.setPosition(ch.to, QTextCursor::KeepAnchor);
        c.setCharFormat(ch.format);
    }
    for (const QTextBlock& b : emptyBlocks) {
        QTextCursor bc(b);
        setBlockCharFormat(bc, charFormatFor(styleNo));
    }
    c.endEditBlock();
}

void RichDocument::applyParaStyle(int paraNo)
{
    applyParaStyle(paraNo, m_cursor.selectionStart(), m_cursor.selectionEnd());
}

// Affects each paragraph the range touches, including one that merely starts at its end; with from
// equal to to it is the paragraph at that position.
void RichDocument::applyParaStyle(int paraNo, int from, int to)
{
    if (from > to) std::swap(from, to);
    if (paraNo < 0 || paraNo >= m_sheet.paraStyles.size()) return;
    QList<QTextBlock> blocks;
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) blocks.append(b);
    QTextCursor c(m_doc.get());
    c.beginEditBlock();
    for (const QTextBlock& b : blocks) {
        QTextBlockFormat f = blockFormatFor(paraNo);
        const QTextBlockFormat old = b.blockFormat();
        // Kept across the change, so that a list item stays one and a page break survives a new
        // style.
        for (int p : {int(QTextFormat::PageBreakPolicy), int(QTextFormat::BlockTrailingHorizontalRulerWidth),
                      int(RichProp::ListStyleNo), int(RichProp::ListLevel), int(QTextFormat::BlockIndent)})
            if (old.hasProperty(p)) f.setProperty(p, old.property(p));
        QTextCursor(b).setBlockFormat(f);
    }
    c.endEditBlock();
}

void RichDocument::applyListStyle(int listNo, int level, int from, int to)
{
    if (from > to) std::swap(from, to);
    QList<QTextBlock> blocks;
    for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) blocks.append(b);
    // From top to bottom, so that each paragraph finds the list just made for the one before it
    // and can join it.
    for (const QTextBlock& b : blocks) {
        QTextCursor c(b);
        setBlockList(c, listNo, level);
    }
}

// Runs in four steps whose order matters: mark the styles in use, remove the others while noting
// each old number's new one, correct the references between styles, then renumber the text. Text
// and paragraph style 0 stay even when unused, as do standard styles.
void RichDocument::deleteUnusedStyles(bool text, bool para, bool lists)
{
    QTextCursor group(m_doc.get());
    group.beginEditBlock();
    QList<bool> usedText(m_sheet.textStyles.size(), false), usedPara(m_sheet.paraStyles.size(), false),
        usedList(m_sheet.listStyles.size(), false);
    auto mark = [](QList<bool>& used, int n) {
        if (n >= 0 && n < used.size()) used[n] = true;
    };
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        mark(usedPara, b.blockFormat().intProperty(RichProp::ParaStyleNo));
        if (b.blockFormat().hasProperty(RichProp::ListStyleNo))
            mark(usedList, b.blockFormat().intProperty(RichProp::ListStyleNo));
        // In a paragraph with text the block's own character style does not count as use; if that
        // style goes, the block gets number 0.
        if (b.length() == 1) mark(usedText, styleOf(b.charFormat()));
        for (auto it = b.begin(); !it.atEnd(); ++it) mark(usedText, styleOf(it.fragment().charFormat()));
    }
    // Returns the new number for each old one, -1 for a removed style. With styles 0 to 3, of
    // which only 0 and 2 stay, the map is 0, -1, 1, -1. When not enabled, each number maps to
    // itself.
    auto plan = [](QList<bool>& used, auto& styles, bool enabled, bool keepFirst) {
        QList<int> map(styles.size());
        int next = 0;
        for (int i = 0; i < styles.size(); ++i) {
            const bool keep = !enabled || (keepFirst && i == 0) || used[i] || styles[i].standard;
            map[i] = keep ? next++ : -1;
        }
        // Back to front, so that removing one does not shift those still to be checked.
        for (int i = int(styles.size()) - 1; i >= 0; --i)
            if (map[i] < 0) styles.removeAt(i);
        return map;
    };
    const QList<int> tMap = plan(usedText, m_sheet.textStyles, text, true);
    const QList<int> pMap = plan(usedPara, m_sheet.paraStyles, para, true);
    const QList<int> lMap = plan(usedList, m_sheet.listStyles, lists, false);
    auto remap = [](const QList<int>& m, int n) { return n >= 0 && n < m.size() ? m[n] : -1; };
    for (TextStyle& s : m_sheet.textStyles) {
        s.nextStyleNo = remap(tMap, s.nextStyleNo);
        s.baseStyleNo = remap(tMap, s.baseStyleNo);
    }
    for (ParaStyle& s : m_sheet.paraStyles) {
        s.nextParaNo = remap(pMap, s.nextParaNo);
        s.defStyleNo = remap(tMap, s.defStyleNo);
    }
    // Renumber what the document holds. A format that already carries its new number is left
    // alone: setting it again changes nothing and took most of the time.
    const auto keeps = [](const QTextFormat& f, int property, int n) {
        return f.hasProperty(property) && f.intProperty(property) == n;
    };
    struct Change {
        int from, to, styleNo;
    };
    QList<Change> changes;
    QList<QTextList*> listsSeen;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        const QTextBlockFormat old = b.blockFormat();
        QTextBlockFormat bf;
        bf.setProperty(RichProp::ParaStyleNo, std::max(0, remap(pMap, old.intProperty(RichProp::ParaStyleNo))));
        bool same = keeps(old, RichProp::ParaStyleNo, bf.intProperty(RichProp::ParaStyleNo));
        if (old.hasProperty(RichProp::ListStyleNo)) {
            bf.setProperty(RichProp::ListStyleNo, remap(lMap, old.intProperty(RichProp::ListStyleNo)));
            same = same && keeps(old, RichProp::ListStyleNo, bf.intProperty(RichProp::ListStyleNo));
        }
        if (!same) bc.mergeBlockFormat(bf);
        // A list is shared by its paragraphs and must be renumbered once: with a map of 0, -1, 1,
        // -1 a second pass would turn 2, by then 1, into -1.
        if (QTextList* l = b.textList(); l && !listsSeen.contains(l)) {
            listsSeen.append(l);
            QTextListFormat lf = l->format();
            const int n = remap(lMap, lf.intProperty(RichProp::ListStyleNo));
            if (!keeps(lf, RichProp::ListStyleNo, n)) {
                lf.setProperty(RichProp::ListStyleNo, n);
                l->setFormat(lf);
            }
        }
        QTextCharFormat bcf = b.charFormat();
        const int blockStyle = std::max(0, remap(tMap, styleOf(bcf)));
        if (!keeps(bcf, RichProp::TextStyleNo, blockStyle)) {
            bcf.setProperty(RichProp::TextStyleNo, blockStyle);
            setBlockCharFormat(bc, bcf);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int n = std::max(0, remap(tMap, styleOf(fr.charFormat())));
            if (!keeps(fr.charFormat(), RichProp::TextStyleNo, n))
                changes.append({fr.position(), fr.position() + fr.length(), n});
        }
    }
    QTextCursor c(m_doc.get());
    for (const Change& ch : changes) {
        c.setPosition(ch.from);
        c.setPosition(ch.to, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        // Just the number is merged in; the look stays, as the style itself has not changed.
        f.setProperty(RichProp::TextStyleNo, ch.styleNo);
        c.mergeCharFormat(f);
    }
    group.endEditBlock();
    // The cached formats still carry the old numbers at the old indexes.
    m_cacheValid = false;
}

// ---------------------------------------------------------------- items

void RichDocument::forEachTopItem(const ItemVisitor& visit) const
{
    // A table counts as one item here; its cells are reached through forEachCellItem(). The walk
    // ends when the visitor returns false.
    walkItems(*this, m_doc->rootFrame()->begin(), [&](const ItemInfo& i) { return visit(i); });
}

void RichDocument::forEachCellItem(QTextTable* table, int row, int column, const ItemVisitor& visit) const
{
    if (!table || row < 0 || column < 0 || row >= table->rows() || column >= table->columns()) return;
    walkItems(*this, table->cellAt(row, column).begin(), [&](const ItemInfo& i) { return visit(i); });
}

int RichDocument::itemCount() const
{
    int n = 0;
    walkItems(*this, m_doc->rootFrame()->begin(), [&](const ItemInfo&) {
        ++n;
        return true;
    });
    return n;
}

// Walks from the start at each call, so a loop over many items is better served by items().
RichItem RichDocument::item(int index) const
{
    RichItem found;
    // A style number of -1 is how the other methods tell that the index does not exist.
    found.styleNo = -1;
    int n = 0;
    walkItems(*this, m_doc->rootFrame()->begin(), [&](const ItemInfo& i) {
        if (n++ == index) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

QList<RichItem> RichDocument::items() const
{
    QList<RichItem> out;
    forEachTopItem([&](const RichItem& i) {
        out.append(i);
        return true;
    });
    return out;
}

QList<RichItem> RichDocument::cellItems(int tableItem, int row, int column) const
{
    QList<RichItem> out;
    const RichItem t = item(tableItem);
    if (t.kind != ItemKind::Table) return out;
    forEachCellItem(t.table, row, column, [&](const RichItem& i) {
        out.append(i);
        return true;
    });
    return out;
}

namespace {
// The kinds that take up characters in a paragraph and so can carry a tag.
bool isInline(ItemKind k)
{
    return k == ItemKind::Text || k == ItemKind::Tab || k == ItemKind::Picture || k == ItemKind::Object;
}
}  // namespace

bool RichDocument::splitTextItem(int index, int offset)
{
    const RichItem it = item(index);
    // Neither part may be empty. The first keeps its format; the second gets a new serial, which
    // is what sets them apart.
    if (it.kind != ItemKind::Text || offset <= 0 || offset >= it.length) return false;
    QTextCursor c(m_doc.get());
    // One further than the split, because charFormat() describes the character before the cursor.
    c.setPosition(it.position + offset + 1);
    QTextCharFormat f = c.charFormat();
    f.setProperty(RichProp::ItemSerial, freshSerial());
    c.setPosition(it.position + offset);
    c.setPosition(it.position + it.length, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
    return true;
}

int RichDocument::insertTextItemAfter(int index, const QString& text, int styleNo, const QString& tag)
{
    const RichItem it = item(index);
    if (it.styleNo < 0 || text.isEmpty() || it.kind == ItemKind::Table) return -1;
    int pos = it.position + it.length;
    // Text after a page break goes to the break's own position, its length being left out.
    if (it.kind == ItemKind::PageBreak) pos = it.position;
    QTextCharFormat f = itemFormat(styleNo, tag);
    // Keep it apart from its neighbours even when they share style and tag.
    f.setProperty(RichProp::ItemSerial, freshSerial());
    QTextCursor c(m_doc.get());
    c.setPosition(pos);
    c.insertText(paragraphText(text), f);
    // The new index is looked up, not computed: in an empty paragraph the text takes the empty
    // item's place, otherwise it comes one later.
    int n = 0, result = -1;
    forEachTopItem([&](const RichItem& i) {
        if (i.position == pos && isInline(i.kind)) {
            result = n;
            return false;
        }
        ++n;
        return true;
    });
    return result;
}

int RichDocument::insertPictureAfter(int index, const PictureData& picture, int styleNo)
{
    const RichItem it = item(index);
    if (it.styleNo < 0 || it.kind == ItemKind::Table) return -1;
    const int pos = it.kind == ItemKind::PageBreak ? it.position : it.position + it.length;
    QTextCursor c(m_doc.get());
    c.setPosition(pos);
    BodyBuilder b(*this, c, false);
    b.continueParagraph();
    b.picture(picture, styleNo);
    // In an empty paragraph the picture replaces the empty text item and takes its index;
    // otherwise it comes one later.
    return index + (it.length == 0 && it.kind == ItemKind::Text ? 0 : 1);
}

bool RichDocument::setItemTag(int index, const QString& tag)
{
    const RichItem it = item(index);
    if (!isInline(it.kind) || it.length == 0) return false;
    QTextCursor c(m_doc.get());
    c.setPosition(it.position + 1);
    QTextCharFormat f = c.charFormat();
    // All three go together; with a leftover anchor Qt would still treat the item as a link.
    if (tag.isEmpty()) {
        f.clearProperty(RichProp::Tag);
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorHref);
    } else {
        f.setProperty(RichProp::Tag, tag);
        f.setAnchor(true);
        f.setAnchorHref(tag);
    }
    c.setPosition(it.position);
    c.setPosition(it.position + it.length, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
    return true;
}

// Gives a range a style, a tag and one new serial in place of what it had; an earlier tag is gone,
// as the format is replaced, not merged.
void RichDocument::setRangeItem(int from, int to, int styleNo, const QString& tag)
{
    if (from > to) std::swap(from, to);
    if (from == to) return;
    QTextCharFormat f = itemFormat(styleNo, tag);
    f.setProperty(RichProp::ItemSerial, freshSerial());
    QTextCursor c(m_doc.get());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
}

bool RichDocument::setItemStyle(int index, int styleNo)
{
    const RichItem it = item(index);
    if (!isInline(it.kind) && it.kind != ItemKind::Text) return false;
    if (styleNo < 0 || styleNo >= m_sheet.textStyles.size()) return false;
    if (it.length == 0) {
        QTextCursor bc(m_doc->findBlock(it.position));
        setBlockCharFormat(bc, charFormatFor(styleNo));
        return true;
    }
    applyTextStyle(styleNo, it.position, it.position + it.length);
    return true;
}

bool RichDocument::setItemText(int index, const QString& text)
{
    const RichItem it = item(index);
    if (it.kind != ItemKind::Text) return false;
    QTextCursor c(m_doc.get());
    QTextCharFormat f;
    if (it.length > 0) {
        c.setPosition(it.position + 1);
        // The first character's format brings style, tag and serial to the new text, so the item
        // stays apart from its neighbours as before.
        f = c.charFormat();
    } else {
        f = itemFormat(it.styleNo, {});
    }
    c.setPosition(it.position);
    c.setPosition(it.position + it.length, QTextCursor::KeepAnchor);
    c.insertText(paragraphText(text), f);
    return true;
}

PictureData RichDocument::picture(int index) const
{
    PictureData p;
    const RichItem it = item(index);
    if (it.kind != ItemKind::Picture) return p;
    QTextCursor c(m_doc.get());
    c.setPosition(it.position + 1);
    const QTextImageFormat f = c.charFormat().toImageFormat();
    p.data = f.property(RichProp::PictureData).toByteArray();
    p.format = f.stringProperty(RichProp::PictureFormat);
    readPictureSize(f, p);
    return p;
}

const XmlElement* RichDocument::foreignObject(int index) const
{
    const RichItem it = item(index);
    if (it.kind != ItemKind::Object) return nullptr;
    QTextCursor c(m_doc.get());
    c.setPosition(it.position + 1);
    return storedObject(c.charFormat().intProperty(RichProp::ObjectId));
}

// ---------------------------------------------------------------- caret

int RichDocument::positionOf(ItemPosition at) const
{
    const RichItem it = item(at.item);
    // An index that does not exist gives the present caret position, so setCaret() then leaves the
    // caret in place.
    if (it.styleNo < 0) return m_cursor.position();
    switch (it.kind) {
    case ItemKind::Text: return it.position + std::clamp(at.offset, 0, it.length);
    // Offset 0 is the start of the first cell, anything above it the position behind the table.
    case ItemKind::Table: return at.offset > 0 ? it.position + it.length : it.table->firstPosition();
    case ItemKind::PageBreak:
    case ItemKind::HorizontalLine: return it.position;
    default: return it.position + (at.offset > 0 ? 1 : 0);
    }
}

ItemPosition RichDocument::itemPositionAt(int position) const
{
    // On a border between items the one that starts there wins; the one that ends there is used if
    // none does. With "abc" at 0 and a picture at 3, position 3 is item 1, offset 0; without the
    // picture it is item 0, offset 3.
    ItemPosition inside, atEnd;
    int n = 0;
    forEachTopItem([&](const RichItem& i) {
        const int idx = n++;
        if (i.kind == ItemKind::Table) {
            // Inside a table only the table's index is told, not the cell.
            if (position > i.position && position < i.position + i.length) {
                inside = {idx, 0};
                return false;
            }
            return true;
        }
        if (i.kind == ItemKind::PageBreak) return true;
        if (position >= i.position && position < i.position + i.length) {
            inside = {idx, i.kind == ItemKind::Text ? position - i.position : 0};
            return false;
        }
        if (position == i.position + i.length) atEnd = {idx, i.kind == ItemKind::Text ? i.length : 1};
        // Items come in document order, so one that starts behind the position ends the search.
        return position >= i.position;
    });
    return inside.item >= 0 ? inside : atEnd;
}

void RichDocument::setCaret(ItemPosition at) { m_cursor.setPosition(positionOf(at)); }

// The anchor is from and the caret to, so giving them in reverse selects backwards.
void RichDocument::setSelection(ItemPosition from, ItemPosition to)
{
    m_cursor.setPosition(positionOf(from));
    m_cursor.setPosition(positionOf(to), QTextCursor::KeepAnchor);
}

ItemPosition RichDocument::caret() const { return itemPositionAt(m_cursor.position()); }
ItemPosition RichDocument::selectionStart() const { return itemPositionAt(m_cursor.selectionStart()); }
ItemPosition RichDocument::selectionEnd() const { return itemPositionAt(m_cursor.selectionEnd()); }

QString RichDocument::selectedText() const
{
    // Qt puts U+2029 between paragraphs here; pictures and objects are single placeholder
    // characters, which are dropped.
    QString t = m_cursor.selectedText();
    t.remove(QChar::ObjectReplacementCharacter);
    t.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    t.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return t;
}

void RichDocument::selectWordAtCaret() { m_cursor.select(QTextCursor::WordUnderCursor); }

// ---------------------------------------------------------------- search

SearchResult RichDocument::find(const QString& text, const SearchOptions& options)
{
    // Starting at the far side of the present match, seen in the search direction, keeps that
    // match from being found again.
    const int from = options.backward ? m_cursor.selectionStart() : m_cursor.selectionEnd();
    return find(text, from, options);
}

// A match becomes the selection; with none the caret and selection stay as they were.
SearchResult RichDocument::find(const QString& text, int from, const SearchOptions& options)
{
    SearchResult r;
    if (text.isEmpty()) return r;
    QTextDocument::FindFlags flags;
    if (options.matchCase) flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWords) flags |= QTextDocument::FindWholeWords;
    if (options.backward) flags |= QTextDocument::FindBackward;
    const QTextCursor found = m_doc->find(text, from, flags);
    if (found.isNull()) return r;
    m_cursor = found;
    r.found = true;
    r.start = found.selectionStart();
    r.end = found.selectionEnd();
    r.startItem = itemPositionAt(r.start);
    r.endItem = itemPositionAt(r.end);
    return r;
}

int RichDocument::replaceAll(const QString& text, const QString& replacement, const SearchOptions& options, int from)
{
    int count = 0;
    for (;;) {
        const SearchResult r = find(text, from, options);
        if (!r.found) break;
        QTextCursor c(m_doc.get());
        c.setPosition(r.start);
        c.setPosition(r.end, QTextCursor::KeepAnchor);
        QTextCursor first(m_doc.get());
        // One character in, so that the replacement gets the format of the match's first
        // character.
        first.setPosition(r.start + 1);
        c.insertText(replacement, first.charFormat());
        // In a forward search this goes on behind the replacement: replacing a with aa at 0
        // continues at 2, so the new text is not found again.
        from = r.start + int(replacement.size());
        ++count;
    }
    return count;
}

}  // namespace qdx
