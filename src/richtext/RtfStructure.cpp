#include "richtext/RtfParser.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qdx {

using namespace detail;

namespace rtf {

// ------------------------------------------------------------ pictures

void Parser::picture()
{
    if (m_stack.isEmpty()) return;
    const State& s = m_stack.last();
    if (s.dest != Dest::Normal && s.dest != Dest::Object && s.dest != Dest::Shape) return;
    if (!m_pict.unsupported.isEmpty()) {
        // Shown as a note that names the kind, so the reader knows something was there.
        text(QStringLiteral("[%1 picture]").arg(m_pict.unsupported));
        return;
    }
    QByteArray data = m_pict.bin.isEmpty() ? QByteArray::fromHex(m_pict.hex) : m_pict.bin;
    if (data.isEmpty()) return;
    PictureData p;
    p.data = data;
    p.format = detectPictureFormat(data);
    if (p.format.isEmpty()) return;
    // Twips at 96 dpi; a shape's picture takes the shape's size.
    const auto pixels = [](long long twips, int scale) { return std::clamp(int(twips * scale / 1500), 1, 10000); };
    if (m_pict.wgoal > 0) p.width = pixels(m_pict.wgoal, m_pict.scalex);
    if (m_pict.hgoal > 0) p.height = pixels(m_pict.hgoal, m_pict.scaley);
    if (m_pict.inShape && m_shape.right > m_shape.left && m_shape.bottom > m_shape.top) {
        p.width = pixels(1LL * m_shape.right - m_shape.left, 100);
        p.height = pixels(1LL * m_shape.bottom - m_shape.top, 100);
    }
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

int Parser::textStyle(const CharProps& c, const QString& tag)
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
    const QByteArray key(reinterpret_cast<const char*>(parts), qsizetype(sizeof parts));
    auto it = m_textCache.constFind(key);
    if (it != m_textCache.constEnd()) return *it;
    TextStyle t;
    t.name = QStringLiteral("Font Style");
    t.standard = false;
    auto f = m_fonts.constFind(c.font);
    t.fontName = f != m_fonts.constEnd() && !f->name.isEmpty() ? f->name : QStringLiteral("Times New Roman");
    t.charset = f != m_fonts.constEnd() ? std::max(f->charset, 0) : 0;
    t.size = c.halfPoints / 2.0;
    t.bold = c.bold;
    t.italic = c.italic;
    t.underline = c.underline;
    t.strikeout = c.strike;
    t.scriptType = c.script;
    if (c.up != 0 && c.halfPoints > 0) t.vshift = c.up * 100 / c.halfPoints;
    if (c.fg > 0 && c.fg < m_colors.size() && m_colors[c.fg].isValid()) t.color = m_colors[c.fg];
    if (c.bg > 0 && c.bg < m_colors.size()) t.backColor = m_colors[c.bg];
    t.charSpacing = c.spacing;
    t.charScale = c.scale;
    t.jump = !tag.isEmpty();
    const int n = styles().findOrAddTextStyle(t);
    m_textCache.insert(key, n);
    return n;
}

int Parser::paraStyle(const ParaProps& p)
{
    ParaStyle s;
    s.name = QStringLiteral("Paragraph Style");
    s.standard = false;
    s.alignment = ParaAlignment(std::clamp(p.align, 0, 3));
    s.leftIndent = p.li / 20.0;
    s.rightIndent = p.ri / 20.0;
    s.firstIndent = p.fi / 20.0;
    s.spaceBefore = p.sb / 20.0;
    s.spaceAfter = p.sa / 20.0;
    if (p.sl != 0) {
        if (p.slmult && p.sl > 0) {
            s.lineSpacingType = LineSpacingType::Percent;
            s.lineSpacing = std::clamp(p.sl * 100 / 240, 10, 1000);
        } else {
            s.lineSpacingType = p.sl < 0 ? LineSpacingType::Exactly : LineSpacingType::AtLeast;
            s.lineSpacing = std::min(std::abs(p.sl) / 20, 1000);
        }
    }
    s.keepLinesTogether = p.keep;
    s.keepWithNext = p.keepn;
    if (p.cbpat > 0 && p.cbpat < m_colors.size()) s.backgroundColor = m_colors[p.cbpat];
    s.tabs = p.tabs;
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
        for (int i : std::as_const(m_headingStyles))
            if (sheet[i].name == s.name && sameParaStyle(sheet[i], s)) return i;
        sheet.append(s);
        m_headingStyles.insert(int(sheet.size() - 1));
        return int(sheet.size() - 1);
    }
    // The same paragraph formatting comes back paragraph after paragraph: its style is
    // looked up once. Once a heading has joined the sheet, the index may answer differently
    // for the same formatting, so from then on every paragraph asks it.
    if (!m_headingStyles.isEmpty()) return plainParaStyle(s);
    const QByteArray key = paraKey(s);
    if (auto it = m_paraCache.constFind(key); it != m_paraCache.constEnd()) return *it;
    const int found = plainParaStyle(s);
    m_paraCache.insert(key, found);
    return found;
}

