#pragma once

// The card-file XML element tree: an ordered tree of named elements with ordered attributes,
// loaded leniently and written in one fixed byte-exact form (one element per line, CR LF,
// no indentation). Names and values are UTF-8. Strings parsed from a file point into the
// document's own buffer (decoded in place), so opening a large file copies no text.
//
// Elements and attributes live in their document's arena: they are never freed one by one,
// only when the document is cleared or reloaded. Element pointers stay valid until then.
//
// The content of an element three levels down (a card's body in a card file) is kept as the
// bytes it was read from when those bytes are exactly the written form, and parsed the first
// time anything looks at its children or text; until then the writer copies the bytes. A
// large file then holds its bodies once, as its own buffer, instead of a node per line.

#include "core/IoResult.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace qdx {

class XmlDocument;

// Compact string: a view into the document's buffer or arena.
struct XmlStr {
    const char* data = nullptr;
    uint32_t size = 0;
    std::string_view view() const { return {data ? data : "", size}; }
};

bool equalsNoCaseSlow(std::string_view a, std::string_view b);
// ASCII comparison ignoring letter case; the exact match, by far the most common, is tried first.
inline bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a == b || equalsNoCaseSlow(a, b));
}

class XmlAttribute {
public:
    std::string_view name() const { return {m_n ? m_n : "", m_nl & ~kLast}; }
    std::string_view value() const { return {m_v ? m_v : "", m_vl}; }
    QString valueQ() const;
    // Attributes of an element lie side by side; the last one says so.
    XmlAttribute* next() const { return (m_nl & kLast) ? nullptr : const_cast<XmlAttribute*>(this + 1); }

private:
    friend class XmlElement;
    friend class XmlDocument;
    friend class XmlParser;
    static constexpr uint32_t kLast = 0x80000000u;
    XmlStr nameStr() const { return {m_n, m_nl & ~kLast}; }
    XmlStr valueStr() const { return {m_v, m_vl}; }
    void setName(XmlStr s)
    {
        m_n = s.data;
        m_nl = s.size | (m_nl & kLast);
    }
    void setValue(XmlStr s)
    {
        m_v = s.data;
        m_vl = s.size;
    }
    bool isLast() const { return (m_nl & kLast) != 0; }
    void setLast(bool last) { m_nl = last ? (m_nl | kLast) : (m_nl & ~kLast); }
    // Packed: a file holds millions of these.
    const char* m_n = nullptr;
    const char* m_v = nullptr;
    uint32_t m_nl = 0;
    uint32_t m_vl = 0;
};

class XmlElement {
public:
    std::string_view name() const { return {m_n ? m_n : "", m_nl & 0xFFFFu}; }
    QString nameQ() const;
    XmlDocument* document() const { return m_doc; }
    XmlElement* parent() const { return m_parent; }

    // Children.
    XmlElement* firstChild() const
    {
        settle();
        return m_first;
    }
    XmlElement* lastChild() const
    {
        settle();
        return m_last;
    }
    XmlElement* nextSibling() const { return m_next; }
    XmlElement* prevSibling() const { return m_prev; }
    bool hasChildren() const { return isDeferred() || m_first != nullptr; }
    // The content as it was read while it is kept so (not parsed yet), else empty. Reading it
    // changes nothing: readers on other threads may look at kept elements meanwhile, which
    // any call that parses them must never do (parsing allocates in the document).
    std::string_view keptContent() const { return isDeferred() ? deferredContent() : std::string_view(); }
    int childCount() const;
    XmlElement* childAt(int index) const;        // nullptr outside 0..count-1
    int indexOf(const XmlElement* child) const;  // -1 when not a child
    // First child with that name, letter case ignored.
    XmlElement* findChild(std::string_view name) const;
    // First following sibling with that name, letter case ignored.
    XmlElement* findNextSibling(std::string_view name) const;

    XmlElement* appendChild(std::string_view name);
    // Inserts a new element so that it ends up at position index (clamped to 0..count).
    XmlElement* insertChild(int index, std::string_view name);
    // Unlinks a child from this element (it stays in the arena, detached).
    void removeChild(XmlElement* child);
    void deleteChild(int index);
    // Moves the child at position from to position to; the others shift.
    void moveChild(int from, int to);
    void clearChildren();
    // Unlinks this element from its parent (no-op when detached).
    void detach();

