#pragma once

// Shared by the document, its readers and writers: the item walk and the sequential builder.

#include "richtext/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace qdx::detail {

struct ItemInfo : RichItem {
    QTextBlock block;
    QTextCharFormat format;
};

inline bool isHorizontalLine(const QTextBlockFormat& f)
{
    return f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

inline int styleOf(const QTextFormat& f) { return f.intProperty(RichProp::TextStyleNo); }

// A picture's display size as a format gives it. Pasted HTML can say "width=1e300", so keep to
// the RTF reader's bound; below one pixel (or not a number) is the natural size.
inline void readPictureSize(const QTextImageFormat& f, PictureData& p)
{
    const auto extent = [](double v) { return v >= 1 ? int(std::min(v, 10000.0)) : 0; };
    if (f.hasProperty(QTextFormat::ImageWidth)) p.width = extent(f.width());
    if (f.hasProperty(QTextFormat::ImageHeight)) p.height = extent(f.height());
}

// Visits the items of one scope (the root frame or a table cell) in order; stops when the
// visitor returns false, and then returns false itself.
template <typename F>
bool walkItems(const RichDocument& doc, QTextFrame::iterator it, F&& visit)
{
    int paragraph = 0;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (!table) continue;
            ItemInfo info;
            info.paragraph = paragraph;
            info.position = table->firstPosition() - 1;
            info.length = table->lastPosition() - table->firstPosition() + 2;
            if (table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
                ItemInfo pb = info;
                pb.kind = ItemKind::PageBreak;
                pb.length = 0;
                if (!visit(pb)) return false;
            }
            info.kind = ItemKind::Table;
            info.table = table;
            if (!visit(info)) return false;
            ++paragraph;
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid()) continue;
        const QTextBlockFormat bf = block.blockFormat();
        ItemInfo base;
        base.block = block;
        base.paragraph = paragraph;
        base.paraNo = bf.intProperty(RichProp::ParaStyleNo);
        bool first = true;
        auto emit = [&](ItemInfo& item) {
            item.startsParagraph = first;
            first = false;
            return visit(item);
        };
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            ItemInfo pb = base;
            pb.kind = ItemKind::PageBreak;
            pb.position = block.position();
            pb.styleNo = styleOf(block.charFormat());
            if (!visit(pb)) return false;
        }
        for (auto fit = block.begin(); !fit.atEnd(); ++fit) {
            const QTextFragment frag = fit.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat cf = frag.charFormat();
            const QString text = frag.text();
            const int pos = frag.position();
            ItemInfo item = base;
            item.format = cf;
            item.styleNo = styleOf(cf);
            item.tag = cf.stringProperty(RichProp::Tag);
            const int objType = cf.objectType();
            if (objType == QTextFormat::ImageObject || objType == kForeignObjectType) {
                for (int i = 0; i < text.size(); ++i) {
                    item.kind = objType == QTextFormat::ImageObject ? ItemKind::Picture : ItemKind::Object;
                    item.position = pos + i;
                    item.length = 1;
                    if (item.kind == ItemKind::Object) {
                        const XmlElement* e = doc.storedObject(cf.intProperty(RichProp::ObjectId));
                        item.text = e ? doc.objectName(e) : QString();
                    }
                    if (!emit(item)) return false;
                }
                continue;
            }
            int start = 0;
            for (int i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != QLatin1Char('\t')) continue;
                if (i > start) {
                    item.kind = ItemKind::Text;
                    item.text = text.mid(start, i - start);
                    item.position = pos + start;
                    item.length = i - start;
                    if (!emit(item)) return false;
                }
                if (i < text.size()) {
                    item.kind = ItemKind::Tab;
                    item.text = QStringLiteral("\t");
                    item.position = pos + i;
                    item.length = 1;
                    if (!emit(item)) return false;
                }
                start = i + 1;
            }
        }
        if (isHorizontalLine(bf)) {
            ItemInfo hr = base;
            hr.kind = ItemKind::HorizontalLine;
            hr.position = block.position() + block.length() - 1;
            hr.styleNo = styleOf(block.charFormat());
            if (!emit(hr)) return false;
        }
        if (first) {
            ItemInfo empty = base;
            empty.kind = ItemKind::Text;
            empty.position = block.position();
            empty.format = block.charFormat();
            empty.styleNo = styleOf(empty.format);
            if (!emit(empty)) return false;
        }
        ++paragraph;
    }
    return true;
}

