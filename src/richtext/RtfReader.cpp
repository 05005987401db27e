#include "richtext/RtfReader.h"

#include "core/AnsiCodePage.h"
#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"
#include "richtext/RtfParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qdx {

using namespace detail;

namespace rtf {

Parser::Parser(RichDocument& doc, QString& error)
    : m_doc(doc), m_error(error), m_builder(
                                      doc,
                                      [&] {
                                          QTextCursor c(doc.textDocument());
                                          c.movePosition(QTextCursor::End);
                                          return c;
                                      }(),
                                      doc.isEmpty())
{
    m_codePage = ansiCodePage();
}

bool Parser::run(const QByteArray& data)
{
    m_p = data.constData();
    m_end = m_p + data.size();
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\r' || *m_p == '\n' || *m_p == '\t')) ++m_p;
    if (m_end - m_p < 5 || std::memcmp(m_p, "{\\rtf", 5) != 0) return fail(QStringLiteral("Not an RTF document"));
    // One edit block: outside one, every insertion lays out its whole paragraph again to
    // place the cursor, which reading never needs.
    QTextCursor group(m_doc.textDocument());
    group.beginEditBlock();
    bool ok = parse();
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
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            flushAnsi();
            if (int(m_stack.size()) >= RtfReader::kMaxDepth)
                return fail(QStringLiteral("RTF groups are nested too deeply"));
            State s = m_stack.isEmpty() ? State() : m_stack.last();
            s.star = false;
            m_stack.append(s);
            m_skip = 0;
        } else if (c == '}') {
            ++m_p;
            flushAnsi();
            if (m_stack.isEmpty()) return true;
            popGroup();
            m_skip = 0;
            if (m_stack.isEmpty()) return true;  // the document's own group ended
        } else if (c == '\\') {
            ++m_p;
            if (!controlWord()) return false;
        } else if (c == '\r' || c == '\n') {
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

bool Parser::controlWord()
{
    if (m_p >= m_end) return true;
    const char c = *m_p;
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_p;
        if (c != '\'' && c != '\\' && c != '{' && c != '}') flushAnsi();
        return controlSymbol(c);
    }
    // Text read so far belongs to the formatting before this word.
    flushAnsi();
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
        if (digits < 10) param = param * 10 + (*m_p - '0');
        ++digits;
        ++m_p;
    }
    hasParam = digits > 0;
    if (neg) param = -param;
    param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);
    if (m_p < m_end && *m_p == ' ') ++m_p;
    return word == "bin" ? binary(hasParam ? int(param) : 0) : handleWord(word, hasParam, int(param));
}

bool Parser::binary(int n)
{
    if (n < 0 || n > m_end - m_p)
        return fail(QStringLiteral("The RTF document is damaged (binary data runs past its end)"));
    if (!m_stack.isEmpty() && m_stack.last().dest == Dest::Pict) m_pict.bin.append(m_p, n);
    m_p += n;
    return true;
}

