#include "core/XmlTree.h"

#include "core/AnsiCodePage.h"

#include "core/SafeFile.h"

#include <QFile>
#include <QIODevice>

#include <iconv.h>
#include <sys/mman.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <thread>

namespace qdx {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr int kMaxDepth = 4096;

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void appendUtf8(char*& out, uint32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
}

// Decodes one reference starting at p (pointing at '&') within [p, end). On success writes
// the decoded bytes to out, advances p past the ';' and returns true. Unknown or malformed
// references are left for the caller to copy literally (lenient reading).
bool decodeReference(const char*& p, const char* end, char*& out)
{
    const char* q = p + 1;
    auto match = [&](const char* word, size_t n) { return size_t(end - q) >= n && std::memcmp(q, word, n) == 0; };
    if (match("lt;", 3)) {
        *out++ = '<';
        p = q + 3;
        return true;
    }
    if (match("gt;", 3)) {
        *out++ = '>';
        p = q + 3;
        return true;
    }
    if (match("amp;", 4)) {
        *out++ = '&';
        p = q + 4;
        return true;
    }
    if (match("quot;", 5)) {
        *out++ = '"';
        p = q + 5;
        return true;
    }
    if (match("apos;", 5)) {
        *out++ = '\'';
        p = q + 5;
        return true;
    }
    if (q < end && *q == '#') {
        ++q;
        bool hex = false;
        if (q < end && (*q == 'x' || *q == 'X')) {
            hex = true;
            ++q;
        }
        uint32_t cp = 0;
        int digits = 0;
        while (q < end && digits < 8) {
            char c = *q;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            cp = cp * (hex ? 16 : 10) + uint32_t(d);
            ++digits;
            ++q;
        }
        if (digits == 0 || q >= end || *q != ';') return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        appendUtf8(out, cp);
        p = q + 1;
        return true;
    }
    return false;
}

// Decodes [begin, end) in place; returns the new end. For attribute values CR LF, CR, LF
// and TAB become one blank each.
char* decodeInPlace(char* begin, char* end, bool attribute)
{
    const char* p = begin;
    char* out = begin;
    while (p < end) {
        char c = *p;
        if (c == '&') {
            if (decodeReference(p, end, out)) continue;
            *out++ = *p++;
        } else if (attribute && (c == '\r' || c == '\n' || c == '\t')) {
            if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
            *out++ = ' ';
            ++p;
        } else {
            *out++ = c;
            ++p;
        }
    }
    return out;
}

bool needsDecode(const char* begin, const char* end, bool attribute)
{
    if (!attribute) return std::memchr(begin, '&', size_t(end - begin)) != nullptr;
    for (const char* p = begin; p < end; ++p) {
        char c = *p;
        if (c == '&' || c == '\r' || c == '\n' || c == '\t') return true;
    }
    return false;
}

// Character classes for the hot loops of the parser.
struct CharTable {
    bool nameEnd[256] = {};       // ends an element or attribute name
    bool valueStop[2][256] = {};  // [0] for "..." values, [1] for '...': quote, '&', CR, LF, TAB
    constexpr CharTable()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n', '>', '/', '<', '='}) nameEnd[c] = true;
        for (int q = 0; q < 2; ++q)
            for (unsigned char c : {'&', '\r', '\n', '\t'}) valueStop[q][c] = true;
        valueStop[0][static_cast<unsigned char>('"')] = true;
        valueStop[1][static_cast<unsigned char>('\'')] = true;
    }
};
constexpr CharTable kChars;

}  // namespace

bool equalsNoCaseSlow(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Escaping

namespace {

// What each byte becomes when written: text escapes & < > and control characters, attribute
// values & < " and control characters. One table lookup per byte, as saving a large file
// spends much of its time here.
struct EscapeTable {
    char rep[256][8]{};
    unsigned char textLen[256]{};
    unsigned char attrLen[256]{};
    constexpr EscapeTable()
    {
        const auto set = [this](unsigned char c, const char* r, bool text, bool attr) {
            unsigned char n = 0;
            while (r[n]) {
                rep[c][n] = r[n];
                ++n;
            }
            if (text) textLen[c] = n;
            if (attr) attrLen[c] = n;
        };
        for (unsigned c = 0; c < 32; ++c) {
            char num[8] = {'&', '#', 0, 0, 0, 0, 0, 0};
            int i = 2;
            if (c >= 10) num[i++] = char('0' + c / 10);
            num[i++] = char('0' + c % 10);
            num[i] = ';';
            set(static_cast<unsigned char>(c), num, true, true);
        }
        set('&', "&amp;", true, true);
        set('<', "&lt;", true, true);
        set('>', "&gt;", true, false);
        set('"', "&quot;", false, true);
    }
};
constexpr EscapeTable kEscape;

void appendEscaped(std::string& out, std::string_view s, const unsigned char (&len)[256])
{
    const char* p = s.data();
    const char* const end = p + s.size();
    const char* run = p;
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!len[c]) continue;
        out.append(run, size_t(p - run));
        out.append(kEscape.rep[c], len[c]);
        run = p + 1;
    }
    out.append(run, size_t(end - run));
}

}  // namespace

void appendEscapedAttr(std::string& out, std::string_view value) { appendEscaped(out, value, kEscape.attrLen); }

void appendEscapedText(std::string& out, std::string_view text) { appendEscaped(out, text, kEscape.textLen); }