    // Attributes (looked up ignoring letter case).
    XmlAttribute* firstAttribute() const { return m_attrs; }
    int attributeCount() const;
    XmlAttribute* attributeAt(int index) const;
    XmlAttribute* findAttribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const { return findAttribute(name) != nullptr; }
    // Raw value; empty when absent.
    std::string_view attribute(std::string_view name) const;
    QString attributeQ(std::string_view name) const;
    // Sets the value of an existing attribute in place, or appends a new one.
    void setAttribute(std::string_view name, std::string_view value);
    void setAttribute(std::string_view name, const QString& value);
    void setAttribute(std::string_view name, const char* value) { setAttribute(name, std::string_view(value)); }
    void appendAttribute(std::string_view name, std::string_view value);
    void appendAttribute(std::string_view name, const QString& value);
    void appendAttribute(std::string_view name, const char* value) { appendAttribute(name, std::string_view(value)); }
    bool removeAttribute(std::string_view name);
    void deleteAttribute(int index);
    void clearAttributes();

    // Text value (only body elements carry one).
    bool hasText() const
    {
        settle();
        return (m_tl & kHasText) != 0;
    }
    std::string_view text() const
    {
        settle();
        return {m_t ? m_t : "", m_tl & ~kHasText};
    }
    QString textQ() const;
    void setText(std::string_view text);
    void setText(const QString& text);
    void setText(const char* text) { setText(std::string_view(text)); }
    void clearText();

    // Appends copies of all attributes and children (deep) of src, which may live in
    // another document.
    void copyContentFrom(const XmlElement& src);
    // Appends deep copies of src's children only.
    void copyChildrenFrom(const XmlElement& src);
    // Empties the element: attributes, children and text.
    void clear();

    // Whether the content is still the bytes it was read from (parsed on first look).
    bool isDeferred() const { return m_tl != 0 && (m_tl & kHasText) == 0; }

private:
    friend class XmlDocument;
    friend class XmlParser;
    friend class XmlWriterCursor;
    XmlElement() = default;
    void linkLast(XmlElement* child);
    void linkBefore(XmlElement* child, XmlElement* before);
    // The attribute array: m_attrs points at its first entry; its capacity lives in the high
    // half of m_nl (names are at most 65535 bytes).
    uint32_t attrCapacity() const { return m_nl >> 16; }
    void setAttrCapacity(uint32_t cap) { m_nl = (m_nl & 0xFFFFu) | (cap << 16); }
    // Room for one more attribute at the end; returns the new, last entry.
    XmlAttribute* growAttributes();

    static constexpr uint32_t kHasText = 0x80000000u;
    // A deferred element keeps its content's bytes in m_t and their length in m_tl, without
    // kHasText: such content never has a text of its own, only children.
    void settle() const
    {
        if (isDeferred()) expand();
    }
    void expand() const;
    std::string_view deferredContent() const { return {m_t, m_tl}; }
    XmlStr nameStr() const { return {m_n, m_nl & 0xFFFFu}; }
    XmlStr textStr() const { return {m_t, m_tl & ~kHasText}; }
    void setName(XmlStr s)
    {
        m_n = s.data;
        m_nl = (s.size & 0xFFFFu) | (m_nl & 0xFFFF0000u);
    }
    void setTextStr(XmlStr s)
    {
        m_t = s.data;
        m_tl = s.size | kHasText;
    }

    // Packed: a file holds millions of these.
    const char* m_n = nullptr;
    const char* m_t = nullptr;
    XmlDocument* m_doc = nullptr;
    XmlElement* m_parent = nullptr;
    XmlElement* m_first = nullptr;
    XmlElement* m_last = nullptr;
    XmlElement* m_next = nullptr;
    XmlElement* m_prev = nullptr;
    XmlAttribute* m_attrs = nullptr;
    uint32_t m_nl = 0;  // name length, and the attribute capacity
    uint32_t m_tl = 0;  // length, and kHasText (see settle())
};

// A document's raw bytes; parsed in place and kept by the document.
struct XmlBufferFree {
    size_t mapped = 0;  // the length of a block mapped on its own; 0 for the heap
    void operator()(char* p) const;
};
using XmlBuffer = std::unique_ptr<char[], XmlBufferFree>;
// Room for size bytes plus a terminating zero. Large buffers are mapped in huge pages where
// the kernel gives them.
XmlBuffer allocateXmlBuffer(size_t size);

