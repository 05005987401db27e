#pragma once

// The card editor's commands: name, caption, keys, icon. The editor makes its actions from
// this table, and the keys help page lists its keys from it.

#include <span>

namespace qdx {

struct EditorActionSpec {
    const char* Name;
    const char* Caption;
    const char* Key;  // QKeySequence text, several separated by "; "; nullptr for none
    bool Checkable;
    const char* Icon;  // theme icon name, nullptr for none
};

std::span<const EditorActionSpec> EditorActionSpecs();

}  // namespace qdx
