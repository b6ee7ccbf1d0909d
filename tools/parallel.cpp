// How many workers a job gets.
#include "tools/parallel.h"

#include <algorithm>

namespace paktool {

// Under 8 items, one thread; else the request or the cores (at least 1), capped at count: 20 items
// with 4 requested get 4.
unsigned WorkerCount(std::size_t count, unsigned requested) {
  // Below this many entries threads cost more than they save.
  constexpr std::size_t kManyEntries = 8;
  if (count < kManyEntries) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted = requested != 0 ? requested : cores;
  return static_cast<unsigned>(std::min<std::size_t>(wanted, count));
}

// The first item is always taken, so a batch never ends empty; items of 300 KiB each go 3 per
// batch, as a fourth would pass 1 MiB.
std::size_t BatchEnd(std::size_t first, std::size_t count, const std::function<std::uint64_t(std::size_t)>& weight) {
  constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;
  constexpr std::size_t kMostItems = 64;
  std::size_t end = first;
  std::uint64_t bytes = 0;
  while (end < count && end - first < kMostItems) {
    const std::uint64_t item = weight(end);
    if (end != first && bytes + item > kBatchBytes) break;
    bytes += item;
    ++end;
  }
  return end;
}

}  // namespace paktool