// Every property paraStyle sets, side by side.
QByteArray Parser::paraKey(const ParaStyle& s)
{
    QByteArray k;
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
        put(t.leader.size());
        k.append(reinterpret_cast<const char*>(t.leader.utf16()), t.leader.size() * qsizetype(sizeof(char16_t)));
    }
    return k;
}

int Parser::plainParaStyle(const ParaStyle& s)
{
    // The index knows the headings too; a paragraph that only looks like one gets a style
    // of its own.
    const int n = styles().findOrAddParaStyle(s);
    if (!m_headingStyles.contains(n)) return n;
    auto plain = m_plainStyleFor.constFind(n);
    if (plain != m_plainStyleFor.constEnd()) return *plain;
    m_doc.styleSheet().paraStyles.append(s);
    return *m_plainStyleFor.insert(n, int(m_doc.styleSheet().paraStyles.size() - 1));
}

ListLevel Parser::listLevel(const LevelDef& d)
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
    lv.markerIndent = (d.li + d.fi) / 20.0;
    // The level text starts with its length; characters 0-8 stand for the level numbers.
    QString t = d.text;
    if (!t.isEmpty()) {
        const int length = t[0].unicode();
        t = t.mid(1, length);
    }
    if (lv.type == ListType::Bullet) {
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
        qsizetype last = -1;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i].unicode() < 9) last = i;
        if (last >= 0) lv.suffix = t.mid(last + 1);
    }
    return lv;
}

