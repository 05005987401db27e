#include "core/HistoryThinning.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

namespace qdx {

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kMonth = 30 * kDay;

// The tier a version falls in by its age, and the bucket within that tier it competes in.
// Weeks start on Monday (the epoch was a Thursday).
std::pair<int, qint64> bucketOf(qint64 savedAt, qint64 now)
{
    const qint64 age = now - savedAt;
    if (age < kHour) return {0, 0};  // all stay
    if (age < kDay) return {1, savedAt / kHour};
    if (age < kMonth) return {2, savedAt / kDay};
    return {3, (savedAt / kDay + 3) / 7};
}

}  // namespace

std::vector<bool> ThinVersions(const std::vector<KeptVersion>& versions, qint64 now, qint64 capBytes)
{
    std::vector<size_t> newestFirst(versions.size());
    std::iota(newestFirst.begin(), newestFirst.end(), size_t(0));
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [&](size_t a, size_t b) { return versions[a].savedAt > versions[b].savedAt; });

    std::vector<bool> keep(versions.size(), false);
    std::set<std::pair<int, qint64>> taken;
    qint64 total = 0;
    bool first = true;
    for (const size_t i : newestFirst) {
        // The newest version of a bucket is met first and takes it.
        const auto bucket = bucketOf(versions[i].savedAt, now);
        if (bucket.first != 0 && !taken.insert(bucket).second) continue;
        if (capBytes > 0 && !first && total + versions[i].size > capBytes) break;
        total += versions[i].size;
        keep[i] = true;
        first = false;
    }
    return keep;
}

}  // namespace qdx
