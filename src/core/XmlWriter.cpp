// The writer of the card-file XML: its exact written form (escaping, line ends), produced in
// slices so a large document streams, and in two halves on two threads for a save.

#include "core/XmlTree.h"

#include "core/SafeFile.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <thread>

namespace qdx {

// ---------------------------------------------------------------------------------------
// Escaping

namespace {

// What each byte becomes when written: text escapes & < > and control characters, attribute
// values & < " and control characters. One table lookup per byte, as saving a large file
// spends much of its time here.
struct EscapeTable {
    // Not zero-terminated in general use: the matching length says how many bytes to append. The
    // longest entry, &quot;, takes six of the eight.
    char rep[256][8]{};
    // A length of 0 means the byte is written as it is, which holds for every byte from 128 up, so
    // UTF-8 sequences pass through whole.
    unsigned char textLen[256]{};
    unsigned char attrLen[256]{};
    constexpr EscapeTable()
    {
        // The replacement is shared by both forms; the flags only decide which length table
        // switches it on. So > stays plain in attribute values and " stays plain in text.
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
            // Decimal reference without padding: byte 9 gives &#9; and byte 13 gives &#13;. The
            // zero fill ends the string for the loop in set.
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

// Copies unescaped stretches in one go instead of byte by byte. For a<b in text it appends a, then
// &lt;, and the final append after the loop adds b.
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
// Writer

XmlWriterCursor::XmlWriterCursor(const XmlDocument& doc) : m_doc(doc) {}

// A null from leaves the state at 0, so the declaration comes first and produce then picks the
// first top-level element itself.
XmlWriterCursor::XmlWriterCursor(const XmlDocument& doc, const XmlElement* from, const XmlElement* until)
    : m_doc(doc), m_node(from), m_until(until)
{
    if (from) m_state = 1;
}

// m_pending is filled only by read(); for a caller that uses produce() directly it stays empty and
// the state alone decides.
bool XmlWriterCursor::atEnd() const { return m_state == 2 && m_pendingPos >= m_pending.size(); }

// The limit is checked only between nodes, so out can end up longer by one whole node, kept
// content included. The call that writes the declaration returns at once whatever the limit, so
// callers must loop until atEnd().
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
        // Only an opening tag stops the walk. Each line break is written before its tag, so the
        // range ends without one and a cursor starting at this element supplies it.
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
            // Must be tested before firstChild(), hasText() or text(): those parse kept content,
            // which would allocate in the document during a save that may be running on two
            // threads.
            if (n->isDeferred()) {
                // Bytes checked on reading to be this very form.
                out.push_back('>');
                out.append(n->deferredContent());
                out.append("\r\n</");
                out.append(n->name());
                out.push_back('>');
            } else if (n->firstChild()) {
                out.push_back('>');
                if (n->hasText()) appendEscapedText(out, n->text());
                m_node = n->firstChild();
                continue;
            } else if (n->hasText() && !n->text().empty()) {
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
        // Refill only once everything pending is handed out, since clearing drops the rest. A
        // refill may add nothing when the walk stops at m_until; the loop then sees state 2 and
        // ends.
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
        // The extra eighth (4.5 MB in all) leaves room for the last node to overshoot the 4 MB
        // mark without the string being reallocated and copied.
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
    // Runs before the second thread starts, so any parsing set off by looking at these lists'
    // children happens on one thread.
    for (const XmlElement* list = top->firstChild(); list; list = list->nextSibling()) {
        const int n = list->childCount();
        if (n > most) {
            most = n;
            longest = list;
        }
    }
    if (most < kWorthIt) return nullptr;
    const XmlElement* middle = longest->firstChild();
    // With 5000 children this stops at index 2500. The minimum above guarantees a non-empty list,
    // so the result is never null here.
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
    // An exception leaving a thread's function would terminate the program, so it is carried over
    // in failed and rethrown after the join.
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
        // The thread writes to locals of this function, and destroying a thread that is still
        // joinable terminates the program, so it must finish before the exception unwinds them.
        other.join();
        throw;
    }
    // second and failed may be read only after this join.
    other.join();
    if (failed) std::rethrow_exception(failed);
    // The first half must stay in front; moving hands over the strings' buffers instead of copying
    // megabytes.
    first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    return first;
}

IoResult XmlDocument::saveToDevice(QIODevice* device) const
{
    // A short write counts as failure and stops the cursor at that piece.
    const bool ok = save([device](const char* d, size_t n) { return device->write(d, qint64(n)) == qint64(n); });
    return ok ? IoResult::success() : WriteFailure(*device);
}

QByteArray XmlDocument::toByteArray() const
{
    QByteArray out;
    // This sink never refuses, so the result of save() carries no information here.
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