bool Parser::controlSymbol(char c)
{
    if (m_stack.isEmpty()) return true;
    switch (c) {
    case '\'': {
        if (m_end - m_p < 2) return true;
        const QByteArray hex(m_p, 2);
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
    case '*': m_stack.last().star = true; return true;
    case '\\':
    case '{':
    case '}': {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        textBytes(&c, &c + 1);
        return true;
    }
    case '~': text(QString(QChar::Nbsp)); return true;
    case '_': text(QString(QChar(0x2011))); return true;
    case '\r':
    case '\n': endParagraph(); return true;
    case '\t': text(QStringLiteral("\t")); return true;
    default: return true;  // \- optional hyphen, \: index, \| formula
    }
}

// ------------------------------------------------------------ words

bool Parser::handleWord(std::string_view w, bool hasParam, int n)
{
    if (m_stack.isEmpty()) return true;
    State& s = m_stack.last();
    const bool star = s.star;
    s.star = false;
    if (s.dest == Dest::Skip) return true;
    if (s.dest == Dest::Object) {
        if (w == "result") s.dest = Dest::Normal;
        return true;
    }
    if (s.dest == Dest::Pict) return pictWord(w, n, star);
    if (s.dest == Dest::Shape || s.dest == Dest::ShapeName) return shapeWord(w, n, star);
    if (s.dest == Dest::StyleSheet) {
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
        if (w == "listid") m_overrideListId = n;
        else if (w == "ls") m_overrides.insert(n, m_overrideListId);
        return true;
    }
    if (s.dest == Dest::Pn) return pnWord(w, n, star);

    // Destinations.
    if (w == "fonttbl") return dest(Dest::FontTable);
    if (w == "colortbl") {
        m_colors.clear();
        m_colorStarted = false;
        return dest(Dest::ColorTable);
    }
    if (w == "pict") {
        m_pict = Pict();
        return dest(Dest::Pict);
    }
    if (w == "shp" || w == "shpgrp") {
        m_shape = Shape();
        return dest(Dest::Shape);
    }
    if (w == "footnote") {
        if (s.note) return dest(Dest::Skip);
        startNote();
        return true;
    }
    if (w == "chftn") {
        if (!s.note) ++m_noteNo;
        text(QString::number(std::max(1, m_noteNo)));
        return true;
    }
    if (w == "field") {
        m_fields.append(QString());
        s.field = int(m_fields.size() - 1);
        return true;
    }
    if (w == "fldinst") return dest(Dest::FldInst);
    if (w == "fldrslt") {
        s.dest = Dest::Normal;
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
    if (w == "shppict" || w == "shprslt") return true;  // containers whose content we read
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
    if (star) return dest(Dest::Skip);

    // Character formatting.
    CharProps& c = s.chr;
    const bool on = !hasParam || n != 0;
    if (w == "plain") {
        c = CharProps();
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
        s.para.tabAlign = 0;
        s.para.tabLeader.clear();
    }
    // Document.
    else if (w == "ansicpg") {
        if (n > 0) m_codePage = QStringLiteral("CP%1").arg(n);
    } else if (w == "deff") m_defaultFont = n;
    else if (w == "uc") s.uc = std::clamp(n, 0, 10);
    else if (w == "u") {
        text(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
        m_skip = s.uc;
    }
    // Breaks and special characters.
    else if (w == "par" || w == "sect")
        endParagraph();
    else if (w == "line") text(QString(QChar::LineSeparator));
    else if (w == "tab") text(QStringLiteral("\t"));
    else if (w == "page") {
        if (!m_para.runs.isEmpty()) endParagraph();
        m_pageBreak = true;
    } else if (w == "cell" || w == "nestcell") {
        if (w == "cell") endCell();
        else endParagraph();
    } else if (w == "row") endRow();
    else if (w == "trowd") {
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

bool Parser::dest(Dest d)
{
    m_stack.last().dest = d;
    return true;
}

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
    if (w == "shpinst" || w == "sp" || w == "shp" || w == "shpgrp") return true;
    if (w == "shpleft") m_shape.left = n;
    else if (w == "shptop") m_shape.top = n;
    else if (w == "shpright") m_shape.right = n;
    else if (w == "shpbottom") m_shape.bottom = n;
    else if (w == "sn") {
        m_shape.propertyName.clear();
        s.dest = Dest::ShapeName;
    } else if (w == "sv") {
        s.dest = m_shape.propertyName.trimmed() == QLatin1String("pib") ? Dest::Shape : Dest::Skip;
    } else if (w == "pict") {
        m_pict = Pict();
        m_pict.inShape = true;
        s.dest = Dest::Pict;
    } else if (star || w == "shprslt" || w == "shptxt") {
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
    m_colorStarted = true;
    return true;
}

bool Parser::listWord(std::string_view w, int n, bool star)
{
    LevelDef* level = m_listDef.levels.isEmpty() ? nullptr : &m_listDef.levels.last();
    if (w == "list") {
        m_listDef = ListDef();
    } else if (w == "listlevel") {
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
        if (m_lists.size() < 1000) m_lists.insert(n, m_listDef);
    } else if (star || w == "levelnumbers" || w == "listname") {
        m_stack.last().dest = Dest::Skip;
    }
    return true;
}

bool Parser::pnWord(std::string_view w, int n, bool star)
{
    ParaProps& p = m_stack.last().para;
    if (w == "pnlvlblt") p.pnType = int(ListType::Bullet);
    else if (w == "pndec" || w == "pnlvlbody") {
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
void Parser::startNote()
{
    State& s = m_stack.last();
    s.note = true;
    s.dest = Dest::Normal;
    m_noteStash = {m_para, m_paraProps, m_paraChr};
    m_para = Para();
}

void Parser::endNote()
{
    if (!m_para.runs.isEmpty() && m_notes.size() < 10000) m_notes.append(takeParagraph());
    m_para = m_noteStash.para;
    m_paraProps = m_noteStash.props;
    m_paraChr = m_noteStash.chr;
}

void Parser::popGroup()
{
    const State closed = m_stack.takeLast();
    if (closed.note && (m_stack.isEmpty() || !m_stack.last().note)) endNote();
    if (closed.dest == Dest::Pict && (m_stack.isEmpty() || m_stack.last().dest != Dest::Pict)) picture();
    if (closed.dest == Dest::Pn && !m_stack.isEmpty()) {
        m_stack.last().para.pnType = closed.para.pnType;
        m_stack.last().para.pnStart = closed.para.pnStart;
    }
    if (closed.dest == Dest::FldInst && closed.field >= 0 && closed.field < m_fields.size() && !m_stack.isEmpty() &&
        m_stack.last().dest != Dest::FldInst)
        m_fields[closed.field] = m_fields[closed.field].trimmed();
}

// ------------------------------------------------------------ text

void Parser::plainBytes(const char* b, const char* e)
{
    while (m_skip > 0 && b < e) {
        ++b;
        --m_skip;
    }
    if (b < e) textBytes(b, e);
}

QString Parser::codePageOf(int font) const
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

void Parser::textBytes(const char* b, const char* e)
{
    State& s = m_stack.last();
    switch (s.dest) {
    case Dest::FontTable: {
        Font& f = m_fonts[m_curFont];
        for (const char* p = b; p < e; ++p) {
            if (*p == ';') m_fontDone = true;
            else if (!m_fontDone || f.name.isEmpty()) f.name += QLatin1Char(*p);
        }
        if (m_fontDone) {
            f.name = fromAnsi(f.name.toLatin1(), codePageOf(m_curFont)).trimmed();
            m_fontDone = false;
        }
        return;
    }
    case Dest::ColorTable:
        for (const char* p = b; p < e; ++p)
            if (*p == ';' && m_colors.size() < 10000) {
                m_colors.append(m_colorStarted ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorStarted = false;
            }
        return;
    case Dest::Pict:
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
    case Dest::FldInst:
        if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096)
            m_fields[s.field] += fromAnsi(QByteArray(b, e - b), m_codePage);
        return;
    case Dest::Normal:
    case Dest::FldRslt: {
        const QString cp = codePageOf(s.chr.font);
        if (cp != m_ansiCp) flushAnsi();
        m_ansiCp = cp;
        m_ansi.append(b, e - b);
        return;
    }
    default: return;
    }
}

void Parser::flushAnsi()
{
    if (m_ansi.isEmpty()) return;
    const QByteArray bytes = m_ansi;
    m_ansi.clear();
    text(fromAnsi(bytes, m_ansiCp));
}

void Parser::text(const QString& t)
{
    if (m_stack.isEmpty()) return;
    const State& s = m_stack.last();
    if (s.dest == Dest::FldInst) {
        if (s.field >= 0 && s.field < m_fields.size() && m_fields[s.field].size() < 4096) m_fields[s.field] += t;
        return;
    }
    if (s.dest != Dest::Normal || s.chr.hidden || t.isEmpty()) return;
    if (!m_ansi.isEmpty()) {
        const QByteArray bytes = m_ansi;
        m_ansi.clear();
        text(fromAnsi(bytes, m_ansiCp));
    }
    m_paraProps = s.para;
    m_paraChr = s.chr;
    if (!m_para.runs.isEmpty()) {
        Run& last = m_para.runs.last();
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

QString Parser::hyperlinkTarget(const QString& inst)
{
    const QString t = inst.trimmed();
    if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
    QString rest = t.mid(9).trimmed();
    QString target, anchor;
    while (!rest.isEmpty()) {
        QString token;
        if (rest.startsWith(QLatin1Char('"'))) {
            const int q = int(rest.indexOf(QLatin1Char('"'), 1));
            token = q < 0 ? rest.mid(1) : rest.mid(1, q - 1);
            rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
            if (target.isEmpty()) target = token;
            continue;
        }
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

}  // namespace rtf

using rtf::Parser;

RtfReader::RtfReader(RichDocument& doc) : m_doc(doc) {}

bool RtfReader::read(const QByteArray& data)
{
    m_error.clear();
    Parser p(m_doc, m_error);
    return p.run(data);
}

bool RichDocument::loadRtf(const QByteArray& rtf, QString* error)
{
    clear();
    RtfReader reader(*this);
    const bool ok = reader.read(rtf);
    if (error) *error = reader.errorString();
    m_cursor = QTextCursor(m_doc.get());
    m_doc->setModified(false);
    return ok;
}

}  // namespace qdx
