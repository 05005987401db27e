#pragma once

// Which kept versions of a card file stay, as backup tools thin their copies: every version
// of the last hour, the newest of each hour for a day, of each day for a month, of each week
// after that; then, newest first, as many as fit in the size cap (the newest always stays).

#include <QtGlobal>

#include <vector>

namespace qdx {

struct KeptVersion {
    qint64 savedAt = 0;  // seconds since the epoch, UTC
    qint64 size = 0;     // bytes on disk
};

// One flag per version, in the order given (any order): true for the versions that stay.
// capBytes <= 0: no cap.
std::vector<bool> ThinVersions(const std::vector<KeptVersion>& versions, qint64 now, qint64 capBytes);

}  // namespace qdx
