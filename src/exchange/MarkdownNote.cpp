/*
 * Takes a Markdown note apart and renders it: the YAML front matter at its top goes through a
 * small line-based parser for scalars and flat lists, the body goes through md4c and comes out as
 * HTML. Both front matter entry points find the block with one function and parse its lines with
 * another, working on views into the caller's string. For the body, md4c calls back into one
 * Renderer per conversion, which appends HTML, gathers #tags from the running text and asks the
 * caller's link functions where links and pictures lead. The quoting function at the end writes
 * escapes that the parser here reads back.
 */
#include "exchange/MarkdownNote.h"

#include <QRegularExpression>

#include <md4c.h>

#include <optional>

namespace qdx {

namespace {

// A front matter block longer than this is taken for text that merely starts with a rule.
constexpr int kMaxFrontMatterLines = 2000;

// s starts at the opening quote. end receives the index just past the closing quote, or s.size()
// when the quote is never closed, so a caller can go on scanning from there.
QString unescapeDoubleQuoted(QStringView s, qsizetype* end)
{
    QString out;
    qsizetype i = 1;
    for (; i < s.size() && s[i] != u'"'; ++i) {
        // A backslash as the very last character has nothing to escape and is kept as text.
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        const auto hex = [&](int digits) {
            bool ok = false;
            const uint code = s.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok || s.mid(i + 1, digits).size() != digits) return false;
            // fromUcs4 needs a real code point, so surrogate halves and values above 0x10FFFF
            // become the replacement character.
            if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) out += QChar::ReplacementCharacter;
            else out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            i += digits;
            return true;
        };
        switch (c.unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '0': out += QChar::ReplacementCharacter; break;
        case 'x':
            if (!hex(2)) out += c;
            break;
        case 'u':
            if (!hex(4)) out += c;
            break;
        case 'U':
            if (!hex(8)) out += c;
            break;
        default: out += c; break;  // \" \\ \/ and anything else stand for themselves
        }
    }
    if (end) *end = std::min(i + 1, s.size());
    return out;
}

// The only escape in this style is a doubled quote: 'it''s' gives it's, and a backslash is plain
// text. end works as in the double-quoted reader.
QString unescapeSingleQuoted(QStringView s, qsizetype* end)
{
    QString out;
    qsizetype i = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
                out += u'\'';
                ++i;
                continue;
            }
            break;
        }
        out += s[i];
    }
    if (end) *end = std::min(i + 1, s.size());
    return out;
}

// A scalar: quoted, or plain up to a comment.
QString scalar(QStringView s)
{
    s = s.trimmed();
    if (s.startsWith(u'"')) return unescapeDoubleQuoted(s, nullptr);
    if (s.startsWith(u'\'')) return unescapeSingleQuoted(s, nullptr);
    // A # opens a comment only after a space, so "C# notes" stays whole while "notes #old" gives
    // "notes". Quoted values have returned above, so a # inside quotes is kept.
    const qsizetype comment = s.indexOf(QLatin1String(" #"));
    return (comment >= 0 ? s.left(comment) : s).trimmed().toString();
}

// "[a, 'b, c', "d"]" on one line.
QStringList flowList(QStringView s)
{
    // Empty items are dropped, and a missing ] simply ends the list at the end of the line. The
    // example above gives three items: a, then "b, c" with its comma kept by the quotes, then d.
    QStringList out;
    qsizetype i = 1;  // past '['
    while (i < s.size()) {
        while (i < s.size() && s[i].isSpace()) ++i;
        if (i >= s.size() || s[i] == u']') break;
        QString item;
        if (s[i] == u'"' || s[i] == u'\'') {
            qsizetype used = 0;
            item = s[i] == u'"' ? unescapeDoubleQuoted(s.mid(i), &used) : unescapeSingleQuoted(s.mid(i), &used);
            // used counts from the quote, not from the start of s, so it is added to i. Anything
            // between the closing quote and the next comma or bracket is skipped.
            i += used;
            while (i < s.size() && s[i] != u',' && s[i] != u']') ++i;
        } else {
            const qsizetype from = i;
            while (i < s.size() && s[i] != u',' && s[i] != u']') ++i;
            item = s.mid(from, i - from).trimmed().toString();
        }
        if (!item.isEmpty()) out << item;
        if (i < s.size() && s[i] == u',') ++i;
    }
    return out;
}