// ---------------------------------------------------------------------------------------
// XmlAttribute / XmlElement

QString XmlAttribute::valueQ() const { return qs(value()); }
QString XmlElement::nameQ() const { return qs(name()); }
QString XmlElement::textQ() const { return qs(text()); }

int XmlElement::childCount() const
{
    int n = 0;
    for (auto* c = m_first; c; c = c->m_next) ++n;
    return n;
}

XmlElement* XmlElement::childAt(int index) const
{
    if (index < 0) return nullptr;
    auto* c = m_first;
    while (c && index-- > 0) c = c->m_next;
    return c;
}

int XmlElement::indexOf(const XmlElement* child) const
{
    int i = 0;
    for (auto* c = m_first; c; c = c->m_next, ++i)
        if (c == child) return i;
    return -1;
}

XmlElement* XmlElement::findChild(std::string_view name) const
{
    for (auto* c = m_first; c; c = c->m_next)
        if (equalsNoCase(c->name(), name)) return c;
    return nullptr;
}

XmlElement* XmlElement::findNextSibling(std::string_view name) const
{
    for (auto* c = m_next; c; c = c->m_next)
        if (equalsNoCase(c->name(), name)) return c;
    return nullptr;
}

void XmlElement::linkLast(XmlElement* child)
{
    child->m_parent = this;
    child->m_next = nullptr;
    child->m_prev = m_last;
    if (m_last) m_last->m_next = child;
    else m_first = child;
    m_last = child;
}

void XmlElement::linkBefore(XmlElement* child, XmlElement* before)
{
    if (!before) {
        linkLast(child);
        return;
    }
    child->m_parent = this;
    child->m_next = before;
    child->m_prev = before->m_prev;
    if (before->m_prev) before->m_prev->m_next = child;
    else m_first = child;
    before->m_prev = child;
}

XmlElement* XmlElement::appendChild(std::string_view name)
{
    auto* e = m_doc->createElement(name);
    linkLast(e);
    return e;
}

XmlElement* XmlElement::insertChild(int index, std::string_view name)
{
    auto* e = m_doc->createElement(name);
    linkBefore(e, index <= 0 ? m_first : childAt(index));
    return e;
}

void XmlElement::removeChild(XmlElement* child)
{
    if (!child || child->m_parent != this) return;
    if (child->m_prev) child->m_prev->m_next = child->m_next;
    else m_first = child->m_next;
    if (child->m_next) child->m_next->m_prev = child->m_prev;
    else m_last = child->m_prev;
    child->m_parent = child->m_next = child->m_prev = nullptr;
}

void XmlElement::deleteChild(int index) { removeChild(childAt(index)); }

void XmlElement::moveChild(int from, int to)
{
    if (from == to) return;
    XmlElement* child = childAt(from);
    if (!child) return;
    removeChild(child);
    linkBefore(child, to <= 0 ? m_first : childAt(to));
}

void XmlElement::clearChildren()
{
    for (auto* c = m_first; c;) {
        auto* next = c->m_next;
        c->m_parent = c->m_next = c->m_prev = nullptr;
        c = next;
    }
    m_first = m_last = nullptr;
}

void XmlElement::detach()
{
    if (m_parent) m_parent->removeChild(this);
}

int XmlElement::attributeCount() const
{
    int n = 0;
    for (auto* a = m_attrs; a; a = a->next()) ++n;
    return n;
}

XmlAttribute* XmlElement::attributeAt(int index) const
{
    if (index < 0) return nullptr;
    auto* a = m_attrs;
    while (a && index-- > 0) a = a->next();
    return a;
}

XmlAttribute* XmlElement::findAttribute(std::string_view name) const
{
    for (auto* a = m_attrs; a; a = a->next())
        if (equalsNoCase(a->name(), name)) return a;
    return nullptr;
}

std::string_view XmlElement::attribute(std::string_view name) const
{
    auto* a = findAttribute(name);
    return a ? a->value() : std::string_view();
}

QString XmlElement::attributeQ(std::string_view name) const { return qs(attribute(name)); }

XmlAttribute* XmlElement::growAttributes()
{
    const int count = attributeCount();
    if (uint32_t(count) >= attrCapacity()) {
        const uint32_t cap = std::min<uint32_t>(0xFFFFu, std::max<uint32_t>(4, uint32_t(count) * 2));
        if (uint32_t(count) >= cap) return nullptr;  // an element holds at most 65535 attributes
        XmlAttribute* arr = m_doc->newAttributes(cap);
        if (count) std::memcpy(static_cast<void*>(arr), m_attrs, sizeof(XmlAttribute) * size_t(count));
        m_attrs = arr;
        setAttrCapacity(cap);
    }
    if (count) m_attrs[count - 1].setLast(false);
    XmlAttribute* a = m_attrs ? m_attrs + count : nullptr;
    *a = XmlAttribute();
    a->setLast(true);
    return a;
}

void XmlElement::appendAttribute(std::string_view name, std::string_view value)
{
    if (XmlAttribute* a = growAttributes()) {
        a->setName(m_doc->store(name));
        a->setValue(m_doc->store(value));
    }
}

void XmlElement::appendAttribute(std::string_view name, const QString& value)
{
    appendAttribute(name, sv(value.toUtf8()));
}

void XmlElement::setAttribute(std::string_view name, std::string_view value)
{
    if (auto* a = findAttribute(name)) {
        if (a->value() != value) a->setValue(m_doc->store(value));
        return;
    }
    appendAttribute(name, value);
}

