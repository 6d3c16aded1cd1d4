/*
 * Tests quantile estimates over data that arrives in blocks, against sorted samples and small
 * cases worked by hand. A task keeps its state between calls: `add` feeds it one block, either
 * absorbing it or also writing estimates, and `estimate` asks for results with no new data. The
 * first block fixes what later calls may ask for, and a failed allocation stays with the task.
 * Result slots start as `kUntouched`, so a call that writes nothing can be told from one that
 * does.
 */
#include <string>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
struct Stream : Job<T> {
  Stream(int p, T accuracy, const std::vector<T>& orders, int layout = SS_STORAGE_COLS) : Job<T>(p, layout) {
    this->set_integers(SS_PARAM_STREAM_QUANT_PARAM_COUNT, {1});
    this->set_reals(SS_PARAM_STREAM_QUANT_PARAMS, {accuracy});
    this->set_integers(SS_PARAM_STREAM_QUANT_ORDER_COUNT, {static_cast<int>(orders.size())});
    this->set_reals(SS_PARAM_STREAM_QUANT_ORDERS, orders);
    // Variable j's quantiles start at j * orders.size(), one for each order.
    this->set_reals(SS_PARAM_STREAM_QUANTILES, std::vector<T>(p * orders.size(), kUntouched));
  }

  int add(const Sample& block, uint32_t method = SS_METHOD_STREAM, int thread_limit = 1) {
    this->observe(block);
    return COMPUTE(*this, StreamQuantiles, 0, method, threads(thread_limit));
  }
  int estimate() {
    // With zero observations the call reads no block and only estimates from what was absorbed
    // before.
    this->set_integers(SS_PARAM_NOBS, {0});
    return COMPUTE(*this, StreamQuantiles, 0, SS_METHOD_STREAM, threads(1));
  }
  const std::vector<T>& quantiles() const { return (*this)[SS_PARAM_STREAM_QUANTILES]; }
};

template <class T>
class StreamQuantiles : public testing::Test {};
TYPED_TEST_SUITE(StreamQuantiles, Precisions);

TYPED_TEST(StreamQuantiles, WorkedExample) {
  Stream<TypeParam> stream(1, 0.25, {0, 0.5, 1});
  EXPECT_EQ(stream.estimate(), SS_OK);
  EXPECT_EQ(stream.add({1, {5, 1, 4, 2, 3, 3, 6, 0}}, SS_METHOD_STREAM_ABSORB), SS_OK);
  // Neither the estimate on the empty stream nor the absorbing call may write results.
  EXPECT_EQ(stream.quantiles(), std::vector<TypeParam>(3, kUntouched));
  EXPECT_EQ(stream.estimate(), SS_OK);
  // Sorted, the values are 0 1 2 3 3 4 5 6. At accuracy 0.25 the order 1 may give 3, with five of
  // the eight values at or below it, instead of the maximum 6.
  EXPECT_EQ(stream.quantiles(), (std::vector<TypeParam>{0, 3, 3}));
}

TYPED_TEST(StreamQuantiles, RanksAreCloseWhateverTheBlocksAndThreads) {
  constexpr int n = 30000;
  const Sample sample = normal_sample(2, n);
  std::vector<TypeParam> orders;
  for (int k = 0; k <= 32; ++k) orders.push_back(k / 32.0);

  // The last four would have buffers of fewer than two values.
  for (const double accuracy : {0.003, 0.01, 0.07, 0.45, 0.65, 0.8, 1.0}) {
    Stream<TypeParam> whole(2, accuracy, orders), in_blocks(2, accuracy, orders, SS_STORAGE_ROWS);
    ASSERT_EQ(whole.add(sample, SS_METHOD_STREAM, 2), SS_OK);
    // Blocks grow as 1, 2, 3, 5, 7, 10 and so on, the last one cut off at n.
    for (int first = 0, size = 1; first < n; first += size, size += 1 + size / 3) {
      ASSERT_EQ(in_blocks.add(sample.part(first, std::min(first + size, n))), SS_OK);
    }
    // Equality is exact: layout, block sizes and thread limit must not change a single bit.
    EXPECT_EQ(in_blocks.quantiles(), whole.quantiles());
    for (int j = 0; j < 2; ++j) {
      const std::vector<double> sorted = sorted_variable(sample, j);
      for (size_t k = 0; k < orders.size(); ++k) {
        const double value = whole.quantiles()[j * orders.size() + k];
        // An estimate is one of the observed values, never an interpolation.
        ASSERT_TRUE(std::ranges::binary_search(sorted, value));
        // The rank is the count of values up to the estimate; at accuracy 0.01 it may miss by 301
        // of 30000.
        EXPECT_NEAR(std::ranges::upper_bound(sorted, value) - sorted.begin(), orders[k] * n,
                    3 * accuracy * n + 1);
      }
    }
  }
}

TYPED_TEST(StreamQuantiles, LaterCallsMustFitTheFirst) {
  const AllocationWatch watch;
  const Sample block{3, {1, 2, 3}};
  Stream<TypeParam> stream(3, 0.1, {0.5});
  stream.set_integers(SS_PARAM_INDICES, {1, 0, 1});
  // The variable left out is still an item of the loop, one that has nothing to do.
  std::string calls;
  stream.observe(block);
  EXPECT_EQ(COMPUTE(stream, StreamQuantiles, 0, SS_METHOD_STREAM_ABSORB, recording_threads(calls, 4)), SS_OK);
  EXPECT_EQ(calls, "for(3,0) ");
  stream.set_integers(SS_PARAM_INDICES, {1, 1, 1});
  // Variable 1 was left out of the first block, so it cannot join now.
  EXPECT_EQ(stream.add(block), SS_ERROR_INDICES);

  stream.set_integers(SS_PARAM_INDICES, {1, 0, 0});
  stream.set_reals(SS_PARAM_STREAM_QUANT_PARAMS, {0.001});
  for (int i = 0; i < 100; ++i) ASSERT_EQ(stream.add(block), SS_OK);
  // The first call's selection sets the slots: variables 0 and 2 fill the first two, though later
  // calls select only variable 0.
  EXPECT_EQ(stream.quantiles(), (std::vector<TypeParam>{1, 3, kUntouched}));

  stream.set_integers(SS_PARAM_DIM, {1000});
  EXPECT_EQ(stream.estimate(), SS_ERROR_DIM);
}

TEST(StreamMemory, GrowsWithTheLogarithmAndItsLackIsRemembered) {
  const Sample block = normal_sample(1, 1000);
  Stream<double> stream(1, 0.01, {0.5});
  {
    const AllocationWatch watch;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(stream.add(block, SS_METHOD_STREAM_ABSORB), SS_OK);
    // The million doubles absorbed take 8 MB, so storing them all would break this bound.
    EXPECT_LT(watch.largest_request(), 200'000u);
    EXPECT_LT(watch.live_blocks(), 30);
    __rudSQuantilesFreeBuffers(stream.task());
  }
  // The task starts afresh after its buffers are freed, and holds data when memory runs out below.
  ASSERT_EQ(stream.add(block), SS_OK);
  {
    const AllocationWatch watch(1);
    EXPECT_EQ(stream.add(block), SS_ERROR_MEMORY);
  }
  // Memory is available again, yet the earlier failure is still reported.
  EXPECT_EQ(stream.estimate(), SS_ERROR_MEMORY);
}

}  // namespace
}  // namespace qox::test
