#pragma once

// The Table menu and the Tables toolbar: the editor's table commands on the card being edited;
// and the size of the selected picture (Insert menu).
// Each command acts on the cells the selection covers (or the caret's cell); the commands that
// change a table are enabled while the card may be edited and the caret is in a table.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace qdx {

class CardPane;
class WindowDialogs;
class WindowRegions;
class WindowDialogs;
class TableEditing;

class TablesArea : public QObject {
    Q_OBJECT
public:
    TablesArea(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, CardPane& pane);

    // Follows the caret, the selection and the card's read-only state.
    void UpdateEnabled();
    // Asks for the selected picture's new size.
    void ResizePicture();

protected:
    // Tab and Shift+Tab in a table move between its cells.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* make(const char* name);
    bool writable() const;
    bool MoveToCell(bool back);
    // Runs one command on the editor's cursor and hands the moved cursor back to the editor.
    void run(const std::function<bool(TableEditing&)>& command);
    void fillMenuAndToolbar();

    QWidget& m_window;
    WindowRegions& m_regions;
    WindowDialogs& m_dialogs;
    CardPane& m_pane;
};

}  // namespace qdx
