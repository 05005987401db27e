/*
 * Reads RTF text and appends its paragraphs, pictures, lists, tables and footnotes to a rich text
 * document. A scanner passes over the bytes once and keeps a stack of group states: an opening
 * brace copies the top state and a closing brace drops it, so formatting and destination end with
 * their group. Control words change the top state, or go to a handler of the destination they
 * stand in, while text gathers as raw bytes, then as runs of one pending paragraph. A finished
 * paragraph goes straight to the builder, or into a cell, a row and a table that is built once
 * text outside it arrives; notes are written last. Fonts, colours and lists are looked up while
 * paragraphs are finished and written, so their tables have to come before the text that uses
 * them.
 */
#include "richtext/RtfReader.h"

#include "core/AnsiCodePage.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace qdx {

using namespace detail;

namespace {

// Where the words and text of a group go. The value lives in State, so a destination ends by
// itself when its group closes; handleWord and textBytes both branch on it.
enum class Dest {
    Normal,
    Skip,
    FontTable,
    ColorTable,
    Pict,
    FldInst,
    FldRslt,
    ListTable,
    ListOverride,
    Pn,
    Object,
    Shape,       // a drawing shape: only its picture (the "pib" property) is read
    ShapeName,   // \sn of a shape property
    LevelText,   // \leveltext of a list level
    StyleSheet,  // only the names of paragraph styles are read, to know the headings
};

// Character formatting in the units of the control words. Font numbers and colour numbers stay
// unresolved here until textStyle looks them up.
struct CharProps {
    int font = -1;
    // 24 half points are 12 points, the size of text for which no \fs was read.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    ScriptType script = ScriptType::Normal;
    int up = 0;  // half points, negative down
    int fg = 0, bg = 0;
    int spacing = 0, scale = 100;
    // Lets text() join neighbouring runs of equal formatting. A field added above takes part here
    // by itself, but it has to be added to the key in textStyle by hand.
    bool operator==(const CharProps&) const = default;
};

// Paragraph formatting as read, with lengths in twips; paraStyle divides them by 20 to get points.
// The value -1 in ls, pnType and outline means that nothing was given.
struct ParaProps {
    int align = 0;  // ParaAlignment
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false, keep = false, keepn = false, pagebb = false, intbl = false;
    int ls = -1, ilvl = 0;
    int pnType = -1, pnStart = 1;
    int cbpat = 0;
    int outline = -1;  // \outlinelevel: a heading
    int style = 0;     // \s
    // Alignment and leader describe the next \tx only and are reset once it has been read.
    int tabAlign = 0;
    QString tabLeader;
    QList<TabStop> tabs;
};

// Everything that a group inherits from the one around it and that is forgotten when it closes.
struct State {
    Dest dest = Dest::Normal;
    CharProps chr;
    ParaProps para;
    int uc = 1;
    // Index into m_fields of the innermost field, or -1 outside of one.
    int field = -1;
    // Link target given to the runs of a field's result; empty for ordinary text.
    QString tag;
    // Set by \* and used up by the next control word of the same group.
    bool star = false;
    bool note = false;  // inside a footnote's text
};

// A stretch of text with one formatting and one link target, or a single picture.
struct Run {
    enum Kind { Text, Picture } kind = Text;
    QString text;
    CharProps chr;
    QString tag;
    PictureData picture;
};

// While a paragraph is being read just its runs fill up; takeParagraph adds the style and list
// numbers and the page break at its end.
struct Para {
    int paraNo = 0;
    int styleNo = 0;
    int listNo = -1, level = 0;
    bool pageBreak = false;
    QList<Run> runs;
};

// Properties of one table cell. They gather in m_pendingDef until \cellx closes the definition.
struct CellDef {
    bool hMergeFirst = false, hMerge = false, vMergeFirst = false, vMerge = false;
    int right = -1;                                 // \cellx: the cell's right boundary in twips
    int background = 0, pattern = 0, shading = -1;  // \clcbpat, \clcfpat, \clshdng
};

// Cells and definitions belong together by index, but their counts can differ, so code that pairs
// them has to check the index against both lists.
struct TableRow {
    QList<QList<Para>> cells;
    QList<CellDef> defs;
    int left = 0;  // \trleft
};

// One font table entry; the charset chooses the code page for bytes written in this font.
struct Font {
    QString name;
    int charset = 0;
};

// A picture being read. Its data comes as hexadecimal text or as raw \bin bytes, and picture()
// prefers the raw bytes when there are some.
struct Pict {
    QString format;
    QString unsupported;  // the name of a kind we do not show (WMF, EMF, ...)
    bool inShape = false;
    QByteArray hex;
    QByteArray bin;
    // The goal sizes are in twips, the scales in percent.
    int wgoal = 0, hgoal = 0, scalex = 100, scaley = 100, w = 0, h = 0;
};

// One level of a list as the list table gives it; listLevel translates it into the document's own
// form.
struct LevelDef {
    int nfc = 0;
    int start = 1;
    int li = 0, fi = 0;
    QString text;  // \leveltext without its length: number placeholders are the characters 0-8
};

// The position in this list is the level number that \ilvl refers to; listWord keeps at most nine.
struct ListDef {
    QList<LevelDef> levels;
};

// Bounds of the drawing shape in twips, and the name of the property being read, which decides
// whether the property's value is looked at.
struct Shape {
    int left = 0, top = 0, right = 0, bottom = 0;
    QString propertyName;
};

// Definitions beyond this count are ignored, while the content of further cells is added to the
// row's last cell.
constexpr int kMaxColumns = 64;
// Rows beyond this count are dropped with their content.
constexpr int kMaxRows = 20000;

// Reads one document. run() resets none of the tables gathered on the way, so each document needs
// a new Parser, and the bytes must stay valid while it runs.
class Parser {
public:
    Parser(RichDocument& doc, QString& error)
        : m_doc(doc), m_error(error), m_builder(
                                          doc,
                                          [&] {
                                              // The builder starts at the document's end, so
                                              // reading adds to what is already there.
                                              QTextCursor c(doc.textDocument());
                                              c.movePosition(QTextCursor::End);
                                              return c;
                                          }(),
                                          doc.isEmpty())
    {
        // The system's code page holds until \ansicpg names another.
        m_codePage = ansiCodePage();
    }