void XmlElement::setAttribute(std::string_view name, const QString& value) { setAttribute(name, sv(value.toUtf8())); }

bool XmlElement::removeAttribute(std::string_view name)
{
    int i = 0;
    for (auto* a = m_attrs; a; a = a->next(), ++i) {
        if (equalsNoCase(a->name(), name)) {
            deleteAttribute(i);
            return true;
        }
    }
    return false;
}

void XmlElement::deleteAttribute(int index)
{
    const int count = attributeCount();
    if (index < 0 || index >= count) return;
    std::memmove(static_cast<void*>(m_attrs + index), m_attrs + index + 1,
                 sizeof(XmlAttribute) * size_t(count - index - 1));
    if (count == 1) {
        m_attrs = nullptr;
        setAttrCapacity(0);
    } else {
        m_attrs[count - 2].setLast(true);
    }
}

void XmlElement::clearAttributes()
{
    m_attrs = nullptr;
    setAttrCapacity(0);
}

void XmlElement::setText(std::string_view text) { setTextStr(m_doc->store(text)); }

void XmlElement::setText(const QString& text) { setText(sv(text.toUtf8())); }

void XmlElement::clearText()
{
    m_t = nullptr;
    m_tl = 0;
}

void XmlElement::clear()
{
    clearAttributes();
    clearChildren();
    clearText();
}

void XmlElement::copyContentFrom(const XmlElement& src)
{
    XmlDocument* doc = m_doc;
    const bool sameDoc = src.m_doc == doc;
    auto copyStr = [&](XmlStr s) { return sameDoc ? s : doc->store(s.view()); };
    auto copyAttrs = [&](const XmlElement& from, XmlElement* to) {
        for (auto* a = from.m_attrs; a; a = a->next()) {
            XmlAttribute* n = to->growAttributes();
            if (!n) break;
            n->setName(copyStr(a->nameStr()));
            n->setValue(copyStr(a->valueStr()));
        }
    };
    copyAttrs(src, this);
    copyChildrenFrom(src);
}

void XmlElement::copyChildrenFrom(const XmlElement& src)
{
    XmlDocument* doc = m_doc;
    const bool sameDoc = src.m_doc == doc;
    auto copyStr = [&](XmlStr s) { return sameDoc ? s : doc->store(s.view()); };
    // A fresh copy gets an array of exactly the source's size.
    auto copyAttrs = [&](const XmlElement& from, XmlElement* to) {
        const int n = from.attributeCount();
        if (n == 0) return;
        XmlAttribute* arr = doc->newAttributes(size_t(n));
        int i = 0;
        for (auto* a = from.m_attrs; a; a = a->next(), ++i) {
            arr[i].setName(copyStr(a->nameStr()));
            arr[i].setValue(copyStr(a->valueStr()));
        }
        arr[n - 1].setLast(true);
        to->m_attrs = arr;
        to->setAttrCapacity(uint32_t(n));
    };

    // Build the copies detached first, so copying into a descendant of src cannot loop.
    std::vector<XmlElement*> tops;
    const XmlElement* s = src.m_first;
    XmlElement* parentCopy = nullptr;  // copy of s's parent; nullptr for src itself
    while (s) {
        XmlElement* c = doc->newElement(copyStr(s->nameStr()));
        if (s->hasText()) c->setTextStr(copyStr(s->textStr()));
        copyAttrs(*s, c);
        if (parentCopy) parentCopy->linkLast(c);
        else tops.push_back(c);
        if (s->m_first) {
            parentCopy = c;
            s = s->m_first;
            continue;
        }
        // Advance to the next node in document order within src.
        while (s && !s->m_next) {
            s = s->m_parent;
            if (s == &src) {
                s = nullptr;
                break;
            }
            parentCopy = parentCopy ? parentCopy->m_parent : nullptr;
        }
        if (s) s = s->m_next;
    }
    for (auto* t : tops) linkLast(t);
}

// ---------------------------------------------------------------------------------------
// XmlDocument

XmlDocument::XmlDocument() { m_docNode.m_doc = this; }

XmlDocument::~XmlDocument() = default;

void XmlBufferFree::operator()(char* p) const
{
    if (mapped) munmap(p, mapped);
    else std::free(p);
}

namespace {

constexpr size_t kHugePage = 2u << 20;
// From this size on a block gets its own mapping: a large document otherwise costs one page
// fault per 4 KB, and faults are slow on virtual machines.
constexpr size_t kMapFrom = 2u << 20;

// A mapping aligned to the huge-page size and advised for huge pages; null when the system
// refuses. Without huge pages (disabled, or none free) the kernel maps small pages instead.
char* mapHuge(size_t size, size_t* length)
{
    const size_t len = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* m = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(m, aligned - start);
    if (const size_t tail = start + len + kHugePage - (aligned + len))
        munmap(reinterpret_cast<char*>(aligned + len), tail);
#ifdef MADV_HUGEPAGE
    // QDX_HUGE_PAGES=0 leaves the advice out, to compare both on a given machine.
    static const bool advise = qEnvironmentVariable("QDX_HUGE_PAGES") != QLatin1String("0");
    if (advise) madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
#endif
    *length = len;
    return reinterpret_cast<char*>(aligned);
}

XmlBuffer allocateBlock(size_t size, size_t* capacity)
{
    size_t length = 0;
    if (size >= kMapFrom) {
        if (char* p = mapHuge(size, &length)) {
            if (capacity) *capacity = length;
            return XmlBuffer(p, XmlBufferFree{length});
        }
    }
    char* p = static_cast<char*>(std::malloc(size));
    if (!p) throw std::bad_alloc();
    if (capacity) *capacity = size;
    return XmlBuffer(p);
}

}  // namespace

