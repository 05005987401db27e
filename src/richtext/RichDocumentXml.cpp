// The card body as XML: a card's <style> and <document> elements read into the document and
// written from it.

#include "richtext/RichDocument.h"

#include "core/XmlTree.h"
#include "richtext/RichDocumentXml.h"
#include "richtext/RichInternal.h"

#include <charconv>

namespace qdx {

using namespace detail;

namespace {

std::string_view num(int v, char (&buf)[16])
{
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, size_t(p - buf)};
}

constexpr int kMaxDepth = 16;

void loadScope(RichDocument& doc, const XmlElement* parent, BodyBuilder& b, const StyleMaps& maps, int depth);

void loadTable(RichDocument& doc, const XmlElement* e, BodyBuilder& b, const StyleMaps& maps, int depth)
{
    if (depth >= kMaxDepth) return;
    // Lay the cells out on a grid first: spans shape it.
    struct Placed {
        const XmlElement* cell;
        int row, col, rowSpan, colSpan;
    };
    QList<Placed> placed;
    QList<QList<bool>> taken;
    int rows = 0, cols = std::clamp(attrInt(e, "cols", 1), 1, 256);
    for (const XmlElement* r = e->firstChild(); r; r = r->nextSibling()) {
        if (!named(r, "row")) continue;
        if (rows >= 10000) break;
        if (taken.size() <= rows) taken.resize(rows + 1);
        int col = 0;
        for (const XmlElement* c = r->firstChild(); c; c = c->nextSibling()) {
            if (!named(c, "cell")) continue;
            while (col < taken[rows].size() && taken[rows][col]) ++col;
            if (col >= 256) break;
            const int rs = std::clamp(attrInt(c, "rowspan", 1), 1, 256);
            const int cs = std::clamp(attrInt(c, "colspan", 1), 1, 256 - col);
            for (int i = 0; i < rs; ++i) {
                if (taken.size() <= rows + i) taken.resize(rows + i + 1);
                auto& line = taken[rows + i];
                if (line.size() < col + cs) line.resize(col + cs, false);
                for (int j = 0; j < cs; ++j) line[col + j] = true;
            }
            placed.append({c, rows, col, rs, cs});
            col += cs;
            cols = std::max(cols, col);
        }
        ++rows;
    }
    if (rows == 0) return;
    for (Placed& p : placed) p.rowSpan = std::min(p.rowSpan, rows - p.row);

    QTextTableFormat tf = defaultTableFormat();
    if (e->hasAttribute("border")) tf.setBorder(e->attributeQ("border").toDouble());
    if (e->hasAttribute("cellpadding")) tf.setCellPadding(e->attributeQ("cellpadding").toDouble());
    if (e->hasAttribute("cellspacing")) tf.setCellSpacing(e->attributeQ("cellspacing").toDouble());
    const QString width = e->attributeQ("width");
    if (width.endsWith(QLatin1Char('%')))
        tf.setWidth(QTextLength(QTextLength::PercentageLength, width.chopped(1).toDouble()));
    else if (!width.isEmpty()) tf.setWidth(QTextLength(QTextLength::FixedLength, width.toDouble()));
    const std::string_view align = e->attribute("align");
    if (align == "center") tf.setAlignment(Qt::AlignHCenter);
    else if (align == "right") tf.setAlignment(Qt::AlignRight);
    if (e->hasAttribute("color")) tf.setBackground(colorFromText(e->attributeQ("color")));

    QTextTable* t = b.table(rows, cols, tf);
    for (const Placed& p : placed)
        if (p.rowSpan > 1 || p.colSpan > 1) t->mergeCells(p.row, p.col, p.rowSpan, p.colSpan);
    for (const Placed& p : placed) {
        QTextTableCell cell = t->cellAt(p.row, p.col);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        bool changed = false;
        if (p.cell->hasAttribute("color")) {
            cf.setBackground(colorFromText(p.cell->attributeQ("color")));
            changed = true;
        }
        const std::string_view va = p.cell->attribute("valign");
        if (!va.empty()) {
            cf.setVerticalAlignment(va == "middle"   ? QTextCharFormat::AlignMiddle
                                    : va == "bottom" ? QTextCharFormat::AlignBottom
                                                     : QTextCharFormat::AlignTop);
            changed = true;
        }
        static constexpr std::pair<int, const char*> kSides[] = {{QTextFormat::TableCellLeftBorder, "lborder"},
                                                                 {QTextFormat::TableCellRightBorder, "rborder"},
                                                                 {QTextFormat::TableCellTopBorder, "tborder"},
                                                                 {QTextFormat::TableCellBottomBorder, "bborder"}};
        for (const auto& [property, name] : kSides)
            if (p.cell->hasAttribute(name)) {
                cf.setProperty(property, std::clamp(p.cell->attributeQ(name).toDouble(), 0.0, 20.0));
                changed = true;
            }
        if (changed) cell.setFormat(cf);
        BodyBuilder cb = b.cell(t, p.row, p.col);
        loadScope(doc, p.cell, cb, maps, depth + 1);
    }
    b.endTable(t);
}

void loadScope(RichDocument& doc, const XmlElement* parent, BodyBuilder& b, const StyleMaps& maps, int depth)
{
    for (const XmlElement* e = parent->firstChild(); e; e = e->nextSibling()) {
        const bool continues = e->attribute("br") == "0" && b.inParagraph();
        const int style = maps.t(attrInt(e, "style", 0));
        auto start = [&] {
            if (!continues)
                b.startParagraph(maps.p(attrInt(e, "para", 0)), style,
                                 e->hasAttribute("list") ? maps.l(attrInt(e, "list", -1)) : -1, attrInt(e, "level", 0));
        };
        if (named(e, "text") || named(e, "utext")) {
            start();
            if (e->hasText()) b.text(e->textQ(), style, e->attributeQ("tag"));
        } else if (named(e, "tab")) {
            start();
            b.text(QStringLiteral("\t"), style, e->attributeQ("tag"));
        } else if (named(e, "picture")) {
            start();
            PictureData p;
            const std::string_view t = e->text();
            p.data = QByteArray::fromBase64(QByteArray::fromRawData(t.data(), qsizetype(t.size())));
            p.format = e->attributeQ("format");
            p.width = std::max(0, attrInt(e, "width", 0));
            p.height = std::max(0, attrInt(e, "height", 0));
            b.picture(p, style, e->attributeQ("tag"));
        } else if (named(e, "hr")) {
            start();
            b.horizontalLine();
        } else if (named(e, "pagebreak")) {
            b.pageBreak();
        } else if (named(e, "table")) {
            loadTable(doc, e, b, maps, depth);
        } else {
            // Kept as it came, in its place.
            b.object(doc.storeForeignObject(e), b.inParagraph() ? style : 0);
        }
    }
}

void writeText(XmlElement* parent, const ItemInfo& item, const QString& text, int styleNo)
{
    char buf[16];
    XmlElement* e = parent->appendChild("text");
    e->appendAttribute("style", num(styleNo, buf));
    if (item.startsParagraph) {
        e->appendAttribute("para", num(item.paraNo, buf));
        const QTextBlockFormat bf = item.block.blockFormat();
        if (bf.hasProperty(RichProp::ListStyleNo) && item.block.textList()) {
            e->appendAttribute("list", num(bf.intProperty(RichProp::ListStyleNo), buf));
            e->appendAttribute("level", num(bf.intProperty(RichProp::ListLevel), buf));
        }
    } else {
        e->appendAttribute("br", "0");
    }
    if (!item.tag.isEmpty() && !text.isEmpty()) e->appendAttribute("tag", item.tag);
    if (!text.isEmpty()) e->setText(text);
}

void saveScope(const RichDocument& doc, QTextFrame::iterator it, XmlElement* parent, int depth);

void saveTable(const RichDocument& doc, QTextTable* t, XmlElement* parent, int depth)
{
    char buf[16];
    XmlElement* e = parent->appendChild("table");
    const QTextTableFormat tf = t->format();
    e->appendAttribute("cols", num(t->columns(), buf));
    e->appendAttribute("border", QString::number(tf.border()));
    e->appendAttribute("cellpadding", QString::number(tf.cellPadding()));
    e->appendAttribute("cellspacing", QString::number(tf.cellSpacing()));
    const QTextLength w = tf.width();
    if (w.type() == QTextLength::PercentageLength)
        e->appendAttribute("width", QString::number(w.rawValue()) + QLatin1Char('%'));
    else if (w.type() == QTextLength::FixedLength) e->appendAttribute("width", QString::number(w.rawValue()));
    if (tf.alignment() & Qt::AlignHCenter) e->appendAttribute("align", "center");
    else if (tf.alignment() & Qt::AlignRight) e->appendAttribute("align", "right");
    if (tf.background().style() != Qt::NoBrush) e->appendAttribute("color", colorToText(tf.background().color()));
    for (int r = 0; r < t->rows(); ++r) {
        XmlElement* row = e->appendChild("row");
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) continue;  // covered by a span
            XmlElement* ce = row->appendChild("cell");
            if (cell.columnSpan() > 1) ce->appendAttribute("colspan", num(cell.columnSpan(), buf));
            if (cell.rowSpan() > 1) ce->appendAttribute("rowspan", num(cell.rowSpan(), buf));
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (cf.background().style() != Qt::NoBrush)
                ce->appendAttribute("color", colorToText(cf.background().color()));
            if (cf.hasProperty(QTextFormat::TextVerticalAlignment)) {
                const auto va = cf.verticalAlignment();
                ce->appendAttribute("valign", va == QTextCharFormat::AlignMiddle   ? "middle"
                                              : va == QTextCharFormat::AlignBottom ? "bottom"
                                                                                   : "top");
            }
            // Sides with a width of their own; the others show the table's border.
            static constexpr std::pair<int, const char*> kSides[] = {{QTextFormat::TableCellLeftBorder, "lborder"},
                                                                     {QTextFormat::TableCellRightBorder, "rborder"},
                                                                     {QTextFormat::TableCellTopBorder, "tborder"},
                                                                     {QTextFormat::TableCellBottomBorder, "bborder"}};
            for (const auto& [property, name] : kSides)
                if (cf.hasProperty(property)) ce->appendAttribute(name, QString::number(cf.doubleProperty(property)));
            if (depth < kMaxDepth) saveScope(doc, cell.begin(), ce, depth + 1);
        }
    }
}

