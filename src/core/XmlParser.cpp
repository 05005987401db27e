// The lenient reader of the card-file XML: one pass over the bytes in place, strings left
// pointing into the buffer, references decoded where they stand; encodings other than UTF-8
// converted first.

#include "core/XmlTree.h"

#include "core/AnsiCodePage.h"

#include <QFile>
#include <QIODevice>

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qdx {

namespace {

constexpr int kMaxDepth = 4096;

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

// What the writer leaves raw: text escapes & < > and control characters, attribute values
// & < " and control characters (XmlWriter.cpp).
struct WrittenTable {
    bool textRaw[256] = {};
    bool attrRaw[256] = {};
    constexpr WrittenTable()
    {
        for (int c = 32; c < 256; ++c) textRaw[c] = attrRaw[c] = true;
        for (unsigned char c : {'&', '<', '>'}) textRaw[c] = false;
        for (unsigned char c : {'&', '<', '"'}) attrRaw[c] = false;
    }
};
constexpr WrittenTable kWritten;

// The length of the reference at p (at '&') when it is one the writer makes in that place,
// else 0: reading it and writing it back gives the same bytes.
size_t writtenReference(const char* p, const char* end, bool attribute)
{
    const auto is = [&](std::string_view r) {
        return size_t(end - p) >= r.size() && std::memcmp(p, r.data(), r.size()) == 0;
    };
    if (is("&amp;")) return 5;
    if (is("&lt;")) return 4;
    if (!attribute && is("&gt;")) return 4;
    if (attribute && is("&quot;")) return 6;
    // Control characters: &#0; to &#9;, &#10; to &#31;.
    if (end - p >= 4 && p[1] == '#' && p[2] >= '0' && p[2] <= '9' && p[3] == ';') return 4;
    if (end - p >= 5 && p[1] == '#' && p[2] >= '1' && p[2] <= '3' && p[3] >= '0' && p[3] <= '9' && p[4] == ';' &&
        (p[2] - '0') * 10 + (p[3] - '0') < 32)
        return 5;
    return 0;
}

// Scans [p, end) as a text (up to '<') or an attribute value (up to '"') in its written form;
// returns where it stops, or nullptr when a byte there would be written differently.
const char* scanWritten(const char* p, const char* end, bool attribute)
{
    const bool* raw = attribute ? kWritten.attrRaw : kWritten.textRaw;
    const char stop = attribute ? '"' : '<';
    while (p < end) {
        const char c = *p;
        if (raw[static_cast<unsigned char>(c)]) {
            ++p;
            continue;
        }
        if (c == stop) return p;
        if (c != '&') return nullptr;
        const size_t n = writtenReference(p, end, attribute);
        if (!n) return nullptr;
        p += n;
    }
    return nullptr;
}

inline bool startsWithAt(const char* p, const char* end, std::string_view s)
{
    return size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// The content of an element named name that opens at depth, starting right after its start
// tag's '>': when it is one or more children in exactly the bytes the writer gives them (one
// element per line, CR LF, no text beside children, the writer's escapes only) followed by
// "\r\n</name>", the length of the content up to that closing line; else 0. Anything else
// (comments, text between children, other quoting or escapes, letter case in an end tag) is
// left to the full parse, which may read it differently from how it would be written.
size_t writtenContentLength(const char* begin, const char* end, std::string_view name, int depth,
                            std::vector<std::string_view>& open)
{
    constexpr size_t kMaxContent = 0x7FFFFFFEu;
    open.clear();
    open.push_back(name);
    const char* p = begin;
    bool childless = true;  // the innermost open element has no child yet
    for (;;) {
        if (!startsWithAt(p, end, "\r\n<")) return 0;
        const char* line = p;
        p += 3;
        if (p < end && *p == '/') {
            if (childless) return 0;  // written as text or " />"
            const std::string_view n = open.back();
            ++p;
            if (size_t(end - p) < n.size() + 1 || std::memcmp(p, n.data(), n.size()) != 0 || p[n.size()] != '>')
                return 0;
            p += n.size() + 1;
            open.pop_back();
            if (open.empty()) {
                const size_t length = size_t(line - begin);
                return length <= kMaxContent ? length : 0;
            }
            childless = false;
            continue;
        }
        const char* nb = p;
        while (p < end && !kChars.nameEnd[static_cast<unsigned char>(*p)]) ++p;
        if (p == nb || p - nb > 0xFFFF || *nb == '!' || *nb == '?' || p >= end) return 0;
        const std::string_view elName(nb, size_t(p - nb));
        size_t attributes = 0;
        while (*p == ' ' && p + 1 < end && p[1] != '/') {
            const char* an = ++p;
            while (p < end && !kChars.nameEnd[static_cast<unsigned char>(*p)]) ++p;
            if (p == an || !startsWithAt(p, end, "=\"")) return 0;
            const char* vb = p + 2;
            p = scanWritten(vb, end, true);
            if (!p || size_t(p - vb) > 0x7FFFFFFF || ++attributes > 0xFFFF) return 0;
            ++p;
            if (p >= end) return 0;
        }
        if (startsWithAt(p, end, " />")) {
            p += 3;
            childless = false;
            continue;
        }
        if (*p != '>') return 0;
        ++p;
        if (startsWithAt(p, end, "\r\n<") && !startsWithAt(p, end, "\r\n</")) {
            if (depth + int(open.size()) >= kMaxDepth) return 0;
            open.push_back(elName);
            childless = true;
            continue;
        }
        // A leaf with a text, written as <name ...>text</name>.
        const char* tb = p;
        p = scanWritten(tb, end, false);
        if (!p || p == tb || size_t(p - tb) > 0x7FFFFFFF) return 0;
        if (!startsWithAt(p, end, "</") || size_t(end - p) < elName.size() + 3 ||
            std::memcmp(p + 2, elName.data(), elName.size()) != 0 || p[2 + elName.size()] != '>')
            return 0;
        p += elName.size() + 3;
        childless = false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Parser

class XmlParser {
public:
    XmlParser(XmlDocument& doc, char* begin, char* end)
        : m_doc(doc), m_base(&doc.m_docNode), m_begin(begin), m_p(begin), m_end(end)
    {
    }
    // Parses [begin, end) as the content of base, which opens at depth.
    XmlParser(XmlDocument& doc, XmlElement* base, int depth, char* begin, char* end)
        : m_doc(doc), m_base(base), m_begin(begin), m_p(begin), m_end(end), m_depth(depth)
    {
    }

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
    XmlElement* m_base;
    char* m_begin;
    char* m_p;
    char* m_end;
    XmlElement* m_current = nullptr;
    int m_depth = 0;
    std::vector<XmlAttribute> m_attrs;
    std::vector<std::string_view> m_open;  // scratch for writtenContentLength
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
    m_current = m_base;
    if (m_base == &m_doc.m_docNode && startsWith("\xEF\xBB\xBF", 3)) m_p += 3;
    while (m_p < m_end) {
        if (*m_p != '<') {
            char* textStart = m_p;
            char* lt = static_cast<char*>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            m_p = lt ? lt : m_end;
            if (m_current != m_base || m_base != &m_doc.m_docNode) {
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
            if ((m_current != m_base || m_base != &m_doc.m_docNode) && !addText(m_p + 9, const_cast<char*>(e), true))
                return false;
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
    if (m_current != m_base)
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
            // A card's body (three levels down) in its written form stays bytes for now.
            if (m_depth == 2 && m_doc.m_deferContent) {
                if (const size_t n = writtenContentLength(m_p, m_end, el->name(), m_depth + 1, m_open)) {
                    el->m_t = m_p;
                    el->m_tl = uint32_t(n);
                    m_p += n + 5 + el->name().size();  // past "\r\n</name>"
                    return true;
                }
            }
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
    if (m_current == m_base) return fail(tagStart, QStringLiteral("end tag </%1> without a start tag").arg(qs(name)));
    if (!equalsNoCase(name, m_current->name()))
        return fail(tagStart, QStringLiteral("end tag </%1> does not match <%2>").arg(qs(name), m_current->nameQ()));
    m_current = m_current->m_parent;
    --m_depth;
    m_p = p + 1;
    return true;
}

bool ReadWithoutParsing(const XmlElement* element, const std::function<void(const XmlElement&)>& read)
{
    if (!element) return false;
    const std::string_view kept = element->keptContent();
    if (kept.empty()) {
        read(*element);
        return true;
    }
    const std::string name(element->name());
    QByteArray bytes;
    bytes.reserve(qsizetype(kept.size() + 2 * name.size()) + 8);
    bytes.append('<').append(name.data(), qsizetype(name.size())).append('>');
    bytes.append(kept.data(), qsizetype(kept.size()));
    bytes.append("\r\n</").append(name.data(), qsizetype(name.size())).append('>');
    XmlDocument scratch;
    scratch.setDeferContent(false);
    if (!scratch.loadFromBuffer(std::move(bytes)) || !scratch.documentElement()) return false;
    read(*scratch.documentElement());
    return true;
}

void XmlElement::expand() const
{
    auto* self = const_cast<XmlElement*>(this);
    char* begin = const_cast<char*>(m_t);
    char* end = begin + m_tl;
    self->m_t = nullptr;
    self->m_tl = 0;
    int depth = 0;
    for (const XmlElement* e = this; e->m_parent; e = e->m_parent) ++depth;
    // The bytes were checked to be well-formed when they were read, so this cannot fail.
    XmlParser parser(*m_doc, self, depth, begin, end);
    const bool ok = parser.parse();
    Q_ASSERT(ok);
    Q_UNUSED(ok);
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

}  // namespace qdx
