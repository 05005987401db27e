#pragma once

// A card body: a QTextDocument whose every character format carries its text-style number and
// every block its paragraph-style number into the card style sheet, with items (text runs,
// tabs, pictures, tables, lines, page breaks, preserved foreign objects), item tags (a
// hyperlink's target) and a background. Saves into and loads from a card's XML element.
// Other formats are written by the writer classes (PlainTextWriter, RtfWriter, HtmlWriter).

#include "richtext/StyleSheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCursor>
#include <QTextFormat>

#include <functional>
#include <memory>

class QTextDocument;
class QTextTable;
class QTextBlock;
class QTextFrame;

namespace qdx {

class XmlElement;
class XmlDocument;
namespace detail {
class BodyBuilder;
}

// Format properties our layer keeps in the QTextDocument.
namespace RichProp {
enum : int {
    TextStyleNo = QTextFormat::UserProperty + 1,  // char format
    ParaStyleNo = QTextFormat::UserProperty + 2,  // block format
    Tag = QTextFormat::UserProperty + 3,          // char format: the item's tag
    ItemSerial = QTextFormat::UserProperty + 4,   // char format: keeps split text items apart
    PictureData = QTextFormat::UserProperty + 5,  // image format: the original file bytes
    PictureFormat = QTextFormat::UserProperty + 6,
    ObjectId = QTextFormat::UserProperty + 7,     // foreign object: index into the object store
    ListStyleNo = QTextFormat::UserProperty + 8,  // block and list format
    ListLevel = QTextFormat::UserProperty + 9,
    ListStart = QTextFormat::UserProperty + 10,   // list format: first number
    ListBullet = QTextFormat::UserProperty + 11,  // list format: the bullet character
};
}
// The object type of a preserved foreign object.
inline constexpr int kForeignObjectType = QTextFormat::UserObject + 1;

enum class ItemKind { Text, Tab, Picture, Table, HorizontalLine, PageBreak, Object };

struct RichItem {
    ItemKind kind = ItemKind::Text;
    QString text;       // a text item's text; "\t" for a tab; a foreign object's element name
    int styleNo = 0;    // text style (for non-text items: the associated text style)
    int paraNo = 0;     // paragraph style of the item's paragraph
    QString tag;        // a hyperlink's target
    int paragraph = 0;  // index of the item's paragraph (tables count as one) in its scope
    bool startsParagraph = false;
    int position = 0;  // range in the QTextDocument
    int length = 0;
    QTextTable* table = nullptr;
};

struct ItemPosition {
    int item = -1;
    int offset = 0;  // characters into a text item; 0 before / 1 after any other item
    bool operator==(const ItemPosition&) const = default;
};

enum class BackgroundPlacement { None, Color, Stretch, Tile, FixedTile, Center };

struct Background {
    QColor color;  // invalid: no colour
    BackgroundPlacement placement = BackgroundPlacement::None;
    QByteArray picture;  // PNG, JPEG or GIF bytes
    bool operator==(const Background& o) const
    {
        return color == o.color && placement == o.placement && picture == o.picture;
    }
};

struct SearchOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool backward = false;
};

struct SearchResult {
    bool found = false;
    int start = 0;  // document positions
    int end = 0;
    ItemPosition startItem;
    ItemPosition endItem;
};

struct PictureData {
    QByteArray data;
    QString format;  // "png", "jpeg", "gif"
    int width = 0;   // display size in pixels; 0: natural size
    int height = 0;
};

// "png", "jpeg", "gif" from the first bytes, or empty.
QString detectPictureFormat(const QByteArray& data);

class RichDocument {
public:
    RichDocument();
    ~RichDocument();
    RichDocument(const RichDocument&) = delete;
    RichDocument& operator=(const RichDocument&) = delete;

    QTextDocument* textDocument() const { return m_doc.get(); }
    // The body a QTextDocument belongs to, or nullptr for a document of its own.
    static RichDocument* owning(const QTextDocument* doc);
    StyleSheet& styleSheet() { return m_sheet; }
    const StyleSheet& styleSheet() const { return m_sheet; }
    // Replaces the sheet; formats are rebuilt from the style numbers.
    void setStyleSheet(const StyleSheet& sheet);
    Background& background() { return m_background; }
    const Background& background() const { return m_background; }

    // An empty document (one empty paragraph in style 0); the sheet stays.
    void clear();
    bool isEmpty() const;
    // Rebuilds every format from the sheet (after the sheet's styles were changed).
    void refreshFormats();

    // ---- card body
    // Loads `style` and `document` of a card element; the sheet is replaced by the card's.
    void loadFromCard(const XmlElement* card);
    // Replaces the `style` and `document` children of a card element.
    void saveToCard(XmlElement* card) const;
    // Just the `document` element (its attributes and children are replaced).
    void saveDocumentElement(XmlElement* document) const;
    // Inserts a card's body at the caret / at the end; its styles are merged into the sheet
    // (an identical style is reused, otherwise appended).
    void insertCard(const XmlElement* card);
    void appendCard(const XmlElement* card, bool pageBreakBefore = false);

    // ---- other formats in
    void loadPlainText(const QString& text);
    // RTF replaces the document and the sheet's extra styles are added as needed.
    bool loadRtf(const QByteArray& rtf, QString* error = nullptr);
    // HTML beyond the bounds of HtmlLimits.h leaves the document empty and says why. Pictures
    // the page refers to by relative path are read from baseFolder (none when empty).
    bool loadHtml(const QString& html, QString* error = nullptr, const QString& baseFolder = {});

