/*
 * Edits the table around a shared text cursor: inserting, deleting, selecting, merging, splitting
 * and formatting. The commands first find the table and, where they work on cells, turn the caret
 * or selection into a grid range; without these they do nothing and return false. Structural
 * commands then put the cursor in a cell that still exists, or where the table stood, so the next
 * command starts from a valid place. Per-cell formatting goes through one helper that applies a
 * small change to each cell of the range.
 */
#include "richtext/TableEditing.h"

#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"

#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace qdx {

TableEditing::TableEditing(RichDocument& doc, QTextCursor& cursor) : m_doc(doc), m_cursor(cursor) {}

// Walks outwards from the innermost frame, so a caret in a nested table gets the inner table, and
// a plain frame inside a cell is passed over. Null means no enclosing table.
QTextTable* TableEditing::tableAt(const QTextCursor& cursor)
{
    for (QTextFrame* f = cursor.currentFrame(); f; f = f->parentFrame())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

// The range is in grid coordinates and counts every row and column a merged cell covers.
std::optional<CellRange> TableEditing::cells() const
{
    QTextTable* t = table();
    if (!t) return std::nullopt;
    if (m_cursor.hasComplexSelection()) {
        CellRange r;
        m_cursor.selectedTableCells(&r.row, &r.rows, &r.column, &r.columns);
        return r;
    }
    // A selection inside one cell, or the caret: the cell under each end.
    const QTextTableCell a = t->cellAt(m_cursor.selectionStart());
    const QTextTableCell b = t->cellAt(m_cursor.selectionEnd());
    if (!a.isValid() || !b.isValid()) return std::nullopt;
    CellRange r;
    // A caret in a cell at row 1, column 2 that spans 2 rows and 3 columns gives rows max(1 + 2) -
    // 1 = 2 and columns max(2 + 3) - 2 = 3.
    r.row = std::min(a.row(), b.row());
    r.column = std::min(a.column(), b.column());
    r.rows = std::max(a.row() + a.rowSpan(), b.row() + b.rowSpan()) - r.row;
    r.columns = std::max(a.column() + a.columnSpan(), b.column() + b.columnSpan()) - r.column;
    return r;
}

// New cells get the paragraph and text style of the cell the caret was in; otherwise they
// would carry Qt's defaults, which no style number stands for.
void TableEditing::styleNewCells(QTextTable* t, const CellRange& range, int paraNo, int styleNo)
{
    for (int r = range.row; r < range.row + range.rows; ++r)
        for (int c = range.column; c < range.column + range.columns; ++c) {
            QTextCursor cc = t->cellAt(r, c).firstCursorPosition();
            cc.setBlockFormat(m_doc.blockFormatFor(paraNo));
            detail::setBlockCharFormat(cc, m_doc.charFormatFor(styleNo));
        }
}

QTextTable* TableEditing::insertTable(int rows, int columns)
{
    // The insertion point is handed over through the document's own cursor, since the call below
    // takes only the sizes. Sizes outside the limits are clamped, so 0 rows becomes 1.
    m_doc.cursor() = m_cursor;
    QTextTable* t = m_doc.insertTable(std::clamp(rows, 1, 500), std::clamp(columns, 1, 64));
    m_cursor = t->cellAt(0, 0).firstCursorPosition();
    return t;
}

// Inserts as many rows as the range covers.
bool TableEditing::insertRows(bool below)
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    // Read before inserting: a cursor at the insertion point moves into the new cells.
    const int paraNo = m_doc.paraNoOf(m_cursor.blockFormat());
    const int styleNo = m_doc.styleNoOf(m_cursor.charFormat());
    // With rows 2 and 3 in the range, row is 2 and rows is 2: inserting below starts at 4, above
    // at 2.
    const int at = below ? r->row + r->rows : r->row;
    // The edit block joins the insertion and the styling into one undo step.
    m_cursor.beginEditBlock();
    t->insertRows(at, r->rows);
    styleNewCells(t, {at, 0, r->rows, t->columns()}, paraNo, styleNo);
    m_cursor.endEditBlock();
    return true;
}

bool TableEditing::insertColumns(bool right)
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    // Read before inserting: a cursor at the insertion point moves into the new cells.
    const int paraNo = m_doc.paraNoOf(m_cursor.blockFormat());
    const int styleNo = m_doc.styleNoOf(m_cursor.charFormat());
    const int at = right ? r->column + r->columns : r->column;
    m_cursor.beginEditBlock();
    t->insertColumns(at, r->columns);
    styleNewCells(t, {0, at, t->rows(), r->columns}, paraNo, styleNo);
    m_cursor.endEditBlock();
    return true;
}

