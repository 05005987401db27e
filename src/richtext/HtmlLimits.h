#pragma once

// Bounds for HTML that comes in (files, paste, drops), checked before the toolkit parses it:
// its parser takes minutes and gigabytes over a few kilobytes of deeply nested elements or
// tables of thousands of columns. The bounds are those the RTF reader keeps.

#include <QString>

namespace qdx {

struct HtmlLimits {
    static constexpr int kMaxDepth = 200;     // open elements inside each other
    static constexpr int kMaxColumns = 64;    // columns of a table row, spans counted
    static constexpr int kMaxRows = 20000;    // rows of one table
    static constexpr int kMaxCells = 100000;  // cells in the whole document
};

// Empty when html stays within the bounds; otherwise what it exceeds, for people.
QString HtmlBeyondLimits(const QString& html);

}  // namespace qdx