    // ---- editing
    // Inserts text at the caret in the caret's text style; CR LF, CR or LF starts a paragraph.
    void insertText(const QString& text);
    // Appends a paragraph at the end (the empty first paragraph of an empty document is
    // reused); CR LF inside the text starts further paragraphs in the same styles.
    void appendParagraph(const QString& text, int styleNo, int paraNo, bool pageBreakBefore = false);
    void insertPicture(const PictureData& picture, int styleNo = -1);
    void insertHorizontalLine();
    QTextTable* insertTable(int rows, int columns);

    // ---- styles
    void applyTextStyle(int styleNo);  // to the selection
    void applyTextStyle(int styleNo, int from, int to);
    void applyParaStyle(int paraNo);  // to the paragraphs of the selection or the caret
    void applyParaStyle(int paraNo, int from, int to);
    // Puts the paragraphs of the range into a list (listNo < 0 takes them out).
    void applyListStyle(int listNo, int level, int from, int to);
    // Removes styles no item uses (standard styles and style 0 stay) and renumbers.
    void deleteUnusedStyles(bool text = true, bool para = true, bool lists = true);
    int currentTextStyle() const;  // at the caret
    int currentParaStyle() const;

    // ---- items (top level; a table is one item, its cells are read with cellItems)
    int itemCount() const;
    RichItem item(int index) const;
    QList<RichItem> items() const;
    QList<RichItem> cellItems(int tableItem, int row, int column) const;
    // Splits a text item at offset (0 < offset < length) into two text items.
    bool splitTextItem(int index, int offset);
    // Inserts a text item (one paragraph's text) after the item; returns its index or -1.
    int insertTextItemAfter(int index, const QString& text, int styleNo, const QString& tag = {});
    int insertPictureAfter(int index, const PictureData& picture, int styleNo = 0);
    bool setItemTag(int index, const QString& tag);
    // Makes [from, to) one item of its own in that text style and tag (empty: not a link).
    void setRangeItem(int from, int to, int styleNo, const QString& tag);
    bool setItemStyle(int index, int styleNo);
    bool setItemText(int index, const QString& text);
    PictureData picture(int index) const;
    // The preserved element of a foreign object item, or nullptr.
    const XmlElement* foreignObject(int index) const;

    // ---- caret and selection
    QTextCursor& cursor() { return m_cursor; }
    const QTextCursor& cursor() const { return m_cursor; }
    void setCaret(ItemPosition at);
    void setSelection(ItemPosition from, ItemPosition to);
    ItemPosition caret() const;
    ItemPosition selectionStart() const;
    ItemPosition selectionEnd() const;
    bool hasSelection() const { return m_cursor.hasSelection(); }
    QString selectedText() const;  // paragraphs separated by CR LF
    int positionOf(ItemPosition at) const;
    ItemPosition itemPositionAt(int position) const;
    void selectWordAtCaret();

    // ---- search
    // From the caret (or the selection's far end), across items; a match is selected.
    SearchResult find(const QString& text, const SearchOptions& options = {});
    SearchResult find(const QString& text, int from, const SearchOptions& options);
    // Replaces every match from position from on, each taking the format of the first character
    // it replaces; the search goes on after the inserted text, so a replacement that contains
    // the text does not loop. Returns the number replaced.
    int replaceAll(const QString& text, const QString& replacement, const SearchOptions& options, int from = 0);

    // ---- formats (for the editor and the readers)
    QTextCharFormat charFormatFor(int styleNo) const;
    QTextBlockFormat blockFormatFor(int paraNo) const;
    int styleNoOf(const QTextCharFormat& f) const;
    int paraNoOf(const QTextBlockFormat& f) const;

    // Walks the items of the top level or of a table cell; the visitor returns false to stop.
    using ItemVisitor = std::function<bool(const RichItem&)>;
    void forEachTopItem(const ItemVisitor& visit) const;
    void forEachCellItem(QTextTable* table, int row, int column, const ItemVisitor& visit) const;

    // The store of preserved foreign objects (one detached element per object).
    int storeForeignObject(const XmlElement* src);
    const XmlElement* storedObject(int id) const;
    QString objectName(const XmlElement* e) const;

private:
    friend class detail::BodyBuilder;
    void rebuildFormatCache() const;
    QTextCharFormat itemFormat(int styleNo, const QString& tag) const;
    void setBlockList(QTextCursor& c, int listNo, int level);
    void insertBody(const XmlElement* card, QTextCursor at, bool fresh, bool pageBreakBefore);
    QTextCharFormat restyled(const QTextCharFormat& old, int styleNo) const;
    int freshSerial() { return ++m_serial; }

    std::unique_ptr<QTextDocument> m_doc;
    StyleSheet m_sheet;
    Background m_background;
    QTextCursor m_cursor;
    std::unique_ptr<XmlDocument> m_objects;
    QList<XmlElement*> m_objectList;
    mutable QList<QTextCharFormat> m_charCache;
    mutable QList<QTextBlockFormat> m_blockCache;
    mutable bool m_cacheValid = false;
    int m_nextPicture = 0;
    int m_serial = 0;
};

}  // namespace qdx
