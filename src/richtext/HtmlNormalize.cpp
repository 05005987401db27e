#include "richtext/HtmlNormalize.h"

#include "richtext/HtmlLimits.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <utility>
#include <vector>

namespace qdx {

namespace {

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }
bool isAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
QChar asciiLower(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }
bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!isSpace(c)) return false;
    return true;
}

struct Attribute {
    QString name;
    QString value;
    bool hasValue = false;
};

struct Tag {
    QString name;
    std::vector<Attribute> attributes;
    bool selfClosing = false;

    void add(Attribute&& a)
    {
        // The first of two attributes of one name counts; a set once there are many, or a tag of
        // thousands would take quadratic time.
        if (attributes.size() < 16) {
            for (const Attribute& b : attributes)
                if (b.name == a.name) return;
        } else {
            if (names.isEmpty())
                for (const Attribute& b : attributes) names.insert(b.name);
            if (names.contains(a.name)) return;
            names.insert(a.name);
        }
        attributes.push_back(std::move(a));
    }

private:
    QSet<QString> names;
};

// Reads a tag from its name at i to its '>' as the tokenizer's tag and attribute states do;
// returns the position after the tag, or -1 when the input ends inside it (the tag is then dropped).
qsizetype readTag(QStringView s, qsizetype i, Tag& tag)
{
    const qsizetype n = s.size();
    while (i < n && !isSpace(s[i]) && s[i] != u'/' && s[i] != u'>') tag.name += asciiLower(s[i++]);
    enum { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted, AfterQuoted, Solidus } state = BeforeName;
    Attribute a;
    bool open = false;  // an attribute is being read
    const auto finish = [&] {
        if (open) tag.add(std::move(a));
        a = Attribute();
        open = false;
    };
    QChar quote;
    for (; i < n; ++i) {
        const QChar c = s[i];
        switch (state) {
        case BeforeName:
            if (isSpace(c)) break;
            if (c == u'/') state = Solidus;
            else if (c == u'>') return i + 1;
            else {
                // Anything else starts a name, a stray quote or '=' too.
                open = true;
                a.name = asciiLower(c);
                state = Name;
            }
            break;
        case Name:
            if (isSpace(c)) state = AfterName;
            else if (c == u'/') {
                finish();
                state = Solidus;
            } else if (c == u'>') {
                finish();
                return i + 1;
            } else if (c == u'=') state = BeforeValue;
            else a.name += asciiLower(c);
            break;
        case AfterName:
            if (isSpace(c)) break;
            if (c == u'=') {
                state = BeforeValue;
                break;
            }
            finish();
            if (c == u'/') state = Solidus;
            else if (c == u'>') return i + 1;
            else {
                open = true;
                a.name = asciiLower(c);
                state = Name;
            }
            break;
        case BeforeValue:
            if (isSpace(c)) break;
            a.hasValue = true;
            if (c == u'"' || c == u'\'') {
                quote = c;
                state = Quoted;
            } else if (c == u'>') {
                finish();
                return i + 1;
            } else {
                a.value = c;
                state = Unquoted;
            }
            break;
        case Quoted: {
            const qsizetype end = s.indexOf(quote, i);
            if (end < 0) return -1;
            a.value += s.mid(i, end - i);
            i = end;
            finish();
            state = AfterQuoted;
            break;
        }
        case Unquoted:
            if (isSpace(c)) {
                finish();
                state = BeforeName;
            } else if (c == u'>') {
                finish();
                return i + 1;
            } else a.value += c;
            break;
        case AfterQuoted:
            if (isSpace(c)) state = BeforeName;
            else if (c == u'/') state = Solidus;
            else if (c == u'>') return i + 1;
            else {
                state = BeforeName;  // no space before the next attribute: read it all the same
                --i;
            }
            break;
        case Solidus:
            if (c == u'>') {
                tag.selfClosing = true;
                return i + 1;
            }
            state = BeforeName;
            --i;
            break;
        }
    }
    return -1;
}

// The end of a comment whose text starts at i, after "<!--": after its "-->" or "--!>", or the
// input's end.
qsizetype commentEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i < n && s[i] == u'>') return i + 1;                          // <!-->
    if (i + 1 < n && s[i] == u'-' && s[i + 1] == u'>') return i + 2;  // <!--->
    for (qsizetype k = s.indexOf(u"--", i); k >= 0; k = s.indexOf(u"--", k)) {
        qsizetype m = k + 2;
        while (m < n && s[m] == u'-') ++m;
        if (m < n && s[m] == u'>') return m + 1;
        if (m + 1 < n && s[m] == u'!' && s[m + 1] == u'>') return m + 2;
        k = m;
    }
    return n;
}

