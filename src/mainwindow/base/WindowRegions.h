#pragma once

// The window's menus and toolbars by their object names, for the areas that fill them: an area
// takes this and the window as a QWidget, never the main window's own class.

#include <QString>

class QMenu;
class QToolBar;

namespace qdx {

class WindowRegions {
public:
    // nullptr when there is none of that name.
    virtual QMenu* MainMenu(const QString& name) const = 0;
    virtual QToolBar* Toolbar(const QString& name) const = 0;

protected:
    ~WindowRegions() = default;
};

}  // namespace qdx
