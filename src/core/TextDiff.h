#pragma once

// A line diff of two texts (longest common subsequence), for showing what a kept version of a
// card had against what it has now.

#include <QString>
#include <QStringList>

#include <vector>

namespace qdx {

struct DiffLine {
    enum Kind { Same, Removed, Added };
    Kind kind = Same;
    QString text;
};

// The lines of before and after in order, each marked: Removed lines are only in before,
// Added ones only in after. Past maxCells (lines of before times lines of after) every line
// of the two is shown removed and added, rather than taking the memory.
std::vector<DiffLine> DiffLines(const QStringList& before, const QStringList& after, qint64 maxCells = 4000000);

}  // namespace qdx
