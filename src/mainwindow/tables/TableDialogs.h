#pragma once

// The Insert Table and Table Properties dialogs.

#include "mainwindow/dialogs/WindowDialogs.h"

#include <optional>

class QWidget;

namespace qdx {

std::optional<TableSize> AskTableSize(QWidget* parent);
std::optional<TableProperties> EditTableProperties(QWidget* parent, const TableProperties& current);

}  // namespace qdx
