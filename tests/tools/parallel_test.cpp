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
    std::size_t batch;
  };
  for (const Case& c : {Case{0, 2, 4}, Case{1, 2, 4}, Case{100, 1, 1}, Case{100, 2, 1}, Case{100, 3, 7},
                        Case{100, 4, 64}, Case{5, 2, 64}}) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.workers) + " workers, batch " +
                 std::to_string(c.batch));
    std::vector<std::size_t> consumed;
    paktool::RunOrdered<std::size_t>(
        c.count, c.workers, c.batch, [](std::size_t i, unsigned) { return i * i; },
        [&](std::size_t i, std::size_t& square) {
          EXPECT_EQ(square, i * i);
          consumed.push_back(i);
        });
    ASSERT_EQ(consumed.size(), c.count);
    for (std::size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], i);
  }
}

TEST(RunOrderedTest, AnErrorIsRethrownAfterTheItemsBeforeIt) {
  for (const std::size_t batch : {std::size_t{1}, std::size_t{8}, std::size_t{64}}) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    std::vector<std::size_t> consumed;
    EXPECT_THROW(paktool::RunOrdered<std::size_t>(
                     200, 2, batch,
                     [](std::size_t i, unsigned) {
                       if (i == 37) throw std::runtime_error("item 37");
                       return i;
                     },
                     [&](std::size_t i, std::size_t&) { consumed.push_back(i); }),
                 std::runtime_error);
    ASSERT_EQ(consumed.size(), 37u);
    EXPECT_EQ(consumed.back(), 36u);
  }
}

TEST(RunOrderedTest, BatchesGrowAsItemsShrink) {
  EXPECT_EQ(paktool::BatchSize(100000, 2000000), 64u);      // tiny files
  EXPECT_EQ(paktool::BatchSize(1000, 1000u * 65536), 16u);  // 64 KiB each
  EXPECT_EQ(paktool::BatchSize(10, 10u * (8u << 20)), 1u);  // 8 MiB each
  EXPECT_EQ(paktool::BatchSize(0, 0), 1u);
  EXPECT_EQ(paktool::BatchSize(50, 0), 64u);  // empty files
}

}  // namespace