// Whether an end tag of name starts at i (after "</"): the name, then a space, '/' or '>'.
bool endTagAt(QStringView s, qsizetype i, QStringView name)
{
    const qsizetype after = i + name.size();
    return after < s.size() && s.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
           (isSpace(s[after]) || s[after] == u'/' || s[after] == u'>');
}

// Where the "</" of the end tag of raw text (style, title, textarea...) starting at i is, or n.
qsizetype rawTextEnd(QStringView s, qsizetype i, QStringView name)
{
    for (qsizetype k = s.indexOf(u"</", i); k >= 0; k = s.indexOf(u"</", k + 2))
        if (endTagAt(s, k + 2, name)) return k;
    return s.size();
}

qsizetype letters(QStringView s, qsizetype i)
{
    while (i < s.size() && isAlpha(s[i])) ++i;
    return i;
}

// Where the "</" of a script's end tag is, as the script data states find it: inside "<!--" a
// "<script>" hides the next "</script>" (document.write of a script), "-->" ends that.
qsizetype scriptEnd(QStringView s, qsizetype i)
{
    const QStringView script(u"script");
    enum { Data, Escaped, DoubleEscaped } state = Data;
    int dashes = 0;
    const qsizetype n = s.size();
    while (i < n) {
        if (state == Data) {
            i = s.indexOf(u'<', i);
            if (i < 0) return n;
            if (i + 1 < n && s[i + 1] == u'/' && endTagAt(s, i + 2, script)) return i;
            if (s.mid(i + 1, 3) == QStringView(u"!--")) {
                state = Escaped;
                dashes = 2;
                i += 4;
            } else ++i;
            continue;
        }
        const QChar c = s[i];
        if (c == u'-') {
            ++dashes;
            ++i;
            continue;
        }
        if (c == u'>' && dashes >= 2) {
            state = Data;
            dashes = 0;
            ++i;
            continue;
        }
        dashes = 0;
        if (c != u'<') {
            ++i;
            continue;
        }
        const bool closing = i + 1 < n && s[i + 1] == u'/';
        const qsizetype name = i + (closing ? 2 : 1);
        const qsizetype end = letters(s, name);
        const bool isScript = end - name == script.size() && end < n && endTagAt(s, name, script);
        if (state == Escaped && closing && isScript) return i;
        if (isScript && state == Escaped && !closing) state = DoubleEscaped;
        else if (isScript && state == DoubleEscaped && closing) state = Escaped;
        i = std::max(end, i + 1);
    }
    return n;
}

enum class Kind {
    Inline,   // and what the toolkit does not know
    Block,    // a block the toolkit knows
    Div,      // a block it does not know, written as <div>
    Neutral,  // no box: head, meta, style...
    Table,
    Caption,
    Section,  // tbody, thead, tfoot, colgroup, col
    Row,
    Cell,
    Dropped,  // script, title and the like: gone with their content
    RawText,  // xmp: its content is text
    RcData,   // textarea: its content is text with character references
};

Kind kindOf(const QString& name)
{
    static const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"article", Kind::Div},      {"aside", Kind::Div},      {"base", Kind::Neutral},
        {"blockquote", Kind::Block}, {"body", Kind::Neutral},   {"caption", Kind::Caption},
        {"center", Kind::Block},     {"col", Kind::Section},    {"colgroup", Kind::Section},
        {"dd", Kind::Block},         {"details", Kind::Div},    {"dialog", Kind::Div},
        {"div", Kind::Block},        {"dl", Kind::Block},       {"dt", Kind::Block},
        {"fieldset", Kind::Div},     {"figcaption", Kind::Div}, {"figure", Kind::Div},
        {"footer", Kind::Div},       {"form", Kind::Div},       {"h1", Kind::Block},
        {"h2", Kind::Block},         {"h3", Kind::Block},       {"h4", Kind::Block},
        {"h5", Kind::Block},         {"h6", Kind::Block},       {"head", Kind::Neutral},
        {"header", Kind::Div},       {"hgroup", Kind::Div},     {"hr", Kind::Block},
        {"html", Kind::Neutral},     {"iframe", Kind::Dropped}, {"legend", Kind::Div},
        {"li", Kind::Block},         {"link", Kind::Neutral},   {"main", Kind::Div},
        {"meta", Kind::Neutral},     {"nav", Kind::Div},        {"noembed", Kind::Dropped},
        {"noframes", Kind::Dropped}, {"ol", Kind::Block},       {"p", Kind::Block},
        {"pre", Kind::Block},        {"script", Kind::Dropped}, {"search", Kind::Div},
        {"section", Kind::Div},      {"style", Kind::Neutral},  {"summary", Kind::Div},
        {"table", Kind::Table},      {"tbody", Kind::Section},  {"td", Kind::Cell},
        {"textarea", Kind::RcData},  {"tfoot", Kind::Section},  {"th", Kind::Cell},
        {"thead", Kind::Section},    {"title", Kind::Dropped},  {"tr", Kind::Row},
        {"ul", Kind::Block},         {"xmp", Kind::RawText},
    };
    static const QHash<QString, Kind> byName = [] {
        QHash<QString, Kind> h;
        for (const auto& k : kinds) h.insert(QString::fromLatin1(k.name), k.kind);
        return h;
    }();
    return byName.value(name, Kind::Inline);
}