// The lines of the block between the opening and the closing rule; nullopt when not closed.
std::optional<QList<QStringView>> frontMatterLines(QStringView text, qsizetype* bodyStart)
{
    // These are views into text, which must outlive them.
    QList<QStringView> lines;
    qsizetype at = 0;
    bool first = true;
    // A block of exactly 2000 lines still passes, because its closing rule is read while the count
    // is 2000; a 2001st line ends the loop and the whole note counts as body.
    while (at <= text.size() && lines.size() <= kMaxFrontMatterLines) {
        qsizetype nl = text.indexOf(u'\n', at);
        const bool last = nl < 0;
        if (last) nl = text.size();
        QStringView line = text.mid(at, nl - at);
        // Files with CRLF line ends leave a carriage return here once the line is cut at the
        // newline.
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringView rule = line.trimmed();
        if (first) {
            // The opening rule must be the first line and start in its first column; only trailing
            // blanks are allowed. The closing rule is compared trimmed and may also be three dots.
            if (line.trimmed() != QLatin1String("---") || !line.startsWith(QLatin1String("---"))) return std::nullopt;
            first = false;
        } else if (rule == QLatin1String("---") || rule == QLatin1String("...")) {
            // The body begins after the closing rule's newline. For "---\ntitle: A\n---\nText"
            // that newline is at 16, so the body starts at 17. A rule that ends the text without a
            // newline leaves an empty body.
            if (bodyStart) *bodyStart = last ? text.size() : nl + 1;
            return lines;
        } else {
            lines << line;
        }
        if (last) break;
        at = nl + 1;
    }
    return std::nullopt;
}

// Goes line by line with listKey as its only memory between lines. Lines that fit no known form
// are skipped, so odd front matter loses those entries but never fails the note.
FrontMatter parseFrontMatter(const QList<QStringView>& lines)
{
    static const QRegularExpression keyLine(QStringLiteral(R"(^([^\s:#\-"'][^:]*?|"[^"]*"|'[^']*')\s*:(?:\s+(.*))?$)"));
    FrontMatter f;
    f.present = true;
    QString listKey;  // the key whose "- a" items follow
    for (QStringView line : lines) {
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u'#')) continue;
        // Blank lines were skipped above, so front() has a character to look at.
        const bool indented = line.front().isSpace();
        // Tested before the indentation check, because items may stand indented or flush with
        // their key.
        if (!listKey.isEmpty() && (t == u'-' || t.startsWith(QLatin1String("- ")))) {
            QStringList items = f.list(listKey);
            const QString item = scalar(t.mid(1));
            if (!item.isEmpty()) items << item;
            f.set(listKey, items, true);
            continue;
        }
        if (indented) continue;  // nested mappings are not ours
        // Any unindented line that is no item ends the list, even one that turns out not to be a
        // key, so later items cannot attach to the wrong key.
        listKey.clear();
        const QRegularExpressionMatch m = keyLine.match(line.toString());
        if (!m.hasMatch()) continue;
        // Quotes are taken off and the case folded, so Tags, "tags" and TAGS are one key.
        const QString key = scalar(m.capturedView(1)).toLower();
        const QStringView value = m.capturedView(2).trimmed();
        // A key without a value may be an empty scalar or the head of a list; it is stored empty
        // now and becomes a list when the first item follows.
        if (value.isEmpty()) {
            listKey = key;
            f.set(key, {}, false);
        } else if (value.startsWith(u'[')) {
            f.set(key, flowList(value), true);
        } else if (value.startsWith(u'|') || value.startsWith(u'>') || value.startsWith(u'{')) {
            // The key stays unset; the indented lines that belong to it are then dropped by the
            // indentation check.
            continue;  // block scalars and mappings are passed over
        } else {
            f.set(key, {scalar(value)}, false);
        }
    }
    return f;
}

// The entities md4c hands over in attributes; others are kept as written.
QString decodeEntity(QStringView e)
{
    if (e.startsWith(QLatin1String("&#"))) {
        bool ok = false;
        // Cuts the leading "&#" and the final semicolon: "&#65;" has 5 characters, so 2 are taken
        // from index 2, giving 65, the letter A.
        const QStringView digits = e.mid(2, e.size() - 3);
        const uint code =
            digits.startsWith(u'x') || digits.startsWith(u'X') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return QString(QChar::ReplacementCharacter);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    }
    static const QHash<QString, QString> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},  {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},   {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")}, {QStringLiteral("&nbsp;"), QString(QChar(0xA0))}};
    return named.value(e.toString(), e.toString());
}

