#pragma once

// The main window's command list: every command is a QAction whose objectName is its name,
// with its caption and key. The areas of the window look their commands up by name and
// connect them; a command whose area is not built yet stays disabled.

#include <QString>

#include <span>

class QAction;
class QWidget;

namespace qdx {

struct MainActionSpec {
    const char* Name;
    const char* Caption;
    const char* Key;  // QKeySequence text, nullptr for none
    bool Checkable = false;
};

// The full table, in the order of the command list.
std::span<const MainActionSpec> MainActionSpecs();

// Creates every command of the table as a child of the window, disabled. The window's own
// areas enable what they implement.
void CreateMainActions(QWidget* window);

// The command of that name on the window; never nullptr for a name of the table.
QAction* Action(const QWidget* window, const QString& name);
// The same for commands made later by the window's areas: nullptr when there is none.
QAction* FindAction(const QWidget* window, const QString& name);
// Makes a command of an area (a child of the window, named) quick to find by name.
void RegisterAction(QWidget* window, QAction* action);

}  // namespace qdx