void saveScope(const RichDocument& doc, QTextFrame::iterator it, XmlElement* parent, int depth)
{
    char buf[16];
    walkItems(doc, it, [&](const ItemInfo& item) {
        if (item.startsParagraph && item.kind != ItemKind::Text) {
            ItemInfo start = item;
            writeText(parent, start, QString(), styleOf(item.block.charFormat()));
        }
        ItemInfo cont = item;
        cont.startsParagraph = false;
        switch (item.kind) {
        case ItemKind::Text: writeText(parent, item, item.text, item.styleNo); break;
        case ItemKind::PageBreak: parent->appendChild("pagebreak"); break;
        case ItemKind::Table: saveTable(doc, item.table, parent, depth); break;
        case ItemKind::Tab: {
            XmlElement* e = parent->appendChild("tab");
            e->appendAttribute("style", num(item.styleNo, buf));
            e->appendAttribute("br", "0");
            if (!item.tag.isEmpty()) e->appendAttribute("tag", item.tag);
            break;
        }
        case ItemKind::Picture: {
            XmlElement* e = parent->appendChild("picture");
            e->appendAttribute("style", num(item.styleNo, buf));
            e->appendAttribute("br", "0");
            if (!item.tag.isEmpty()) e->appendAttribute("tag", item.tag);
            const QTextImageFormat f = item.format.toImageFormat();
            e->appendAttribute("format", f.stringProperty(RichProp::PictureFormat));
            if (f.hasProperty(QTextFormat::ImageWidth)) e->appendAttribute("width", num(int(f.width()), buf));
            if (f.hasProperty(QTextFormat::ImageHeight)) e->appendAttribute("height", num(int(f.height()), buf));
            const QByteArray b64 = f.property(RichProp::PictureData).toByteArray().toBase64();
            e->setText(sv(b64));
            break;
        }
        case ItemKind::HorizontalLine: parent->appendChild("hr")->appendAttribute("br", "0"); break;
        case ItemKind::Object: {
            if (const XmlElement* src = doc.storedObject(item.format.intProperty(RichProp::ObjectId))) {
                XmlElement* e = parent->appendChild(src->name());
                e->copyContentFrom(*src);
                if (src->hasText()) e->setText(src->text());
            }
            break;
        }
        }
        return true;
    });
}

