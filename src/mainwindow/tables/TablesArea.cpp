/*
 * Runs the table commands of the card editor: builds their actions, icons, menu entries and
 * toolbar buttons from one static list, and adds the picture size command and the Tab key's walk
 * through the cells. A triggered table action goes through run, which sets up a TableEditing at
 * the editor's cursor, lets the command act and hands the cursor back to the editor if the command
 * reports success. The constructor has an order to keep: actions are created first, the menu and
 * toolbar are filled from them, and UpdateEnabled, which looks them up by name, is connected and
 * run last. Whether the card may be changed is asked through writable when a command runs, not
 * just through the enabled state.
 */
#include "mainwindow/tables/TablesArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/tables/TableActions.h"
#include "richtext/PictureSize.h"
#include "richtext/RichDocument.h"
#include "richtext/TableEditing.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTextTable>
#include <QToolBar>

namespace qdx {

// The one list behind make, fillMenuAndToolbar and UpdateEnabled. A new entry shows up in all
// three by itself, but it does nothing until the constructor binds a command to its name with on,
// and its picture depends on how TableIcon reads the name.
std::span<const TableActionSpec> TableActionSpecs()
{
    // Static, because the returned span merely points at the array and callers use it after the
    // return.
    static const TableActionSpec table[] = {
        {"rvActionInsertTable", "&Insert Table..."},
        {nullptr, nullptr},
        {"rvActionTableInsertRowsBelow", "Insert Rows &Below"},
        {"rvActionTableInsertRowsAbove", "Insert Rows &Above"},
        {"rvActionTableInsertColLeft", "Insert Column &Left"},
        {"rvActionTableInsertColRight", "Insert Column &Right"},
        {nullptr, nullptr},
        {"rvActionTableDeleteRows", "Delete R&ows"},
        {"rvActionTableDeleteCols", "Delete Col&umns"},
        {"rvActionTableDeleteTable", "&Delete Table"},
        {nullptr, nullptr},
        {"rvActionTableSelectTable", "Select &Table"},
        {"rvActionTableSelectRows", "Select Ro&ws"},
        {"rvActionTableSelectCols", "Select Colu&mns"},
        {"rvActionTableSelectCell", "Select C&ell"},
        {nullptr, nullptr},
        {"rvActionTableMergeCells", "Mer&ge Cells"},
        {"rvActionTableSplitCells", "S&plit Cells"},
        {nullptr, nullptr},
        {"rvActionTableCellVAlignTop", "Cell Align To&p"},
        {"rvActionTableCellVAlignMiddle", "Cell Align Midd&le"},
        {"rvActionTableCellVAlignBottom", "Cell Align Botto&m"},
        {"rvActionTableCellVAlignDefault", "Cell Align De&fault"},
        {nullptr, nullptr},
        {"rvActionTableCellLeftBorder", "Left Border"},
        {"rvActionTableCellRightBorder", "Right Border"},
        {"rvActionTableCellTopBorder", "Top Border"},
        {"rvActionTableCellBottomBorder", "Bottom Border"},
        {"rvActionTableCellAllBorders", "All Borders"},
        {"rvActionTableCellNoBorder", "&No Borders"},
        {"rvActionTableCellColor", "Cell &Color..."},
        {nullptr, nullptr},
        {"rvActionTableProperties", "Table &Properties..."},
    };
    return table;
}

namespace {

// Toolbar pictures: a 3 by 3 grid with the part a command works on drawn in the accent colour.
QIcon TableIcon(const QString& name)
{
    // The coordinates below are fixed pixels in this 20 by 20 square. The grid covers 2 to 16 in
    // both directions, which leaves room for the closing line at 17 and the plus sign that reaches
    // 18.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink = qApp->palette().color(QPalette::WindowText);
    const QColor accent(0x2a, 0x7a, 0xd6);
    const QColor remove(0xc8, 0x30, 0x30);
    const QRect grid(2, 2, 15, 15);
    // Row and column count from 0 and each cell is 5 pixels wide and high: cell(1, 2) starts at x
    // = 2 + 10 = 12 and y = 2 + 5 = 7.
    const auto cell = [&](int r, int c) { return QRect(grid.left() + 5 * c, grid.top() + 5 * r, 5, 5); };
    // Takes a first row and column, then how many rows and columns: (2, 0, 1, 3) is the whole
    // bottom row, (0, 2, 3, 1) the whole right column.
    const auto fillCells = [&](int r0, int c0, int rows, int cols, const QColor& color) {
        for (int r = r0; r < r0 + rows; ++r)
            for (int c = c0; c < c0 + cols; ++c) p.fillRect(cell(r, c), color);
    };
    const bool borders = name.contains(QLatin1String("Border"));
    // The picture is chosen by the end of the object name, so renaming an action can silently cost
    // it its highlight. The fills come before the lines, which are then drawn over them.
    if (name.endsWith(QLatin1String("RowsBelow"))) fillCells(2, 0, 1, 3, accent);
    else if (name.endsWith(QLatin1String("RowsAbove"))) fillCells(0, 0, 1, 3, accent);
    else if (name.endsWith(QLatin1String("ColLeft"))) fillCells(0, 0, 3, 1, accent);
    else if (name.endsWith(QLatin1String("ColRight"))) fillCells(0, 2, 3, 1, accent);
    else if (name.endsWith(QLatin1String("DeleteRows"))) fillCells(1, 0, 1, 3, remove);
    else if (name.endsWith(QLatin1String("DeleteCols"))) fillCells(0, 1, 3, 1, remove);
    else if (name.endsWith(QLatin1String("DeleteTable"))) fillCells(0, 0, 3, 3, remove);
    else if (name.endsWith(QLatin1String("SelectTable"))) fillCells(0, 0, 3, 3, accent.lighter(150));
    else if (name.endsWith(QLatin1String("SelectRows"))) fillCells(1, 0, 1, 3, accent.lighter(150));
    else if (name.endsWith(QLatin1String("SelectCols"))) fillCells(0, 1, 3, 1, accent.lighter(150));
    else if (name.endsWith(QLatin1String("SelectCell"))) fillCells(1, 1, 1, 1, accent.lighter(150));
    else if (name.endsWith(QLatin1String("MergeCells"))) fillCells(1, 0, 1, 3, accent);
    else if (name.endsWith(QLatin1String("CellColor"))) fillCells(1, 1, 1, 1, QColor(0xff, 0xd0, 0x40));
    // For the border commands the grid is pale, so that the dark edges drawn further down stand
    // out. No Borders matches none of those edges and keeps the pale grid alone.
    p.setPen(borders ? QColor(Qt::lightGray) : ink);
    if (!name.endsWith(QLatin1String("MergeCells"))) {
        // Three cells need four lines, at offsets 0, 5, 10 and 15; the last falls on 17, one pixel
        // past the grid's own right and bottom edge.
        for (int i = 0; i <= 3; ++i) {
            p.drawLine(grid.left(), grid.top() + 5 * i, grid.right(), grid.top() + 5 * i);
            p.drawLine(grid.left() + 5 * i, grid.top(), grid.left() + 5 * i, grid.bottom());
        }
    } else {
        // Merge Cells gets the outline and the two row lines but no column lines, so its filled
        // middle row reads as one wide cell. An outline drawn with a one pixel pen reaches one
        // pixel beyond the rectangle's size, hence the -1 to end on 16.
        p.drawRect(grid.adjusted(0, 0, -1, -1));
        p.drawLine(grid.left(), grid.top() + 5, grid.right(), grid.top() + 5);
        p.drawLine(grid.left(), grid.top() + 10, grid.right(), grid.top() + 10);
    }
    // x = 2 + 7 = 9 is the centre of the middle column, which covers 7 to 11, so the line cuts
    // those cells in two.
    if (name.endsWith(QLatin1String("SplitCells"))) p.fillRect(QRect(grid.left() + 7, grid.top(), 1, 15), accent);
    const QPen strong(ink, 2);
    p.setPen(strong);
    const QRect g = grid.adjusted(0, 0, -1, -1);
    // All Borders passes each of the four tests from here on, a single border just its own.
    if (name.endsWith(QLatin1String("LeftBorder")) || name.endsWith(QLatin1String("AllBorders")))
        p.drawLine(g.topLeft(), g.bottomLeft());
    if (name.endsWith(QLatin1String("RightBorder")) || name.endsWith(QLatin1String("AllBorders")))
        p.drawLine(g.topRight(), g.bottomRight());
    if (name.endsWith(QLatin1String("TopBorder")) || name.endsWith(QLatin1String("AllBorders")))
        p.drawLine(g.topLeft(), g.topRight());
    if (name.endsWith(QLatin1String("BottomBorder")) || name.endsWith(QLatin1String("AllBorders")))
        p.drawLine(g.bottomLeft(), g.bottomRight());
    // Vertical alignment: a bar where the text sits in the cell.
    const QRect text(grid.left() + 3, 0, 9, 2);
    // The bar is 2 pixels high and starts at y = 4, 9 or 13, within the grid's 2 to 16. Cell Align
    // Default matches none of the three and shows the plain grid.
    if (name.endsWith(QLatin1String("VAlignTop"))) p.fillRect(text.translated(0, grid.top() + 2), accent);
    if (name.endsWith(QLatin1String("VAlignMiddle"))) p.fillRect(text.translated(0, grid.top() + 7), accent);
    if (name.endsWith(QLatin1String("VAlignBottom"))) p.fillRect(text.translated(0, grid.top() + 11), accent);
    // A plus sign centred on (14, 14), over the lower right corner of the grid.
    if (name.endsWith(QLatin1String("InsertTable"))) {
        p.setPen(QPen(accent, 2));
        p.drawLine(14, 10, 14, 18);
        p.drawLine(10, 14, 18, 14);
    }
    // Painting on pm has to end before pm is itself drawn into the faded copy.
    p.end();
    // Disabled, the drawing is faded, not only greyed, so an idle toolbar looks it.
    QPixmap faded(pm.size());
    // A new pixmap has undefined content, so it is cleared before anything is blended onto it.
    faded.fill(Qt::transparent);
    QPainter f(&faded);
    f.setOpacity(0.35);
    f.drawPixmap(0, 0, pm);
    f.end();
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

// Commands that read the table (selection) or change it; Insert Table is apart.
bool selects(const char* name) { return qstrncmp(name, "rvActionTableSelect", 19) == 0; }

}  // namespace

// The window becomes the parent and so owns this object. Every name given to on must be in
// TableActionSpecs, as make returns null for others and there would be nothing to connect to.
TablesArea::TablesArea(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, CardPane& pane)
    : QObject(&window), m_window(window), m_regions(regions), m_dialogs(dialogs), m_pane(pane)
{
    setObjectName(QStringLiteral("TablesArea"));
    const auto on = [this](const char* name, std::function<bool(TableEditing&)> command) {
        // A read-only card may have its table selected, never changed.
        const bool changes = !selects(name);
        // The check happens at each trigger, since the card or its lock can change after the
        // action was made. For a changing command it also comes before the command's dialog opens.
        connect(make(name), &QAction::triggered, this, [this, command, changes] {
            if (changes && !writable()) return;
            run(command);
        });
    };
    // Creates the actions in list order; the make calls inside on then find them by name instead
    // of building new ones.
    for (const TableActionSpec& s : TableActionSpecs())
        if (s.Name) make(s.Name);
    // Lets eventFilter see Tab before the editor handles it.
    m_pane.Editor()->installEventFilter(this);

    on("rvActionInsertTable", [this](TableEditing& t) {
        // The dialog runs inside the command. When it is cancelled there is no size, the command
        // returns false and run leaves the editor's cursor and focus alone.
        const auto size = m_dialogs.insertTable();
        QTextTable* table = size ? t.insertTable(size->rows, size->columns) : nullptr;
        if (!table) return false;
        // As wide as the page; empty columns share it evenly.
        QTextTableFormat f = table->format();
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(f);
        return true;
    });
    on("rvActionTableInsertRowsBelow", [](TableEditing& t) { return t.insertRows(true); });
    on("rvActionTableInsertRowsAbove", [](TableEditing& t) { return t.insertRows(false); });
    // For columns true means to the right and false to the left; for rows, above, true means
    // below.
    on("rvActionTableInsertColLeft", [](TableEditing& t) { return t.insertColumns(false); });
    on("rvActionTableInsertColRight", [](TableEditing& t) { return t.insertColumns(true); });
    on("rvActionTableDeleteRows", [](TableEditing& t) { return t.deleteRows(); });
    on("rvActionTableDeleteCols", [](TableEditing& t) { return t.deleteColumns(); });
    on("rvActionTableDeleteTable", [](TableEditing& t) { return t.deleteTable(); });
    on("rvActionTableSelectTable", [](TableEditing& t) { return t.selectTable(); });
    on("rvActionTableSelectRows", [](TableEditing& t) { return t.selectRows(); });
    on("rvActionTableSelectCols", [](TableEditing& t) { return t.selectColumns(); });
    on("rvActionTableSelectCell", [](TableEditing& t) { return t.selectCell(); });
    on("rvActionTableMergeCells", [](TableEditing& t) { return t.mergeCells(); });
    on("rvActionTableSplitCells", [](TableEditing& t) { return t.splitCells(); });
    on("rvActionTableCellVAlignTop", [](TableEditing& t) { return t.setVerticalAlignment(QTextCharFormat::AlignTop); });
    on("rvActionTableCellVAlignMiddle",
       [](TableEditing& t) { return t.setVerticalAlignment(QTextCharFormat::AlignMiddle); });
    on("rvActionTableCellVAlignBottom",
       [](TableEditing& t) { return t.setVerticalAlignment(QTextCharFormat::AlignBottom); });
    // No value stands for the default alignment, as opposed to an explicit top.
    on("rvActionTableCellVAlignDefault", [](TableEditing& t) { return t.setVerticalAlignment(std::nullopt); });
    on("rvActionTableCellLeftBorder", [](TableEditing& t) { return t.setBorders(CellBorder::Left); });
    on("rvActionTableCellRightBorder", [](TableEditing& t) { return t.setBorders(CellBorder::Right); });
    on("rvActionTableCellTopBorder", [](TableEditing& t) { return t.setBorders(CellBorder::Top); });
    on("rvActionTableCellBottomBorder", [](TableEditing& t) { return t.setBorders(CellBorder::Bottom); });
    on("rvActionTableCellAllBorders", [](TableEditing& t) { return t.setBorders(CellBorder::All); });
    on("rvActionTableCellNoBorder", [](TableEditing& t) { return t.setBorders(CellBorder::None); });
    on("rvActionTableCellColor", [this](TableEditing& t) {
        // A cell without a colour of its own yields an invalid QColor, so the dialog then starts
        // from white. Cancelling gives no colour and the command reports false.
        const auto color = m_dialogs.color(t.cellColor().isValid() ? t.cellColor() : QColor(Qt::white));
        return color && t.setCellColor(*color);
    });
    on("rvActionTableProperties", [this](TableEditing& t) {
        const auto p = m_dialogs.tableProperties(t.properties());
        return p && t.setProperties(*p);
    });

    // Pictures are resized by their size in pixels or a percentage of their own size.
    auto* pictureSize = new QAction(QStringLiteral("Picture Si&ze..."), &m_window);
    pictureSize->setObjectName(QStringLiteral("rvActionPictureSize"));
    RegisterAction(&m_window, pictureSize);
    connect(pictureSize, &QAction::triggered, this, &TablesArea::ResizePicture);
    if (QMenu* insert = m_regions.MainMenu(QStringLiteral("mm_Insert"))) insert->addAction(pictureSize);

    fillMenuAndToolbar();
    CardEditor* ed = m_pane.Editor();
    connect(ed, &CardEditor::pictureActivated, pictureSize, &QAction::trigger);
    // Adds what fits the cursor to the menu passed in. A picture inside a table cell gets both
    // entries. addMenu does not take ownership, so the same Table menu serves here and in the menu
    // bar, with the same enabled states.
    connect(ed, &CardEditor::objectEntriesWanted, this, [this, pictureSize](QMenu* menu) {
        const QTextCursor c = m_pane.Editor()->textCursor();
        if (PictureInSelection(c)) menu->addAction(pictureSize);
        if (TableEditing::tableAt(c))
            if (QMenu* table = m_regions.MainMenu(QStringLiteral("mm_Table"))) menu->addMenu(table);
    });
    // What is enabled depends on the cursor, the selection, the card and its lock, so each signal
    // that can alter one of these leads to UpdateEnabled.
    connect(ed, &QTextEdit::cursorPositionChanged, this, &TablesArea::UpdateEnabled);
    connect(ed, &QTextEdit::selectionChanged, this, &TablesArea::UpdateEnabled);
    connect(&m_pane, &CardPane::cardShown, this, &TablesArea::UpdateEnabled);
    connect(&m_pane, &CardPane::lockApplied, this, &TablesArea::UpdateEnabled);
    connect(&m_pane, &CardPane::cardActionsUpdated, this, &TablesArea::UpdateEnabled);
    // Sets the starting state, since none of the signals above need have fired yet.
    UpdateEnabled();
}

// Finds the action by name or creates and registers it from its entry in the list, so repeated
// calls do not make duplicates. Returns null for a name that is neither registered nor listed.
QAction* TablesArea::make(const char* name)
{
    if (QAction* a = FindAction(&m_window, name)) return a;
    for (const TableActionSpec& s : TableActionSpecs()) {
        // Separators have a null name and must be skipped before the comparison reads it.
        if (!s.Name || qstrcmp(s.Name, name) != 0) continue;
        auto* a = new QAction(QString::fromUtf8(s.Caption), &m_window);
        a->setObjectName(QString::fromLatin1(name));
        a->setIcon(TableIcon(a->objectName()));
        RegisterAction(&m_window, a);
        return a;
    }
    return nullptr;
}

// Takes over Tab and Shift+Tab while the cursor is in a table; other keys, and Tab outside a
// table, go on to the editor as usual. Returning true keeps the event from the editor.
bool TablesArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_pane.Editor() || (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) return QObject::eventFilter(watched, e);
    QTextCursor c = m_pane.Editor()->textCursor();
    if (!c.currentTable()) return QObject::eventFilter(watched, e);
    // Qt asks with ShortcutOverride before it looks for a matching shortcut. Accepting it makes
    // the same key arrive again as a KeyPress, and that is when the move is made.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();  // the key is the table's, not a shortcut's or the focus chain's
        return true;
    }
    if (k->modifiers() & Qt::ControlModifier) {  // Ctrl+Tab types the tab
        if (writable()) {
            c.insertText(QStringLiteral("\t"));
            m_pane.Editor()->setTextCursor(c);
        }
        // The key is consumed on a read-only card too, it just types nothing.
        return true;
    }
    // Shift+Tab may arrive as Backtab or as Tab with the Shift modifier; both go back. The result
    // is not needed: at the first cell the key is still consumed and the cursor stays.
    MoveToCell(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
    return true;
}

// Moves to the next or previous cell in reading order. Returns false, with the editor's cursor
// unchanged, outside a table, when going back from the first cell, or when a row would be needed
// and cannot be added.
bool TablesArea::MoveToCell(bool back)
{
    QTextCursor c = m_pane.Editor()->textCursor();
    QTextTable* t = c.currentTable();
    if (!t) return false;
    const QTextTableCell from = t->cellAt(c);
    int row = from.row(), col = from.column();
    QTextTableCell to;
    // Row by row; a merged cell is passed over as one.
    do {
        // The column moves first and carries into the row. With 3 columns, forward from (0, 2)
        // gives column 3, which wraps to (1, 0); back from (1, 0) gives -1, which wraps to (0, 2).
        if (back) {
            if (--col < 0) {
                col = t->columns() - 1;
                --row;
            }
        } else if (++col >= t->columns()) {
            col = 0;
            ++row;
        }
        if (row < 0) return false;
        if (row >= t->rows()) {
            // Tab in the last cell adds a row.
            if (!writable()) return false;
            // In a table of 2 rows and 3 columns, Tab in (1, 2) arrives here with row 2. The new
            // row goes below the last one, and the row count is read again because the table has
            // grown, giving (2, 0).
            QTextCursor at = t->cellAt(t->rows() - 1, from.column()).firstCursorPosition();
            TableEditing editing(m_pane.Document(), at);
            if (!editing.insertRows(true)) return false;
            row = t->rows() - 1;
            col = 0;
        }
        // Qt returns the same cell for each position a merged cell covers, and the loop repeats
        // while the start has not changed. From a cell merged over columns 0 and 1, column 1 is
        // still that cell, so the move ends in column 2.
        to = t->cellAt(row, col);
    } while (to.firstPosition() == from.firstPosition());
    // The cell's text is selected, so typing replaces it, as in word processors.
    c.setPosition(to.firstPosition());
    // In an empty cell both positions are equal, so this places the cursor without a selection.
    c.setPosition(to.lastPosition(), QTextCursor::KeepAnchor);
    m_pane.Editor()->setTextCursor(c);
    return true;
}

// The one test for whether the card may be changed: a card is shown and its editor is not
// read-only.
bool TablesArea::writable() const { return m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly(); }

// Checks for a card but not for read-only, because the Select commands are allowed there; callers
// with a changing command ask writable first.
void TablesArea::run(const std::function<bool(TableEditing&)>& command)
{
    if (!m_pane.CurrentCard()) return;
    // textCursor returns a copy, so nothing done to it shows in the editor until setTextCursor
    // below.
    QTextCursor c = m_pane.Editor()->textCursor();
    TableEditing editing(m_pane.Document(), c);
    if (!command(editing)) return;
    m_pane.Editor()->setTextCursor(c);
    // The command may have come from the toolbar, the menu or a dialog; focus returns to the text
    // so that typing goes on there.
    m_pane.Editor()->setFocus();
}

// Tests writable itself, as it does not go through run. Without a picture in the selection, or
// when the prompt is cancelled, it ends silently; text that is not a size brings a warning and
// changes nothing.
void TablesArea::ResizePicture()
{
    if (!writable()) return;
    QTextCursor c = m_pane.Editor()->textCursor();
    const auto picture = PictureInSelection(c);
    if (!picture) return;
    // The prompt is prefilled with the size as displayed, while its text names the picture's own
    // size, which is what a percentage refers to.
    const QString shown = QStringLiteral("%1 x %2").arg(picture->shown.width()).arg(picture->shown.height());
    const auto text =
        prompt().inputText(QStringLiteral("Picture Size"),
                           QStringLiteral("Width x height in pixels, or a percentage of the picture's own %1 x %2:")
                               .arg(picture->natural.width())
                               .arg(picture->natural.height()),
                           shown);
    if (!text) return;
    const auto size = ParsePictureSize(*text, picture->natural);
    if (!size) {
        ShowWarning(QStringLiteral("\"%1\" is not a picture size").arg(*text));
        return;
    }
    ResizeSelectedPicture(c, *size);
    m_pane.Editor()->setTextCursor(c);
}

// Must come after the actions exist, since the looked up action is used directly. The menu and the
// toolbar may each be missing, and the other is still filled.
void TablesArea::fillMenuAndToolbar()
{
    QMenu* menu = m_regions.MainMenu(QStringLiteral("mm_Table"));
    QToolBar* bar = m_regions.Toolbar(QStringLiteral("tb_Tables"));
    for (const TableActionSpec& s : TableActionSpecs()) {
        if (!s.Name) {
            if (menu) menu->addSeparator();
            if (bar) bar->addSeparator();
            continue;
        }
        QAction* a = Action(&m_window, s.Name);
        if (menu) menu->addAction(a);
        if (bar) bar->addAction(a);
    }
    // Enables the menu as a whole; its entries follow UpdateEnabled.
    if (menu) menu->setEnabled(true);
}

// Insert Table needs a writable card, Select commands a shown card and the cursor in a table, the
// rest a writable card and a table. On a read-only card with the cursor in a table, Select Rows is
// thus enabled while Delete Rows and Insert Table are not.
void TablesArea::UpdateEnabled()
{
    const bool shown = m_pane.CurrentCard() != nullptr;
    const bool edit = writable();
    QTextCursor c = m_pane.Editor()->textCursor();
    const bool inTable = TableEditing::tableAt(c) != nullptr;
    Action(&m_window, "rvActionPictureSize")->setEnabled(edit && PictureInSelection(c).has_value());
    for (const TableActionSpec& s : TableActionSpecs()) {
        if (!s.Name) continue;
        QAction* a = Action(&m_window, s.Name);
        if (qstrcmp(s.Name, "rvActionInsertTable") == 0) a->setEnabled(edit);
        else if (selects(s.Name)) a->setEnabled(shown && inTable);
        else a->setEnabled(edit && inTable);
    }
}

}  // namespace qdx