// md4c splits an attribute into pieces of differing kinds, with offsets in UTF-8 bytes. The
// offsets hold one entry more than the types, the last equal to a.size, so reading i + 1 is valid
// whenever entry i is below the size. An attribute without text gives an empty string.
QString attribute(const MD_ATTRIBUTE& a)
{
    QString out;
    if (!a.text) return out;
    for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
        const MD_OFFSET from = a.substr_offsets[i], to = a.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(a.text + from, qsizetype(to - from));
        switch (a.substr_types[i]) {
        case MD_TEXT_ENTITY: out += decodeEntity(piece); break;
        case MD_TEXT_NULLCHAR: out += QChar::ReplacementCharacter; break;
        default: out += piece; break;
        }
    }
    return out;
}

// md4c reads "![[" as the start of a picture and then as text; the mark in place of the "!"
// lets it see the wiki link, and the renderer the embed.
constexpr QChar kEmbedMark(0xE000);

// The receiver of md4c's callbacks, used for one conversion. links is held by reference and must
// live as long as the parse. Each callback returns 0, since any other value would make md4c stop.
struct Renderer {
    const MarkdownLinks& links;
    QString html;
    QStringList tags;
    QString words;  // the running text, for #tags
    // Above 0 while inside a picture or an embedded wiki link. Then out() writes nothing and
    // text() collects alt text instead of HTML.
    int imageDepth = 0;
    QString imageSrc;
    QString imageAlt;
    bool head = false;       // in the table's head row
    QList<bool> wikiEmbeds;  // per open wiki link: whether it is a picture embedded

    // Looks for tags in the run gathered so far and empties it. Called wherever a run ends, so
    // that the end of one paragraph does not join the start of the next: "one" and "#two" would
    // become "one#two", which holds no tag.
    void scanTags()
    {
        // The # must start the run or follow white space, an opening bracket, a comma or a
        // semicolon, and the name needs at least one character that is no digit: #2024 is no tag,
        // #2024-plan is one.
        static const QRegularExpression tag(
            QStringLiteral(R"((?<![^\s(\[,;])#([\p{L}\p{N}_/\-]*[\p{L}_/\-][\p{L}\p{N}_/\-]*))"));
        if (words.contains(u'#'))
            for (auto it = tag.globalMatch(words); it.hasNext();) {
                const QString t = it.next().captured(1);
                if (!tags.contains(t)) tags << t;
            }
        words.clear();
    }