XmlBuffer allocateXmlBuffer(size_t size) { return allocateBlock(size + 1, nullptr); }

void* XmlDocument::allocate(size_t size, size_t align)
{
    size_t pad = (align - (reinterpret_cast<uintptr_t>(m_blockPtr) & (align - 1))) & (align - 1);
    if (!m_blockPtr || pad + size > m_blockLeft) {
        // Blocks grow with the document, so a large file needs few allocations.
        size_t blockSize = std::max({kBlockSize, std::min<size_t>(m_bytes / 8, 16u << 20), size + align});
        m_blocks.push_back(allocateBlock(blockSize, &blockSize));
        m_bytes += blockSize;
        m_blockPtr = m_blocks.back().get();
        m_blockLeft = blockSize;
        pad = (align - (reinterpret_cast<uintptr_t>(m_blockPtr) & (align - 1))) & (align - 1);
    }
    char* p = m_blockPtr + pad;
    m_blockPtr = p + size;
    m_blockLeft -= pad + size;
    return p;
}

XmlStr XmlDocument::store(std::string_view s)
{
    if (s.empty()) return {};
    char* p = static_cast<char*>(allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, uint32_t(s.size())};
}

XmlElement* XmlDocument::newElement(XmlStr name)
{
    auto* e = new (allocate(sizeof(XmlElement), alignof(XmlElement))) XmlElement();
    e->m_doc = this;
    e->setName(name);
    return e;
}

XmlAttribute* XmlDocument::newAttributes(size_t count)
{
    auto* a = static_cast<XmlAttribute*>(allocate(sizeof(XmlAttribute) * count, alignof(XmlAttribute)));
    for (size_t i = 0; i < count; ++i) new (a + i) XmlAttribute();
    return a;
}

XmlElement* XmlDocument::createElement(std::string_view name) { return newElement(store(name)); }

void XmlDocument::clear()
{
    m_docNode.m_first = m_docNode.m_last = nullptr;
    m_docNode.m_attrs = nullptr;
    m_docNode.m_nl = 0;
    m_blocks.clear();
    m_buffers.clear();
    m_blockPtr = nullptr;
    m_blockLeft = 0;
    m_bytes = 0;
    m_encoding = QStringLiteral("UTF-8");
}

size_t XmlDocument::memoryUsed() const { return m_bytes; }

// ---------------------------------------------------------------------------------------
// Parser

class XmlParser {
public:
    XmlParser(XmlDocument& doc, char* begin, char* end) : m_doc(doc), m_begin(begin), m_p(begin), m_end(end) {}

    bool parse();
    QString error;
    qint64 errorPos = -1;
    std::string encoding;

private:
    bool fail(const char* at, const QString& message)
    {
        errorPos = at - m_begin;
        error = message;
        return false;
    }
    bool startsWith(const char* s, size_t n) const { return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0; }
    const char* find(const char* from, const char* needle, size_t n) const
    {
        if (size_t(m_end - from) < n) return nullptr;
        const char* last = m_end - n;
        for (const char* p = from; p <= last; ++p) {
            p = static_cast<const char*>(std::memchr(p, needle[0], size_t(last - p) + 1));
            if (!p) return nullptr;
            if (std::memcmp(p, needle, n) == 0) return p;
        }
        return nullptr;
    }
    bool parseDeclaration();
    bool parseStartTag();
    bool parseEndTag();
    bool addText(char* begin, char* end, bool isCData);
    void flushText();

    XmlDocument& m_doc;
    char* m_begin;
    char* m_p;
    char* m_end;
    XmlElement* m_current = nullptr;
    int m_depth = 0;
    std::vector<XmlAttribute> m_attrs;
    // An element's text split by comments or CDATA is joined here and stored once, so many
    // pieces cost their length, not the square of it.
    XmlElement* m_joining = nullptr;
    std::string m_joined;
};

// Each name, value and text is kept with a 31-bit length; the document itself may be larger.
constexpr size_t kMaxStringSize = 0x7FFFFFFF;
QString tooLong() { return QStringLiteral("a text or value is larger than 2 GB"); }

