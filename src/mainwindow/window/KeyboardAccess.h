#pragma once

// What a screen reader and the keyboard alone need of the main window: the names and
// descriptions of its main parts, their Tab order, and F10 for the menu bar.

class QWidget;

namespace qdx {

void PrepareKeyboardAccess(QWidget& window);

}  // namespace qdx