// The name the toolkit is given: what it cannot read as a name becomes an element it ignores.
QString writtenName(const Tag& tag, Kind kind)
{
    if (kind == Kind::Div) return QStringLiteral("div");
    if (kind == Kind::RawText) return QStringLiteral("pre");
    for (QChar c : tag.name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.'))
            return QStringLiteral("unknown");
    return tag.name;
}

// Attribute names the toolkit reads as one word; others (a stray quote) mean nothing to it.
bool writableName(QStringView name)
{
    for (QChar c : name)
        if (c.unicode() < 0x21 || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'=' || c == u'/' ||
            c == u'&' || c == u'`')
            return false;
    return !name.isEmpty();
}

void appendEscaped(QString& out, QStringView text, bool references)
{
    for (QChar c : text) {
        if (c == u'<') out += u"&lt;";
        else if (c == u'>') out += u"&gt;";
        else if (c == u'"') out += u"&quot;";
        else if (c == u'&' && !references) out += u"&amp;";
        else out += c;
    }
}

// A style sheet as the toolkit has always read one: what old pages hide in a comment it skipped,
// and a '<' would have started a tag.
void appendStyleSheet(QString& out, QStringView css)
{
    for (qsizetype i = 0; i < css.size();) {
        const qsizetype lt = css.indexOf(u'<', i);
        if (lt < 0) {
            out += css.mid(i);
            break;
        }
        out += css.mid(i, lt - i);
        if (css.mid(lt, 4) == QStringView(u"<!--")) {
            const qsizetype end = css.indexOf(u"-->", lt + 4);
            if (end < 0) break;
            i = end + 3;
        } else {
            out += u"&lt;";
            i = lt + 1;
        }
    }
}

class Builder {
public:
    explicit Builder(qsizetype size) { m_root.html.reserve(size + size / 8); }

    // Text as it stands in the page: character references stay for the toolkit, no '<'.
    void text(QStringView t)
    {
        const bool blank = isBlank(t);
        Sink& s = blank || !inTableProper() ? current() : foster();
        if (!blank) lineAfterBlock(s);
        s.html += t;
    }

    void startTag(const Tag& tag, Kind kind, QStringView content = {})
    {
        Frame* f = m_frames.empty() ? nullptr : &m_frames.back();
        switch (kind) {
        case Kind::Table:
            if (tag.selfClosing) break;
            if (inTableProper()) closeTable();
            if (m_frames.size() >= size_t(HtmlLimits::kMaxDepth)) break;  // refused later; kept linear here
            m_frames.emplace_back();
            write(m_frames.back().sink, tag, kind);
            return;
        case Kind::Caption:
            if (!inTableProper()) break;
            f->inCell = true;
            write(f->sink, tag, kind);
            return;
        case Kind::Section:
        case Kind::Row:
            if (!f) break;
            f->inCell = false;
            f->rowOpen = kind == Kind::Row;
            write(f->sink, tag, kind);
            return;
        case Kind::Cell:
            if (!f) break;
            if (!f->rowOpen) f->sink.html += u"<tr>";
            f->rowOpen = true;
            f->inCell = true;
            write(f->sink, tag, kind);
            return;
        default: break;
        }
        Sink& s = inTableProper() && kind != Kind::Neutral ? foster() : current();
        if (kind == Kind::Inline || kind == Kind::RcData) lineAfterBlock(s);
        else if (kind != Kind::Neutral) s.afterDiv = false;
        write(s, tag, kind);
        if (kind == Kind::RawText || kind == Kind::RcData) {
            appendEscaped(s.html, content, kind == Kind::RcData);
            endTag(tag, kind);
        } else if (tag.name == QLatin1String("style")) {
            appendStyleSheet(s.html, content);
            s.html += u"</style>";
        }
    }

    void endTag(const Tag& tag, Kind kind)
    {
        Frame* f = m_frames.empty() ? nullptr : &m_frames.back();
        if (tag.name == QLatin1String("br")) {
            // </br> breaks the line, as in browsers.
            Tag br;
            br.name = tag.name;
            startTag(br, Kind::Inline);
            return;
        }
        // The page's end is the body's end: content after </body> still belongs to it.
        if (tag.name == QLatin1String("body") || tag.name == QLatin1String("html")) return;
        switch (kind) {
        case Kind::Table:
            if (f) {
                closeTable();
                return;
            }
            break;
        case Kind::Section:
        case Kind::Row:
        case Kind::Caption:
        case Kind::Cell:
            if (!f) break;
            if (kind == Kind::Cell || kind == Kind::Caption) {
                if (!f->inCell) return;  // no cell open: nothing to end
            } else f->rowOpen = false;
            f->inCell = false;
            f->sink.html += u"</" + writtenName(tag, kind) + u'>';
            return;
        default: break;
        }
        Sink& s = inTableProper() ? foster() : current();
        s.html += u"</" + writtenName(tag, kind) + u'>';
        // The toolkit ends no line after a <div> that holds text alone.
        if (kind == Kind::Div || tag.name == QLatin1String("div")) s.afterDiv = true;
    }

    QString finish()
    {
        while (!m_frames.empty()) closeTable();
        return std::move(m_root.html);
    }

private:
    struct Sink {
        QString html;
        bool afterDiv = false;  // a </div> was the last thing written but space and end tags
    };
    struct Frame {
        Sink sink;  // the table
        bool inCell = false;
        bool rowOpen = false;
    };

    Sink& current() { return m_frames.empty() ? m_root : m_frames.back().sink; }
    // Where what a table holds outside its cells goes: before the table, as browsers place it.
    Sink& foster() { return m_frames.size() >= 2 ? m_frames[m_frames.size() - 2].sink : m_root; }
    bool inTableProper() const { return !m_frames.empty() && !m_frames.back().inCell; }

    void lineAfterBlock(Sink& s)
    {
        if (s.afterDiv) s.html += u"<div></div>";
        s.afterDiv = false;
    }

    void closeTable()
    {
        Frame f = std::move(m_frames.back());
        m_frames.pop_back();
        f.sink.html += u"</table>";
        Sink& to = current();
        to.html += f.sink.html;
        to.afterDiv = false;
    }

    static void write(Sink& s, const Tag& tag, Kind kind)
    {
        s.html += u'<';
        s.html += writtenName(tag, kind);
        for (const Attribute& a : tag.attributes) {
            if (!writableName(a.name)) continue;
            s.html += u' ';
            s.html += a.name;
            if (!a.hasValue) continue;
            s.html += u"=\"";
            appendEscaped(s.html, a.value, true);
            s.html += u'"';
        }
        if (tag.selfClosing) s.html += u'/';
        s.html += u'>';
    }

    Sink m_root;
    std::vector<Frame> m_frames;
};

}  // namespace