// The char format of a cell's first block is the cell's own format (spans, padding,
// background): setting a paragraph's style there must keep those.
inline void setBlockCharFormat(QTextCursor& c, QTextCharFormat f)
{
    if (auto* t = qobject_cast<QTextTable*>(c.currentFrame())) {
        const QTextTableCell cell = t->cellAt(c.position());
        if (cell.isValid() && cell.firstPosition() == c.block().position()) {
            const auto props = cell.format().properties();
            for (auto it = props.cbegin(); it != props.cend(); ++it) {
                const int k = it.key();
                if ((k >= QTextFormat::TableCellRowSpan && k < QTextFormat::TableCellRowSpan + 0x30) ||
                    k == QTextFormat::BackgroundBrush || k == QTextFormat::TextVerticalAlignment)
                    f.setProperty(k, it.value());
            }
        }
    }
    c.setBlockCharFormat(f);
}

// Makes text safe for one paragraph: line ends become line separators, and characters that
// QTextDocument reserves for its own structure are replaced.
QString paragraphText(QString text);

// Appends content in order at a cursor: paragraphs, runs, pictures, tables.
class BodyBuilder {
public:
    // fresh: the cursor's block is empty and unused, so the first paragraph takes it.
    // grouped: the insertions run in an edit block, which the builder leaves while a table is
    // made (Qt merges and formats cells wrongly inside one); outside one, each insertion lays out
    // its whole paragraph again to place the cursor, so a paragraph of n runs costs n squared.
    BodyBuilder(RichDocument& doc, QTextCursor cursor, bool fresh, bool grouped = false);
    ~BodyBuilder();
    BodyBuilder(const BodyBuilder&) = delete;
    BodyBuilder& operator=(const BodyBuilder&) = delete;
    void startParagraph(int paraNo, int styleNo, int listNo = -1, int level = 0);
    // Puts the paragraph started last into another list style.
    void setList(int listNo, int level);
    bool inParagraph() const { return m_inParagraph; }
    // Items added next continue the cursor's paragraph.
    void continueParagraph()
    {
        m_inParagraph = true;
        m_fresh = false;
    }
    void text(const QString& text, int styleNo, const QString& tag = {});
    void picture(const PictureData& p, int styleNo, const QString& tag = {});
    void horizontalLine();
    void object(int id, int styleNo);
    void pageBreak() { m_pendingBreak = true; }
    QTextTable* table(int rows, int columns, QTextTableFormat format);
    BodyBuilder cell(QTextTable* table, int row, int column);
    void endTable(QTextTable* table);
    QTextCursor& cursor() { return m_cursor; }

private:
    void ensureParagraph();
    void group(bool on);
    RichDocument& m_doc;
    QTextCursor m_cursor;
    bool m_fresh;
    bool m_grouped;
    bool m_inGroup = false;
    bool m_inParagraph = false;
    bool m_pendingBreak = false;
    bool m_lastWasText = false;
    int m_lastStyle = -1;
    QString m_lastTag;
};

QTextTableFormat defaultTableFormat();

// A list paragraph's number or bullet as the writers spell it out ("3.", "iv)", a bullet).
QString listMarker(const QTextBlock& block);
// A list number in a list's style: "4", "d", "IV".
QString listNumberText(int n, QTextListFormat::Style style);

}  // namespace qdx::detail
