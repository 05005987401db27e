/*
 * Reads RTF in one pass over a byte buffer and turns it into paragraphs, tables, pictures and
 * notes of a rich document. An opening brace copies the enclosing group's State onto m_stack and a
 * closing one drops it, so formatting and destination end with their group. Control words go to a
 * handler for the group's destination or to the keyword table; plain bytes collect in m_ansi until
 * flushAnsi decodes them and text appends them as runs to m_para. Bytes must be flushed before the
 * state they were read under changes. Results that need a complete group, such as a picture or a
 * note, are taken in popGroup.
 */
#include "richtext/RtfReader.h"

#include "core/AnsiCodePage.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"
#include "richtext/RtfParser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace qdx {

using namespace detail;

namespace rtf {

// Builds at the end of the document, so text already there stays in front. The builder is told
// whether the document is empty, in which case the first paragraph takes over the existing block
// instead of adding one.
Parser::Parser(RichDocument& doc, QString& error)
    : m_doc(doc), m_error(error), m_builder(
                                      doc,
                                      [&] {
                                          // Uses the parameter and not m_doc, so the result does
                                          // not depend on the order the members are declared in.
                                          QTextCursor c(doc.textDocument());
                                          c.movePosition(QTextCursor::End);
                                          return c;
                                      }(),
                                      doc.isEmpty())
{
    // Stands until \ansicpg or \mac replaces it, and applies to text whose font gives no code page
    // of its own.
    m_codePage = ansiCodePage();
}

// Expects "{\rtf" after optional blanks and otherwise fails with the document untouched. A failure
// later, inside parse, comes after groups may already have been read, so false does not mean that
// nothing was inserted.
bool Parser::run(const QByteArray& data)
{
    // The cursor points straight into the caller's array, which therefore has to stay alive and
    // unchanged until run returns.
    m_p = data.constData();
    m_end = m_p + data.size();
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\r' || *m_p == '\n' || *m_p == '\t')) ++m_p;
    // The length is tested first so that memcmp stays inside the buffer. The header is not
    // consumed: parse meets the same brace again and pushes the first State for it, and the word
    // "rtf" is then ignored as one the table does not hold.
    if (m_end - m_p < 5 || std::memcmp(m_p, "{\\rtf", 5) != 0) return fail(QStringLiteral("Not an RTF document"));
    // One edit block: outside one, every insertion lays out its whole paragraph again to
    // place the cursor, which reading never needs.
    QTextCursor group(m_doc.textDocument());
    group.beginEditBlock();
    bool ok = parse();
    // Runs after a failed parse as well, and before the edit block closes so that its own
    // insertions fall inside the block.
    finish();
    group.endEditBlock();
    return ok;
}

bool Parser::fail(const QString& why)
{
    m_error = why;
    return false;
}

// ------------------------------------------------------------ tokens

bool Parser::parse()
{
    // Each pass consumes one token: a brace, a control word or symbol, a line break, or a run of
    // plain bytes.
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            // Bytes collected so far belong to the group being left or interrupted, so they are
            // turned into text while its State is still on top.
            flushAnsi();
            // Inside a skipped group nothing is read: its groups are only counted.
            if (!m_stack.isEmpty() && m_stack.last().dest == Dest::Skip) {
                // For {\info{a}{b}} the inner braces move the count 0, 1, 0, 1, 0, and the last
                // brace, met at 0, pops the group that was marked Skip. Groups counted here put
                // nothing on the stack and so do not add to its depth.
                ++m_skippedDepth;
                continue;
            }
            if (int(m_stack.size()) >= RtfReader::kMaxDepth)
                return fail(QStringLiteral("RTF groups are nested too deeply"));
            // The new group starts as a copy of its parent, which is how formatting, field index,
            // link and destination are inherited.
            State s = m_stack.isEmpty() ? State() : m_stack.last();
            // \* speaks of the first word after it in its own group, so it must not pass to a
            // nested one.
            s.star = false;
            m_stack.append(s);
            m_skip = 0;
        } else if (c == '}') {
            ++m_p;
            flushAnsi();
            if (m_skippedDepth > 0) {
                --m_skippedDepth;
                continue;
            }
            if (m_stack.isEmpty()) return true;
            popGroup();
            m_skip = 0;
            // Whatever follows the outermost group is left unread.
            if (m_stack.isEmpty()) return true;  // the document's own group ended
        } else if (c == '\\') {
            ++m_p;
            if (!controlWord()) return false;
        } else if (c == '\r' || c == '\n') {
            // A raw line break in RTF is no text, and it may fall in the middle of a sentence. It
            // neither flushes the pending bytes nor uses up a skipped character.
            ++m_p;
        } else {
            if (m_stack.isEmpty()) return fail(QStringLiteral("Text outside the RTF document"));
            // A run of plain bytes.
            const char* start = m_p;
            while (m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}' && *m_p != '\r' && *m_p != '\n') ++m_p;
            plainBytes(start, m_p);
        }
    }
    return true;  // a missing closing brace is tolerated
}

// Entered with m_p just past the backslash. For "\li-720 x" the word is "li", the parameter -720,
// the space is consumed and m_p stops at x. False means that reading has failed.
bool Parser::controlWord()
{
    if (m_p >= m_end) return true;
    const char c = *m_p;
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_p;
        // Escaped bytes join the pending ones undecoded, because a double-byte character can
        // arrive as two escapes: \'82\'a0 is a single Shift-JIS character, and decoding after the
        // first half would break it.
        if (c != '\'' && c != '\\' && c != '{' && c != '}') flushAnsi();
        return controlSymbol(c);
    }
    // Text read so far belongs to the formatting before this word.
    flushAnsi();
    // At most 32 letters are taken. The view made from them points into the input, so a handler
    // that wants to keep the word has to copy it.
    const char* start = m_p;
    while (m_p < m_end && std::isalpha(static_cast<unsigned char>(*m_p)) && m_p - start < 32) ++m_p;
    const std::string_view word(start, size_t(m_p - start));
    bool hasParam = false;
    long long param = 0;
    bool neg = false;
    if (m_p < m_end && *m_p == '-') {
        neg = true;
        ++m_p;
    }
    int digits = 0;
    while (m_p < m_end && std::isdigit(static_cast<unsigned char>(*m_p))) {
        // Ten digits fit easily in a long long. Further digits are passed over but not added, so
        // 12345678901 is taken as 1234567890 before clamping.
        if (digits < 10) param = param * 10 + (*m_p - '0');
        ++digits;
        ++m_p;
    }
    hasParam = digits > 0;
    if (neg) param = -param;
    // The range is symmetric, so a handler can negate the int it gets without overflow; 9999999999
    // arrives as 2147483647.
    param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);
    // One space after a word belongs to the word. A second one is text.
    if (m_p < m_end && *m_p == ' ') ++m_p;
    // \bin is dealt with ahead of the destination handlers, so its payload is stepped over in
    // skipped groups too; otherwise a brace byte within it would be counted as a group.
    return word == "bin" ? binary(hasParam ? int(param) : 0) : handleWord(word, hasParam, int(param));
}