QString NormalizeHtml(const QString& html)
{
    const QStringView s(html);
    const qsizetype n = s.size();
    Builder out(n);
    qsizetype i = 0;
    while (i < n) {
        qsizetype lt = s.indexOf(u'<', i);
        if (lt < 0) lt = n;
        if (lt > i) out.text(s.mid(i, lt - i));
        i = lt;
        if (i >= n) break;
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (next == u'!') {
            // Comments, doctype, CDATA and other declarations: none is text.
            if (s.mid(i + 2, 2) == QStringView(u"--")) i = commentEnd(s, i + 4);
            else {
                const qsizetype gt = s.indexOf(u'>', i);
                i = gt < 0 ? n : gt + 1;
            }
            continue;
        }
        if (next == u'?' || (next == u'/' && i + 2 < n && !isAlpha(s[i + 2]))) {
            // Processing instructions and "</" without a name end at the next '>'.
            const qsizetype gt = s.indexOf(u'>', i);
            i = gt < 0 ? n : gt + 1;
            continue;
        }
        const bool closing = next == u'/';
        if (!isAlpha(closing ? (i + 2 < n ? s[i + 2] : QChar()) : next)) {
            out.text(u"&lt;");
            ++i;
            continue;
        }
        Tag tag;
        const qsizetype after = readTag(s, i + (closing ? 2 : 1), tag);
        if (after < 0) break;
        i = after;
        const Kind kind = kindOf(tag.name);
        if (closing) {
            out.endTag(tag, kind);
            continue;
        }
        const bool raw = kind == Kind::Dropped || kind == Kind::RawText || kind == Kind::RcData ||
                         tag.name == QLatin1String("style");
        if (!raw) {
            out.startTag(tag, kind);
            continue;
        }
        tag.selfClosing = false;  // "<style/>" opens its raw text all the same
        const qsizetype end = tag.name == QLatin1String("script") ? scriptEnd(s, i) : rawTextEnd(s, i, tag.name);
        if (kind != Kind::Dropped) out.startTag(tag, kind, s.mid(i, end - i));
        if (end >= n) break;
        Tag endTag;
        i = readTag(s, end + 2, endTag);
        if (i < 0) break;
    }
    return out.finish();
}

}  // namespace qdx
