#pragma once

#include <QIcon>

namespace qdx {

// The program's icon, drawn from the SVG compiled into the program.
QIcon AppIcon();

}  // namespace qdx
