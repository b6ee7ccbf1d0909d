// Ordered parallel work: every item consumed once, in order, whatever the
// workers and batches; an error stops the work after the items before it.
#include "tools/parallel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RunOrderedTest, ConsumesEveryItemOnceInOrder) {
  struct Case {
    std::size_t count;
    unsigned workers;
    std::uint64_t weight;  // of every item
  };
  // Covers no items, one item, one worker, items far heavier than a mebibyte and items weighing
  // nothing.
  for (const Case& c : {Case{0, 2, 10}, Case{1, 2, 10}, Case{100, 1, 10}, Case{100, 2, 10}, Case{100, 3, 300000},
                        Case{100, 4, 8u << 20}, Case{5, 2, 0}}) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.workers) + " workers, weighing " +
                 std::to_string(c.weight));
    std::vector<std::size_t> consumed;
    // The producer gets an item index and a worker number and returns i*i; the consumer gets the
    // index with that result, which it checks.
    paktool::RunOrdered<std::size_t>(
        c.count, c.workers, [&](std::size_t) { return c.weight; }, [](std::size_t i, unsigned) { return i * i; },
        [&](std::size_t i, std::size_t& square) {
          EXPECT_EQ(square, i * i);
          consumed.push_back(i);
        });
    ASSERT_EQ(consumed.size(), c.count);
    // Consumption order must be 0, 1, 2… regardless of which worker produced what.
    for (std::size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
  }
}

TEST(RunOrderedTest, AnErrorIsRethrownAfterTheItemsBeforeIt) {
  // These weights give batches of 1 item (8 MiB), 10 items (10 × 100000 ≤ 1 MiB, 11 would exceed
  // it) and 64 items, so item 37 fails alone, in batch 30–39 and in batch 0–63.
  for (const std::uint64_t weight : {std::uint64_t{8} << 20, std::uint64_t{100000}, std::uint64_t{10}}) {
    SCOPED_TRACE("items of " + std::to_string(weight) + " bytes");
    std::vector<std::size_t> consumed;
    EXPECT_THROW(paktool::RunOrdered<std::size_t>(
                     200, 2, [&](std::size_t) { return weight; },
                     [](std::size_t i, unsigned) {
                       if (i == 37) throw std::runtime_error("item 37");
                       return i;
                     },
                     [&](std::size_t i, std::size_t&) { consumed.push_back(i); }),
                 std::runtime_error);
    // Exactly items 0 to 36 are consumed: nothing after the failing one, even when another worker
    // has already produced later items.
    ASSERT_EQ(consumed.size(), 37u);
    EXPECT_EQ(consumed.back(), 36u);
  }
}

TEST(RunOrderedTest, ABatchHoldsAtMostOneMebibyteOrOneItem) {
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    std::vector<std::uint64_t> weights;
    std::size_t first;
    std::size_t end;
  };
  // BatchEnd returns one past the last item of the batch starting at first: 64 light items at
  // most, exactly 1 MiB still fits, 1 MiB plus a byte does not, and a heavy item both ends the
  // batch before it and stands alone.
  const Case cases[] = {
      {std::vector<std::uint64_t>(100, 20), 0, 64},         // tiny files: 64 at most
      {std::vector<std::uint64_t>(100, 20), 90, 100},       // the last ones
      {{kMiB / 4, kMiB / 4, kMiB / 4, kMiB / 4, 1}, 0, 4},  // exactly 1 MiB
      {{kMiB / 2, kMiB / 2 + 1, 10}, 0, 1},                 // the next would pass it
      {{8 * kMiB, 10, 10}, 0, 1},                           // a large item alone
      {{10, 10, 8 * kMiB, 10}, 0, 2},                       // which starts a batch of its own
      {{10, 10, 8 * kMiB, 10}, 2, 3},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paktool::BatchEnd(c.first, c.weights.size(), [&](std::size_t i) { return c.weights[i]; }), c.end)
        << c.weights.size() << " items from " << c.first;
  }
}

}  // namespace