// Moves over n raw bytes and keeps them if the group is a picture. A length that is negative or
// larger than what is left stops the reading, since no later token could be located.
bool Parser::binary(int n)
{
    if (n < 0 || n > m_end - m_p)
        return fail(QStringLiteral("The RTF document is damaged (binary data runs past its end)"));
    if (!m_stack.isEmpty() && m_stack.last().dest == Dest::Pict) m_pict.bin.append(m_p, n);
    m_p += n;
    return true;
}

// m_p is already past the symbol. For \' the two hex digits still have to be consumed here.
bool Parser::controlSymbol(char c)
{
    if (m_stack.isEmpty()) return true;
    switch (c) {
    case '\'': {
        if (m_end - m_p < 2) return true;
        const QByteArray hex(m_p, 2);
        // Both characters are consumed before they are checked, so a pair that is no hex number
        // disappears instead of turning into text.
        m_p += 2;
        bool ok = false;
        const int v = hex.toInt(&ok, 16);
        if (!ok) return true;
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        const char b = char(v);
        textBytes(&b, &b + 1);
        return true;
    }
    // Only recorded here; handleWord reads and clears it at the next word.
    case '*': m_stack.last().star = true; return true;
    case '\\':
    case '{':
    case '}': {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        // The escaped character is a literal byte. It takes the same way as plain bytes, so it
        // also reaches font names, field instructions and list texts.
        textBytes(&c, &c + 1);
        return true;
    }
    // This is already Unicode and so goes to text directly. controlWord has flushed the pending
    // bytes, which keeps the order.
    case '~': text(QString(QChar::Nbsp)); return true;
    case '_': text(QString(QChar(0x2011))); return true;
    case '\r':
    // A backslash before a line break means \par. With CR LF the LF is left for parse, which drops
    // it, so one paragraph ends and not two.
    case '\n': endParagraph(); return true;
    case '\t': text(QStringLiteral("\t")); return true;
    default: return true;  // \- optional hyphen, \: index, \| formula
    }
}

// ------------------------------------------------------------ words

// The control words of the text (and of a field's instruction, read like it), each with what
// it does: one table, written grouped by meaning, sorted by name when compiled.
struct Parser::Words {
    using WordAction = void (*)(Parser& p, State& s, int n, bool hasParam);
    // One row of the table. The action gets the parser, the state of the current group, the
    // parameter (0 if none was written) and whether one was written, as \b and \b0 differ in just
    // that.
    struct Keyword {
        std::string_view name;
        WordAction act;
        // A destination, or a word that starts one: it acts after \* too.
        bool destination = false;
    };

    // The class a member pointer points into.
    template <typename M>
    struct MemberOf;
    // Takes a member pointer type apart: for &CharProps::bold, C is CharProps and V is bool, and
    // owner chooses the record by C.
    template <typename C, typename V>
    struct MemberOf<V C::*> {
        using Class = C;
    };

    // The record a property word sets: the group's character or paragraph properties, the
    // group itself, the cell being defined, or the parser.
    template <auto Member>
    static auto& owner(Parser& p, State& s)
    {
        using C = typename MemberOf<decltype(Member)>::Class;
        // Decided at compile time, and returned by reference so that the caller writes to the live
        // record. A member of a class not listed falls through to the parser and does not compile
        // until a branch is added for it.
        if constexpr (std::is_same_v<C, CharProps>) return s.chr;
        else if constexpr (std::is_same_v<C, ParaProps>) return s.para;
        else if constexpr (std::is_same_v<C, State>) return s;
        else if constexpr (std::is_same_v<C, CellDef>) return p.m_pendingDef;
        else return p;
    }

    // Changes the current group alone; the parent's destination is in force again once the group
    // closes.
    template <Dest D>
    static void to(Parser&, State& s, int, bool)
    {
        s.dest = D;
    }

    // On unless the parameter is 0.
    template <auto Member>
    static void flag(Parser& p, State& s, int n, bool hasParam)
    {
        // \b and \b1 turn bold on, \b0 turns it off.
        owner<Member>(p, s).*Member = !hasParam || n != 0;
    }

    template <auto Member, auto Value>
    static void set(Parser& p, State& s, int, bool)
    {
        owner<Member>(p, s).*Member = Value;
    }

    // The parameter (Default without one), bounded.
    template <auto Member, int Low = INT_MIN, int High = INT_MAX, int Default = 0>
    static void value(Parser& p, State& s, int n, bool hasParam)
    {
        owner<Member>(p, s).*Member = std::clamp(hasParam ? n : Default, Low, High);
    }

    // Goes through text, so the character takes the current formatting and is dropped where text
    // is hidden or not wanted.
    template <char16_t C>
    static void symbol(Parser& p, State&, int, bool)
    {
        p.text(QString(QChar(C)));
    }

    // The leader waits in the paragraph properties for the next \tx, which takes it and clears it.
    template <char16_t C>
    static void leader(Parser&, State& s, int, bool)
    {
        s.para.tabLeader = QString(QChar(C));
    }

    // Leaves the destination as it is, so the group's content is read like its parent's. The entry
    // is still needed: without it \*\shppict would count as unknown and be skipped with the
    // picture in it.
    static void ignore(Parser&, State&, int, bool) {}

    // Noting the side matters because \brdrnone names none: it applies to the border word before
    // it. A side other than the bottom also keeps the paragraph from standing for a horizontal
    // line.
    static void borderSide(Parser&, State& s, int, bool)
    {
        s.para.borderOther = true;
        s.para.borderSide = 2;
    }
    // Side -1 keeps a \brdrnone written for a cell or row border from clearing the paragraph's own
    // bottom border.
    static void cellBorder(Parser&, State& s, int, bool) { s.para.borderSide = -1; }
    // \brdrb\brdrnone sets the bottom border and takes it back; after \brdrt the same word changes
    // nothing.
    static void noBorder(Parser&, State& s, int, bool)
    {
        if (s.para.borderSide == 1) s.para.borderBottom = false;
    }

    // Sorting at compile time lets the table below be written in order of meaning while find
    // searches it by halves.
    template <size_t N>
    static constexpr std::array<Keyword, N> byName(std::array<Keyword, N> table)
    {
        std::sort(table.begin(), table.end(), [](const Keyword& a, const Keyword& b) { return a.name < b.name; });
        return table;
    }