const char* placementWord(BackgroundPlacement p)
{
    switch (p) {
    case BackgroundPlacement::Stretch: return "stretch";
    case BackgroundPlacement::Tile: return "tile";
    case BackgroundPlacement::FixedTile: return "fixedtile";
    case BackgroundPlacement::Center: return "center";
    default: return "color";
    }
}

Background readBackground(const XmlElement* d)
{
    Background bg;
    bg.color = colorFromText(d->attributeQ("backcolor"));
    const std::string_view s = d->attribute("backstyle");
    if (equalsNoCase(s, "stretch")) bg.placement = BackgroundPlacement::Stretch;
    else if (equalsNoCase(s, "tile")) bg.placement = BackgroundPlacement::Tile;
    else if (equalsNoCase(s, "fixedtile")) bg.placement = BackgroundPlacement::FixedTile;
    else if (equalsNoCase(s, "center")) bg.placement = BackgroundPlacement::Center;
    else if (bg.color.isValid()) bg.placement = BackgroundPlacement::Color;
    const std::string_view img = d->attribute("backimg");
    if (!img.empty()) bg.picture = QByteArray::fromBase64(QByteArray(img.data(), qsizetype(img.size())));
    return bg;
}

void writeBackground(const Background& bg, XmlElement* d)
{
    // Written exactly as the card clean-up keeps it: a plain colour as backstyle="color"
    // followed by backcolor; a picture as its placement word, colour and picture.
    const bool picturePlacement =
        bg.placement != BackgroundPlacement::None && bg.placement != BackgroundPlacement::Color;
    if (picturePlacement) {
        d->appendAttribute("backstyle", placementWord(bg.placement));
        if (bg.color.isValid()) d->appendAttribute("backcolor", colorToText(bg.color));
        if (!bg.picture.isEmpty()) d->appendAttribute("backimg", sv(bg.picture.toBase64()));
    } else if (bg.color.isValid()) {
        d->appendAttribute("backstyle", "color");
        d->appendAttribute("backcolor", colorToText(bg.color));
    }
}

}  // namespace