bool XmlParser::parse()
{
    m_current = &m_doc.m_docNode;
    if (startsWith("\xEF\xBB\xBF", 3)) m_p += 3;
    while (m_p < m_end) {
        if (*m_p != '<') {
            char* textStart = m_p;
            char* lt = static_cast<char*>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            m_p = lt ? lt : m_end;
            if (m_current != &m_doc.m_docNode) {
                // Text directly followed by this element's end tag is its text value (even
                // if only blanks); other runs count only when they hold more than blanks.
                bool endsElement = m_p + 1 < m_end && m_p[1] == '/' && !m_current->m_first;
                bool blank = std::all_of(textStart, m_p, isSpace);
                if ((endsElement || !blank) && !addText(textStart, m_p, false)) return false;
            }
            continue;
        }
        if (startsWith("<?", 2)) {
            if (!parseDeclaration()) return false;
        } else if (startsWith("<!--", 4)) {
            const char* e = find(m_p + 4, "-->", 3);
            if (!e) return fail(m_p, QStringLiteral("unterminated comment"));
            m_p = const_cast<char*>(e) + 3;
        } else if (startsWith("<![CDATA[", 9)) {
            const char* e = find(m_p + 9, "]]>", 3);
            if (!e) return fail(m_p, QStringLiteral("unterminated CDATA section"));
            if (m_current != &m_doc.m_docNode && !addText(m_p + 9, const_cast<char*>(e), true)) return false;
            m_p = const_cast<char*>(e) + 3;
        } else if (startsWith("<!", 2)) {
            // DOCTYPE and similar: skip, honouring an internal subset in brackets.
            int brackets = 0;
            char* q = m_p + 2;
            for (; q < m_end; ++q) {
                if (*q == '[') ++brackets;
                else if (*q == ']') --brackets;
                else if (*q == '>' && brackets <= 0) break;
            }
            if (q >= m_end) return fail(m_p, QStringLiteral("unterminated declaration"));
            m_p = q + 1;
        } else if (startsWith("</", 2)) {
            if (!parseEndTag()) return false;
        } else {
            if (!parseStartTag()) return false;
        }
    }
    if (m_current != &m_doc.m_docNode)
        return fail(m_end,
                    QStringLiteral("unexpected end of file: element <%1> is not closed").arg(m_current->nameQ()));
    flushText();
    return true;
}

bool XmlParser::addText(char* begin, char* end, bool isCData)
{
    const char* at = begin;
    if (!isCData && needsDecode(begin, end, false)) end = decodeInPlace(begin, end, false);
    XmlElement* e = m_current;
    if (!e->hasText() || e->text().empty()) {
        if (size_t(end - begin) > kMaxStringSize) return fail(at, tooLong());
        e->setTextStr({begin, uint32_t(end - begin)});
        return true;
    }
    if (m_joining != e) {
        flushText();
        m_joining = e;
        m_joined.assign(e->text());
    }
    if (m_joined.size() + size_t(end - begin) > kMaxStringSize) return fail(at, tooLong());
    m_joined.append(begin, size_t(end - begin));
    return true;
}

void XmlParser::flushText()
{
    if (!m_joining) return;
    m_joining->setTextStr(m_doc.store(m_joined));
    m_joining = nullptr;
    m_joined.clear();
}

bool XmlParser::parseDeclaration()
{
    const char* start = m_p;
    const char* e = find(m_p + 2, "?>", 2);
    if (!e) return fail(start, QStringLiteral("unterminated processing instruction"));
    std::string_view pi(m_p + 2, size_t(e - (m_p + 2)));
    if (pi.size() >= 3 && equalsNoCase(pi.substr(0, 3), "xml") && (pi.size() == 3 || isSpace(pi[3]))) {
        size_t pos = pi.find("encoding");
        if (pos != std::string_view::npos) {
            size_t q = pi.find_first_of("\"'", pos);
            if (q != std::string_view::npos) {
                size_t q2 = pi.find(pi[q], q + 1);
                if (q2 != std::string_view::npos) encoding = std::string(pi.substr(q + 1, q2 - q - 1));
            }
        }
    }
    m_p = const_cast<char*>(e) + 2;
    return true;
}

bool XmlParser::parseStartTag()
{
    const char* tagStart = m_p;
    char* p = m_p + 1;
    char* nameBegin = p;
    while (p < m_end && !kChars.nameEnd[static_cast<unsigned char>(*p)]) ++p;
    if (p == nameBegin) return fail(tagStart, QStringLiteral("element name expected"));
    if (p >= m_end) return fail(tagStart, QStringLiteral("unexpected end of file in a start tag"));
    if (m_depth >= kMaxDepth) return fail(tagStart, QStringLiteral("elements nested too deeply"));

    if (p - nameBegin > 0xFFFF) return fail(tagStart, QStringLiteral("element name too long"));

    XmlElement* el = m_doc.newElement({nameBegin, uint32_t(p - nameBegin)});
    m_current->linkLast(el);
    m_attrs.clear();
    // The attributes are gathered first, then stored side by side in one exact array.
    auto commitAttributes = [&]() -> bool {
        if (m_attrs.empty()) return true;
        if (m_attrs.size() > 0xFFFF) return fail(tagStart, QStringLiteral("too many attributes"));
        XmlAttribute* arr = m_doc.newAttributes(m_attrs.size());
        std::memcpy(static_cast<void*>(arr), m_attrs.data(), sizeof(XmlAttribute) * m_attrs.size());
        arr[m_attrs.size() - 1].setLast(true);
        el->m_attrs = arr;
        el->setAttrCapacity(uint32_t(m_attrs.size()));
        return true;
    };

    for (;;) {
        while (p < m_end && isSpace(*p)) ++p;
        if (p >= m_end)
            return fail(tagStart,
                        QStringLiteral("unexpected end of file: start tag <%1> is not closed").arg(el->nameQ()));
        if (*p == '>') {
            if (!commitAttributes()) return false;
            m_p = p + 1;
            m_current = el;
            ++m_depth;
            return true;
        }
        if (*p == '/') {
            if (p + 1 < m_end && p[1] == '>') {
                if (!commitAttributes()) return false;
                m_p = p + 2;
                return true;
            }
            return fail(p, QStringLiteral("'>' expected after '/'"));
        }
        char* an = p;
        while (p < m_end && !kChars.nameEnd[static_cast<unsigned char>(*p)]) ++p;
        if (p == an) return fail(p, QStringLiteral("attribute name expected"));
        char* anEnd = p;
        while (p < m_end && isSpace(*p)) ++p;
        if (p >= m_end || *p != '=') return fail(p, QStringLiteral("'=' expected after attribute name"));
        ++p;
        while (p < m_end && isSpace(*p)) ++p;
        if (p >= m_end || (*p != '"' && *p != '\'')) return fail(p, QStringLiteral("quoted attribute value expected"));
        char quote = *p++;
        char* vb = p;
        // One pass finds the closing quote and whether anything needs decoding.
        const bool* stop = kChars.valueStop[quote == '"' ? 0 : 1];
        char* q = p;
        while (q < m_end && !stop[static_cast<unsigned char>(*q)]) ++q;
        char* ve = q;
        bool decode = false;
        if (q < m_end && *q != quote) {
            decode = true;
            ve = static_cast<char*>(std::memchr(q, quote, size_t(m_end - q)));
        }
        if (!ve || ve >= m_end) return fail(vb - 1, QStringLiteral("unterminated attribute value"));
        p = ve + 1;
        if (decode) ve = decodeInPlace(vb, ve, true);
        if (size_t(anEnd - an) > kMaxStringSize || size_t(ve - vb) > kMaxStringSize) return fail(an, tooLong());
        XmlAttribute a;
        a.setName({an, uint32_t(anEnd - an)});
        a.setValue({vb, uint32_t(ve - vb)});
        m_attrs.push_back(a);
    }
}