    // Gives a pointer into the static table, or null for an unknown word. The match is exact and
    // case matters, as "mmathPr" shows.
    static const Keyword* find(std::string_view w)
    {
        static constexpr auto kWords = byName(std::to_array<Keyword>({
            // Destinations.
            {"fonttbl", to<Dest::FontTable>, true},
            {"colortbl",
             [](Parser& p, State& s, int, bool) {
                 // A colour table replaces an earlier one, so that \cf numbers count from its own
                 // first entry.
                 p.m_colors.clear();
                 p.m_colorStarted = false;
                 s.dest = Dest::ColorTable;
             },
             true},
            {"pict",
             [](Parser& p, State& s, int, bool) {
                 // Size, scale and data of the picture before must not carry over to this one.
                 p.m_pict = Pict();
                 s.dest = Dest::Pict;
             },
             true},
            {"shp",
             [](Parser& p, State& s, int, bool) {
                 p.m_shape = Shape();
                 s.dest = Dest::Shape;
             },
             true},
            {"shpgrp",
             [](Parser& p, State& s, int, bool) {
                 p.m_shape = Shape();
                 s.dest = Dest::Shape;
             },
             true},
            {"footnote",
             [](Parser& p, State& s, int, bool) {
                 // There is one stash for the interrupted paragraph, so a note inside a note is
                 // skipped and does not overwrite it.
                 if (s.note) s.dest = Dest::Skip;
                 else p.startNote();
             },
             true},
            {"chftn",
             [](Parser& p, State& s, int, bool) {
                 // The mark in the body raises the number and the mark inside the note repeats it:
                 // the first note shows 1 in both places. A note whose body has no mark still
                 // shows at least 1.
                 if (!s.note) ++p.m_noteNo;
                 p.text(QString::number(std::max(1, p.m_noteNo)));
             },
             true},
            {"field",
             [](Parser& p, State& s, int, bool) {
                 // Every field gets its own slot, and nested groups inherit the index. That is how
                 // the instruction group and the result group, which are siblings, come to share
                 // one string.
                 p.m_fields.append(QString());
                 s.field = int(p.m_fields.size() - 1);
             },
             true},
            {"fldinst", to<Dest::FldInst>, true},
            {"fldrslt",
             [](Parser& p, State& s, int, bool) {
                 // The result is read as ordinary text, which also lets it hold paragraphs and
                 // pictures.
                 s.dest = Dest::Normal;
                 // The target is worked out now, so the instruction has to come before the result.
                 // The tag is part of the group's state and reaches the result's runs through
                 // text.
                 if (s.field >= 0) s.tag = hyperlinkTarget(p.m_fields[s.field]);
             },
             true},
            {"listtable", to<Dest::ListTable>, true},
            {"stylesheet",
             [](Parser& p, State& s, int, bool) {
                 // A style that gives no number is number 0, so names count for 0 until an \s says
                 // otherwise.
                 p.m_sheetStyle = 0;
                 s.dest = Dest::StyleSheet;
             },
             true},
            {"listoverridetable", to<Dest::ListOverride>, true},
            {"pn", to<Dest::Pn>, true},
            {"object", to<Dest::Object>, true},
            // Containers whose content we read.
            {"shppict", ignore, true},
            {"shprslt", ignore, true},
            // Destinations skipped whole.
            {"info", to<Dest::Skip>, true},
            {"header", to<Dest::Skip>, true},
            {"headerl", to<Dest::Skip>, true},
            {"headerr", to<Dest::Skip>, true},
            {"headerf", to<Dest::Skip>, true},
            {"footer", to<Dest::Skip>, true},
            {"footerl", to<Dest::Skip>, true},
            {"footerr", to<Dest::Skip>, true},
            {"footerf", to<Dest::Skip>, true},
            {"annotation", to<Dest::Skip>, true},
            {"pntext", to<Dest::Skip>, true},
            {"listtext", to<Dest::Skip>, true},
            {"nonshppict", to<Dest::Skip>, true},
            {"xe", to<Dest::Skip>, true},
            {"tc", to<Dest::Skip>, true},
            {"themedata", to<Dest::Skip>, true},
            {"colorschememapping", to<Dest::Skip>, true},
            {"latentstyles", to<Dest::Skip>, true},
            {"datastore", to<Dest::Skip>, true},
            {"rsidtbl", to<Dest::Skip>, true},
            {"generator", to<Dest::Skip>, true},
            {"pgdsctbl", to<Dest::Skip>, true},
            {"filetbl", to<Dest::Skip>, true},
            {"revtbl", to<Dest::Skip>, true},
            {"fchars", to<Dest::Skip>, true},
            {"lchars", to<Dest::Skip>, true},
            {"private", to<Dest::Skip>, true},
            {"userprops", to<Dest::Skip>, true},
            {"docvar", to<Dest::Skip>, true},
            {"bkmkstart", to<Dest::Skip>, true},
            {"bkmkend", to<Dest::Skip>, true},
            {"atnid", to<Dest::Skip>, true},
            {"atnauthor", to<Dest::Skip>, true},
            {"template", to<Dest::Skip>, true},
            {"mmathPr", to<Dest::Skip>, true},
            {"xmlnstbl", to<Dest::Skip>, true},
            {"wgrffmtfilter", to<Dest::Skip>, true},
            {"pnseclvl",
             [](Parser&, State& s, int n, bool) {
                 // A section's definition of a Word 6 outline level, read as a number's.
                 s.dest = n >= 1 && n <= 9 ? Dest::Pn : Dest::Skip;
                 // A number above 0 tells popGroup to file the group as a section's definition and
                 // not to hand it to a paragraph. Numbers outside 1 to 9 were sent to Skip, so
                 // they never become an index there.
                 s.pnSection = n;
                 // The group began as a copy of the surrounding paragraph's properties, so an
                 // inherited number must be cleared before the definition is read.
                 s.para.pnType = -1;
                 s.para.pnStart = 1;
                 s.para.pnBefore.clear();
                 s.para.pnAfter.clear();
             },
             true},
            {"listpicture", to<Dest::Skip>, true},
            {"objdata", to<Dest::Skip>, true},
            {"do", to<Dest::Skip>, true},
            {"nonesttables", to<Dest::Skip>, true},  // the text of readers that cannot nest tables
            {"sp", to<Dest::Skip>, true},
            {"pntxta", to<Dest::Skip>, true},
            {"pntxtb", to<Dest::Skip>, true},

            // Character formatting.
            {"plain",
             [](Parser& p, State& s, int, bool) {
                 // \plain goes back to the document's default font, not to the -1 that a fresh
                 // CharProps holds.
                 s.chr = CharProps();
                 s.chr.font = p.m_defaultFont;
             }},
            {"f", value<&CharProps::font>},
            {"fs", value<&CharProps::halfPoints, 2, 3276>},
            {"b", flag<&CharProps::bold>},
            {"i", flag<&CharProps::italic>},
            {"ul", flag<&CharProps::underline>},
            {"uld", flag<&CharProps::underline>},
            {"uldb", flag<&CharProps::underline>},
            {"uldash", flag<&CharProps::underline>},
            {"ulw", flag<&CharProps::underline>},
            {"ulth", flag<&CharProps::underline>},
            {"ulwave", flag<&CharProps::underline>},
            {"ulnone", set<&CharProps::underline, false>},
            {"strike", flag<&CharProps::strike>},
            {"striked", flag<&CharProps::strike>},
            {"v", flag<&CharProps::hidden>},
            {"super", set<&CharProps::script, ScriptType::Superscript>},
            {"sub", set<&CharProps::script, ScriptType::Subscript>},
            {"nosupersub",
             [](Parser&, State& s, int, bool) {
                 // Script and raised or lowered position are separate fields, and both have to go
                 // for the text to return to the baseline.
                 s.chr.script = ScriptType::Normal;
                 s.chr.up = 0;
             }},
            // Bounded before anything scales them: beyond these no text is readable anyway.
            {"up", value<&CharProps::up, -32767, 32767, 6>},
            {"dn", [](Parser&, State& s, int n, bool hasParam) { s.chr.up = -(hasParam ? std::clamp(n, -32767, 32767) : 6); }},
            {"cf", value<&CharProps::fg>},
            {"cb", value<&CharProps::bg>},
            {"highlight", value<&CharProps::bg>},
            {"chcbpat", value<&CharProps::bg>},
            {"expndtw", value<&CharProps::spacing>},
            {"expnd", [](Parser&, State& s, int n, bool) { s.chr.spacing = std::clamp(n, -100000, 100000) * 5; }},
            {"charscalex", value<&CharProps::scale, 1, 600>},

            // Paragraph formatting.
            {"pard", [](Parser&, State& s, int, bool) { s.para = ParaProps(); }},
            {"ql", set<&ParaProps::align, int(ParaAlignment::Left)>},
            {"qr", set<&ParaProps::align, int(ParaAlignment::Right)>},
            {"qc", set<&ParaProps::align, int(ParaAlignment::Center)>},
            {"qj", set<&ParaProps::align, int(ParaAlignment::Justify)>},
            {"qd", set<&ParaProps::align, int(ParaAlignment::Justify)>},
            {"li", value<&ParaProps::li>},
            {"ri", value<&ParaProps::ri>},
            {"fi", value<&ParaProps::fi>},
            {"sb", value<&ParaProps::sb>},
            {"sa", value<&ParaProps::sa>},
            {"sl", value<&ParaProps::sl, -1000000, 1000000>},
            {"slmult", [](Parser&, State& s, int n, bool) { s.para.slmult = n != 0; }},
            {"keep", set<&ParaProps::keep, true>},
            {"keepn", set<&ParaProps::keepn, true>},
            {"pagebb", set<&ParaProps::pagebb, true>},
            {"intbl", set<&ParaProps::intbl, true>},
            {"itap", value<&ParaProps::itap, 0, kMaxNesting>},
            {"brdrb",
             [](Parser&, State& s, int, bool) {
                 // The flag says that there is a bottom border, the side that a following
                 // \brdrnone would mean this one.
                 s.para.borderBottom = true;
                 s.para.borderSide = 1;
             }},
            {"brdrt", borderSide},
            {"brdrl", borderSide},
            {"brdrr", borderSide},
            {"box", borderSide},
            {"brdrbtw", borderSide},
            {"brdrbar", borderSide},
            {"brdrnone", noBorder},
            {"brdrnil", noBorder},
            {"clbrdrt", cellBorder},
            {"clbrdrb", cellBorder},
            {"clbrdrl", cellBorder},
            {"clbrdrr", cellBorder},
            {"trbrdrt", cellBorder},
            {"trbrdrb", cellBorder},
            {"trbrdrl", cellBorder},
            {"trbrdrr", cellBorder},
            {"trbrdrh", cellBorder},
            {"trbrdrv", cellBorder},
            {"ls", value<&ParaProps::ls>},
            {"ilvl", value<&ParaProps::ilvl, 0, 8>},
            {"cbpat", value<&ParaProps::cbpat>},
            {"outlinelevel", value<&ParaProps::outline>},
            {"s", value<&ParaProps::style>},
            {"tqr", set<&ParaProps::tabAlign, 1>},
            {"tqc", set<&ParaProps::tabAlign, 2>},
            {"tqdec", set<&ParaProps::tabAlign, 3>},
            {"tldot", leader<u'.'>},
            {"tlmdot", leader<u'\u00B7'>},
            {"tlhyph", leader<u'-'>},
            {"tlul", leader<u'_'>},
            {"tlth", leader<u'_'>},
            {"tleq", leader<u'='>},
            {"tx",
             [](Parser&, State& s, int n, bool) {
                 // A list's own stop at 0 places no text.
                 if (n > 0 && s.para.tabs.size() < 64) s.para.tabs.append({n / 20.0, s.para.tabAlign, s.para.tabLeader});
                 // Alignment and leader hold for one stop, so they are reset even when the stop is
                 // not kept. \tqr\tldot\tx9360 adds a stop at 468 points, since 9360 / 20 = 468,
                 // with alignment 1 and a dotted leader.
                 s.para.tabAlign = 0;
                 s.para.tabLeader.clear();
             }},
            {"tb",
             [](Parser&, State& s, int, bool) {
                 // Bar tabs place no text either.
                 s.para.tabAlign = 0;
                 // Otherwise an alignment or leader written for the bar would move on to the next
                 // \tx.
                 s.para.tabLeader.clear();
             }},

            // Document.
            {"ansicpg",
             [](Parser& p, State&, int n, bool) {
                 // \ansicpg1252 becomes "CP1252"; 0 or a missing parameter leaves the code page as
                 // it was.
                 if (n > 0) p.m_codePage = QStringLiteral("CP%1").arg(n);
             }},
            {"mac", [](Parser& p, State&, int, bool) { p.m_codePage = QStringLiteral("MACINTOSH"); }},
            {"deff", value<&Parser::m_defaultFont>},
            {"uc", value<&State::uc, 0, 10>},
            {"u",
             [](Parser& p, State& s, int n, bool) {
                 // The parameter is a signed 16-bit number, so characters above 32767 come out
                 // negative: -3913 + 65536 = 61623, which is U+F0B7.
                 p.text(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
                 p.m_skip = s.uc;
             }},

            // Breaks and special characters.
            {"par", [](Parser& p, State&, int, bool) { p.endParagraph(); }},
            {"sect", [](Parser& p, State&, int, bool) { p.endParagraph(); }},
            {"line", symbol<QChar::LineSeparator>},
            {"tab", symbol<u'\t'>},
            {"page",
             [](Parser& p, State&, int, bool) {
                 // Text before the break is closed off as its own paragraph, so that the break
                 // falls in front of what follows. With no runs waiting the flag alone is set, and
                 // no empty paragraph arises.
                 if (!p.m_para.runs.isEmpty()) p.endParagraph();
                 p.m_pageBreak = true;
             }},
            {"cell", [](Parser& p, State&, int, bool) { p.endCell(1); }},
            {"nestcell", [](Parser& p, State&, int, bool) { p.endCell(std::max(2, p.pendingDepth())); }},
            {"row", [](Parser& p, State&, int, bool) { p.endRow(1); }},
            {"nestrow", [](Parser& p, State&, int, bool) { p.endRow(std::max(2, p.pendingDepth())); }},
            {"nesttableprops",
             [](Parser& p, State& s, int, bool) {
                 // A second \nesttableprops in the same group must not save again, or the nested
                 // row's definitions would replace the outer row's in m_outerRow.
                 if (s.nestProps) return;
                 s.nestProps = true;
                 // Both rows are defined through the same members, so the outer row's are set
                 // aside here; popGroup puts them back when the group closes.
                 p.m_outerRow = {p.m_defs, p.m_pendingDef, p.m_rowLeft};
                 p.m_defs.clear();
                 p.m_pendingDef = CellDef();
                 p.m_rowLeft = 0;
             },
             true},
            {"trowd",
             [](Parser& p, State&, int, bool) {
                 // Starts a row definition from nothing. Without a new \trowd the definitions
                 // stay, and the following rows share them.
                 p.m_defs.clear();
                 p.m_pendingDef = CellDef();
                 p.m_rowLeft = 0;
             }},
            {"trleft", value<&Parser::m_rowLeft>},
            {"clcbpat", value<&CellDef::background>},
            {"clcfpat", value<&CellDef::pattern>},
            {"clshdng", value<&CellDef::shading, 0, 10000>},
            {"clmgf", set<&CellDef::hMergeFirst, true>},
            {"clmrg", set<&CellDef::hMerge, true>},
            {"clvmgf", set<&CellDef::vMergeFirst, true>},
            {"clvmrg", set<&CellDef::vMerge, true>},
            {"cellx",
             [](Parser& p, State&, int n, bool) {
                 // \cellx comes last in a cell's definition: the cell words before it have filled
                 // m_pendingDef, which is now stored and emptied for the next cell. Past
                 // kMaxColumns it is dropped but still emptied.
                 p.m_pendingDef.right = n;
                 if (p.m_defs.size() < kMaxColumns) p.m_defs.append(p.m_pendingDef);
                 p.m_pendingDef = CellDef();
             }},
            {"emdash", symbol<0x2014>},
            {"endash", symbol<0x2013>},
            {"bullet", symbol<0x2022>},
            {"lquote", symbol<0x2018>},
            {"rquote", symbol<0x2019>},
            {"ldblquote", symbol<0x201C>},
            {"rdblquote", symbol<0x201D>},
            {"emspace", symbol<0x2003>},
            {"enspace", symbol<0x2002>},
        }));
        // Equal names lie side by side after sorting, so comparing neighbours is enough. The
        // search would find just one of two equal entries and leave the other without effect.
        static_assert(
            std::adjacent_find(kWords.begin(), kWords.end(),
                               [](const Keyword& a, const Keyword& b) { return a.name == b.name; }) == kWords.end(),
            "a control word is in the table twice");
        // Finds the first name not less than w, which may be a different word or the end; both are
        // checked before the entry is returned.
        const auto it = std::lower_bound(kWords.begin(), kWords.end(), w,
                                         [](const Keyword& k, std::string_view name) { return k.name < name; });
        return it != kWords.end() && it->name == w ? &*it : nullptr;
    }
};

// Destinations with a vocabulary of their own are served first, because a word can mean something
// else there: \f in the font table starts an entry, while in text it selects a font. Unknown words
// are ignored, so reading goes on.
bool Parser::handleWord(std::string_view w, bool hasParam, int n)
{
    if (m_stack.isEmpty()) return true;
    State& s = m_stack.last();
    const bool star = s.star;
    // Cleared before the word acts, so that \* covers this one word and not the next in the group.
    s.star = false;
    if (s.dest == Dest::Skip) return true;
    // Of an embedded object just the \result group is read, as normal text. The rest is dropped,
    // since textBytes has no case for Object.
    if (s.dest == Dest::Object) {
        if (w == "result") s.dest = Dest::Normal;
        return true;
    }
    if (s.dest == Dest::Pict) return pictWord(w, n, star);
    if (s.dest == Dest::Shape || s.dest == Dest::ShapeName) return shapeWord(w, n, star);
    if (s.dest == Dest::StyleSheet) {
        // Paragraph styles alone are wanted. For character, section and table styles -1 makes
        // textBytes ignore the name that follows.
        if (w == "s") m_sheetStyle = n;
        else if (w == "cs" || w == "ds" || w == "ts" || w == "tsrowd") m_sheetStyle = -1;
        return true;
    }
    if (s.dest == Dest::LevelText) {
        if (w == "u" && !m_listDef.levels.isEmpty()) {
            // This destination does not pass through text, so the character is added to the level
            // here, with the same wrap for negative numbers and the same skipping of substitutes.
            m_listDef.levels.last().text += QChar(char16_t(n < 0 ? n + 65536 : n));
            m_skip = s.uc;
        }
        return true;
    }
    if (s.dest == Dest::FontTable) return fontWord(w, n, star);
    if (s.dest == Dest::ColorTable) return colorWord(w, n);
    if (s.dest == Dest::ListTable) return listWord(w, n, star);
    if (s.dest == Dest::ListOverride) {
        // The list id has to come before the \ls it belongs to: \listid5\ls1 stores 1 to 5.
        if (w == "listid") m_overrideListId = n;
        else if (w == "ls") m_overrides.insert(n, m_overrideListId);
        return true;
    }
    if (s.dest == Dest::Pn) return pnWord(w, n, star);

    const Words::Keyword* k = Words::find(w);
    // After \*, a word that names no destination we know makes its group one to skip.
    if (star && !(k && k->destination)) return dest(Dest::Skip);
    // What is left is normal text, a field or a number's text. The action may change the
    // destination, which applies from the next token on.
    if (k) k->act(*this, s, n, hasParam);
    return true;
}

// Returns true so that handleWord can hand the result straight back: skipping a group is no
// failure.
bool Parser::dest(Dest d)
{
    m_stack.last().dest = d;
    return true;
}

// Collects what describes the picture. These words may come in any order and before the data, so
// nothing is made until the group closes and popGroup calls picture.
bool Parser::pictWord(std::string_view w, int n, bool star)
{
    if (w == "pngblip") m_pict.format = QStringLiteral("png");
    else if (w == "jpegblip") m_pict.format = QStringLiteral("jpeg");
    else if (w == "emfblip") m_pict.unsupported = QStringLiteral("EMF");
    else if (w == "wmetafile") m_pict.unsupported = QStringLiteral("WMF");
    else if (w == "macpict") m_pict.unsupported = QStringLiteral("PICT");
    else if (w == "pmmetafile") m_pict.unsupported = QStringLiteral("OS/2 metafile");
    else if (w == "dibitmap" || w == "wbitmap") m_pict.unsupported = QStringLiteral("BMP");
    else if (w == "picwgoal") m_pict.wgoal = n;
    else if (w == "pichgoal") m_pict.hgoal = n;
    else if (w == "picscalex") m_pict.scalex = std::clamp(n, 1, 1000);
    else if (w == "picscaley") m_pict.scaley = std::clamp(n, 1, 1000);
    else if (w == "picw") m_pict.w = n;
    else if (w == "pich") m_pict.h = n;
    // \*\picprop, \*\blipuid: their text is no picture data.
    else if (star) m_stack.last().dest = Dest::Skip;
    return true;
}

// Of a drawing shape only its bounds and its picture are read; the picture of a
// shape's "pib" property is read as any other.
bool Parser::shapeWord(std::string_view w, int n, bool star)
{
    State& s = m_stack.last();
    // These are containers, passed through even after \*, because the property that holds the
    // picture lies inside them.
    if (w == "shpinst" || w == "sp" || w == "shp" || w == "shpgrp") return true;
    if (w == "shpleft") m_shape.left = n;
    else if (w == "shptop") m_shape.top = n;
    else if (w == "shpright") m_shape.right = n;
    else if (w == "shpbottom") m_shape.bottom = n;
    else if (w == "sn") {
        // The name arrives as text in the small \sn group, in one or more pieces that are
        // appended, so the previous property's name is removed first.
        m_shape.propertyName.clear();
        s.dest = Dest::ShapeName;
    } else if (w == "sv") {
        // The name decides about the value: {\sn pib}{\sv{\pict ...}} stays in Shape and reaches
        // the picture, while the value of {\sn fillColor}{\sv 255} is skipped. The name has to
        // precede the value.
        s.dest = m_shape.propertyName.trimmed() == QLatin1String("pib") ? Dest::Shape : Dest::Skip;
    } else if (w == "pict") {
        // Pictures in shapes do not reach the keyword table, so the record is reset here as well,
        // and is marked as coming from a shape.
        m_pict = Pict();
        m_pict.inShape = true;
        s.dest = Dest::Pict;
    } else if (star || w == "shprslt" || w == "shptxt") {
        // Inside a shape \shprslt is skipped, though the keyword table reads on through it
        // elsewhere.
        s.dest = Dest::Skip;
    }
    return true;
}

bool Parser::fontWord(std::string_view w, int n, bool star)
{
    if (star) {
        m_stack.last().dest = Dest::Skip;  // \*\panose, \*\falt
    } else if (w == "f") {
        m_curFont = n;
        // \f begins an entry and replaces any earlier font of that number; the charset and the
        // name that follow are stored under m_curFont.
        m_fonts[n] = Font();
    } else if (w == "fcharset") {
        m_fonts[m_curFont].charset = n;
    }
    return true;
}

bool Parser::colorWord(std::string_view w, int n)
{
    const int v = std::clamp(n, 0, 255);
    if (w == "red") m_color.setRed(v);
    else if (w == "green") m_color.setGreen(v);
    else if (w == "blue") m_color.setBlue(v);
    else return true;
    // Tells an empty entry from black. ";\red255\green0\blue0;" gives an invalid colour for entry
    // 0 and red for entry 1.
    m_colorStarted = true;
    return true;
}

bool Parser::listWord(std::string_view w, int n, bool star)
{
    // Null until the first \listlevel. It points into the level list, so it must not be used after
    // the append below.
    LevelDef* level = m_listDef.levels.isEmpty() ? nullptr : &m_listDef.levels.last();
    if (w == "list") {
        m_listDef = ListDef();
    } else if (w == "listlevel") {
        // Nine levels match the range 0 to 8 that \ilvl is held to; further level groups are
        // skipped so that they do not overwrite the ninth.
        if (m_listDef.levels.size() < 9) m_listDef.levels.append(LevelDef());
        else m_stack.last().dest = Dest::Skip;
    } else if (w == "leveltext" && level) {
        level->text.clear();
        m_stack.last().dest = Dest::LevelText;
    } else if (!level) {
        if (w == "listid") {
            if (m_lists.size() < 1000) m_lists.insert(n, m_listDef);
        } else if (star || w == "listname") {
            m_stack.last().dest = Dest::Skip;
        }
    } else if (w == "levelnfc" || w == "levelnfcn") {
        level->nfc = n;
    } else if (w == "levelstartat") {
        level->start = std::clamp(n, 0, 32767);
    } else if (w == "li") {
        level->li = std::clamp(n, -31680, 31680);
    } else if (w == "fi") {
        level->fi = std::clamp(n, -31680, 31680);
    } else if (w == "listid") {
        // Stores a copy of the list as it stands, so the levels have to be read before the id.
        // Once 1000 lists are stored, later ones are left out.
        if (m_lists.size() < 1000) m_lists.insert(n, m_listDef);
    } else if (star || w == "levelnumbers" || w == "listname") {
        m_stack.last().dest = Dest::Skip;
    }
    return true;
}

// Fills the number fields of the \pn group's own copy of the paragraph properties; popGroup passes
// them on to the paragraph.
bool Parser::pnWord(std::string_view w, int n, bool star)
{
    ParaProps& p = m_stack.last().para;
    if (w == "pnlvlblt") p.pnType = int(ListType::Bullet);
    else if (w == "pndec" || w == "pnlvlbody") {
        // \pnlvlbody gives just a default: \pnucrm\pnlvlbody stays upper roman, while \pndec sets
        // decimal whatever came before.
        if (w == "pndec" || p.pnType < 0) p.pnType = int(ListType::Decimal);
    } else if (w == "pnlcltr") p.pnType = int(ListType::LowerAlpha);
    else if (w == "pnucltr") p.pnType = int(ListType::UpperAlpha);
    else if (w == "pnlcrm") p.pnType = int(ListType::LowerRoman);
    else if (w == "pnucrm") p.pnType = int(ListType::UpperRoman);
    else if (w == "pnstart") p.pnStart = std::clamp(n, 0, 32767);
    else if (w == "pnlvl") p.pnLevel = n >= 1 && n <= 9 ? n : 0;
    else if (w == "pntxta" || w == "pntxtb") {
        // The flag tells textBytes which of the two texts to fill. That text is cleared first, as
        // the group may have inherited one.
        m_stack.last().dest = Dest::PnText;
        m_stack.last().pnAfter = w == "pntxta";
        (w == "pntxta" ? p.pnAfter : p.pnBefore).clear();
    } else if (star) m_stack.last().dest = Dest::Skip;
    return true;
}

// A footnote's text goes to the end of the card; the paragraph it interrupts goes on after it.
void Parser::startNote()
{
    // Nested groups inherit the note mark, which is how popGroup knows the outermost group of the
    // note.
    State& s = m_stack.last();
    s.note = true;
    s.dest = Dest::Normal;
    // The paragraph is put aside with its properties because text overwrites all three while the
    // note is read.
    m_noteStash = {m_para, m_paraProps, m_paraChr};
    m_para = Para();
}

// What is left in m_para is taken as the note's paragraph before the interrupted one is put back,
// since both use the same member. A note with no runs at its end adds nothing here.
void Parser::endNote()
{
    if (!m_para.runs.isEmpty() && m_notes.size() < 10000) m_notes.append(takeParagraph());
    m_para = m_noteStash.para;
    m_paraProps = m_noteStash.props;
    m_paraChr = m_noteStash.chr;
}

// Ends the top group and passes on what must outlive it. As children inherit their parent's
// destination, several of the tests below look at the new top as well, so that the work is done
// once, at the outermost group of its kind.
void Parser::popGroup()
{
    const State closed = m_stack.takeLast();
    if (closed.note && (m_stack.isEmpty() || !m_stack.last().note)) endNote();
    if (closed.dest == Dest::Pict && (m_stack.isEmpty() || m_stack.last().dest != Dest::Pict)) picture();
    if (closed.dest == Dest::Pn && closed.pnSection > 0) {
        // Section levels run from 1 to 9 and the array from 0 to 8.
        m_pnSections[closed.pnSection - 1] = closed.para;
    } else if (closed.dest == Dest::Pn && !m_stack.isEmpty()) {
        ParaProps number = closed.para;
        // An outline level takes what the section defines for it, unless the paragraph says.
        if (number.pnLevel > 0 && number.pnType < 0) {
            // For \pnlvl2 without a type this is entry 1, filled by an earlier \pnseclvl2. If
            // there was none, the type stays -1.
            const ParaProps& section = m_pnSections[number.pnLevel - 1];
            number.pnType = section.pnType;
            number.pnStart = section.pnStart;
            number.pnBefore = section.pnBefore;
            number.pnAfter = section.pnAfter;
        }
        // Just the number's fields are copied up, so other paragraph properties changed inside the
        // group end with it.
        m_stack.last().para.pnLevel = number.pnLevel;
        m_stack.last().para.pnType = number.pnType;
        m_stack.last().para.pnStart = number.pnStart;
        m_stack.last().para.pnBefore = number.pnBefore;
        m_stack.last().para.pnAfter = number.pnAfter;
    }
    if (closed.nestProps && (m_stack.isEmpty() || !m_stack.last().nestProps)) {
        // Back to the outer row's definitions, so that the \cellx words and row end that follow
        // work on the outer table again.
        m_defs = m_outerRow.defs;
        m_pendingDef = m_outerRow.pending;
        m_rowLeft = m_outerRow.left;
    }
    if (closed.dest == Dest::PnText && !m_stack.isEmpty()) {
        // The text was added to a copy of the \pn group's properties and has to go up one level
        // before that group closes in turn. Copying both texts loses nothing, as the one not being
        // read was inherited unchanged.
        m_stack.last().para.pnBefore = closed.para.pnBefore;
        m_stack.last().para.pnAfter = closed.para.pnAfter;
    }
    // An instruction can be spread over nested groups, as in {HYPERLINK }{"a"}. Trimming waits for
    // the outermost one, because a space at an inner group's end separates words.
    if (closed.dest == Dest::FldInst && closed.field >= 0 && closed.field < m_fields.size() && !m_stack.isEmpty() &&
        m_stack.last().dest != Dest::FldInst)
        m_fields[closed.field] = m_fields[closed.field].trimmed();
}

// ------------------------------------------------------------ text

void Parser::plainBytes(const char* b, const char* e)
{
    // With m_skip at 1, "?abc" leaves "abc". If the run is shorter than the count, the rest
    // carries over to the next bytes or escapes.
    while (m_skip > 0 && b < e) {
        ++b;
        --m_skip;
    }
    if (b < e) textBytes(b, e);
}

// A font's charset decides its text's code page; the document's only where the font names
// none. Text outside any \f is in the default font.
QString Parser::codePageOf(int font) const
{
    // -1 means that no \f was seen in the group or those around it.
    auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
    if (it != m_fonts.constEnd()) {
        const QString cp = codePageOfCharset(it->charset);
        if (!cp.isEmpty()) return cp;
    }
    return m_codePage;
}

// Sends raw bytes to whatever the current group describes. Pieces can be of any length, as an
// escape ends a run, so each case appends instead of expecting a whole value.
void Parser::textBytes(const char* b, const char* e)
{
    State& s = m_stack.last();
    switch (s.dest) {
    case Dest::FontTable: {
        Font& f = m_fonts[m_curFont];
        for (const char* p = b; p < e; ++p) {
            // The semicolon ends the name, and bytes behind it are ignored. The name is held as
            // Latin-1 until then, one character for one byte, because its code page is applied to
            // the whole.
            if (*p == ';') m_fontDone = true;
            else if (!m_fontDone || f.name.isEmpty()) f.name += QLatin1Char(*p);
        }
        if (m_fontDone) {
            // toLatin1 gives back the original bytes, which are decoded by the font's own charset:
            // a name written in a double-byte code page needs just that.
            f.name = fromAnsi(f.name.toLatin1(), codePageOf(m_curFont)).trimmed();
            m_fontDone = false;
        }
        return;
    }
    case Dest::ColorTable:
        for (const char* p = b; p < e; ++p)
            if (*p == ';' && m_colors.size() < 10000) {
                // A semicolon closes an entry, including an empty one, because colours are
                // referred to by position and leaving one out would shift those after it.
                m_colors.append(m_colorStarted ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorStarted = false;
            }
        return;
    case Dest::Pict:
        // Kept as hex text for picture to decode. A piece that would take the total past 67108864
        // characters is left out.
        if (m_pict.hex.size() + (e - b) <= 64 * 1024 * 1024) m_pict.hex.append(b, e - b);
        return;
    case Dest::StyleSheet:
        // "Heading 1;" names a heading; the name ends at the semicolon.
        if (m_sheetStyle >= 0 && m_sheetStyle < 10000) {
            QString& name = m_styleNames[m_sheetStyle];
            if (name.size() < 64) name += QString::fromLatin1(b, int(e - b));
        }
        return;
    case Dest::ShapeName:
        if (m_shape.propertyName.size() < 64) m_shape.propertyName += QString::fromLatin1(b, int(e - b));
        return;
    case Dest::LevelText:
        if (!m_listDef.levels.isEmpty() && m_listDef.levels.last().text.size() < 64)
            m_listDef.levels.last().text += fromAnsi(QByteArray(b, e - b), m_codePage);
        return;
    case Dest::PnText: {
        QString& t = s.pnAfter ? s.para.pnAfter : s.para.pnBefore;
        // Decoded at once, by the font of the number's own group.
        if (t.size() < 32) t += fromAnsi(QByteArray(b, e - b), codePageOf(s.chr.font));
        return;
    }
    case Dest::FldInst:
        if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096)
            m_fields[s.field] += fromAnsi(QByteArray(b, e - b), m_codePage);
        return;
    case Dest::Normal:
    case Dest::FldRslt: {
        const QString cp = codePageOf(s.chr.font);
        // The buffer holds bytes of one code page. On a change the old bytes are decoded before
        // m_ansiCp is replaced, since flushAnsi reads it.
        if (cp != m_ansiCp) flushAnsi();
        m_ansiCp = cp;
        m_ansi.append(b, e - b);
        return;
    }
    // Skipped groups, embedded objects and list tables end here, so bytes in them vanish.
    default: return;
    }
}

void Parser::flushAnsi()
{
    if (m_ansi.isEmpty()) return;
    // The buffer is emptied before text is called, because text itself decodes bytes it finds
    // waiting and would otherwise add them a second time.
    const QByteArray bytes = m_ansi;
    m_ansi.clear();
    text(fromAnsi(bytes, m_ansiCp));
}

// Adds decoded text to the field instruction or the current paragraph, depending on the top group.
// In other destinations it is dropped, and so is hidden text.
void Parser::text(const QString& t)
{
    if (m_stack.isEmpty()) return;
    const State& s = m_stack.last();
    if (s.dest == Dest::FldInst) {
        if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096) m_fields[s.field] += t;
        return;
    }
    if (s.dest != Dest::Normal || s.chr.hidden || t.isEmpty()) return;
    // Bytes still waiting were read before t and must go in first. The buffer is already empty
    // when text calls itself, so this goes one level deep.
    if (!m_ansi.isEmpty()) {
        const QByteArray bytes = m_ansi;
        m_ansi.clear();
        text(fromAnsi(bytes, m_ansiCp));
    }
    // Noted with every piece of text, so the paragraph is left with the properties that its latest
    // text was read under, even if a \pard follows before the paragraph ends.
    m_paraProps = s.para;
    m_paraChr = s.chr;
    if (!m_para.runs.isEmpty()) {
        Run& last = m_para.runs.last();
        // Text that looks the same and has the same link extends the last run, so that groups and
        // escapes do not break a paragraph into many small runs.
        if (last.kind == Run::Text && last.chr == s.chr && last.tag == s.tag) {
            last.text += t;
            return;
        }
    }
    Run r;
    r.text = t;
    r.chr = s.chr;
    r.tag = s.tag;
    m_para.runs.append(r);
}