// Output sink for the writer: receives chunks in order; returns false to stop.
using XmlSink = std::function<bool(const char* data, size_t size)>;

// Resumable writer: produces the document's written form piece by piece, so a pull-based
// consumer (a zip entry source) can serialise straight into the deflater.
class XmlWriterCursor {
public:
    explicit XmlWriterCursor(const XmlDocument& doc);
    // Writes from the opening tag of from (nullptr: the declaration) up to, not including,
    // the opening tag of until (nullptr: the end); cursors over adjacent ranges join into the
    // whole document.
    XmlWriterCursor(const XmlDocument& doc, const XmlElement* from, const XmlElement* until);
    // Fills up to max bytes into out; returns the number of bytes written, 0 at the end.
    size_t read(char* out, size_t max);
    bool atEnd() const;

    // Appends whole nodes to out until it holds at least limit bytes or the document ends.
    void produce(std::string& out, size_t limit);

private:
    const XmlDocument& m_doc;
    std::string m_pending;
    size_t m_pendingPos = 0;
    const XmlElement* m_node = nullptr;
    const XmlElement* m_until = nullptr;
    bool m_nodeClosing = false;
    int m_state = 0;  // 0 declaration, 1 walking, 2 done
    bool m_firstLine = true;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The document node: its children are the top-level elements.
    XmlElement* root() { return &m_docNode; }
    const XmlElement* root() const { return &m_docNode; }
    XmlElement* documentElement() const { return m_docNode.firstChild(); }

    QString encoding() const { return m_encoding; }
    void setEncoding(const QString& encoding) { m_encoding = encoding; }

    // Creates a detached element owned by this document.
    XmlElement* createElement(std::string_view name);

    // Empties the document and frees all memory.
    void clear();

    // Loading replaces everything; on failure the document is left empty, the result says what
    // and errorOffset() where.
    IoResult loadFromFile(const QString& path);
    IoResult loadFromDevice(QIODevice* device);
    IoResult loadFromBuffer(QByteArray data);
    // Takes ownership of a buffer of size bytes (it is modified in place).
    IoResult loadFromBuffer(XmlBuffer data, size_t size);

    IoResult saveToFile(const QString& path) const;  // through SafeFile
    IoResult saveToDevice(QIODevice* device) const;
    bool save(const XmlSink& sink) const;
    // The same bytes in pieces of a few megabytes, straight from the tree: one block would
    // be copied each time it grows.
    std::vector<std::string> saveToChunks() const;
    QByteArray toByteArray() const;

    qint64 errorOffset() const { return m_errorOffset; }

    // Arena storage for strings; returns a view that lives as long as the document content.
    XmlStr store(std::string_view s);

    // Bytes held by the arena and buffers (for diagnostics and benchmarks).
    size_t memoryUsed() const;

    // Off: the next loads parse every element at once (to compare both ways).
    void setDeferContent(bool on) { m_deferContent = on; }

private:
    friend class XmlElement;
    friend class XmlParser;
    void* allocate(size_t size, size_t align);
    XmlElement* newElement(XmlStr name);
    XmlAttribute* newAttributes(size_t count);

    XmlElement m_docNode;
    QString m_encoding = QStringLiteral("UTF-8");
    std::vector<XmlBuffer> m_buffers;
    std::vector<XmlBuffer> m_blocks;
    char* m_blockPtr = nullptr;
    size_t m_blockLeft = 0;
    size_t m_bytes = 0;
    qint64 m_errorOffset = -1;
    bool m_deferContent = true;
};

// Escapes for the written form (exposed for tests and writers that build XML by hand).
void appendEscapedAttr(std::string& out, std::string_view value);
void appendEscapedText(std::string& out, std::string_view text);

inline std::string_view sv(const QByteArray& b) { return {b.constData(), size_t(b.size())}; }
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Runs read over element as it is, or, while its content is still kept as read, over a copy
// parsed into a scratch document: the element stays as it was (a large file keeps its small
// size), and readers on several threads never parse into one document together. False when
// kept content cannot be parsed (it was checked while reading, so it can).
bool ReadWithoutParsing(const XmlElement* element, const std::function<void(const XmlElement&)>& read);

}  // namespace qdx
