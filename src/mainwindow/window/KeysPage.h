#pragma once

// The "Keyboard keys" help page, written from the command table so it lists exactly the keys
// the window has.

#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/EditorActions.h"

#include <QString>

#include <span>

namespace qdx {

// A command's caption as the page shows it: without accelerator marks and trailing dots.
QString KeysPageCaption(const char* caption);
// A key text as the page shows it: "Shift+Alt+1" becomes "Alt+Shift+1", "Ctrl+.; Ctrl+[" "Ctrl+. or Ctrl+[".
QString KeysPageKey(const char* key);
// The whole page: one row per command that has a key, the window's table first, then the
// editor's, each in table order.
QString KeysPageHtml(std::span<const MainActionSpec> window, std::span<const EditorActionSpec> editor);

}  // namespace qdx
