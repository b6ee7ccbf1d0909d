// Optimal string alignment distance, a few rows of a small table.
#include "tools/spelling.h"

#include <algorithm>

namespace paktool {

std::size_t EditDistance(const std::string& a, const std::string& b) {
  // Rows i-2, i-1 and i of the table of distances between prefixes.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row zero holds the distances from an empty prefix of a, which are j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
      // A swap of two neighbours costs one edit counted from row i-2, which is why three rows are
      // kept. For example, "ab" against "ba" gives 1 rather than 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    // After the last swap the finished row is in previous, and this also holds when a is empty,
    // where row zero is returned.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::optional<std::string> NearestSpelling(const std::string& word, const std::vector<std::string>& candidates) {
  // For example, a 5-letter word allows 1 edit, a 9-letter word allows 3, and a 12-letter word is
  // capped at 3.
  const std::size_t allowed = std::clamp<std::size_t>(word.size() / 3, 1, 3);
  std::optional<std::string> nearest;
  // Starting one above allowed admits only near candidates; the strict < keeps the first of
  // equally near ones.
  std::size_t best = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    // An exact match returns nothing at once, even when an earlier candidate was near.
    if (distance == 0) return std::nullopt;
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace paktool
