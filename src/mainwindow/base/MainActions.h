#pragma once

// The main window's command list: every command is a QAction whose objectName is its name,
// with its caption and key. The areas of the window look their commands up by name (Action is
// the one way to do so) and connect them; a command whose area is not built yet stays disabled.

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
// The View menu's panel switches, which the layout makes with the panels they show.
std::span<const MainActionSpec> ViewToggleSpecs();

// Creates every command of the table as a child of the window, disabled. The window's own
// areas enable what they implement.
void CreateMainActions(QWidget* window);

// The command of that name on the window: one of the table, or one an area registered. An
// unknown name is a programming error (asserted). FindAction is for the places that ask
// whether a command exists: nullptr when there is none.
QAction* Action(const QWidget* window, const QString& name);
QAction* Action(const QWidget* window, const char* name);
QAction* FindAction(const QWidget* window, const QString& name);
QAction* FindAction(const QWidget* window, const char* name);
// Adds a command made by an area (a child of the window, named) to the window's commands.
void RegisterAction(QWidget* window, QAction* action);

}  // namespace qdx