bool TableEditing::deleteRows()
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    // Removing every row is left to deleteTable, so at least one row remains for the cellAt call
    // below.
    if (r->rows >= t->rows()) return deleteTable();
    const int first = r->row, count = r->rows;
    t->removeRows(first, count);
    // Removing rows 3 and 4 of 5 leaves 3 rows; min(3, 2) puts the caret in the new last row.
    m_cursor = t->cellAt(std::min(first, t->rows() - 1), 0).firstCursorPosition();
    return true;
}

bool TableEditing::deleteColumns()
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    if (r->columns >= t->columns()) return deleteTable();
    const int first = r->column, count = r->columns;
    t->removeColumns(first, count);
    m_cursor = t->cellAt(0, std::min(first, t->columns() - 1)).firstCursorPosition();
    return true;
}

bool TableEditing::deleteTable()
{
    QTextTable* t = table();
    if (!t) return false;
    QTextCursor c(m_doc.textDocument());
    // A frame's start marker sits just before firstPosition and its end marker at lastPosition.
    // Both must be inside the selection for the table itself to go, not just its text.
    c.setPosition(t->firstPosition() - 1);
    c.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    m_cursor = c;
    return true;
}

// Running from the first cell to the last makes a cell selection, which cells() then reports as
// the whole grid; a table of one cell gets a plain text selection.
bool TableEditing::selectTable()
{
    QTextTable* t = table();
    if (!t) return false;
    m_cursor.setPosition(t->cellAt(0, 0).firstPosition());
    m_cursor.setPosition(t->cellAt(t->rows() - 1, t->columns() - 1).lastPosition(), QTextCursor::KeepAnchor);
    return true;
}

bool TableEditing::selectRows()
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    m_cursor.setPosition(t->cellAt(r->row, 0).firstPosition());
    // The range was read before the cursor moved, so it still describes the old selection here.
    m_cursor.setPosition(t->cellAt(r->row + r->rows - 1, t->columns() - 1).lastPosition(), QTextCursor::KeepAnchor);
    return true;
}

bool TableEditing::selectColumns()
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    m_cursor.setPosition(t->cellAt(0, r->column).firstPosition());
    m_cursor.setPosition(t->cellAt(t->rows() - 1, r->column + r->columns - 1).lastPosition(), QTextCursor::KeepAnchor);
    return true;
}

bool TableEditing::selectCell()
{
    QTextTable* t = table();
    if (!t) return false;
    // Uses the moving end of a selection, not its anchor.
    const QTextTableCell cell = t->cellAt(m_cursor.position());
    if (!cell.isValid()) return false;
    m_cursor.setPosition(cell.firstPosition());
    m_cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return true;
}

bool TableEditing::mergeCells()
{
    QTextTable* t = table();
    const auto r = cells();
    // Only a selection across cells merges; a merged cell alone stays as it is.
    if (!t || !r || !m_cursor.hasComplexSelection()) return false;
    t->mergeCells(r->row, r->column, r->rows, r->columns);
    m_cursor = t->cellAt(r->row, r->column).firstCursorPosition();
    return true;
}

bool TableEditing::splitCells()
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    bool split = false;
    m_cursor.beginEditBlock();
    for (int row = r->row; row < r->row + r->rows; ++row)
        for (int col = r->column; col < r->column + r->columns; ++col) {
            const QTextTableCell cell = t->cellAt(row, col);
            // cellAt returns a merged cell for each grid slot it covers; acting only at its
            // top-left slot handles it once. The cell is fetched afresh each time because a split
            // changes the grid.
            if (cell.row() != row || cell.column() != col) continue;
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1) {
                t->splitCell(row, col, 1, 1);
                split = true;
            }
        }
    m_cursor.endEditBlock();
    // False also when the range held no merged cell.
    return split;
}

// Calls change(format, table) once per cell in the range, all in one undo step. The format is a
// copy, so nothing takes effect until setFormat writes it back.
template <class Change>
bool TableEditing::changeCells(Change change)
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return false;
    m_cursor.beginEditBlock();
    for (int row = r->row; row < r->row + r->rows; ++row)
        for (int col = r->column; col < r->column + r->columns; ++col) {
            QTextTableCell cell = t->cellAt(row, col);
            if (cell.row() != row || cell.column() != col) continue;  // covered by a span
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            change(f, *t);
            cell.setFormat(f);
        }
    m_cursor.endEditBlock();
    return true;
}