bool XmlParser::parseEndTag()
{
    const char* tagStart = m_p;
    char* p = m_p + 2;
    char* nb = p;
    while (p < m_end && !isSpace(*p) && *p != '>') ++p;
    std::string_view name(nb, size_t(p - nb));
    while (p < m_end && isSpace(*p)) ++p;
    if (p >= m_end || *p != '>') return fail(tagStart, QStringLiteral("unterminated end tag"));
    if (m_current == &m_doc.m_docNode)
        return fail(tagStart, QStringLiteral("end tag </%1> without a start tag").arg(qs(name)));
    if (!equalsNoCase(name, m_current->name()))
        return fail(tagStart, QStringLiteral("end tag </%1> does not match <%2>").arg(qs(name), m_current->nameQ()));
    m_current = m_current->m_parent;
    --m_depth;
    m_p = p + 1;
    return true;
}

namespace {

// Converts a single-byte or other non-UTF-8 document to UTF-8 with iconv.
bool convertToUtf8(const std::string& encoding, XmlBuffer& data, size_t& size)
{
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == iconv_t(-1)) return false;
    size_t outCap = size * 4 + 16;
    XmlBuffer out = allocateXmlBuffer(outCap);
    char* in = data.get();
    size_t inLeft = size;
    char* o = out.get();
    size_t outLeft = outCap;
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                // Undecodable byte: keep going with a replacement character.
                if (outLeft < 3) {
                    ok = false;
                    break;
                }
                std::memcpy(o, "\xEF\xBF\xBD", 3);
                o += 3;
                outLeft -= 3;
                ++in;
                --inLeft;
            } else {
                ok = false;
                break;
            }
        }
    }
    iconv_close(cd);
    if (!ok) return false;
    size = size_t(o - out.get());
    out[size] = 0;
    data = std::move(out);
    return true;
}

bool isUtf8Name(const std::string& e) { return e.empty() || equalsNoCase(e, "utf-8") || equalsNoCase(e, "utf8"); }

// An encoding in which "<?xml" cannot be five single bytes.
bool isWideName(const std::string& e)
{
    std::string l(e);
    for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    return l.rfind("utf-16", 0) == 0 || l.rfind("utf16", 0) == 0 || l.rfind("utf-32", 0) == 0 ||
           l.rfind("utf32", 0) == 0 || l.rfind("ucs-2", 0) == 0 || l.rfind("ucs2", 0) == 0 ||
           l.rfind("ucs-4", 0) == 0 || l.rfind("ucs4", 0) == 0 || l == "unicode";
}

// What the first bytes say the encoding is, whatever the declaration claims: a byte-order mark
// or "<?" in a wide encoding. Empty when the bytes are single-byte or UTF-8.
const char* wideEncodingOf(const unsigned char* d, size_t size)
{
    if (size >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) return "UTF-32LE";
    if (size >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) return "UTF-32BE";
    if (size >= 2 && d[0] == 0xFF && d[1] == 0xFE) return "UTF-16LE";
    if (size >= 2 && d[0] == 0xFE && d[1] == 0xFF) return "UTF-16BE";
    if (size >= 4 && d[0] == '<' && d[1] == 0 && d[2] == 0 && d[3] == 0) return "UTF-32LE";
    if (size >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == '<') return "UTF-32BE";
    if (size >= 2 && d[0] == '<' && d[1] == 0) return "UTF-16LE";
    if (size >= 2 && d[0] == 0 && d[1] == '<') return "UTF-16BE";
    return nullptr;
}

