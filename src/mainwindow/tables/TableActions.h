#pragma once

// The table commands: object name, caption and the drawing of their toolbar icon, in the order
// of the Table menu. A null name is a separator.

#include <span>

namespace qdx {

struct TableActionSpec {
    const char* Name;
    const char* Caption;
};

std::span<const TableActionSpec> TableActionSpecs();

}  // namespace qdx