bool TableEditing::setVerticalAlignment(std::optional<QTextCharFormat::VerticalAlignment> alignment)
{
    return changeCells([&](QTextTableCellFormat& f, QTextTable&) {
        if (alignment) f.setVerticalAlignment(*alignment);
        else f.clearProperty(QTextFormat::TextVerticalAlignment);
    });
}

namespace {

// A side without a width of its own shows the table's border.
qreal sideWidth(const QTextTableCellFormat& f, int property, const QTextTable& t)
{
    // A stored 0 differs from an unset side: in a table with border 1, the first counts as 0 and
    // the second as 1.
    return f.hasProperty(property) ? f.doubleProperty(property) : t.format().border();
}

}  // namespace

bool TableEditing::setBorders(CellBorder border)
{
    return changeCells([&](QTextTableCellFormat& f, QTextTable& t) {
        // At least 1, so switching a side on still shows in a table whose own border is 0.
        const qreal on = std::max<qreal>(1, t.format().border());
        // Each cell toggles by its own state. With table border 3, an unset side counts as 3 and
        // becomes 0; the next toggle makes it 3.
        const auto toggle = [&](int property) { f.setProperty(property, sideWidth(f, property, t) > 0 ? 0.0 : on); };
        switch (border) {
        case CellBorder::Left: toggle(QTextFormat::TableCellLeftBorder); break;
        case CellBorder::Right: toggle(QTextFormat::TableCellRightBorder); break;
        case CellBorder::Top: toggle(QTextFormat::TableCellTopBorder); break;
        case CellBorder::Bottom: toggle(QTextFormat::TableCellBottomBorder); break;
        case CellBorder::All: f.setBorder(on); break;
        case CellBorder::None: f.setBorder(0); break;
        }
    });
}

bool TableEditing::setCellColor(const QColor& color)
{
    return changeCells([&](QTextTableCellFormat& f, QTextTable&) {
        if (color.isValid()) f.setBackground(color);
        else f.clearBackground();
    });
}

QColor TableEditing::cellColor() const
{
    QTextTable* t = table();
    const auto r = cells();
    if (!t || !r) return {};
    // The top-left cell answers for the whole range.
    const QBrush b = t->cellAt(r->row, r->column).format().background();
    // A brush without a style still reports a colour, so the style decides whether there is one.
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

TableProperties TableEditing::properties() const
{
    TableProperties p;
    QTextTable* t = table();
    if (!t) return p;
    const QTextTableFormat f = t->format();
    p.border = f.border();
    p.cellPadding = f.cellPadding();
    p.cellSpacing = f.cellSpacing();
    // A fixed or variable width leaves widthPercent at its initial value.
    if (f.width().type() == QTextLength::PercentageLength) p.widthPercent = int(f.width().rawValue());
    // Anything other than centre or right, including an unset alignment, is reported as left.
    p.alignment = f.alignment() & (Qt::AlignHCenter | Qt::AlignRight) ? f.alignment() & Qt::AlignHorizontal_Mask
                                                                      : Qt::Alignment(Qt::AlignLeft);
    if (f.background().style() != Qt::NoBrush) p.background = f.background().color();
    return p;
}

bool TableEditing::setProperties(const TableProperties& p)
{
    QTextTable* t = table();
    if (!t) return false;
    // Starting from the current format keeps the table properties that are not set here.
    QTextTableFormat f = t->format();
    f.setBorder(std::clamp(p.border, 0.0, 20.0));
    f.setCellPadding(std::clamp(p.cellPadding, 0.0, 50.0));
    f.setCellSpacing(std::clamp(p.cellSpacing, 0.0, 50.0));
    // 150 is stored as 100 percent; zero or less removes the width.
    if (p.widthPercent > 0) f.setWidth(QTextLength(QTextLength::PercentageLength, std::min(p.widthPercent, 100)));
    else f.clearProperty(QTextFormat::FrameWidth);
    f.setAlignment(p.alignment);
    if (p.background.isValid()) f.setBackground(p.background);
    else f.clearBackground();
    t->setFormat(f);
    return true;
}

}  // namespace qdx