int Parser::listStyle(const ParaProps& p, int* level)
{
    *level = 0;
    if (p.ls > 0) {
        const ListDef def = m_lists.value(m_overrides.value(p.ls, -1));
        const LevelDef ld = def.levels.value(p.ilvl);
        // Headings are list items whose numbering shows nothing.
        if (ld.nfc == 255) return -1;
        *level = p.ilvl;
        auto known = m_listStyleByLs.constFind(p.ls);
        if (known != m_listStyleByLs.constEnd()) return *known;
        ListStyle ls;
        ls.name = QStringLiteral("List Style");
        ls.standard = false;
        for (const LevelDef& d : def.levels) ls.levels.append(listLevel(d));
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
    if (lv.type != ListType::Bullet) {
        if (!p.pnAfter.isEmpty()) lv.suffix = p.pnAfter;
        lv.prefix = p.pnBefore;
    }
    ls.levels.append(lv);
    return m_doc.styleSheet().findOrAddListStyle(ls);
}

// Word counts a list's items through the document: the items of one \ls and level, or the
// Word 6 numbers of one kind, go on counting across the paragraphs between them, and an item
// restarts the levels below its own. Its number and the numbers of the levels above it, as its
// level text shows them, are kept with the paragraph.
void Parser::numberItem(const ParaProps& pp, Para& p)
{
    if (p.listNo < 0) return;
    if (pp.ls > 0) {
        const ListDef def = m_lists.value(m_overrides.value(pp.ls, -1));
        const int level = p.level;
        const LevelDef ld = def.levels.value(level);
        Counters& c = m_lsCounters[pp.ls];
        c.n[level] = c.used[level] ? c.n[level] + 1 : ld.start;
        c.used[level] = true;
        for (int k = level + 1; k < 9; ++k) c.used[k] = false;
        if (ld.nfc == 23) return;
        p.number = std::max(c.n[level], 0);
        QString t = ld.text;
        if (!t.isEmpty()) t = t.mid(1, t[0].unicode());
        QString prefix;
        for (const QChar ch : std::as_const(t)) {
            const int k = ch.unicode();
            if (k >= 9) {
                prefix += ch;
                continue;
            }
            if (k >= level) break;
            const LevelDef above = def.levels.value(k);
            const int n = c.used[k] ? c.n[k] : above.start;
            const QTextListFormat::Style style = above.nfc == 1   ? QTextListFormat::ListUpperRoman
                                                 : above.nfc == 2 ? QTextListFormat::ListLowerRoman
                                                 : above.nfc == 3 ? QTextListFormat::ListUpperAlpha
                                                 : above.nfc == 4 ? QTextListFormat::ListLowerAlpha
                                                                  : QTextListFormat::ListDecimal;
            prefix += listNumberText(n, style);
        }
        // A level text without its own number shows no prefix of ours.
        if (prefix.size() < t.size()) p.prefix = prefix;
        return;
    }
    if (pp.pnType < 0 || pp.pnType == int(ListType::Bullet)) return;
    if (pp.pnLevel > 0) {
        // Outline levels count like a list's levels.
        const int level = pp.pnLevel - 1;
        Counters& c = m_pnOutline;
        c.n[level] = c.used[level] ? c.n[level] + 1 : pp.pnStart;
        c.used[level] = true;
        for (int k = level + 1; k < 9; ++k) c.used[k] = false;
        p.number = std::max(c.n[level], 0);
        p.prefix = pp.pnBefore;
        return;
    }
    const QString kind = QStringLiteral("%1 %2 %3 %4").arg(pp.pnType).arg(pp.pnStart).arg(pp.pnBefore, pp.pnAfter);
    auto it = m_pnCounters.find(kind);
    if (it == m_pnCounters.end()) it = m_pnCounters.insert(kind, pp.pnStart);
    else ++*it;
    p.number = std::max(*it, 0);
    p.prefix = pp.pnBefore;
}

// The document numbers the items of a list that follow each other; an item whose number (or
// prefix) differs from what that gives starts a list of its own, in a copy of its list style
// that starts there.
void Parser::keepNumber(BodyBuilder& b, const Para& p)
{
    QTextCursor& c = b.cursor();
    const QTextBlock block = c.block();
    const QTextList* l = block.textList();
    if (!l || p.number < 0) return;
    const QTextListFormat f = l->format();
    const int shown =
        l->itemNumber(block) + (f.hasProperty(RichProp::ListStart) ? f.intProperty(RichProp::ListStart) : 1);
    if (shown == p.number && f.numberPrefix() == p.prefix) return;
    ListStyle ls = m_doc.styleSheet().listStyles.value(p.listNo);
    while (ls.levels.size() <= p.level) ls.levels.append(ls.levels.isEmpty() ? ListLevel() : ls.levels.last());
    ls.levels[p.level].startFrom = p.number;
    ls.levels[p.level].prefix = p.prefix;
    const int n = m_doc.styleSheet().findOrAddListStyle(ls);
    m_numberedStyle.insert({p.listNo, p.level}, n);
    b.setList(n, p.level);
}

// ------------------------------------------------------------ structure

Para Parser::takeParagraph()
{
    flushAnsi();
    const State s = m_stack.isEmpty() ? State() : m_stack.last();
    const ParaProps& pp = m_para.runs.isEmpty() ? s.para : m_paraProps;
    const CharProps& cp = m_para.runs.isEmpty() ? s.chr : m_paraChr;
    Para p = m_para;
    m_para = Para();
    p.paraNo = paraStyle(pp);
    p.styleNo = textStyle(cp, QString());
    p.listNo = listStyle(pp, &p.level);
    numberItem(pp, p);
    p.pageBreak = m_pageBreak || pp.pagebb;
    m_pageBreak = false;
    m_lastWasTable = pp.intbl;
    p.rule = pp.borderBottom && !pp.borderOther;
    return p;
}

void Parser::endParagraph()
{
    if (m_stack.isEmpty() || (m_stack.last().dest != Dest::Normal && m_stack.last().dest != Dest::Object)) return;
    flushAnsi();
    if (m_stack.last().note) {
        if (!m_para.runs.isEmpty() && m_notes.size() < 10000) m_notes.append(takeParagraph());
        m_para = Para();
        return;
    }
    const int depth = pendingDepth();
    Para p = takeParagraph();
    if (depth > 0) {
        closeTables(depth);
        openTables(depth);
        QList<Para>& cell = m_tables[depth - 1].cell;
        if (cell.size() < 10000) cell.append(p);
        return;
    }
    flushTable();
    emitParagraph(m_builder, p);
}

int Parser::tableDepth(const ParaProps& p) { return p.itap > 0 ? std::min(p.itap, kMaxNesting) : p.intbl ? 1 : 0; }

// The table depth of the paragraph being read.
int Parser::pendingDepth() const
{
    if (!m_para.runs.isEmpty()) return tableDepth(m_paraProps);
    return m_stack.isEmpty() ? 0 : tableDepth(m_stack.last().para);
}

void Parser::openTables(int depth)
{
    while (m_tables.size() < depth) m_tables.append(TableLevel());
}

// Ends the tables deeper than depth: a nested one goes into the cell it stands in, the outer
// one into the document.
void Parser::closeTables(int depth)
{
    while (m_tables.size() > std::max(depth, 1)) {
        TableLevel& t = m_tables.last();
        if (!t.row.cells.isEmpty() || !t.cell.isEmpty()) {
            if (!t.cell.isEmpty()) {
                if (t.row.cells.size() < kMaxColumns) t.row.cells.append(t.cell);
                else t.row.cells.last().append(t.cell);
                t.cell.clear();
            }
            if (t.rows.size() < kMaxRows) t.rows.append(t.row);
        }
        auto nested = std::make_shared<NestedTable>();
        nested->rows = std::move(t.rows);
        m_tables.removeLast();
        if (nested->rows.isEmpty()) continue;
        Para p;
        p.table = nested;
        QList<Para>& cell = m_tables.last().cell;
        if (cell.size() < 10000) cell.append(p);
    }
    if (depth == 0) flushTable();
}

void Parser::endCell(int depth)
{
    flushAnsi();
    closeTables(depth);
    openTables(depth);
    TableLevel& t = m_tables[depth - 1];
    if (!m_para.runs.isEmpty() || t.cell.isEmpty()) t.cell.append(takeParagraph());
    if (t.row.cells.size() < kMaxColumns) t.row.cells.append(t.cell);
    else t.row.cells.last().append(t.cell);
    t.cell.clear();
}

void Parser::endRow(int depth)
{
    flushAnsi();
    if (m_tables.size() < depth && m_para.runs.isEmpty()) return;
    closeTables(depth);
    openTables(depth);
    if (!m_para.runs.isEmpty() || !m_tables[depth - 1].cell.isEmpty()) endCell(depth);
    TableLevel& t = m_tables[depth - 1];
    if (t.row.cells.isEmpty()) return;
    t.row.defs = m_defs;
    t.row.left = m_rowLeft;
    if (t.rows.size() < kMaxRows) t.rows.append(t.row);
    t.row = TableRow();
}

// Cells take the columns of a grid made of every row's cell boundaries, so a cell whose
// boundary lies two grid lines on spans two columns.
QList<QList<Parser::Placed>> Parser::placeCells(const QList<TableRow>& rows, int* columns)
{
    constexpr int kSame = 20;  // twips: boundaries this close are one grid line
    QList<int> grid;
    for (const TableRow& r : rows)
        for (const CellDef& d : r.defs)
            if (d.right > r.left) grid.append(d.right);
    std::sort(grid.begin(), grid.end());
    QList<int> lines;
    for (int x : grid)
        if (lines.isEmpty() || x - lines.last() > kSame) lines.append(x);
    const auto lineOf = [&](int x) {
        const auto it = std::lower_bound(lines.cbegin(), lines.cend(), x - kSame);
        return int(it - lines.cbegin());
    };
    QList<QList<Placed>> placed;
    *columns = 1;
    for (const TableRow& r : rows) {
        QList<Placed> row;
        int next = 0;
        for (int i = 0; i < r.cells.size(); ++i) {
            Placed p;
            p.column = next;
            if (i < r.defs.size() && r.defs[i].right > r.left) p.span = std::max(1, lineOf(r.defs[i].right) + 1 - next);
            if (i > 0 && i < r.defs.size() && r.defs[i].hMerge) {
                for (int k = i - 1; k >= 0; --k)
                    if (!row[k].dropped) {
                        row[k].span += p.span;
                        break;
                    }
                p.dropped = true;
            }
            next += p.span;
            row.append(p);
        }
        *columns = std::clamp(next, *columns, kMaxColumns);
        placed.append(row);
    }
    return placed;
}

QColor Parser::cellColor(const CellDef& d) const
{
    const auto color = [&](int i, QColor fallback) {
        return i > 0 && i < m_colors.size() && m_colors[i].isValid() ? m_colors[i] : fallback;
    };
    if (d.shading < 0) return d.background > 0 ? color(d.background, QColor()) : QColor();
    // Shading mixes the pattern colour (black by default) into the background (white).
    const QColor fg = color(d.pattern, Qt::black), bg = color(d.background, Qt::white);
    const double f = d.shading / 10000.0;
    const auto mix = [f](int a, int b) { return int(std::lround(a * f + b * (1 - f))); };
    return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
}

void Parser::flushTable()
{
    if (m_tables.isEmpty()) return;
    closeTables(1);
    TableLevel& outer = m_tables.first();
    if (!outer.row.cells.isEmpty() || !outer.cell.isEmpty()) endRow(1);
    const QList<TableRow> rows = std::move(m_tables.first().rows);
    m_tables.clear();
    if (rows.isEmpty()) return;
    // Qt merges and formats table cells wrongly inside an edit block: the table is built
    // outside of the reader's.
    QTextCursor group(m_doc.textDocument());
    group.endEditBlock();
    m_builder.endTable(emitTable(m_builder, rows));
    group.beginEditBlock();
}

QTextTable* Parser::emitTable(BodyBuilder& b, const QList<TableRow>& data)
{
    int cols = 1;
    const QList<QList<Placed>> placed = placeCells(data, &cols);
    const int rows = int(data.size());
    QTextTable* t = b.table(rows, cols, defaultTableFormat());
    QList<QList<bool>> covered(rows, QList<bool>(cols, false));
    for (int r = 0; r < rows; ++r)
        for (const Placed& p : placed[r]) {
            if (p.dropped || p.column >= cols) continue;
            const int span = std::min(p.span, cols - p.column);
            if (span > 1) t->mergeCells(r, p.column, 1, span);
            for (int k = 1; k < span; ++k) covered[r][p.column + k] = true;
        }
    // Vertical merges where the grid still allows: the cell below at the same column
    // carries \clvmrg.
    const auto cellAt = [&](int r, int column) -> int {
        for (int i = 0; i < placed[r].size(); ++i)
            if (!placed[r][i].dropped && placed[r][i].column == column) return i;
        return -1;
    };
    for (int r = 0; r < rows; ++r) {
        const TableRow& row = data[r];
        for (int i = 0; i < placed[r].size() && i < row.defs.size(); ++i) {
            const Placed& p = placed[r][i];
            if (p.dropped || p.column >= cols || covered[r][p.column] || !row.defs[i].vMergeFirst) continue;
            int span = 1;
            for (;;) {
                if (r + span >= rows) break;
                const int below = cellAt(r + span, p.column);
                if (below < 0 || below >= data[r + span].defs.size() || !data[r + span].defs[below].vMerge ||
                    placed[r + span][below].span != p.span || covered[r + span][p.column])
                    break;
                ++span;
            }
            if (span > 1) {
                t->mergeCells(r, p.column, span, std::min(p.span, cols - p.column));
                for (int k = 1; k < span; ++k)
                    for (int c = p.column; c < p.column + p.span && c < cols; ++c) covered[r + k][c] = true;
            }
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < placed[r].size(); ++i) {
            const Placed& p = placed[r][i];
            if (p.dropped || p.column >= cols || covered[r][p.column]) continue;
            if (i < data[r].defs.size()) {
                if (const QColor bg = cellColor(data[r].defs[i]); bg.isValid()) {
                    QTextTableCell cell = t->cellAt(r, p.column);
                    QTextTableCellFormat cf = cell.format().toTableCellFormat();
                    cf.setBackground(bg);
                    cell.setFormat(cf);
                }
            }
            BodyBuilder cb = b.cell(t, r, p.column);
            for (const Para& para : data[r].cells[i]) emitParagraph(cb, para);
        }
    return t;
}

void Parser::emitParagraph(BodyBuilder& b, const Para& p)
{
    if (p.table) {
        b.endTable(emitTable(b, p.table->rows));
        return;
    }
    if (p.pageBreak) b.pageBreak();
    b.startParagraph(p.paraNo, p.styleNo, m_numberedStyle.value({p.listNo, p.level}, p.listNo), p.level);
    keepNumber(b, p);
    for (const Run& r : p.runs) {
        const int style = textStyle(r.chr, r.tag);
        if (r.kind == Run::Picture) b.picture(r.picture, style, r.tag);
        else b.text(r.text, style, r.tag);
    }
    if (p.rule) b.horizontalLine();
}

void Parser::finish()
{
    flushAnsi();
    const bool pending = !m_para.runs.isEmpty();
    if (pending) {
        // Text after the last \par still forms a paragraph.
        if (m_stack.isEmpty()) m_stack.append(State());
        const int depth = tableDepth(m_paraProps);
        Para p = takeParagraph();
        if (depth > 0) {
            closeTables(depth);
            openTables(depth);
            m_tables[depth - 1].cell.append(p);
        } else {
            flushTable();
            emitParagraph(m_builder, p);
        }
    }
    flushTable();
    for (const Para& p : m_notes) emitParagraph(m_builder, p);
}

StyleSheetIndex& Parser::styles()
{
    if (!m_styleIndex) {
        // Indexing the sheet costs more than reading a short document, and documents read
        // one after another mostly start from the same sheet: its index is kept. Lists that
        // share their data hold the same styles.
        struct Seed {
            StyleSheet sheet;
            std::optional<StyleSheetIndex> index;
        };
        thread_local Seed seed;
        const StyleSheet& sheet = m_doc.styleSheet();
        const auto same = [](const auto& a, const auto& b) {
            return a.size() == b.size() && a.constData() == b.constData();
        };
        if (!seed.index || !same(seed.sheet.textStyles, sheet.textStyles) ||
            !same(seed.sheet.paraStyles, sheet.paraStyles)) {
            seed.index.reset();
            seed.sheet = sheet;
            seed.index.emplace(seed.sheet);
            seed.index->indexAll();
        }
        m_styleIndex.emplace(m_doc.styleSheet(), *seed.index);
    }
    return *m_styleIndex;
}

}  // namespace rtf

}  // namespace qdx