    // Markup inside a picture's description must not reach the page, as the description ends up in
    // an attribute: of an emphasised word only the text is kept.
    void out(const QString& s)
    {
        if (imageDepth == 0) html += s;
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail)
    {
        scanTags();
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE: out(QStringLiteral("<blockquote>")); break;
        case MD_BLOCK_UL: out(QStringLiteral("<ul>")); break;
        case MD_BLOCK_OL: {
            const unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
            out(start == 1 ? QStringLiteral("<ol>") : QStringLiteral("<ol start=\"%1\">").arg(start));
            break;
        }
        case MD_BLOCK_LI: {
            out(QStringLiteral("<li>"));
            const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            // A task's box as the character that shows it, so it survives as text.
            if (li->is_task) out(li->task_mark == ' ' ? QStringLiteral("\u2610 ") : QStringLiteral("\u2611 "));
            break;
        }
        case MD_BLOCK_HR: out(QStringLiteral("<hr>")); break;
        case MD_BLOCK_H: out(QStringLiteral("<h%1>").arg(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level)); break;
        case MD_BLOCK_CODE: out(QStringLiteral("<pre>")); break;
        case MD_BLOCK_HTML: break;
        case MD_BLOCK_P: out(QStringLiteral("<p>")); break;
        case MD_BLOCK_TABLE: out(QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">")); break;
        case MD_BLOCK_THEAD: head = true; break;
        case MD_BLOCK_TBODY: head = false; break;
        case MD_BLOCK_TR: out(QStringLiteral("<tr>")); break;
        case MD_BLOCK_TH: out(QStringLiteral("<th>")); break;
        case MD_BLOCK_TD: out(QStringLiteral("<td>")); break;
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void* detail)
    {
        scanTags();
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE: out(QStringLiteral("</blockquote>\n")); break;
        case MD_BLOCK_UL: out(QStringLiteral("</ul>\n")); break;
        case MD_BLOCK_OL: out(QStringLiteral("</ol>\n")); break;
        case MD_BLOCK_LI: out(QStringLiteral("</li>\n")); break;
        case MD_BLOCK_HR: out(QStringLiteral("\n")); break;
        case MD_BLOCK_H: out(QStringLiteral("</h%1>\n").arg(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level)); break;
        case MD_BLOCK_CODE: out(QStringLiteral("</pre>\n")); break;
        case MD_BLOCK_HTML: out(QStringLiteral("\n")); break;
        case MD_BLOCK_P: out(QStringLiteral("</p>\n")); break;
        case MD_BLOCK_TABLE: out(QStringLiteral("</table>\n")); break;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR: out(QStringLiteral("</tr>\n")); break;
        case MD_BLOCK_TH: out(QStringLiteral("</th>")); break;
        case MD_BLOCK_TD: out(QStringLiteral("</td>")); break;
        }
        return 0;
    }

    static QString href(const QString& target) { return target.toHtmlEscaped(); }

    int enterSpan(MD_SPANTYPE type, void* detail)
    {
        scanTags();
        switch (type) {
        case MD_SPAN_EM: out(QStringLiteral("<em>")); break;
        case MD_SPAN_STRONG: out(QStringLiteral("<strong>")); break;
        case MD_SPAN_A: {
            const QString target = attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
            out(QStringLiteral("<a href=\"%1\">").arg(href(links.link ? links.link(target) : target)));
            break;
        }
        case MD_SPAN_IMG:
            // Only the outermost picture sets the source; one nested in its description merely
            // adds its text to the alt text.
            if (imageDepth++ == 0) {
                imageSrc = attribute(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
                // An embedded wiki link may have left its target's text here.
                imageAlt.clear();
            }
            break;
        case MD_SPAN_CODE: out(QStringLiteral("<code>")); break;
        case MD_SPAN_DEL: out(QStringLiteral("<s>")); break;
        case MD_SPAN_U: out(QStringLiteral("<u>")); break;
        case MD_SPAN_WIKILINK: {
            const QString target = attribute(static_cast<MD_SPAN_WIKILINK_DETAIL*>(detail)->target);
            // "![[name]]": the "!" was text just before.
            const QString embedded =
                imageDepth == 0 && html.endsWith(u'!') && links.embed ? links.embed(target) : QString();
            // One entry for every wiki link opened, embedded or not, so that leaveSpan can pop its
            // own and know whether to lower imageDepth or close a link.
            wikiEmbeds.append(!embedded.isEmpty());
            if (!embedded.isEmpty()) {
                // Removes the "!" that text() wrote just before. The picture must be written
                // before imageDepth goes up, or out() would drop it.
                html.chop(1);
                out(QStringLiteral("<img src=\"%1\">").arg(href(embedded)));
                ++imageDepth;  // the target's text is no text of the note
                break;
            }
            out(QStringLiteral("<a href=\"%1\">").arg(href(links.wiki ? links.wiki(target) : target)));
            break;
        }
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void*)
    {
        scanTags();
        switch (type) {
        case MD_SPAN_EM: out(QStringLiteral("</em>")); break;
        case MD_SPAN_STRONG: out(QStringLiteral("</strong>")); break;
        case MD_SPAN_A: out(QStringLiteral("</a>")); break;
        case MD_SPAN_WIKILINK:
            if (!wikiEmbeds.isEmpty() && wikiEmbeds.takeLast()) --imageDepth;
            else out(QStringLiteral("</a>"));
            break;
        case MD_SPAN_IMG:
            // Written only when the outermost picture closes, since the alt text is complete only
            // then.
            if (--imageDepth == 0) {
                const QString found = links.picture ? links.picture(imageSrc) : QString();
                if (!found.isEmpty())
                    out(QStringLiteral("<img src=\"%1\" alt=\"%2\">").arg(href(found), imageAlt.toHtmlEscaped()));
                else  // a picture we cannot take stays findable
                    out(QStringLiteral("<a href=\"%1\">%2</a>")
                            .arg(href(imageSrc), (imageAlt.isEmpty() ? imageSrc : imageAlt).toHtmlEscaped()));
            }
            break;
        case MD_SPAN_CODE: out(QStringLiteral("</code>")); break;
        case MD_SPAN_DEL: out(QStringLiteral("</s>")); break;
        case MD_SPAN_U: out(QStringLiteral("</u>")); break;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY: break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size)
    {
        QString s = QString::fromUtf8(text, qsizetype(size));
        // Puts the "!" back in place of the mark wherever the text turns up, in code too. For an
        // embed this is also what enterSpan finds at the end of html.
        s.replace(kEmbedMark, u'!');
        if (imageDepth > 0) {
            if (type != MD_TEXT_HTML) imageAlt += type == MD_TEXT_ENTITY ? decodeEntity(s) : s;
            return 0;
        }
        switch (type) {
        case MD_TEXT_NORMAL:
            // The run is kept unescaped for the tag search and may arrive in several calls, which
            // is why tags are sought only when it ends. Code, raw HTML and entities never enter
            // it, so #include in a code block makes no tag.
            words += s;
            html += s.toHtmlEscaped();
            break;
        case MD_TEXT_NULLCHAR: html += QChar::ReplacementCharacter; break;
        case MD_TEXT_BR:
            scanTags();
            html += QStringLiteral("<br>");
            break;
        case MD_TEXT_SOFTBR:
            // A line break inside a paragraph separates words, so a tag that opens the next line
            // is still found.
            words += u' ';
            html += u'\n';
            break;
        case MD_TEXT_ENTITY:
        case MD_TEXT_HTML:
            scanTags();
            // Already HTML, so it goes in as it stands; escaping an entity would show its letters
            // instead of its character.
            html += s;
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_LATEXMATH:
            scanTags();
            html += s.toHtmlEscaped();
            break;
        }
        return 0;
    }
};

}  // namespace

// Without a closed block at the top, the whole note is the text and front keeps its default state.
MarkdownNote SplitFrontMatter(const QString& note)
{
    MarkdownNote n;
    qsizetype bodyStart = 0;
    if (const auto lines = frontMatterLines(note, &bodyStart)) {
        n.front = parseFrontMatter(*lines);
        n.text = note.mid(bodyStart);
    } else {
        n.text = note;
    }
    return n;
}

// Needs only the start of a note, but that start must reach the closing rule: a head cut off
// earlier gives an empty FrontMatter, just like a note that has none.
FrontMatter ReadFrontMatter(const QString& head)
{
    const auto lines = frontMatterLines(head, nullptr);
    return lines ? parseFrontMatter(*lines) : FrontMatter{};
}

MarkdownHtml MarkdownToHtml(const QString& markdown, const MarkdownLinks& links)
{
    Renderer r{links, {}, {}, {}};
    // Zeroed, as md4c requires abi_version to be 0 and takes null for callbacks that are not set.
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_WIKILINKS;
    // md4c is a C library and takes plain function pointers, so the lambdas capture nothing and
    // get the Renderer back through the user pointer passed to md_parse.
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->enterBlock(t, d); };
    parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->leaveBlock(t, d); };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->enterSpan(t, d); };
    parser.leave_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->leaveSpan(t, d); };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
        return static_cast<Renderer*>(u)->text(t, s, n);
    };
    QString text = markdown;
    // Done only when the caller can resolve embeds and the note does not use the mark character
    // itself; otherwise "![[" reaches md4c as written.
    if (links.embed && !text.contains(kEmbedMark)) text.replace(QLatin1String("![["), QString(kEmbedMark) + u"[[");
    // md4c works on these bytes by pointer and length, so they need a name that keeps them alive
    // through the parse.
    const QByteArray utf8 = text.toUtf8();
    MarkdownHtml result;
    // The callbacks always return 0, so a failure comes from md4c itself. html and tags then hold
    // whatever was rendered before it, and the caller has to look at ok.
    result.ok = md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &r) == 0;
    // Leaving the document block has already emptied the run after a full parse; this picks up
    // what is left when the parse stopped early.
    r.scanTags();
    result.html = std::move(r.html);
    result.tags = std::move(r.tags);
    return result;
}

// Keeps any value on a single line, which the line-based front matter parser depends on, and uses
// only escapes that unescapeDoubleQuoted understands, so the value reads back the same.
QString YamlQuoted(const QString& value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0x2028:
        // The Unicode line and paragraph separators can count as line breaks in YAML, so they are
        // written as four-digit escapes.
        case 0x2029: out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')); break;
        default:
            // Padded to two digits because the reader takes exactly two after \x: the character 7
            // becomes \x07.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else out += c;
        }
    }
    return out + u'"';
}

}  // namespace qdx