void RichDocument::loadFromCard(const XmlElement* card)
{
    const XmlElement* style = card ? card->findChild("style") : nullptr;
    m_sheet.loadFromXml(style);
    m_cacheValid = false;
    clear();
    m_background = Background();
    const XmlElement* document = card ? card->findChild("document") : nullptr;
    if (!document) return;
    m_background = readBackground(document);
    StyleMaps maps;
    maps.textCount = int(m_sheet.textStyles.size());
    maps.paraCount = int(m_sheet.paraStyles.size());
    maps.listCount = int(m_sheet.listStyles.size());
    {
        BodyBuilder b(*this, QTextCursor(m_doc.get()), true, true);
        loadScope(*this, document, b, maps, 0);
    }
    m_cursor = QTextCursor(m_doc.get());
    m_doc->setModified(false);
}

void RichDocument::saveToCard(XmlElement* card) const
{
    XmlElement* style = card->findChild("style");
    if (!style) style = card->appendChild("style");
    m_sheet.saveToXml(style);
    XmlElement* document = card->findChild("document");
    if (!document) document = card->appendChild("document");
    saveDocumentElement(document);
}

void RichDocument::saveDocumentElement(XmlElement* document) const
{
    document->clearAttributes();
    document->clearChildren();
    document->clearText();
    writeBackground(m_background, document);
    saveScope(*this, m_doc->rootFrame()->begin(), document, 0);
}

namespace detail {

// Each style of src as found in (or appended to) sheet.
void mergeSheet(StyleSheet& sheet, const StyleSheet& src, QList<int>& textMap, QList<int>& paraMap, QList<int>& listMap)
{
    for (const TextStyle& s : src.textStyles) {
        int found = -1;
        for (int i = 0; i < sheet.textStyles.size() && found < 0; ++i)
            if (identicalTextStyle(sheet.textStyles[i], s)) found = i;
        if (found < 0) {
            sheet.textStyles.append(s);
            found = int(sheet.textStyles.size() - 1);
        }
        textMap.append(found);
    }
    for (const ParaStyle& s : src.paraStyles) {
        int found = -1;
        for (int i = 0; i < sheet.paraStyles.size() && found < 0; ++i)
            if (identicalParaStyle(sheet.paraStyles[i], s)) found = i;
        if (found < 0) {
            sheet.paraStyles.append(s);
            found = int(sheet.paraStyles.size() - 1);
        }
        paraMap.append(found);
    }
    for (const ListStyle& s : src.listStyles) {
        int found = -1;
        for (int i = 0; i < sheet.listStyles.size() && found < 0; ++i)
            if (identicalListStyle(sheet.listStyles[i], s)) found = i;
        if (found < 0) {
            sheet.listStyles.append(s);
            found = int(sheet.listStyles.size() - 1);
        }
        listMap.append(found);
    }
}

}  // namespace detail

void RichDocument::insertBody(const XmlElement* card, QTextCursor at, bool fresh, bool pageBreakBefore)
{
    const XmlElement* document = card ? card->findChild("document") : nullptr;
    if (!document) return;
    StyleSheet src;
    src.loadFromXml(card->findChild("style"));
    QList<int> textMap, paraMap, listMap;
    mergeSheet(m_sheet, src, textMap, paraMap, listMap);
    m_cacheValid = false;
    StyleMaps maps{&textMap, &paraMap, &listMap, int(textMap.size()), int(paraMap.size()), int(listMap.size())};
    BodyBuilder b(*this, at, fresh, true);
    if (pageBreakBefore) b.pageBreak();
    loadScope(*this, document, b, maps, 0);
}

void RichDocument::insertCard(const XmlElement* card)
{
    insertBody(card, m_cursor, m_cursor.block().length() == 1 && !m_cursor.hasSelection(), false);
}

void RichDocument::appendCard(const XmlElement* card, bool pageBreakBefore)
{
    QTextCursor c(m_doc.get());
    c.movePosition(QTextCursor::End);
    insertBody(card, c, isEmpty(), pageBreakBefore);
}

}  // namespace qdx