// Length of the valid UTF-8 sequence at p (1 for ASCII), or 0 when the bytes there are not one.
size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    size_t n;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = c & 0x07;
    else return 0;
    if (size_t(end - p) < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Makes a document that claims UTF-8 valid UTF-8, so what we write back every reader takes:
// a file with no multi-byte sequence at all but stray high bytes was written in the ANSI code
// page and is converted from it; otherwise each stray byte becomes U+FFFD.
bool repairUtf8(XmlBuffer& data, size_t& size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data.get());
    const unsigned char* end = b + size;
    bool invalid = false, multiByte = false;
    for (const unsigned char* p = b; p < end;) {
        // Most of a card file is ASCII: skip it eight bytes at a time.
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const size_t n = utf8SequenceAt(p, end);
        if (n == 0) {
            invalid = true;
            ++p;
        } else {
            multiByte |= n > 1;
            p += n;
        }
    }
    if (!invalid) return true;
    if (!multiByte) return convertToUtf8(ansiCodePage().toStdString(), data, size);
    std::string out;
    out.reserve(size + size / 8);
    for (const unsigned char* p = b; p < end;) {
        const size_t n = utf8SequenceAt(p, end);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    XmlBuffer fixed = allocateXmlBuffer(out.size());
    std::memcpy(fixed.get(), out.data(), out.size());
    fixed[out.size()] = 0;
    data = std::move(fixed);
    size = out.size();
    return true;
}

}  // namespace

IoResult XmlDocument::loadFromBuffer(XmlBuffer data, size_t size)
{
    clear();
    m_errorOffset = -1;
    // The bytes decide before the declaration does: a byte-order mark or a wide "<?" names the
    // encoding, and a declaration of a wide encoding over single-byte "<?xml" is wrong.
    bool utf8 = true;
    if (const char* wide = wideEncodingOf(reinterpret_cast<const unsigned char*>(data.get()), size)) {
        if (!convertToUtf8(wide, data, size)) {
            m_errorOffset = 0;
            return IoResult::failure(IoResult::BadDocument, QStringLiteral("unsupported encoding %1").arg(qs(wide)));
        }
    } else if (size >= 5 && std::memcmp(data.get(), "<?xml", 5) == 0) {
        // A declared single-byte encoding is converted first, then parsed.
        const char* e = static_cast<const char*>(std::memchr(data.get(), '>', size));
        std::string_view decl(data.get(), e ? size_t(e - data.get()) : size);
        size_t pos = decl.find("encoding");
        if (pos != std::string_view::npos) {
            size_t q = decl.find_first_of("\"'", pos);
            size_t q2 = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
            if (q2 != std::string_view::npos) {
                std::string enc(decl.substr(q + 1, q2 - q - 1));
                if (!isUtf8Name(enc) && !isWideName(enc)) {
                    if (!convertToUtf8(enc, data, size)) {
                        m_errorOffset = 0;
                        return IoResult::failure(IoResult::BadDocument,
                                                 QStringLiteral("unsupported encoding %1").arg(qs(enc)));
                    }
                    utf8 = false;
                }
            }
        }
    }
    if (utf8 && !repairUtf8(data, size)) {
        m_errorOffset = 0;
        return IoResult::failure(IoResult::BadDocument, QStringLiteral("the document is not UTF-8"));
    }
    XmlParser parser(*this, data.get(), data.get() + size);
    m_buffers.push_back(std::move(data));
    m_bytes += size;
    if (!parser.parse()) {
        m_errorOffset = parser.errorPos;
        clear();
        return IoResult::failure(IoResult::BadDocument, parser.error);
    }
    // Success means a document: a file that yields no element at all is not read as an empty
    // one, which the next save would write over the real content.
    if (!documentElement()) {
        m_errorOffset = 0;
        clear();
        return IoResult::failure(IoResult::BadDocument, QStringLiteral("the file holds no XML element"));
    }
    m_encoding = QStringLiteral("UTF-8");
    if (!parser.encoding.empty() && !isWideName(parser.encoding)) m_encoding = qs(parser.encoding);
    return IoResult::success();
}

IoResult XmlDocument::loadFromBuffer(QByteArray data)
{
    size_t size = size_t(data.size());
    XmlBuffer buf = allocateXmlBuffer(size);
    std::memcpy(buf.get(), data.constData(), size);
    buf[size] = 0;
    data = QByteArray();
    return loadFromBuffer(std::move(buf), size);
}

IoResult XmlDocument::loadFromDevice(QIODevice* device)
{
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly)) {
        clear();
        return IoResult::failure(IoResult::CannotOpen, device->errorString());
    }
    qint64 total = device->isSequential() ? 0 : device->size() - device->pos();
    if (total > 0) {
        XmlBuffer buf = allocateXmlBuffer(size_t(total));
        qint64 got = 0;
        while (got < total) {
            qint64 n = device->read(buf.get() + got, total - got);
            if (n <= 0) break;
            got += n;
        }
        if (got != total) {
            clear();
            return IoResult::failure(IoResult::CannotOpen, QStringLiteral("read error: %1").arg(device->errorString()));
        }
        buf[size_t(got)] = 0;
        return loadFromBuffer(std::move(buf), size_t(got));
    }
    return loadFromBuffer(device->readAll());
}

IoResult XmlDocument::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        clear();
        return IoResult::failure(IoResult::CannotOpen, f.errorString());
    }
    return loadFromDevice(&f);
}

// ---------------------------------------------------------------------------------------
// Writer

XmlWriterCursor::XmlWriterCursor(const XmlDocument& doc) : m_doc(doc) {}

XmlWriterCursor::XmlWriterCursor(const XmlDocument& doc, const XmlElement* from, const XmlElement* until)
    : m_doc(doc), m_node(from), m_until(until)
{
    if (from) m_state = 1;
}

