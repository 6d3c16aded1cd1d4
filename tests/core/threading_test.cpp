/*
 * Runs the pool's loops, regions and ordered sections with bodies that record their own calls,
 * then compares the records with what one run of each item or index must leave. The pools have
 * small limits, so requests above the limit and nested calls are covered too.
 */
#include "common/threading.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/threads.hpp"

namespace qox::test {
namespace {

TEST(Threading, EveryItemRunsOnceOnAThreadIndexOfItsOwn) {
  const Threading pool(threads(4));
  for (const auto& [items, asked] : {std::pair{0, 4}, {1, 4}, {103, 0}, {103, 3}, {103, 50}}) {
    std::vector<std::atomic<int>> runs(items), busy(asked == 0 ? 4 : asked);
    pool.parallel_for(items, asked, [&](int64_t item, int64_t thread) {
      // The old value is 0 only if no other item is running under this index; the yield below
      // gives an overlap time to show.
      EXPECT_EQ(busy.at(thread)++, 0);
      ++runs.at(item);
      std::this_thread::yield();
      --busy[thread];
    });
    for (const auto& count : runs) EXPECT_EQ(count, 1);
  }
}

TEST(Threading, RegionsReachEveryIndexBeyondTheLimitAndWhenNested) {
  const Threading pool(threads(2));
  std::atomic<uint64_t> seen = 0;
  pool.parallel_region(5, [&](int64_t outer, int64_t) {
    // Each index pair owns one bit: outer 2 and inner 3 add 2^17. All 35 pairs together give 2^35
    // - 1.
    pool.parallel_region(7, [&](int64_t, int64_t inner) { seen += uint64_t{1} << (7 * outer + inner); });
  });
  EXPECT_EQ(seen, (uint64_t{1} << 35) - 1);
}

TEST(Threading, OrderedSectionsRunInOrderAroundSkippedItemsAndNestedLoops) {
  const Threading pool(threads(4));
  std::vector<int64_t> order, expected;
  pool.parallel_for_ordered(60, 4, [&](int64_t item, int64_t thread) {
    pool.parallel_for_ordered(
        3, 2, [&](int64_t i, int64_t t) { pool.ordered_section(i, t, 2, [](int64_t, int64_t) {}); });
    if (item % 3 == 0) return;
    // The vector has no lock of its own and relies on sections running one at a time.
    pool.ordered_section(item, thread, 4, [&](int64_t i, int64_t) { order.push_back(i); });
  });
  for (int item = 0; item < 60; ++item) {
    if (item % 3 != 0) expected.push_back(item);
  }
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace qox::test