    // Returns false with the reason in m_error when the input is no RTF or cannot be read to its
    // end. What was read before a failure stays in the document, as finish() runs either way.
    bool run(const QByteArray& data)
    {
        m_p = data.constData();
        m_end = m_p + data.size();
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\r' || *m_p == '\n' || *m_p == '\t')) ++m_p;
        // The length is tested first so that memcmp stays within the data.
        if (m_end - m_p < 5 || std::memcmp(m_p, "{\\rtf", 5) != 0) return fail(QStringLiteral("Not an RTF document"));
        // One edit block: outside one, every insertion lays out its whole paragraph again to
        // place the cursor, which reading never needs.
        QTextCursor group(m_doc.textDocument());
        group.beginEditBlock();
        bool ok = parse();
        // Has to come inside the edit block: it writes the last paragraph, a table still pending
        // and the notes.
        finish();
        group.endEditBlock();
        return ok;
    }

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    // ------------------------------------------------------------ tokens
    bool parse()
    {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '{') {
                ++m_p;
                // The waiting bytes belong to the outer group, and text() takes its formatting
                // from the top of the stack, so they are flushed before the push.
                flushAnsi();
                // Bounds the memory that nested groups take, as each level holds a whole State.
                if (int(m_stack.size()) >= RtfReader::kMaxDepth)
                    return fail(QStringLiteral("RTF groups are nested too deeply"));
                State s = m_stack.isEmpty() ? State() : m_stack.last();
                // \* counts for the first word after it in its own group and must not reach an
                // inner group.
                s.star = false;
                m_stack.append(s);
                m_skip = 0;
            } else if (c == '}') {
                ++m_p;
                // As at an opening brace, but here the state is about to disappear: flushed later,
                // the text would get the outer group's formatting.
                flushAnsi();
                // A closing brace without a group ends the reading without an error.
                if (m_stack.isEmpty()) return true;
                popGroup();
                m_skip = 0;
                if (m_stack.isEmpty()) return true;  // the document's own group ended
            } else if (c == '\\') {
                ++m_p;
                if (!controlWord()) return false;
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the source are layout of the file, not text; \par and \line make
                // breaks.
                ++m_p;
            } else {
                // textBytes reads the top state, so it must not be called with an empty stack.
                if (m_stack.isEmpty()) return fail(QStringLiteral("Text outside the RTF document"));
                // A run of plain bytes.
                const char* start = m_p;
                while (m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}' && *m_p != '\r' && *m_p != '\n') ++m_p;
                plainBytes(start, m_p);
            }
        }
        return true;  // a missing closing brace is tolerated
    }

    // Reads what follows a backslash: a symbol, or a word of up to 32 letters with an optional
    // signed number. False stops the whole reading.
    bool controlWord()
    {
        // A backslash as the last byte is ignored.
        if (m_p >= m_end) return true;
        const char c = *m_p;
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_p;
            // These four symbols add bytes to the waiting run and must not flush it: a double-byte
            // character can be written as two \' escapes, and its halves have to be decoded
            // together.
            if (c != '\'' && c != '\\' && c != '{' && c != '}') flushAnsi();
            return controlSymbol(c);
        }
        // Text read so far belongs to the formatting before this word.
        flushAnsi();
        const char* start = m_p;
        while (m_p < m_end && std::isalpha(static_cast<unsigned char>(*m_p)) && m_p - start < 32) ++m_p;
        // A view into the input, not a copy, so comparing words allocates nothing.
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
            // Digits after the tenth are read but not counted, so the sum stays below 10000000000
            // and cannot overflow before it is clamped.
            if (digits < 10) param = param * 10 + (*m_p - '0');
            ++digits;
            ++m_p;
        }
        hasParam = digits > 0;
        if (neg) param = -param;
        // The limits are symmetric: the smallest int is left out, so a parameter can be negated
        // without overflow.
        param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);
        // One space ends the word and belongs to it; a second one is text.
        if (m_p < m_end && *m_p == ' ') ++m_p;
        // \bin is handled here because its data may hold braces and backslashes that the scanner
        // would take for RTF.
        return word == "bin" ? binary(hasParam ? int(param) : 0) : handleWord(word, hasParam, int(param));
    }

    // Passes over n raw bytes; they are kept inside a picture and dropped anywhere else.
    bool binary(int n)
    {
        // A count beyond the remaining bytes would move m_p past the end, so it stops the reading.
        if (n < 0 || n > m_end - m_p)
            return fail(QStringLiteral("The RTF document is damaged (binary data runs past its end)"));
        if (!m_stack.isEmpty() && m_stack.last().dest == Dest::Pict) m_pict.bin.append(m_p, n);
        m_p += n;
        return true;
    }

    // Handles a backslash followed by a character that is no letter. Symbols without a case here
    // are dropped and the text around them goes on.
    bool controlSymbol(char c)
    {
        if (m_stack.isEmpty()) return true;
        switch (c) {
        case '\'': {
            if (m_end - m_p < 2) return true;
            const QByteArray hex(m_p, 2);
            m_p += 2;
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            // The two characters are already consumed, so a malformed escape leaves no text
            // behind.
            if (!ok) return true;
            // A whole escape counts as one fallback character, however many bytes it takes in the
            // file.
            if (m_skip > 0) {
                --m_skip;
                return true;
            }
            const char b = char(v);
            textBytes(&b, &b + 1);
            return true;
        }
        case '*': m_stack.last().star = true; return true;
        case '\\':
        case '{':
        case '}': {
            // An escaped backslash or brace can be a fallback character too and then counts as
            // one.
            if (m_skip > 0) {
                --m_skip;
                return true;
            }
            textBytes(&c, &c + 1);
            return true;
        }
        case '~': text(QString(QChar::Nbsp)); return true;
        // U+2011 is the non-breaking hyphen.
        case '_': text(QString(QChar(0x2011))); return true;
        case '\r':
        // A backslash at the end of a line means the same as \par.
        case '\n': endParagraph(); return true;
        case '\t': text(QStringLiteral("\t")); return true;
        default: return true;  // \- optional hyphen, \: index, \| formula
        }
    }

    // ------------------------------------------------------------ words
    bool handleWord(std::string_view w, bool hasParam, int n)
    {
        // Applies one word to the top state. Destinations with a vocabulary of their own come
        // first, then words that open a destination, then the list of skipped ones, and formatting
        // last; the order decides what a word means that occurs in several places.
        if (m_stack.isEmpty()) return true;
        State& s = m_stack.last();
        const bool star = s.star;
        // Cleared before any branch can return, so the mark reaches just this word.
        s.star = false;
        if (s.dest == Dest::Skip) return true;
        // Of an embedded object nothing is read until \result, whose content is then treated as
        // ordinary text.
        if (s.dest == Dest::Object) {
            if (w == "result") s.dest = Dest::Normal;
            return true;
        }
        if (s.dest == Dest::Pict) return pictWord(w, n, star);
        if (s.dest == Dest::Shape || s.dest == Dest::ShapeName) return shapeWord(w, n, star);
        if (s.dest == Dest::StyleSheet) {
            // The number chooses the entry that the following name is stored under. Character,
            // section and table styles set -1, which makes textBytes ignore their names.
            if (w == "s") m_sheetStyle = n;
            else if (w == "cs" || w == "ds" || w == "ts" || w == "tsrowd") m_sheetStyle = -1;
            return true;
        }
        if (s.dest == Dest::LevelText) {
            if (w == "u" && !m_listDef.levels.isEmpty()) {
                m_listDef.levels.last().text += QChar(char16_t(n < 0 ? n + 65536 : n));
                m_skip = s.uc;
            }
            return true;
        }
        if (s.dest == Dest::FontTable) return fontWord(w, n, star);
        if (s.dest == Dest::ColorTable) return colorWord(w, n);
        if (s.dest == Dest::ListTable) return listWord(w, n, star);
        if (s.dest == Dest::ListOverride) {
            // An entry names its list first and its \ls number second, so the pair is stored when
            // \ls arrives.
            if (w == "listid") m_overrideListId = n;
            else if (w == "ls") m_overrides.insert(n, m_overrideListId);
            return true;
        }
        if (s.dest == Dest::Pn) return pnWord(w, n, star);

        // Destinations.
        if (w == "fonttbl") return dest(Dest::FontTable);
        if (w == "colortbl") {
            // A new colour table replaces the old one, as the numbers count from its start.
            m_colors.clear();
            m_colorStarted = false;
            return dest(Dest::ColorTable);
        }
        if (w == "pict") {
            // Starts from an empty picture, so that data or sizes of the one before cannot leak
            // into it.
            m_pict = Pict();
            return dest(Dest::Pict);
        }
        if (w == "shp" || w == "shpgrp") {
            m_shape = Shape();
            return dest(Dest::Shape);
        }
        if (w == "footnote") {
            // Just one interrupted paragraph can be stashed, so a note inside a note is skipped.
            if (s.note) return dest(Dest::Skip);
            startNote();
            return true;
        }
        if (w == "chftn") {
            // The mark in the body takes the next number, while the mark inside the note repeats
            // it. The lower bound makes a note without a mark before it show 1 instead of 0.
            if (!s.note) ++m_noteNo;
            text(QString::number(std::max(1, m_noteNo)));
            return true;
        }
        if (w == "field") {
            // Every field gets its own slot. Inner groups inherit the index, and a nested field
            // replaces it just until its group closes.
            m_fields.append(QString());
            s.field = int(m_fields.size() - 1);
            return true;
        }
        if (w == "fldinst") return dest(Dest::FldInst);
        if (w == "fldrslt") {
            s.dest = Dest::Normal;
            // The target is worked out at this moment, so the field's instruction has to stand
            // before its result.
            if (s.field >= 0) s.tag = hyperlinkTarget(m_fields[s.field]);
            return true;
        }
        if (w == "listtable") return dest(Dest::ListTable);
        if (w == "stylesheet") {
            m_sheetStyle = 0;
            return dest(Dest::StyleSheet);
        }
        if (w == "listoverridetable") return dest(Dest::ListOverride);
        if (w == "pn") return dest(Dest::Pn);
        if (w == "object") return dest(Dest::Object);
        // Read before the rule for \* below, which would otherwise skip such a group with its
        // picture.
        if (w == "shppict" || w == "shprslt") return true;  // containers whose content we read
        // Destinations whose text must not appear in the body. \listtext and \pntext hold a
        // ready-made marker that the list style produces again, and \nonshppict repeats a picture
        // given in \shppict.
        static constexpr std::string_view skipped[] = {
            "info",
            "header",
            "headerl",
            "headerr",
            "headerf",
            "footer",
            "footerl",
            "footerr",
            "footerf",
            "annotation",
            "pntext",
            "listtext",
            "nonshppict",
            "shp",
            "xe",
            "tc",
            "themedata",
            "colorschememapping",
            "latentstyles",
            "datastore",
            "rsidtbl",
            "generator",
            "pgdsctbl",
            "filetbl",
            "revtbl",
            "fchars",
            "lchars",
            "private",
            "userprops",
            "docvar",
            "bkmkstart",
            "bkmkend",
            "atnid",
            "atnauthor",
            "template",
            "mmathPr",
            "xmlnstbl",
            "wgrffmtfilter",
            "pnseclvl",
            "listpicture",
            "objdata",
            "do",
            "nesttableprops",
            "sp",
            "pntxta",
            "pntxtb",
        };
        for (std::string_view d : skipped)
            if (w == d) return dest(Dest::Skip);
        // \* marks a destination that a reader may ignore when it does not know it. The test has
        // to stay after the known ones, some of which carry the mark as well.
        if (star) return dest(Dest::Skip);

        // Character formatting.
        CharProps& c = s.chr;
        // A toggle without a number switches on: \b and \b1 start bold, \b0 ends it.
        const bool on = !hasParam || n != 0;
        if (w == "plain") {
            c = CharProps();
            // \plain returns to the font of \deff, not to the -1 of a fresh CharProps.
            c.font = m_defaultFont;
        } else if (w == "f") c.font = n;
        else if (w == "fs") c.halfPoints = std::clamp(n, 2, 3276);
        else if (w == "b") c.bold = on;
        else if (w == "i") c.italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulw" || w == "ulth" || w == "ulwave")
            c.underline = on;
        else if (w == "ulnone") c.underline = false;
        else if (w == "strike" || w == "striked") c.strike = on;
        else if (w == "v") c.hidden = on;
        else if (w == "super") c.script = ScriptType::Superscript;
        else if (w == "sub") c.script = ScriptType::Subscript;
        else if (w == "nosupersub") c.script = ScriptType::Normal, c.up = 0;
        // Bounded before anything scales them: beyond these no text is readable anyway.
        else if (w == "up") c.up = hasParam ? std::clamp(n, -32767, 32767) : 6;
        else if (w == "dn") c.up = -(hasParam ? std::clamp(n, -32767, 32767) : 6);
        else if (w == "cf") c.fg = n;
        else if (w == "cb" || w == "highlight" || w == "chcbpat") c.bg = n;
        else if (w == "expndtw") c.spacing = n;
        else if (w == "expnd") c.spacing = std::clamp(n, -100000, 100000) * 5;
        else if (w == "charscalex") c.scale = std::clamp(n, 1, 600);
        // Paragraph formatting.
        else if (w == "pard") {
            const ParaProps old = s.para;
            // Also takes the paragraph out of its table and list, since intbl, ls and pnType
            // return to their defaults.
            s.para = ParaProps();
            Q_UNUSED(old);
        } else if (w == "ql") s.para.align = int(ParaAlignment::Left);
        else if (w == "qr") s.para.align = int(ParaAlignment::Right);
        else if (w == "qc") s.para.align = int(ParaAlignment::Center);
        else if (w == "qj" || w == "qd") s.para.align = int(ParaAlignment::Justify);
        else if (w == "li") s.para.li = n;
        else if (w == "ri") s.para.ri = n;
        else if (w == "fi") s.para.fi = n;
        else if (w == "sb") s.para.sb = n;
        else if (w == "sa") s.para.sa = n;
        else if (w == "sl") s.para.sl = std::clamp(n, -1000000, 1000000);
        else if (w == "slmult") s.para.slmult = n != 0;
        else if (w == "keep") s.para.keep = true;
        else if (w == "keepn") s.para.keepn = true;
        else if (w == "pagebb") s.para.pagebb = true;
        else if (w == "intbl") s.para.intbl = true;
        else if (w == "ls") s.para.ls = n;
        else if (w == "ilvl") s.para.ilvl = std::clamp(n, 0, 8);
        else if (w == "cbpat") s.para.cbpat = n;
        else if (w == "outlinelevel") s.para.outline = n;
        else if (w == "s") s.para.style = n;
        else if (w == "tqr") s.para.tabAlign = 1;
        else if (w == "tqc") s.para.tabAlign = 2;
        else if (w == "tqdec") s.para.tabAlign = 3;
        else if (w == "tldot") s.para.tabLeader = QStringLiteral(".");
        else if (w == "tlmdot") s.para.tabLeader = QStringLiteral("\u00B7");
        else if (w == "tlhyph") s.para.tabLeader = QStringLiteral("-");
        else if (w == "tlul" || w == "tlth") s.para.tabLeader = QStringLiteral("_");
        else if (w == "tleq") s.para.tabLeader = QStringLiteral("=");
        else if (w == "tx" || w == "tb") {
            // A list's own stop at 0 and bar tabs place no text.
            if (w == "tx" && n > 0 && s.para.tabs.size() < 64)
                s.para.tabs.append({n / 20.0, s.para.tabAlign, s.para.tabLeader});
            // The words for alignment and leader stand before the stop they describe:
            // \tqr\tldot\tx9000 gives a stop at 450 points with alignment 1 and dots, and the next
            // \tx starts plain again.
            s.para.tabAlign = 0;
            s.para.tabLeader.clear();
        }
        // Document.
        else if (w == "ansicpg") {
            // A code page of 0 or less is ignored and the one in use stays.
            if (n > 0) m_codePage = QStringLiteral("CP%1").arg(n);
        } else if (w == "deff") m_defaultFont = n;
        else if (w == "uc") s.uc = std::clamp(n, 0, 10);
        else if (w == "u") {
            text(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
            // The bytes that follow repeat the character for older readers and would show twice.
            m_skip = s.uc;
        }
        // Breaks and special characters.
        else if (w == "par" || w == "sect")
            endParagraph();
        else if (w == "line") text(QString(QChar::LineSeparator));
        else if (w == "tab") text(QStringLiteral("\t"));
        else if (w == "page") {
            // The break belongs to the next paragraph, so text before it is finished first;
            // otherwise the flag would move that text to the new page too.
            if (!m_para.runs.isEmpty()) endParagraph();
            m_pageBreak = true;
        } else if (w == "cell" || w == "nestcell") {
            // The cell of a nested table just ends a paragraph, so its content stays in the cell
            // around it.
            if (w == "cell") endCell();
            else endParagraph();
        } else if (w == "row") endRow();
        else if (w == "trowd") {
            // Definitions are dropped here and not at \row, so a row without a \trowd of its own
            // keeps those of the row before.
            m_defs.clear();
            m_pendingDef = CellDef();
            m_rowLeft = 0;
        } else if (w == "trleft") m_rowLeft = n;
        else if (w == "clcbpat") m_pendingDef.background = n;
        else if (w == "clcfpat") m_pendingDef.pattern = n;
        else if (w == "clshdng") m_pendingDef.shading = std::clamp(n, 0, 10000);
        else if (w == "clmgf") m_pendingDef.hMergeFirst = true;
        else if (w == "clmrg") m_pendingDef.hMerge = true;
        else if (w == "clvmgf") m_pendingDef.vMergeFirst = true;
        else if (w == "clvmrg") m_pendingDef.vMerge = true;
        else if (w == "cellx") {
            // \cellx comes last in a cell's definition: it closes the pending one, and the words
            // after it describe the next cell.
            m_pendingDef.right = n;
            if (m_defs.size() < kMaxColumns) m_defs.append(m_pendingDef);
            m_pendingDef = CellDef();
        } else if (w == "emdash") text(QString(QChar(0x2014)));
        else if (w == "endash") text(QString(QChar(0x2013)));
        else if (w == "bullet") text(QString(QChar(0x2022)));
        else if (w == "lquote") text(QString(QChar(0x2018)));
        else if (w == "rquote") text(QString(QChar(0x2019)));
        else if (w == "ldblquote") text(QString(QChar(0x201C)));
        else if (w == "rdblquote") text(QString(QChar(0x201D)));
        else if (w == "emspace") text(QString(QChar(0x2003)));
        else if (w == "enspace") text(QString(QChar(0x2002)));
        return true;
    }

    // Changes the top group alone; the destination around it is back as soon as this group closes.
    bool dest(Dest d)
    {
        m_stack.last().dest = d;
        return true;
    }

    // Collects kind and size of a picture. A kind noted as unsupported makes picture() write its
    // name in brackets instead of showing the data.
    bool pictWord(std::string_view w, int n, bool star)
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
    bool shapeWord(std::string_view w, int n, bool star)
    {
        State& s = m_stack.last();
        // Containers: staying in the Shape destination lets their inner words arrive here.
        // \shpinst usually carries \*, so this test has to stand before the one for star.
        if (w == "shpinst" || w == "sp" || w == "shp" || w == "shpgrp") return true;
        if (w == "shpleft") m_shape.left = n;
        else if (w == "shptop") m_shape.top = n;
        else if (w == "shpright") m_shape.right = n;
        else if (w == "shpbottom") m_shape.bottom = n;
        else if (w == "sn") {
            // A property is a name group followed by a value group. The name gathers from empty
            // until its group closes and is still there when \sv comes.
            m_shape.propertyName.clear();
            s.dest = Dest::ShapeName;
        } else if (w == "sv") {
            // The value of "pib" stays readable so that the \pict inside it is seen; any other
            // value is skipped whole.
            s.dest = m_shape.propertyName.trimmed() == QLatin1String("pib") ? Dest::Shape : Dest::Skip;
        } else if (w == "pict") {
            m_pict = Pict();
            // Tells picture() to use the shape's bounds instead of the picture's own goal size.
            m_pict.inShape = true;
            s.dest = Dest::Pict;
        } else if (star || w == "shprslt" || w == "shptxt") {
            s.dest = Dest::Skip;
        }
        return true;
    }

    // \f opens an entry and \fcharset completes it; the name itself comes as text through
    // textBytes.
    bool fontWord(std::string_view w, int n, bool star)
    {
        if (star) {
            m_stack.last().dest = Dest::Skip;  // \*\panose, \*\falt
        } else if (w == "f") {
            m_curFont = n;
            // A number defined a second time starts empty, otherwise the new name would be added
            // to the old one.
            m_fonts[n] = Font();
        } else if (w == "fcharset") {
            m_fonts[m_curFont].charset = n;
        }
        return true;
    }

    // Stores one component of the colour being read; the semicolon handled in textBytes closes the
    // entry.
    bool colorWord(std::string_view w, int n)
    {
        const int v = std::clamp(n, 0, 255);
        if (w == "red") m_color.setRed(v);
        else if (w == "green") m_color.setGreen(v);
        else if (w == "blue") m_color.setBlue(v);
        else return true;
        // Tells an entry that gives black from an empty one, which means the automatic colour.
        m_colorStarted = true;
        return true;
    }

    // Fills m_listDef level by level. The definition is stored when \listid arrives, which follows
    // the levels.
    bool listWord(std::string_view w, int n, bool star)
    {
        // Points into the list of levels, so it must not be used after a level has been appended.
        LevelDef* level = m_listDef.levels.isEmpty() ? nullptr : &m_listDef.levels.last();
        if (w == "list") {
            m_listDef = ListDef();
        } else if (w == "listlevel") {
            // A tenth level is skipped as a group, so its words cannot change the ninth.
            if (m_listDef.levels.size() < 9) m_listDef.levels.append(LevelDef());
            else m_stack.last().dest = Dest::Skip;
        } else if (w == "leveltext" && level) {
            level->text.clear();
            // From here the bytes are the level's text, until the group closes and the list table
            // goes on.
            m_stack.last().dest = Dest::LevelText;
        } else if (!level) {
            if (w == "listid") {
                // A list whose levels were not given is stored empty; listStyle gives it one
                // default level.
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
            if (m_lists.size() < 1000) m_lists.insert(n, m_listDef);
        } else if (star || w == "levelnumbers" || w == "listname") {
            m_stack.last().dest = Dest::Skip;
        }
        return true;
    }

    // Reads the older way of describing a list, where the paragraph itself carries the numbering.
    // The result sits in this group's own state, and popGroup hands it to the group around it.
    bool pnWord(std::string_view w, int n, bool star)
    {
        ParaProps& p = m_stack.last().para;
        if (w == "pnlvlblt") p.pnType = int(ListType::Bullet);
        else if (w == "pndec" || w == "pnlvlbody") {
            // \pnlvlbody says just that the paragraph is numbered, so it chooses digits when no
            // kind is known yet; \pndec sets them in any case.
            if (w == "pndec" || p.pnType < 0) p.pnType = int(ListType::Decimal);
        } else if (w == "pnlcltr") p.pnType = int(ListType::LowerAlpha);
        else if (w == "pnucltr") p.pnType = int(ListType::UpperAlpha);
        else if (w == "pnlcrm") p.pnType = int(ListType::LowerRoman);
        else if (w == "pnucrm") p.pnType = int(ListType::UpperRoman);
        else if (w == "pnstart") p.pnStart = n;
        else if (star || w == "pntxta" || w == "pntxtb") m_stack.last().dest = Dest::Skip;
        return true;
    }

    // A footnote's text goes to the end of the card; the paragraph it interrupts goes on after it.
    void startNote()
    {
        State& s = m_stack.last();
        // Inner groups inherit the flag, so popGroup sees the note's end where a group with the
        // flag closes and the one around it has none.
        s.note = true;
        s.dest = Dest::Normal;
        // The formatting is stashed with the runs, because text() overwrites it with that of the
        // note.
        m_noteStash = {m_para, m_paraProps, m_paraChr};
        m_para = Para();
    }

    void endNote()
    {
        // Text without a closing \par still forms a paragraph of the note. As it has runs,
        // takeParagraph uses their stored formatting and not the state of the group that is now on
        // top.
        if (!m_para.runs.isEmpty() && m_notes.size() < 10000) m_notes.append(takeParagraph());
        m_para = m_noteStash.para;
        m_paraProps = m_noteStash.props;
        m_paraChr = m_noteStash.chr;
    }

    // Closes the top group and carries out what depends on its end. The caller has to flush the
    // bytes first and make sure that there is a group.
    void popGroup()
    {
        // Taken off before the tests, which compare the closed group with the one around it.
        const State closed = m_stack.takeLast();
        if (closed.note && (m_stack.isEmpty() || !m_stack.last().note)) endNote();
        // A picture can hold inner groups that inherit its destination; it is complete when the
        // outermost of them closes.
        if (closed.dest == Dest::Pict && (m_stack.isEmpty() || m_stack.last().dest != Dest::Pict)) picture();
        if (closed.dest == Dest::Pn && !m_stack.isEmpty()) {
            // \pn stands in a group of its own inside the paragraph, so without this copy its
            // settings would be lost with the group.
            m_stack.last().para.pnType = closed.para.pnType;
            m_stack.last().para.pnStart = closed.para.pnStart;
        }
        // Trimmed when the whole instruction has ended. Trimming after each inner group would glue
        // words together that are spread over several groups.
        if (closed.dest == Dest::FldInst && closed.field >= 0 && closed.field < m_fields.size() && !m_stack.isEmpty() &&
            m_stack.last().dest != Dest::FldInst)
            m_fields[closed.field] = m_fields[closed.field].trimmed();
    }

    // ------------------------------------------------------------ text
    void plainBytes(const char* b, const char* e)
    {
        while (m_skip > 0 && b < e) {
            ++b;
            --m_skip;
        }
        if (b < e) textBytes(b, e);
    }

    // Code page for bytes in the given font. A font that is unknown, or whose charset is not
    // listed here, uses the code page of the document.
    QString codePageOf(int font) const
    {
        auto it = m_fonts.constFind(font);
        if (it != m_fonts.constEnd()) {
            switch (it->charset) {
            case 128: return QStringLiteral("CP932");
            case 129: return QStringLiteral("CP949");
            case 134: return QStringLiteral("CP936");
            case 136: return QStringLiteral("CP950");
            case 161: return QStringLiteral("CP1253");
            case 162: return QStringLiteral("CP1254");
            case 163: return QStringLiteral("CP1258");
            case 177: return QStringLiteral("CP1255");
            case 178: return QStringLiteral("CP1256");
            case 186: return QStringLiteral("CP1257");
            case 204: return QStringLiteral("CP1251");
            case 222: return QStringLiteral("CP874");
            case 238: return QStringLiteral("CP1250");
            default: break;
            }
        }
        return m_codePage;
    }

    // Hands bytes to the destination of the top group, which must exist. They may come in any
    // portions, down to one byte for each \' escape, so every branch adds to what it has.
    void textBytes(const char* b, const char* e)
    {
        State& s = m_stack.last();
        switch (s.dest) {
        case Dest::FontTable: {
            Font& f = m_fonts[m_curFont];
            // The name gathers byte by byte, each byte as one Latin-1 character; nothing is
            // decoded before the semicolon.
            for (const char* p = b; p < e; ++p) {
                if (*p == ';') m_fontDone = true;
                else if (!m_fontDone || f.name.isEmpty()) f.name += QLatin1Char(*p);
            }
            if (m_fontDone) {
                // toLatin1 gives back the original bytes, which are then decoded as a whole in the
                // font's own charset. This works because \fcharset stands before the name.
                f.name = fromAnsi(f.name.toLatin1(), codePageOf(m_curFont)).trimmed();
                m_fontDone = false;
            }
            return;
        }
        case Dest::ColorTable:
            for (const char* p = b; p < e; ++p)
                if (*p == ';' && m_colors.size() < 10000) {
                    // An empty entry becomes an invalid colour, which stands for automatic. The
                    // table usually starts with one, so that colour 0 means no colour of its own.
                    m_colors.append(m_colorStarted ? m_color : QColor());
                    m_color = QColor(0, 0, 0);
                    m_colorStarted = false;
                }
            return;
        case Dest::Pict:
            // A portion that would take the text beyond 64 MiB is left out.
            if (m_pict.hex.size() + (e - b) <= 64 * 1024 * 1024) m_pict.hex.append(b, e - b);
            return;
        case Dest::StyleSheet:
            // "Heading 1;" names a heading; the name ends at the semicolon.
            if (m_sheetStyle >= 0 && m_sheetStyle < 10000) {
                // Text after the name can end up here as well, which does no harm, as paraStyle
                // looks for the name up to its semicolon.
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
        case Dest::FldInst:
            // The length is tested before adding, so a long portion can pass the limit once and
            // then nothing more is taken.
            if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096)
                m_fields[s.field] += fromAnsi(QByteArray(b, e - b), m_codePage);
            return;
        case Dest::Normal:
        case Dest::FldRslt: {
            const QString cp = codePageOf(s.chr.font);
            // The buffer is decoded with one code page. When the font changes it, the old bytes
            // must go out before m_ansiCp is replaced.
            if (cp != m_ansiCp) flushAnsi();
            m_ansiCp = cp;
            m_ansi.append(b, e - b);
            return;
        }
        default: return;
        }
    }

    // Decodes the waiting bytes and passes them to text(). It has to run before the top state
    // changes, because text() reads the formatting from there.
    void flushAnsi()
    {
        if (m_ansi.isEmpty()) return;
        const QByteArray bytes = m_ansi;
        // Cleared before the call: text() flushes a buffer that is not empty and would otherwise
        // add the same bytes again.
        m_ansi.clear();
        text(fromAnsi(bytes, m_ansiCp));
    }

    // Adds decoded text to the pending paragraph, or to the instruction of a field. Hidden text
    // and text of other destinations is dropped here.
    void text(const QString& t)
    {
        if (m_stack.isEmpty()) return;
        const State& s = m_stack.last();
        if (s.dest == Dest::FldInst) {
            if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096) m_fields[s.field] += t;
            return;
        }
        if (s.dest != Dest::Normal || s.chr.hidden || t.isEmpty()) return;
        // Bytes that wait were read before t and have to stand before it.
        if (!m_ansi.isEmpty()) {
            const QByteArray bytes = m_ansi;
            m_ansi.clear();
            text(fromAnsi(bytes, m_ansiCp));
        }
        // Remembered with the text, because the group that formats it may close before \par
        // arrives.
        m_paraProps = s.para;
        m_paraChr = s.chr;
        if (!m_para.runs.isEmpty()) {
            Run& last = m_para.runs.last();
            // Text cut into portions by escapes or words without effect grows together again here,
            // which keeps the number of runs small.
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

    // Takes the target out of a field instruction: HYPERLINK "doc" \l "part" gives doc#part, and
    // with the \l part alone it gives #part. Any other kind of field gives an empty string, so its
    // result is plain text.
    static QString hyperlinkTarget(const QString& inst)
    {
        const QString t = inst.trimmed();
        if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
        // 9 is the length of the word HYPERLINK.
        QString rest = t.mid(9).trimmed();
        QString target, anchor;
        // rest is trimmed after each step, so a token has at least one character and each pass
        // shortens what is left.
        while (!rest.isEmpty()) {
            QString token;
            if (rest.startsWith(QLatin1Char('"'))) {
                const int q = int(rest.indexOf(QLatin1Char('"'), 1));
                // Without a closing quote the argument reaches to the end of the instruction.
                token = q < 0 ? rest.mid(1) : rest.mid(1, q - 1);
                rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
                // The first argument is the target; later ones are read past.
                if (target.isEmpty()) target = token;
                continue;
            }
            // Switches and targets without quotes end at the next space.
            const int sp = int(rest.indexOf(QLatin1Char(' ')));
            token = sp < 0 ? rest : rest.left(sp);
            rest = sp < 0 ? QString() : rest.mid(sp + 1).trimmed();
            if (token == QLatin1String("\\l") && rest.startsWith(QLatin1Char('"'))) {
                const int q = int(rest.indexOf(QLatin1Char('"'), 1));
                anchor = q < 0 ? rest.mid(1) : rest.mid(1, q - 1);
                rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
            } else if (token.startsWith(QLatin1Char('\\'))) {
                // Other switches carry one quoted argument.
                if (rest.startsWith(QLatin1Char('"'))) {
                    // The argument is consumed here, otherwise the next pass would take it for the
                    // target.
                    const int q = int(rest.indexOf(QLatin1Char('"'), 1));
                    rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
                }
            } else if (target.isEmpty()) {
                target = token;
            }
        }
        if (!anchor.isEmpty()) target += QLatin1Char('#') + anchor;
        return target;
    }

    // Adds the picture just read as a run of the pending paragraph. popGroup calls it after the
    // picture's group is gone, so the top state is the group around it.
    void picture()
    {
        if (m_stack.isEmpty()) return;
        const State& s = m_stack.last();
        // A picture inside another destination, such as a skipped one, is no content of the body.
        if (s.dest != Dest::Normal && s.dest != Dest::Object && s.dest != Dest::Shape) return;
        if (!m_pict.unsupported.isEmpty()) {
            // Shown as a note that names the kind, so the reader knows something was there.
            text(QStringLiteral("[%1 picture]").arg(m_pict.unsupported));
            return;
        }
        // fromHex passes over characters that are no hexadecimal digits, so blanks within the data
        // do not matter.
        QByteArray data = m_pict.bin.isEmpty() ? QByteArray::fromHex(m_pict.hex) : m_pict.bin;
        if (data.isEmpty()) return;
        PictureData p;
        p.data = data;
        // The bytes decide the format and not the control word; a picture of an unrecognised
        // format is left out.
        p.format = detectPictureFormat(data);
        if (p.format.isEmpty()) return;
        // Twips at 96 dpi; a shape's picture takes the shape's size.
        const auto pixels = [](long long twips, int scale) { return std::clamp(int(twips * scale / 1500), 1, 10000); };
        // 15 twips make one pixel at 96 dpi and the scale is in percent, which gives the divisor
        // 1500: 1440 twips are 96 pixels at 100 percent and 48 at 50.
        if (m_pict.wgoal > 0) p.width = pixels(m_pict.wgoal, m_pict.scalex);
        if (m_pict.hgoal > 0) p.height = pixels(m_pict.hgoal, m_pict.scaley);
        // Bounds that are missing or turned round are ignored, and the picture's own size stays.
        if (m_pict.inShape && m_shape.right > m_shape.left && m_shape.bottom > m_shape.top) {
            // 1LL widens the subtraction, which could overflow int with extreme bounds.
            p.width = pixels(1LL * m_shape.right - m_shape.left, 100);
            p.height = pixels(1LL * m_shape.bottom - m_shape.top, 100);
        }
        // Stored as in text(), so that a paragraph holding just a picture also keeps its
        // formatting.
        m_paraProps = s.para;
        m_paraChr = s.chr;
        Run r;
        r.kind = Run::Picture;
        r.chr = s.chr;
        r.tag = s.tag;
        r.picture = p;
        m_para.runs.append(r);
    }

    // ------------------------------------------------------------ styles
    int textStyle(const CharProps& c, const QString& tag)
    {
        // The properties that make the style, side by side: a formatted string cost more than the
        // rest of the run's reading.
        const int parts[] = {
            c.font,
            c.halfPoints,
            int(c.bold) | int(c.italic) << 1 | int(c.underline) << 2 | int(c.strike) << 3 | int(!tag.isEmpty()) << 4,
            int(c.script),
            c.up,
            c.fg,
            c.bg,
            c.spacing,
            c.scale};
        // The parts are all int, so the bytes hold no padding and equal formatting gives equal
        // keys. Of the link just its presence counts: links with different targets share a style,
        // and the target travels with the run.
        const QByteArray key(reinterpret_cast<const char*>(parts), qsizetype(sizeof parts));
        auto it = m_textCache.constFind(key);
        if (it != m_textCache.constEnd()) return *it;
        TextStyle t;
        t.name = QStringLiteral("Font Style");
        t.standard = false;
        auto f = m_fonts.constFind(c.font);
        // A font that is missing from the table or has no name is replaced.
        t.fontName = f != m_fonts.constEnd() && !f->name.isEmpty() ? f->name : QStringLiteral("Times New Roman");
        t.charset = f != m_fonts.constEnd() ? f->charset : 0;
        t.size = c.halfPoints / 2.0;
        t.bold = c.bold;
        t.italic = c.italic;
        t.underline = c.underline;
        t.strikeout = c.strike;
        t.scriptType = c.script;
        if (c.up != 0 && c.halfPoints > 0) t.vshift = c.up * 100 / c.halfPoints;
        // Number 0 and numbers beyond the table leave the default colour in place.
        if (c.fg > 0 && c.fg < m_colors.size() && m_colors[c.fg].isValid()) t.color = m_colors[c.fg];
        if (c.bg > 0 && c.bg < m_colors.size()) t.backColor = m_colors[c.bg];
        t.charSpacing = c.spacing;
        t.charScale = c.scale;
        t.jump = !tag.isEmpty();
        const int n = styles().findOrAddTextStyle(t);
        // Cached with the fonts and colours as they were at this moment; later changes to those
        // tables do not reach the style.
        m_textCache.insert(key, n);
        return n;
    }

    // Returns the number of a style in the document's sheet that has this formatting, adding one
    // when needed. Headings go their own way, so that each keeps its name.
    int paraStyle(const ParaProps& p)
    {
        ParaStyle s;
        s.name = QStringLiteral("Paragraph Style");
        s.standard = false;
        // Clamped before the cast, so the enumeration never gets a value outside of 0 to 3.
        s.alignment = ParaAlignment(std::clamp(p.align, 0, 3));
        s.leftIndent = p.li / 20.0;
        s.rightIndent = p.ri / 20.0;
        s.firstIndent = p.fi / 20.0;
        s.spaceBefore = p.sb / 20.0;
        s.spaceAfter = p.sa / 20.0;
        if (p.sl != 0) {
            if (p.slmult && p.sl > 0) {
                s.lineSpacingType = LineSpacingType::Percent;
                // With \slmult 240 stands for single spacing: \sl360 gives 150 percent. The bound
                // set when \sl is read keeps the multiplication by 100 within int.
                s.lineSpacing = std::clamp(p.sl * 100 / 240, 10, 1000);
            } else {
                // A negative value asks for an exact height and a positive one for a minimum:
                // \sl-240 means exactly 12 points.
                s.lineSpacingType = p.sl < 0 ? LineSpacingType::Exactly : LineSpacingType::AtLeast;
                s.lineSpacing = std::min(std::abs(p.sl) / 20, 1000);
            }
        }
        s.keepLinesTogether = p.keep;
        s.keepWithNext = p.keepn;
        if (p.cbpat > 0 && p.cbpat < m_colors.size()) s.backgroundColor = m_colors[p.cbpat];
        s.tabs = p.tabs;
        // A level given by \outlinelevel wins. Without one the name in the style sheet decides:
        // "heading 2;" gives level 1, which becomes "Heading 2" below.
        int outline = p.outline;
        if (outline < 0) {
            static const QRegularExpression heading(QStringLiteral("^\\s*heading ([1-6])\\s*;"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = heading.match(m_styleNames.value(p.style));
            if (m.hasMatch()) outline = m.captured(1).toInt() - 1;
        }
        if (outline >= 0 && outline < 6) {
            // Headings keep their name, which the writers turn back into headings.
            s.name = QStringLiteral("Heading %1").arg(outline + 1);
            QList<ParaStyle>& sheet = m_doc.styleSheet().paraStyles;
            // Searches just the headings that this reader has added, whose positions in the sheet
            // are kept in m_headingStyles.
            for (int i : std::as_const(m_headingStyles))
                if (sheet[i].name == s.name && sameParaStyle(sheet[i], s)) return i;
            // Appended directly and not through the index, which could answer with another style
            // of the same look.
            sheet.append(s);
            m_headingStyles.insert(int(sheet.size() - 1));
            return int(sheet.size() - 1);
        }
        // The same paragraph formatting comes back paragraph after paragraph: its style is
        // looked up once. Once a heading has joined the sheet, the index may answer differently
        // for the same formatting, so from then on every paragraph asks it.
        if (!m_headingStyles.isEmpty()) return plainParaStyle(s);
        // Made after all properties are set. A property that paraStyle starts to set has to enter
        // paraKey too, or different paragraphs would share one style.
        const QByteArray key = paraKey(s);
        if (auto it = m_paraCache.constFind(key); it != m_paraCache.constEnd()) return *it;
        const int found = plainParaStyle(s);
        m_paraCache.insert(key, found);
        return found;
    }

    // Every property paraStyle sets, side by side.
    static QByteArray paraKey(const ParaStyle& s)
    {
        QByteArray k;
        // Appends the raw bytes of a value, so it suits plain values; strings are added by their
        // characters below.
        const auto put = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v)); };
        put(int(s.alignment));
        put(s.leftIndent);
        put(s.rightIndent);
        put(s.firstIndent);
        put(s.spaceBefore);
        put(s.spaceAfter);
        put(int(s.lineSpacingType));
        put(s.lineSpacing);
        put(s.keepLinesTogether);
        put(s.keepWithNext);
        put(s.backgroundColor.isValid());  // the reader's colours are RGB or none
        put(s.backgroundColor.rgba64());
        for (const TabStop& t : s.tabs) {
            put(t.position);
            put(t.align);
            // The length stands before the characters, so a leader cannot run into the next stop
            // and give two different lists of tabs the same key.
            put(t.leader.size());
            k.append(reinterpret_cast<const char*>(t.leader.utf16()), t.leader.size() * qsizetype(sizeof(char16_t)));
        }
        return k;
    }

    int plainParaStyle(const ParaStyle& s)
    {
        // The index knows the headings too; a paragraph that only looks like one gets a style
        // of its own.
        const int n = styles().findOrAddParaStyle(s);
        // Any style that is not one of the reader's headings can be used as it is.
        if (!m_headingStyles.contains(n)) return n;
        auto plain = m_plainStyleFor.constFind(n);
        // Remembered for each heading, so that many paragraphs of the same look share one plain
        // style instead of adding one each.
        if (plain != m_plainStyleFor.constEnd()) return *plain;
        m_doc.styleSheet().paraStyles.append(s);
        return *m_plainStyleFor.insert(n, int(m_doc.styleSheet().paraStyles.size() - 1));
    }

    // Translates a level of the list table into a level of the document's list style.
    static ListLevel listLevel(const LevelDef& d)
    {
        ListLevel lv;
        switch (d.nfc) {
        case 1: lv.type = ListType::UpperRoman; break;
        case 2: lv.type = ListType::LowerRoman; break;
        case 3: lv.type = ListType::UpperAlpha; break;
        case 4: lv.type = ListType::LowerAlpha; break;
        case 23: lv.type = ListType::Bullet; break;
        default: lv.type = ListType::Decimal; break;  // ordinals and the like count in digits
        }
        lv.startFrom = d.start;
        lv.leftIndent = d.li / 20.0;
        // The first line indent is usually negative and puts the marker left of the text:
        // \li720\fi-360 gives a text indent of 36 points and a marker at 18.
        lv.markerIndent = (d.li + d.fi) / 20.0;
        // The level text starts with its length; characters 0-8 stand for the level numbers.
        QString t = d.text;
        if (!t.isEmpty()) {
            // The length cuts off what follows the text, such as the closing semicolon. The
            // characters 2, 0, full stop and semicolon leave 0 and the full stop, and the suffix
            // becomes a full stop.
            const int length = t[0].unicode();
            t = t.mid(1, length);
        }
        if (lv.type == ListType::Bullet) {
            // A bullet level without any text gets the round bullet.
            const QChar c = t.isEmpty() ? QChar(0x2022) : t[0];
            // Bullets of Symbol, Wingdings and OpenSymbol as word processors write them, and the "o"
            // of Courier.
            switch (c.unicode()) {
            case 0xF0B7: lv.bullet = QStringLiteral("\u2022"); break;
            case 0xF0A7:
            case 0xE00B: lv.bullet = QStringLiteral("\u25AA"); break;
            case 0xE009: lv.bullet = QStringLiteral("\u25E6"); break;
            case 'o': lv.bullet = QStringLiteral("\u25E6"); break;
            // Other glyphs of symbol fonts' private area show as a bullet.
            default: lv.bullet = c.unicode() >= 0xE000 && c.unicode() < 0xF900 ? QStringLiteral("\u2022") : QString(c);
            }
        } else {
            // What follows the last placeholder becomes the suffix; text before or between
            // placeholders is not kept. Without a placeholder the suffix stays as ListLevel sets
            // it.
            qsizetype last = -1;
            for (qsizetype i = 0; i < t.size(); ++i)
                if (t[i].unicode() < 9) last = i;
            if (last >= 0) lv.suffix = t.mid(last + 1);
        }
        return lv;
    }

    // Finds the list style of a paragraph and its level, or returns -1 when it is no list item.
    // \ls leads through the override table to a list id and from there to the definition; the
    // older \pn settings count when no \ls is given.
    int listStyle(const ParaProps& p, int* level)
    {
        *level = 0;
        if (p.ls > 0) {
            // An unknown number gives an empty definition, and a level that is not defined gives a
            // default one, so neither needs a test of its own.
            const ListDef def = m_lists.value(m_overrides.value(p.ls, -1));
            const LevelDef ld = def.levels.value(p.ilvl);
            // Headings are list items whose numbering shows nothing.
            if (ld.nfc == 255) return -1;
            *level = p.ilvl;
            // The style depends on \ls alone and the level on the paragraph, so all levels of a
            // list share one entry.
            auto known = m_listStyleByLs.constFind(p.ls);
            if (known != m_listStyleByLs.constEnd()) return *known;
            ListStyle ls;
            ls.name = QStringLiteral("List Style");
            ls.standard = false;
            for (const LevelDef& d : def.levels) ls.levels.append(listLevel(d));
            // A list style has at least one level here, even if the list table held none for it.
            if (ls.levels.isEmpty()) ls.levels.append(ListLevel());
            const int n = m_doc.styleSheet().findOrAddListStyle(ls);
            m_listStyleByLs.insert(p.ls, n);
            return n;
        }
        if (p.pnType < 0) return -1;
        ListStyle ls;
        ls.name = QStringLiteral("List Style");
        ls.standard = false;
        ListLevel lv;
        lv.type = ListType(p.pnType);
        lv.startFrom = p.pnStart;
        // The older form describes a single level, so the level handed back stays 0.
        ls.levels.append(lv);
        return m_doc.styleSheet().findOrAddListStyle(ls);
    }

    // ------------------------------------------------------------ structure
    Para takeParagraph()
    {
        // Has to come first: the waiting bytes belong to this paragraph, and flushing them also
        // updates the formatting used below.
        flushAnsi();
        const State s = m_stack.isEmpty() ? State() : m_stack.last();
        // A paragraph with content takes the formatting of its last text, as the group may be
        // closed by now. An empty one has just the current state to go by.
        const ParaProps& pp = m_para.runs.isEmpty() ? s.para : m_paraProps;
        const CharProps& cp = m_para.runs.isEmpty() ? s.chr : m_paraChr;
        Para p = m_para;
        m_para = Para();
        p.paraNo = paraStyle(pp);
        // The paragraph's own text style; the tag is empty so that the end of a link does not make
        // the paragraph one.
        p.styleNo = textStyle(cp, QString());
        p.listNo = listStyle(pp, &p.level);
        // Either \page before the paragraph or \pagebb in its formatting; the pending flag is used
        // up by the first paragraph taken.
        p.pageBreak = m_pageBreak || pp.pagebb;
        m_pageBreak = false;
        m_lastWasTable = pp.intbl;
        return p;
    }

    // Ends the pending paragraph and sends it to the notes, to the open cell or to the document.
    void endParagraph()
    {
        if (m_stack.isEmpty() || (m_stack.last().dest != Dest::Normal && m_stack.last().dest != Dest::Object)) return;
        flushAnsi();
        if (m_stack.last().note) {
            // Empty paragraphs of a note are dropped, unlike those of the body, which stay as
            // blank lines.
            if (!m_para.runs.isEmpty() && m_notes.size() < 10000) m_notes.append(takeParagraph());
            m_para = Para();
            return;
        }
        // Worked out before takeParagraph empties m_para, which this choice depends on.
        const bool inTable = m_para.runs.isEmpty() ? m_stack.last().para.intbl : m_paraProps.intbl;
        Para p = takeParagraph();
        if (inTable) {
            if (m_cell.size() < 10000) m_cell.append(p);
            return;
        }
        // The first paragraph outside of a table shows that the table is over; it has to be
        // written first to keep the order of the text.
        flushTable();
        emitParagraph(m_builder, p);
    }

    // Closes the open cell. Text after the last \par still belongs to it.
    void endCell()
    {
        flushAnsi();
        // An empty cell gets one empty paragraph, so each cell has formatting of its own to write.
        if (!m_para.runs.isEmpty() || m_cell.isEmpty()) {
            Para p = takeParagraph();
            m_cell.append(p);
        }
        // Beyond the limit the content goes into the last cell, so no text is lost.
        if (m_row.cells.size() < kMaxColumns) m_row.cells.append(m_cell);
        else m_row.cells.last().append(m_cell);
        m_cell.clear();
    }

    void endRow()
    {
        flushAnsi();
        // A last cell without its \cell is closed here.
        if (!m_para.runs.isEmpty() || !m_cell.isEmpty()) endCell();
        if (m_row.cells.isEmpty()) return;
        // The definitions are attached at the end of the row, so they count whether \trowd stood
        // before the cells or after them.
        m_row.defs = m_defs;
        m_row.left = m_rowLeft;
        if (m_rows.size() < kMaxRows) m_rows.append(m_row);
        m_row = TableRow();
    }

    // Where a cell of the source lies in the common grid of the whole table.
    struct Placed {
        int column = 0, span = 1;
        bool dropped = false;  // merged into the cell before it
    };

    // Cells take the columns of a grid made of every row's cell boundaries, so a cell whose
    // boundary lies two grid lines on spans two columns.
    QList<QList<Placed>> placeCells(int* columns) const
    {
        constexpr int kSame = 20;  // twips: boundaries this close are one grid line
        QList<int> grid;
        // Gathers the right boundaries of all rows; those not right of their row's left edge carry
        // no usable width.
        for (const TableRow& r : m_rows)
            for (const CellDef& d : r.defs)
                if (d.right > r.left) grid.append(d.right);
        std::sort(grid.begin(), grid.end());
        QList<int> lines;
        for (int x : grid)
            if (lines.isEmpty() || x - lines.last() > kSame) lines.append(x);
        const auto lineOf = [&](int x) {
            // Searching from 20 twips before the boundary finds the line it was joined to: with
            // lines at 2000 and 4000, a boundary at 4010 looks from 3990 and gets index 1.
            const auto it = std::lower_bound(lines.cbegin(), lines.cend(), x - kSame);
            return int(it - lines.cbegin());
        };
        // One entry for each row, in the order of m_rows. The number of columns ends as that of
        // the widest row, between 1 and kMaxColumns, so a column can lie beyond it and callers
        // have to check.
        QList<QList<Placed>> placed;
        *columns = 1;
        for (const TableRow& r : m_rows) {
            QList<Placed> row;
            int next = 0;
            for (int i = 0; i < r.cells.size(); ++i) {
                Placed p;
                p.column = next;
                // The cell reaches from the next free column to its boundary's line. With lines at
                // 2000 and 4000, a row whose one cell ends at 4000 gets 1 + 1 - 0 = 2 columns.
                if (i < r.defs.size() && r.defs[i].right > r.left)
                    p.span = std::max(1, lineOf(r.defs[i].right) + 1 - next);
                if (i > 0 && i < r.defs.size() && r.defs[i].hMerge) {
                    // A cell merged to the left gives its columns to the nearest cell before it
                    // that is still shown, passing over others that were merged as well.
                    for (int k = i - 1; k >= 0; --k)
                        if (!row[k].dropped) {
                            row[k].span += p.span;
                            break;
                        }
                    p.dropped = true;
                }
                // Merged cells use up their columns too, otherwise the cells after them would move
                // left.
                next += p.span;
                row.append(p);
            }
            *columns = std::clamp(next, *columns, kMaxColumns);
            placed.append(row);
        }
        return placed;
    }

    // Background of a cell, or an invalid colour when it has none of its own.
    QColor cellColor(const CellDef& d) const
    {
        const auto color = [&](int i, QColor fallback) {
            // Number 0, numbers beyond the table and automatic entries all give the fallback.
            return i > 0 && i < m_colors.size() && m_colors[i].isValid() ? m_colors[i] : fallback;
        };
        if (d.shading < 0) return d.background > 0 ? color(d.background, QColor()) : QColor();
        // Shading mixes the pattern colour (black by default) into the background (white).
        const QColor fg = color(d.pattern, Qt::black), bg = color(d.background, Qt::white);
        // Shading counts in hundredths of a percent: 2500 with black on white makes 0 * 0.25 + 255
        // * 0.75, which rounds to 191.
        const double f = d.shading / 10000.0;
        const auto mix = [f](int a, int b) { return int(std::lround(a * f + b * (1 - f))); };
        return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
    }

    // Writes the gathered rows as one table: the horizontal merges first, then the vertical ones,
    // then backgrounds and content. Without rows it does nothing, so it can be called before any
    // paragraph.
    void flushTable()
    {
        // A row or cell left open by the source is closed and written with the rest.
        if (!m_row.cells.isEmpty() || !m_cell.isEmpty()) endRow();
        if (m_rows.isEmpty()) return;
        // Qt merges and formats table cells wrongly inside an edit block: the table is built
        // outside of the reader's.
        QTextCursor group(m_doc.textDocument());
        // Edit blocks count for the document and not for the cursor, so this closes the one opened
        // in run(). It has to be opened again at the end to keep the pairs balanced.
        group.endEditBlock();
        int cols = 1;
        const QList<QList<Placed>> placed = placeCells(&cols);
        const int rows = int(m_rows.size());
        QTextTable* t = m_builder.table(rows, cols, defaultTableFormat());
        // Marks grid cells swallowed by a merge, so that they are neither merged again nor filled.
        QList<QList<bool>> covered(rows, QList<bool>(cols, false));
        for (int r = 0; r < rows; ++r)
            for (const Placed& p : placed[r]) {
                if (p.dropped || p.column >= cols) continue;
                // The grid can be wider than the table's limit, so the span is cut at the last
                // column.
                const int span = std::min(p.span, cols - p.column);
                if (span > 1) t->mergeCells(r, p.column, 1, span);
                for (int k = 1; k < span; ++k) covered[r][p.column + k] = true;
            }
        // Vertical merges where the grid still allows: the cell below at the same column
        // carries \clvmrg.
        const auto cellAt = [&](int r, int column) -> int {
            // Index of the cell that begins at this column, or -1 when the row has a boundary
            // elsewhere or the cell was merged to the left.
            for (int i = 0; i < placed[r].size(); ++i)
                if (!placed[r][i].dropped && placed[r][i].column == column) return i;
            return -1;
        };
        for (int r = 0; r < rows; ++r) {
            const TableRow& row = m_rows[r];
            for (int i = 0; i < placed[r].size() && i < row.defs.size(); ++i) {
                const Placed& p = placed[r][i];
                if (p.dropped || p.column >= cols || covered[r][p.column] || !row.defs[i].vMergeFirst) continue;
                int span = 1;
                // Goes down while the next row has a cell at the same column with the same span
                // that asks to be merged. Any difference ends the merge, as the area has to be a
                // rectangle.
                for (;;) {
                    if (r + span >= rows) break;
                    const int below = cellAt(r + span, p.column);
                    if (below < 0 || below >= m_rows[r + span].defs.size() || !m_rows[r + span].defs[below].vMerge ||
                        placed[r + span][below].span != p.span || covered[r + span][p.column])
                        break;
                    ++span;
                }
                if (span > 1) {
                    t->mergeCells(r, p.column, span, std::min(p.span, cols - p.column));
                    // Covers the full width of the merge in the lower rows. The content of those
                    // cells is not written; the first cell keeps its own.
                    for (int k = 1; k < span; ++k)
                        for (int c = p.column; c < p.column + p.span && c < cols; ++c) covered[r + k][c] = true;
                }
            }
        }
        // Content comes after all merges, so it is put into cells that have their final shape.
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < placed[r].size(); ++i) {
                const Placed& p = placed[r][i];
                if (p.dropped || p.column >= cols || covered[r][p.column]) continue;
                if (i < m_rows[r].defs.size()) {
                    if (const QColor bg = cellColor(m_rows[r].defs[i]); bg.isValid()) {
                        QTextTableCell cell = t->cellAt(r, p.column);
                        QTextTableCellFormat cf = cell.format().toTableCellFormat();
                        cf.setBackground(bg);
                        cell.setFormat(cf);
                    }
                }
                BodyBuilder cb = m_builder.cell(t, r, p.column);
                for (const Para& para : m_rows[r].cells[i]) emitParagraph(cb, para);
            }
        m_builder.endTable(t);
        // Emptied so that the next call finds no table, and the rows that follow start a new one.
        m_rows.clear();
        group.beginEditBlock();
    }

    // Writes a finished paragraph through the given builder, which stands for the body or for a
    // cell. The page break has to come before the paragraph is started, and the runs after.
    void emitParagraph(BodyBuilder& b, const Para& p)
    {
        if (p.pageBreak) b.pageBreak();
        b.startParagraph(p.paraNo, p.styleNo, p.listNo, p.level);
        for (const Run& r : p.runs) {
            // Styles of the runs are looked up at writing, so just the text that is really shown
            // adds styles to the sheet.
            const int style = textStyle(r.chr, r.tag);
            if (r.kind == Run::Picture) b.picture(r.picture, style, r.tag);
            else b.text(r.text, style, r.tag);
        }
    }

    // Writes what is still pending when the input ends, whether it ended well or not.
    void finish()
    {
        flushAnsi();
        const bool pending = !m_para.runs.isEmpty();
        if (pending) {
            // Text after the last \par still forms a paragraph.
            if (m_stack.isEmpty()) m_stack.append(State());
            const bool inTable = m_paraProps.intbl;
            Para p = takeParagraph();
            // The flush below closes this cell and its row, so a table cut off in the middle still
            // appears.
            if (inTable) m_cell.append(p);
            else {
                flushTable();
                emitParagraph(m_builder, p);
            }
        }
        flushTable();
        // After the last table, so the notes follow the whole body in the order they were read.
        for (const Para& p : m_notes) emitParagraph(m_builder, p);
    }

    RichDocument& m_doc;
    QString& m_error;
    BodyBuilder m_builder;
    // Next byte to read, in data that belongs to the caller of run().
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    QList<State> m_stack;
    int m_skip = 0;
    QString m_codePage;
    QString m_ansiCp;
    // Bytes waiting to be decoded, all in the code page m_ansiCp. They belong to the state on top
    // of the stack.
    QByteArray m_ansi;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    int m_curFont = 0;
    bool m_fontDone = false;
    QList<QColor> m_colors;
    QColor m_color = QColor(0, 0, 0);
    bool m_colorStarted = false;
    // Instruction text of each field in the order of their start; State::field is the index.
    QList<QString> m_fields;
    Pict m_pict;
    Shape m_shape;
    // The body paragraph that a footnote interrupts, put back when the note ends.
    struct NoteStash {
        Para para;
        ParaProps props;
        CharProps chr;
    } m_noteStash;
    QList<Para> m_notes;
    int m_noteNo = 0;
    int m_rowLeft = 0;
    QHash<int, int> m_listStyleByLs;  // \ls to our list style
    // Positions in the document's sheet, so the styles before them must not be removed while
    // reading.
    QSet<int> m_headingStyles;
    QHash<int, QString> m_styleNames;  // \s number to its name in the style sheet
    // Number of the style whose name is being read, or -1 while the name is of no interest.
    int m_sheetStyle = -1;
    QHash<int, int> m_plainStyleFor;  // a heading style to the plain style of the same look
    QHash<int, ListDef> m_lists;
    ListDef m_listDef;
    // \ls number to list id, the first step on the way to a definition in m_lists.
    QHash<int, int> m_overrides;
    int m_overrideListId = -1;
    QHash<QByteArray, int> m_textCache;
    QHash<QByteArray, int> m_paraCache;  // of paragraphs that are not headings
    // Made at the first style, once the sheet the document starts from is in place.
    std::optional<StyleSheetIndex> m_styleIndex;
    StyleSheetIndex& styles()
    {
        if (!m_styleIndex) {
            // Indexing the sheet costs more than reading a short document, and documents read
            // one after another mostly start from the same sheet: its index is kept. Lists that
            // share their data hold the same styles.
            struct Seed {
                StyleSheet sheet;
                std::optional<StyleSheetIndex> index;
            };
            // Kept for each thread on its own, so reading on several threads needs no lock.
            thread_local Seed seed;
            const StyleSheet& sheet = m_doc.styleSheet();
            const auto same = [](const auto& a, const auto& b) {
                // Two Qt lists with the same size and the same data pointer share their data. The
                // seed holds its own copy of the sheet, which keeps that data alive, so an equal
                // pointer cannot come from memory used again.
                return a.size() == b.size() && a.constData() == b.constData();
            };
            if (!seed.index || !same(seed.sheet.textStyles, sheet.textStyles) ||
                !same(seed.sheet.paraStyles, sheet.paraStyles)) {
                // The old index is dropped before the sheet it was built from is replaced.
                seed.index.reset();
                seed.sheet = sheet;
                seed.index.emplace(seed.sheet);
                seed.index->indexAll();
            }
            // This document goes on with an index of its own that starts from the seed, and styles
            // added while reading go to the document's sheet.
            m_styleIndex.emplace(m_doc.styleSheet(), *seed.index);
        }
        return *m_styleIndex;
    }
    Para m_para;
    // Formatting of the last text or picture read; it counts for the pending paragraph as long as
    // that has runs.
    ParaProps m_paraProps;
    CharProps m_paraChr;
    bool m_pageBreak = false;
    bool m_lastWasTable = false;
    // A table grows in three steps: paragraphs gather in m_cell, cells in m_row and rows in
    // m_rows, until flushTable writes them all.
    QList<Para> m_cell;
    TableRow m_row;
    QList<TableRow> m_rows;
    QList<CellDef> m_defs;
    CellDef m_pendingDef;
};

}  // namespace

RtfReader::RtfReader(RichDocument& doc) : m_doc(doc) {}

// Returns whether the data could be read. Each call makes a new Parser, so fonts, lists and styles
// numbered by one document do not reach the next; the parser writes its reason for a failure into
// m_error.
bool RtfReader::read(const QByteArray& data)
{
    m_error.clear();
    Parser p(m_doc, m_error);
    return p.run(data);
}

// Replaces the content of the document. The old content is gone even when reading fails, and what
// was read up to the failure stays.
bool RichDocument::loadRtf(const QByteArray& rtf, QString* error)
{
    clear();
    RtfReader reader(*this);
    const bool ok = reader.read(rtf);
    // Filled on success too, so a message from an earlier call does not remain in the caller's
    // string.
    if (error) *error = reader.errorString();
    // A new cursor on a document stands at its start, while reading has worked at the end.
    m_cursor = QTextCursor(m_doc.get());
    // Loading counts as no change, so the document starts out unmodified.
    m_doc->setModified(false);
    return ok;
}

}  // namespace qdx
