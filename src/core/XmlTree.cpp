/*
 * Builds, edits and copies a tree of XML elements whose nodes, attribute arrays and strings are
 * carved from blocks owned by the document. Children form a doubly linked list, while attributes
 * sit in one array whose last entry carries an end flag. An element's children may still be
 * deferred as bytes in its text fields, so code that reads or changes children or text calls
 * settle() first. Edits unlink or replace but free nothing: memory goes back when the document is
 * cleared or destroyed, and element pointers die with it. Blocks come from malloc or, when large,
 * from their own mapping.
 */
#include "core/XmlTree.h"

#include <sys/mman.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace qdx {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

}  // namespace

// Folds ASCII letters only, so bytes of multi-byte UTF-8 characters must match exactly.
bool equalsNoCaseSlow(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// XmlAttribute / XmlElement

QString XmlAttribute::valueQ() const { return qs(value()); }
QString XmlElement::nameQ() const { return qs(name()); }
QString XmlElement::textQ() const { return qs(text()); }

int XmlElement::childCount() const
{
    settle();
    int n = 0;
    for (auto* c = m_first; c; c = c->m_next) ++n;
    return n;
}

// Walks the list from the first child, so a loop over indexes costs quadratic time. An index
// outside the list gives nullptr, which insertChild() and moveChild() turn into an append.
XmlElement* XmlElement::childAt(int index) const
{
    if (index < 0) return nullptr;
    settle();
    auto* c = m_first;
    while (c && index-- > 0) c = c->m_next;
    return c;
}

int XmlElement::indexOf(const XmlElement* child) const
{
    settle();
    int i = 0;
    for (auto* c = m_first; c; c = c->m_next, ++i)
        if (c == child) return i;
    return -1;
}

XmlElement* XmlElement::findChild(std::string_view name) const
{
    settle();
    for (auto* c = m_first; c; c = c->m_next)
        if (equalsNoCase(c->name(), name)) return c;
    return nullptr;
}

// Starts after this element and does not wrap around. No settle() is needed, because the sibling
// links belong to the parent's list, not to this element's own content.
XmlElement* XmlElement::findNextSibling(std::string_view name) const
{
    for (auto* c = m_next; c; c = c->m_next)
        if (equalsNoCase(c->name(), name)) return c;
    return nullptr;
}

// The child must not be linked elsewhere: its old links are overwritten without telling the former
// neighbours.
void XmlElement::linkLast(XmlElement* child)
{
    child->m_parent = this;
    child->m_next = nullptr;
    child->m_prev = m_last;
    if (m_last) m_last->m_next = child;
    else m_first = child;
    m_last = child;
}

// A null before means append. Otherwise before must be a child of this element, since its links
// are used to splice the new node in.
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
    settle();
    auto* e = m_doc->createElement(name);
    linkLast(e);
    return e;
}

XmlElement* XmlElement::insertChild(int index, std::string_view name)
{
    settle();
    auto* e = m_doc->createElement(name);
    // An index of zero or less inserts at the front and one past the end appends. In an empty list
    // m_first is null, which also ends in linkLast().
    linkBefore(e, index <= 0 ? m_first : childAt(index));
    return e;
}

// Ignores null and children of another parent. The node keeps its own content and stays allocated
// in the document, so it can be linked again, as moveChild() does.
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

