// How many workers a job gets.
#include "tools/parallel.h"

#include <algorithm>

namespace paktool {

unsigned WorkerCount(std::size_t count, unsigned requested) {
  // Below this many entries threads cost more than they save.
  constexpr std::size_t kManyEntries = 8;
  if (count < kManyEntries) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted = requested != 0 ? requested : cores;
  return static_cast<unsigned>(std::min<std::size_t>(wanted, count));
}

std::size_t BatchSize(std::size_t count, std::uint64_t bytes) {
  // About this much data per batch, and never more items than this.
  constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;
  constexpr std::size_t kMostItems = 64;
  if (count == 0) return 1;
  const std::uint64_t average = std::max<std::uint64_t>(bytes / count, 1);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(kBatchBytes / average, 1, kMostItems));
}

}  // namespace paktool
