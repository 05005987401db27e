#pragma once

// The table commands of the card editor on a body: insert a table, insert and delete rows and
// columns, select parts, merge and split cells, cell alignment, borders and colour, and the
// table's own properties. Each works on the cells the cursor's selection covers (or the
// caret's cell) and gives new cells the style numbers of the cell they were made from, so
// the body saves as it shows.

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>

#include <optional>

class QTextTable;

namespace qdx {

class RichDocument;

struct TableProperties {
    double border = 1;  // the table's border width in pixels; 0: none
    double cellPadding = 2;
    double cellSpacing = 0;
    int widthPercent = 0;  // 0: as wide as its content
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor background;  // invalid: none
    bool operator==(const TableProperties&) const = default;
};

enum class CellBorder { Left, Right, Top, Bottom, All, None };

// The cells a selection covers: a rectangle of the table's grid.
struct CellRange {
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
};

class TableEditing {
public:
    // cursor: the editor's cursor on doc's QTextDocument; commands move it as an editor would.
    TableEditing(RichDocument& doc, QTextCursor& cursor);

    // The innermost table at the cursor, or nullptr.
    static QTextTable* tableAt(const QTextCursor& cursor);
    QTextTable* table() const { return tableAt(m_cursor); }
    // The covered cells; nullopt outside a table.
    std::optional<CellRange> cells() const;

    QTextTable* insertTable(int rows, int columns);
    // As many rows (columns) as the selection covers, next to it.
    bool insertRows(bool below);
    bool insertColumns(bool right);
    bool deleteRows();
    bool deleteColumns();
    bool deleteTable();

    bool selectTable();
    bool selectRows();
    bool selectColumns();
    bool selectCell();

    bool mergeCells();
    // Splits merged cells back into single cells.
    bool splitCells();
    // nullopt: the default (top) alignment.
    bool setVerticalAlignment(std::optional<QTextCharFormat::VerticalAlignment> alignment);
    // A side toggles on the covered cells; All and None set all four sides.
    bool setBorders(CellBorder border);
    // An invalid colour removes the cells' colour.
    bool setCellColor(const QColor& color);
    // The first covered cell's colour (invalid when none).
    QColor cellColor() const;

    TableProperties properties() const;
    bool setProperties(const TableProperties& p);

private:
    void styleNewCells(QTextTable* t, const CellRange& range, int paraNo, int styleNo);
    template <class Change>
    bool changeCells(Change change);

    RichDocument& m_doc;
    QTextCursor& m_cursor;
};

}  // namespace qdx
