#pragma once

namespace qdx {

// What the card list sorts by; the numbers are the order of the sort commands (and of the keys
// a list keeps per card). None: the cards stay in file order.
enum class SortKey : int { None = -1, Title = 0, Created = 1, Modified = 2, Icon = 3 };
inline constexpr int kSortKeyCount = 4;
constexpr bool IsSortKey(SortKey key) { return int(key) >= 0 && int(key) < kSortKeyCount; }

}  // namespace qdx
