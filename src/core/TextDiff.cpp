/*
 * Compares two lists of lines and returns one marked sequence. Equal lines at both ends are set
 * aside, the middle is solved with a longest-common-subsequence table or, past maxCells, listed as
 * wholly replaced, and the pieces are joined in order.
 */
#include "core/TextDiff.h"

namespace qdx {

std::vector<DiffLine> DiffLines(const QStringList& before, const QStringList& after, qint64 maxCells)
{
    // The common head and tail are taken off first: an edit usually touches a few lines.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    qsizetype tail = 0;
    // Subtracting head keeps a line from counting in both ends: for "a" against "a", "a", head is
    // 1 and tail stays 0, leaving one Added line.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype n = before.size() - head - tail, m = after.size() - head - tail;

    std::vector<DiffLine> out;
    for (qsizetype i = 0; i < head; ++i) out.push_back({DiffLine::Same, before[i]});
    if (qint64(n) * qint64(m) > maxCells) {
        for (qsizetype i = 0; i < n; ++i) out.push_back({DiffLine::Removed, before[head + i]});
        for (qsizetype j = 0; j < m; ++j) out.push_back({DiffLine::Added, after[head + j]});
    } else {
        // lcs[i][j]: the common length of before[head+i..] and after[head+j..].
        std::vector<int> lcs(size_t((n + 1) * (m + 1)), 0);
        // The extra last row and column stay zero, so i + 1 and j + 1 need no bounds check;
        // filling backwards has those cells ready.
        const auto at = [&](qsizetype i, qsizetype j) -> int& { return lcs[size_t(i * (m + 1) + j)]; };
        for (qsizetype i = n - 1; i >= 0; --i)
            for (qsizetype j = m - 1; j >= 0; --j)
                at(i, j) =
                    before[head + i] == after[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        qsizetype i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && before[head + i] == after[head + j]) {
                out.push_back({DiffLine::Same, before[head + i]});
                ++i, ++j;
            } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
                out.push_back({DiffLine::Removed, before[head + i]});
                ++i;
            } else {
                out.push_back({DiffLine::Added, after[head + j]});
                ++j;
            }
        }
    }
    for (qsizetype i = before.size() - tail; i < before.size(); ++i) out.push_back({DiffLine::Same, before[i]});
    return out;
}

}  // namespace qdx