bool XmlWriterCursor::atEnd() const { return m_state == 2 && m_pendingPos >= m_pending.size(); }

void XmlWriterCursor::produce(std::string& out, size_t limit)
{
    if (m_state == 0) {
        out.append("<?xml version=\"1.0\" encoding=\"");
        out.append(m_doc.encoding().toUtf8().constData());
        out.append("\"?>");
        m_node = m_doc.root()->firstChild();
        m_nodeClosing = false;
        m_state = m_node ? 1 : 2;
        return;
    }
    // Emit nodes until a reasonable chunk is pending.
    const XmlElement* docNode = m_doc.root();
    while (m_state == 1 && out.size() < limit) {
        const XmlElement* n = m_node;
        if (n == m_until && !m_nodeClosing) {
            m_state = 2;
            break;
        }
        if (m_nodeClosing) {
            out.append("\r\n</");
            out.append(n->name());
            out.push_back('>');
        } else {
            out.append("\r\n<");
            out.append(n->name());
            for (auto* a = n->firstAttribute(); a; a = a->next()) {
                out.push_back(' ');
                out.append(a->name());
                out.append("=\"");
                appendEscapedAttr(out, a->value());
                out.push_back('"');
            }
            if (n->firstChild()) {
                out.push_back('>');
                if (n->hasText()) appendEscapedText(out, n->text());
                m_node = n->firstChild();
                continue;
            }
            if (n->hasText() && !n->text().empty()) {
                out.push_back('>');
                appendEscapedText(out, n->text());
                out.append("</");
                out.append(n->name());
                out.push_back('>');
            } else {
                out.append(" />");
            }
        }
        // Advance in document order.
        if (n->nextSibling()) {
            m_node = n->nextSibling();
            m_nodeClosing = false;
        } else if (n->parent() && n->parent() != docNode) {
            m_node = n->parent();
            m_nodeClosing = true;
        } else {
            m_state = 2;
        }
    }
}

size_t XmlWriterCursor::read(char* out, size_t max)
{
    size_t written = 0;
    while (written < max) {
        if (m_pendingPos >= m_pending.size()) {
            if (m_state == 2) break;
            m_pending.clear();
            m_pendingPos = 0;
            produce(m_pending, 32 * 1024);
            continue;
        }
        size_t n = std::min(max - written, m_pending.size() - m_pendingPos);
        std::memcpy(out + written, m_pending.data() + m_pendingPos, n);
        m_pendingPos += n;
        written += n;
    }
    return written;
}

bool XmlDocument::save(const XmlSink& sink) const
{
    XmlWriterCursor cursor(*this);
    std::unique_ptr<char[]> buf(new char[256 * 1024]);
    for (;;) {
        size_t n = cursor.read(buf.get(), 256 * 1024);
        if (n == 0) return true;
        if (!sink(buf.get(), n)) return false;
    }
}

namespace {

std::vector<std::string> chunksOf(XmlWriterCursor& cursor)
{
    constexpr size_t kChunk = size_t(4) << 20;
    std::vector<std::string> chunks;
    do {
        std::string& c = chunks.emplace_back();
        c.reserve(kChunk + kChunk / 8);
        while (c.size() < kChunk && !cursor.atEnd()) cursor.produce(c, kChunk);
    } while (!cursor.atEnd());
    return chunks;
}

// The middle of the longest list of siblings under the top element (the cards), when it is
// long enough to be worth a second thread.
const XmlElement* splitPoint(const XmlDocument& doc)
{
    constexpr int kWorthIt = 2000;
    const XmlElement* top = doc.root()->firstChild();
    if (!top) return nullptr;
    const XmlElement* longest = nullptr;
    int most = 0;
    for (const XmlElement* list = top->firstChild(); list; list = list->nextSibling()) {
        const int n = list->childCount();
        if (n > most) {
            most = n;
            longest = list;
        }
    }
    if (most < kWorthIt) return nullptr;
    const XmlElement* middle = longest->firstChild();
    for (int i = 0; i < most / 2; ++i) middle = middle->nextSibling();
    return middle;
}

}  // namespace

std::vector<std::string> XmlDocument::saveToChunks() const
{
    // A save waits for this on the window's thread: a large document is written in two halves
    // at once. The tree is only read.
    const XmlElement* middle = splitPoint(*this);
    if (!middle) {
        XmlWriterCursor cursor(*this);
        return chunksOf(cursor);
    }
    std::vector<std::string> second;
    std::exception_ptr failed;
    std::thread other([&] {
        try {
            XmlWriterCursor cursor(*this, middle, nullptr);
            second = chunksOf(cursor);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    std::vector<std::string> first;
    try {
        XmlWriterCursor cursor(*this, nullptr, middle);
        first = chunksOf(cursor);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failed) std::rethrow_exception(failed);
    first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    return first;
}

IoResult XmlDocument::saveToDevice(QIODevice* device) const
{
    const bool ok = save([device](const char* d, size_t n) { return device->write(d, qint64(n)) == qint64(n); });
    return ok ? IoResult::success() : WriteFailure(*device);
}

QByteArray XmlDocument::toByteArray() const
{
    QByteArray out;
    save([&out](const char* d, size_t n) {
        out.append(d, qsizetype(n));
        return true;
    });
    return out;
}

IoResult XmlDocument::saveToFile(const QString& path) const
{
    return WriteFileSafely(path, [this](QIODevice& device) { return saveToDevice(&device); });
}

}  // namespace qdx