// The target index counts positions after the child has been taken out. With A, B, C, moving 0 to
// 2 leaves B, C; childAt(2) is null, so A is appended and the result is B, C, A.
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
    // Deferred content is children only: dropping the bytes drops them all.
    if (isDeferred()) {
        m_t = nullptr;
        m_tl = 0;
        return;
    }
    for (auto* c = m_first; c;) {
        // The next pointer has to be read before the links are reset. Each child ends up looking
        // detached, while its own subtree stays intact.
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

// A missing attribute and one with an empty value both give an empty view; findAttribute() tells
// them apart.
std::string_view XmlElement::attribute(std::string_view name) const
{
    auto* a = findAttribute(name);
    return a ? a->value() : std::string_view();
}

QString XmlElement::attributeQ(std::string_view name) const { return qs(attribute(name)); }

// Adds one blank entry at the end and returns it, or nullptr at the limit. Growth may move the
// array, so attribute pointers obtained earlier then refer to the abandoned copy.
XmlAttribute* XmlElement::growAttributes()
{
    const int count = attributeCount();
    if (uint32_t(count) >= attrCapacity()) {
        // Capacity doubles from a minimum of 4: 4, 8, 16 and so on up to 32768, then 65535. An
        // array of 3 made by a copy grows to 6.
        const uint32_t cap = std::min<uint32_t>(0xFFFFu, std::max<uint32_t>(4, uint32_t(count) * 2));
        if (uint32_t(count) >= cap) return nullptr;  // an element holds at most 65535 attributes
        XmlAttribute* arr = m_doc->newAttributes(cap);
        if (count) std::memcpy(static_cast<void*>(arr), m_attrs, sizeof(XmlAttribute) * size_t(count));
        m_attrs = arr;
        setAttrCapacity(cap);
    }
    // The end flag moves to the new entry; left on the old one, it would make next() stop early
    // and hide the addition.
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
    // The temporary UTF-8 bytes live until this statement ends, which is enough because store()
    // copies them.
    appendAttribute(name, sv(value.toUtf8()));
}

// Changes the first match in place, keeping its position and the spelling of its name. An equal
// value is not stored again, since replaced strings keep occupying the document's blocks.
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
            // The loop must end here, because the entries have just shifted under the pointer a.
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
    // An empty list can only be shown by a null pointer, as the end flag needs an entry to sit on.
    // Otherwise the flag goes on the new last entry: with 3 attributes, deleting index 2 flags
    // index 1.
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

void XmlElement::setText(std::string_view text)
{
    // Deferred children occupy the same fields as text, so they must be settled before the text is
    // written or they would be lost.
    settle();
    setTextStr(m_doc->store(text));
}

void XmlElement::setText(const QString& text) { setText(sv(text.toUtf8())); }

void XmlElement::clearText()
{
    settle();
    m_t = nullptr;
    m_tl = 0;
}

void XmlElement::clear()
{
    clearAttributes();
    // Children go before the text, so deferred bytes are already dropped when clearText() calls
    // settle().
    clearChildren();
    clearText();
}

// Appends copies of the attributes and children after the existing ones, without looking for equal
// names. Within one document the strings are shared, as their bytes live as long as the document;
// across documents they are stored again.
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

// Copies the subtree without recursion, so depth does not use up the call stack. parentCopy
// follows s up and down; copies of top-level children have no parent yet, so climbing back to that
// level makes it null again. For a(b), d: b' goes under a', the climb to a resets parentCopy, and
// d' becomes a second top.
void XmlElement::copyChildrenFrom(const XmlElement& src)
{
    settle();
    src.settle();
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
        // Must come before the text and first child are read, since both depend on whether content
        // is still deferred.
        s->settle();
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

// A non-zero mapped is the length of a mapping, which munmap needs; zero means the memory came
// from malloc.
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
    // One extra huge page is reserved so that an aligned range of len bytes must lie inside, and
    // the ends are then given back. For 3 MB, len is 4 MB and 6 MB are mapped; a start 1 MB past a
    // boundary trims 1 MB at each end.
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

// Reports the usable size through capacity, which may be null; a mapping is rounded up and so can
// exceed the request. A refused mapping falls back to malloc, and failure there throws
// std::bad_alloc.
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

// Holds one byte more than asked for; that byte is not set here.
XmlBuffer allocateXmlBuffer(size_t size) { return allocateBlock(size + 1, nullptr); }

// Hands out memory by advancing a pointer through the current block. The alignment must be a power
// of two for the mask to work: an address ending in 5 with align 8 gets 3 bytes of padding, an
// aligned one gets none. When a request does not fit, the rest of the old block is abandoned.
void* XmlDocument::allocate(size_t size, size_t align)
{
    size_t pad = (align - (reinterpret_cast<uintptr_t>(m_blockPtr) & (align - 1))) & (align - 1);
    if (!m_blockPtr || pad + size > m_blockLeft) {
        // Blocks grow with the document, so a large file needs few allocations.
        size_t blockSize = std::max({kBlockSize, std::min<size_t>(m_bytes / 8, 16u << 20), size + align});
        // The size is an eighth of the bytes held so far, between 64 KB and 16 MB, or more for a
        // bigger request: 8 MB held gives a 1 MB block. Adding align leaves room for any padding.
        // The call updates blockSize, so rounding slack is used too.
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

// Copies the bytes without a terminator, so readers must rely on the length. Empty input takes no
// memory and gives a default XmlStr.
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

// The entries start out blank with no end flag set by this method; the caller must flag the last
// one before the list is walked.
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
    // Frees the memory behind the elements, attributes and stored strings, so pointers and views
    // into it must not be used afterwards. Resetting m_blockPtr makes the next allocate() start a
    // new block.
    m_blocks.clear();
    m_buffers.clear();
    m_blockPtr = nullptr;
    m_blockLeft = 0;
    m_bytes = 0;
    m_encoding = QStringLiteral("UTF-8");
}

size_t XmlDocument::memoryUsed() const { return m_bytes; }

}  // namespace qdx
