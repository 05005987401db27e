#pragma once

// The "Keyboard keys" help page, written from the command table so it lists exactly the keys
// the window has.

#include "mainwindow/window/MainActions.h"

#include <QString>

#include <span>

namespace qdx {

// A command's caption as the page shows it: without accelerator marks and trailing dots.
QString KeysPageCaption(const char* caption);
// The whole page: one row per command of the table that has a key, in table order.
QString KeysPageHtml(std::span<const MainActionSpec> table);

}  // namespace qdx