// Turns a field instruction into a link: HYPERLINK "a.htm" \l "p2" gives "a.htm#p2". Any other
// kind of field gives an empty string, and its result is then plain text.
QString Parser::hyperlinkTarget(const QString& inst)
{
    const QString t = inst.trimmed();
    if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
    QString rest = t.mid(9).trimmed();
    QString target, anchor;
    while (!rest.isEmpty()) {
        QString token;
        if (rest.startsWith(QLatin1Char('"'))) {
            // A quote that is never closed takes the rest of the instruction, so the loop still
            // ends.
            const int q = int(rest.indexOf(QLatin1Char('"'), 1));
            token = q < 0 ? rest.mid(1) : rest.mid(1, q - 1);
            rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
            // The first argument is the target; later ones are read past.
            if (target.isEmpty()) target = token;
            continue;
        }
        const int sp = int(rest.indexOf(QLatin1Char(' ')));
        token = sp < 0 ? rest : rest.left(sp);
        rest = sp < 0 ? QString() : rest.mid(sp + 1).trimmed();
        // \l names a place within the target. It is kept apart because it may come before the
        // target.
        if (token == QLatin1String("\\l") && rest.startsWith(QLatin1Char('"'))) {
            const int q = int(rest.indexOf(QLatin1Char('"'), 1));
            anchor = q < 0 ? rest.mid(1) : rest.mid(1, q - 1);
            rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
        } else if (token.startsWith(QLatin1Char('\\'))) {
            // Other switches carry one quoted argument.
            if (rest.startsWith(QLatin1Char('"'))) {
                // Dropped together with its switch, so that a screen tip such as \o "Tip" is not
                // taken for the target.
                const int q = int(rest.indexOf(QLatin1Char('"'), 1));
                rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
            }
        } else if (target.isEmpty()) {
            target = token;
        }
    }
    // With no target the anchor stands alone, as "#p2", a place in the same document.
    if (!anchor.isEmpty()) target += QLatin1Char('#') + anchor;
    return target;
}

}  // namespace rtf

using rtf::Parser;

// Keeps a reference, so the document has to outlive the reader.
RtfReader::RtfReader(RichDocument& doc) : m_doc(doc) {}

// A new parser for each call, so fonts, lists and counters do not pass from one text to the next.
// The parser writes its message straight into m_error, which is emptied first and so stays empty
// on success.
bool RtfReader::read(const QByteArray& data)
{
    m_error.clear();
    Parser p(m_doc, m_error);
    return p.run(data);
}

bool RichDocument::loadRtf(const QByteArray& rtf, QString* error)
{
    // Comes before the reader starts, because the parser looks at isEmpty when it is built. The
    // previous content is therefore gone even if the load fails.
    clear();
    RtfReader reader(*this);
    const bool ok = reader.read(rtf);
    if (error) *error = reader.errorString();
    // A new cursor at the start of the document, in place of one that belonged to the earlier
    // content.
    m_cursor = QTextCursor(m_doc.get());
    // The insertions have marked the document as changed, but a document just loaded has no edits
    // to save. This has to come after the reading.
    m_doc->setModified(false);
    return ok;
}

}  // namespace qdx
