// The entry points: statuses, hints, layouts, threads and memory.
#include <array>

#include "fixture.hpp"
#include "support/core_faults.hpp"

namespace qox::test::integration {
namespace {

template <class T>
class Driver : public testing::Test {};
TYPED_TEST_SUITE(Driver, Precisions);

TYPED_TEST(Driver, BadRequestsLeaveTheResultAlone) {
  using T = TypeParam;
  constexpr int64_t kBadLayout = 0x30;
  const std::vector<T> bad_flag = {0, 0.5, 0, 0, 1}, bad_cell = {0, 1, 0, 0, 6};
  struct Case {
    int64_t order, type;
    std::vector<T> data_hint;
    int64_t layout;
    int status;
  };
  // Each case also has the faults that are looked for later. The task has neither values nor coefficients.
  const Case cases[] = {
      {1, QOX_DF_TYPE_DEFAULT, bad_flag, kBadLayout, QOX_DF_BAD_TYPE},
      {3, QOX_DF_TYPE_NATURAL, bad_flag, kBadLayout, QOX_DF_BAD_TYPE},
      {4, QOX_DF_TYPE_SUBBOTIN, bad_flag, kBadLayout, QOX_DF_BAD_TYPE},
      {0, QOX_DF_TYPE_LOOK_UP, bad_flag, kBadLayout, QOX_DF_BAD_TYPE},
      {0, QOX_DF_TYPE_DEFAULT, bad_flag, kBadLayout, QOX_DF_BAD_TYPE},
      {2, QOX_DF_TYPE_DEFAULT, bad_flag, kBadLayout, QOX_DF_BAD_DATA_HINT},
      {2, QOX_DF_TYPE_DEFAULT, bad_cell, kBadLayout, QOX_DF_BAD_DATA_HINT},
      {2, QOX_DF_TYPE_DEFAULT, {}, kBadLayout, QOX_DF_BAD_INTEGRATION_LAYOUT},
      {0, QOX_DF_TYPE_STEP_LEFT, {}, 0, QOX_DF_NO_VALUES},
      {4, QOX_DF_TYPE_AKIMA, {}, 0, QOX_DF_NO_COEFFICIENTS},
  };
  const T x[] = {0, 1, 2, 3, 4};
  DFTask1D* task = nullptr;
  ASSERT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, 5, x, 0, 0, nullptr, 0, 1), 0);
  ASSERT_EQ(qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NY, 1), 0);
  const auto describe = pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D);
  for (const Case& c : cases) {
    ASSERT_EQ(describe(task, c.order, c.type, 0, nullptr, 0, nullptr, nullptr, 0), 0);
    Call<T> call;
    call.add(1, 2);
    call.right.data_hint = c.data_hint;
    call.layout = c.layout;
    call.left_routine = call.right_routine = [](auto...) { return 0; };
    EXPECT_EQ(call.run(task, 1), c.status) << c.order << " " << c.type;
    EXPECT_EQ(call.result[0], -777);
  }
  qox_df_kernel_DeleteTask(&task);
}

TYPED_TEST(Driver, NoPairsOrNoFunctionsSucceed) {
  using T = TypeParam;
  const TestSpline<T> spline(kCubic, QOX_DF_X_UNIFORM, 5);
  Call<T> call;
  call.search = [](auto...) { return -1; };
  for (const int64_t pairs : {0, -1, -200}) {
    call.pairs = pairs;
    EXPECT_EQ(call.run(spline), 0);
  }

  DFTask1D* task = nullptr;
  ASSERT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, 5, spline.breakpoints.data(),
                                                                        0, 0, nullptr, 0, 1),
            0);
  ASSERT_EQ(qox_df_kernel_iEditVal(task, QOX_DF_ATTR_ORDER, 4), 0);
  call = {};
  call.add(-4, -2);
  EXPECT_EQ(call.run(task, 0), 0);
  call.left_routine = [](auto...) { return 3; };
  EXPECT_EQ(call.run(task, 0), 3);
  // Without functions no kernel follows the searches: a double call returns the right side's status.
  call.left_routine = nullptr;
  call.search = [](const int64_t*, const T*, int64_t*, int32_t*, void*, const int32_t* side) {
    return *side == 1 ? 5 : 4;
  };
  EXPECT_EQ(call.run(task, 0), pick<T>(0, 5));
  qox_df_kernel_DeleteTask(&task);
}

TYPED_TEST(Driver, GeneratedAndSortedLimitsMatchListedOnesOnAnyThreads) {
  using T = TypeParam;
  for (const int64_t xhint : {QOX_DF_X_ANY, QOX_DF_X_NEARLY_UNIFORM, QOX_DF_X_UNIFORM}) {
    const TestSpline<T> spline(kQuadratic, xhint, 33);
    for (const int64_t pairs : {1, 3300}) {
      const T step = pairs > 1 ? T(20) / T(pairs - 1) : 0;
      Call<T> listed;
      for (int64_t i = 0; i < pairs; ++i) listed.add(T(i) * step - 5, 2);
      ASSERT_EQ(listed.run(spline), 0);

      Call<T> sorted = listed, generated = listed;
      sorted.left.hint = sorted.right.hint = QOX_DF_SITES_SORTED;
      generated.left.hint = generated.right.hint = QOX_DF_SITES_UNIFORM;
      generated.left.limits = pairs > 1 ? std::vector<T>{-5, 15} : std::vector<T>{-5};
      generated.right.limits.resize(generated.left.limits.size());
      for (Call<T>* call : {&sorted, &generated}) {
        for (const int count : {1, 3}) {
          call->threading = threads(count);
          ASSERT_EQ(call->run(spline), 0);
          EXPECT_EQ(call->result, listed.result);
        }
      }
    }
  }
}

TYPED_TEST(Driver, LayoutsAndThreadCountsGiveTheSameBits) {
  using T = TypeParam;
  for (const int64_t ny : {1, 17}) {
    const TestSpline<T> spline(kCubic, QOX_DF_X_IRREGULAR, 17, ny);
    for (const int64_t pairs : {129, 1000, 2052, 3300}) {
      for (const bool with_routine : {false, true}) {
        Call<T> call;
        call.add_random(spline, pairs);
        call.left.expect_cell(3);
        call.right.expect_cell(14);
        if (with_routine) call.hand_over(spline, false);
        call.expect_exact(spline, 4);
        const std::vector<T> by_pair = call.result;
        std::vector<T> by_function(by_pair.size());
        for (int64_t i = 0; i < pairs * ny; ++i) by_function[i % ny * pairs + i / ny] = by_pair[i];

        for (const auto& [layout, count] : {std::pair{QOX_DF_STORAGE_COLUMNS, 2},
                                            {QOX_DF_STORAGE_DEFAULT, 4},
                                            {QOX_DF_STORAGE_ROWS, 1},
                                            {QOX_DF_STORAGE_SEPARATE, 3}}) {
          call.layout = layout;
          call.threading = threads(count);
          ASSERT_EQ(call.run(spline), 0);
          const bool function_major = layout == QOX_DF_STORAGE_ROWS || layout == QOX_DF_STORAGE_SEPARATE;
          ASSERT_TRUE(call.result == (function_major ? by_function : by_pair))
              << pairs << " pairs, layout " << layout << ", routine " << with_routine;
        }
      }
    }
  }
}

TYPED_TEST(Driver, FailureOnAnotherThreadIsReturned) {
  using T = TypeParam;
  const TestSpline<T> spline(kLinear, QOX_DF_X_UNIFORM, 17);
  for (const int64_t failing : {5, 2100, 2190}) {
    Call<T> call;
    for (int64_t i = 0; i < 2200; ++i) call.add(i == failing ? -9 : 0, 1);
    call.left_routine = [](auto...) { return -42; };
    call.threading = threads(2);
    EXPECT_EQ(call.run(spline), -42);
  }
}

// A table that runs the items in turn and notes the items and threads of each launch.
struct RecordingTable {
  using Launches = std::vector<std::array<int64_t, 2>>;
  static inline Launches launches;
  static inline int64_t limit;

  static constexpr ThreadingOps kOps = {
      [](int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
        launches.push_back({items, threads});
        for (int64_t item = 0; item < items; ++item) worker(item, item % threads, threads, context);
      },
      nullptr, nullptr, nullptr, [] { return limit; }};
};

// A request of no pairs or of a negative count asks the table for its limit once and takes the scratch for
// it, though it has no block to run.
TYPED_TEST(Driver, RequestsWithoutPairsStillTakeTheirScratch) {
  using T = TypeParam;
  const TestSpline<T> spline(kLinear, QOX_DF_X_IRREGULAR, 9, 3);
  static int64_t asked;
  static constexpr ThreadingOps kCounting = {nullptr, nullptr, nullptr, nullptr, [] {
                                               ++asked;
                                               return int64_t{8};
                                             }};
  for (const int64_t pairs : {0, -1, -200}) {
    SCOPED_TRACE(pairs);
    Call<T> call;
    call.add(0, 1);
    call.pairs = pairs;
    call.threading = &kCounting;
    asked = 0;
    {
      const AllocationWatch watch;
      EXPECT_EQ(call.run(spline), 0);
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(watch.largest_request(), 8 * 3 * 128 * sizeof(T));
    }
    const LargeRequestsRefused refused(1000);
    EXPECT_EQ(call.run(spline), QOX_DF_NO_MEMORY);
  }
}

TYPED_TEST(Driver, WorkIsCutIntoLargeItemsThenBlocks) {
  using T = TypeParam;
  struct Case {
    int64_t pairs, limit, left_hint;
    RecordingTable::Launches launches;
  };
  const Case cases[] = {
      {255, 4, 0, {}},
      {256, 4, 0, {{2, 2}}},
      {639, 4, QOX_DF_SITES_SORTED, {}},
      {640, 4, QOX_DF_SITES_SORTED, {{5, 4}}},
      {3000, 4, 0, {{23, 4}}},
      {4100, 4, 0, pick<T>(RecordingTable::Launches{{4, 4}}, RecordingTable::Launches{{4, 4}, {0, 0}})},
      {4096, 4, 0, {{4, 4}}},
      {3300, 2, 0, {{3, 2}, {1, 1}}},
      {1000, 0, 0, {}},
      {1000, -3, 0, {}},
      {2, INT32_MAX, 0, {}},
      {3000, INT32_MAX, 0, {{23, 23}}},
  };
  const TestSpline<T> spline(kLinear, QOX_DF_X_IRREGULAR, 9, 17);
  for (const Case& c : cases) {
    Call<T> call;
    call.add_random(spline, c.pairs);
    std::ranges::sort(call.left.limits);
    call.left.hint = c.left_hint;
    call.threading = &RecordingTable::kOps;
    RecordingTable::launches.clear();
    RecordingTable::limit = c.limit;
    // At the largest limit only a layout that needs no per-thread shares gets its memory.
    if (c.limit == INT32_MAX) {
      call.layout = QOX_DF_STORAGE_ROWS;
      ASSERT_EQ(call.run(spline), 0);
    } else {
      call.expect_exact(spline);
    }
    EXPECT_EQ(RecordingTable::launches, c.launches) << c.pairs;
  }
}

// The scratch has a share of 128 rows (129 with routines) for every thread that the table offers, also for
// a request that runs on the calling thread; up to 16 shares (15 with routines) stay on the stack. Results
// never depend on the limit, and a limit that no allocator can serve fails the layouts that need shares.
TYPED_TEST(Driver, ScratchHasAShareForEveryThreadOnOffer) {
  using T = TypeParam;
  const struct {
    int64_t limit, functions, pairs;
    bool routines, function_major;
    size_t bytes;  // of the one request, or 0 for none
  } cases[] = {
      {8, 3, 100, false, false, 8 * 3 * 128},
      {5, 3, 100, false, false, 0},
      {8, 3, 100, false, true, 0},
      {5, 3, 300, true, false, 0},
      {8, 2, 300, true, false, 8 * 2 * 129},
      {8, 2, 300, true, true, 8 * 2 * 129},
      {INT32_MAX, 1, 2, false, true, 0},
      {INT32_MAX, 1, 2000, false, true, 0},
      {INT32_MAX, 1, 2, false, false, ~size_t{0}},
      {INT32_MAX, 1, 2, true, true, ~size_t{0}},
  };
  for (const auto& [limit, functions, pairs, routines, function_major, bytes] : cases) {
    SCOPED_TRACE(testing::Message() << limit << " threads, " << functions << " functions, " << pairs
                                    << " pairs" << (routines ? ", with a routine" : "")
                                    << (function_major ? ", function-major" : ""));
    const TestSpline<T> spline(kCubic, QOX_DF_X_IRREGULAR, 17, functions);
    Call<T> call;
    call.add_random(spline, pairs);
    call.layout = function_major ? QOX_DF_STORAGE_ROWS : QOX_DF_STORAGE_DEFAULT;
    if (routines) call.hand_over(spline, true);
    ASSERT_EQ(call.run(spline), 0);
    const std::vector<T> on_one_thread = call.result;
    call.threading = threads(static_cast<int>(limit));
    const AllocationWatch watch;
    if (bytes == ~size_t{0}) {
      EXPECT_EQ(call.run(spline), QOX_DF_NO_MEMORY);
      continue;
    }
    ASSERT_EQ(call.run(spline), 0);
    EXPECT_TRUE(call.result == on_one_thread);
    EXPECT_EQ(watch.requests(), bytes != 0 ? 1 : 0);
    if (bytes == 0) continue;
    EXPECT_EQ(watch.largest_request(), bytes * sizeof(T));
    const LargeRequestsRefused refused(bytes * sizeof(T) - 1);
    EXPECT_EQ(call.run(spline), QOX_DF_NO_MEMORY);
  }
}

TYPED_TEST(Driver, ScratchIsReturnedAndDoesNotGrowWithThePairs) {
  using T = TypeParam;
  const TestSpline<T> spline(kCubic, QOX_DF_X_IRREGULAR, 17, 17);
  for (const bool with_routine : {false, true}) {
    Call<T> call;
    call.add_random(spline, 2000);
    call.left.expect_cell(3);
    call.right.expect_cell(14);
    if (with_routine) call.hand_over(spline, true);
    fail_each_allocation(QOX_DF_NO_MEMORY, [&] { return call.run(spline); });

    const AllocationWatch watch;
    ASSERT_EQ(call.run(spline), 0);
    EXPECT_EQ(watch.requests(), with_routine ? 1 : 2);
    EXPECT_LE(watch.largest_request(), 129 * spline.ny * sizeof(T));
  }
}

// The span's sums, 2 * ny numbers, leave the stack from 17 functions on. They are taken whenever the two
// likely cells lie more than three apart on six breakpoints or more, also where they then leave too few
// whole cells between them for a span, and a refusal fails the request.
TYPED_TEST(Driver, SpanSumsAreTakenForEveryPairOfFarApartPeaks) {
  using T = TypeParam;
  constexpr int64_t kFunctions = 17;
  const struct {
    int64_t nx;
    T left_cell, right_cell;
    bool taken;
  } cases[] = {
      {10, 0.5, 4.5, true},   // the span would run from cell 2 to cell 4: too short
      {10, 4.5, 0.5, true},   // the same, the sides swapped
      {6, 0, 6, true},        // from cell 2 to cell 4 again, on the fewest breakpoints
      {17, 3, 14, true},      // a span
      {10, 1.5, 4.5, false},  // only three cells apart
      {5, 0.5, 4.5, false},   // too few breakpoints
  };
  for (const auto& [nx, left_cell, right_cell, taken] : cases) {
    SCOPED_TRACE(testing::Message() << "nx " << nx << ", cells " << left_cell << " and " << right_cell);
    const TestSpline<T> spline(kCubic, QOX_DF_X_IRREGULAR, nx, kFunctions);
    Call<T> call;
    call.add_random(spline, 50);
    call.left.expect_cell(left_cell);
    call.right.expect_cell(right_cell);
    call.layout = QOX_DF_STORAGE_ROWS;  // no scratch besides the sums
    {
      const AllocationWatch watch;
      ASSERT_EQ(call.run(spline), 0);
      EXPECT_EQ(watch.requests(), taken ? 1 : 0);
      if (taken) {
        EXPECT_EQ(watch.largest_request(), 2 * kFunctions * sizeof(T));
      }
    }
    const LargeRequestsRefused refused(100);
    EXPECT_EQ(call.run(spline), taken ? QOX_DF_NO_MEMORY : 0);
  }
}

// The likely cell nx of a partition of 2^63 - 512 breakpoints or more is 2^63 as a float or a double. The
// span then ends at the last whole cell, as it does for any likely cell from there on; only a task without
// functions can run such a request, and the undefined-behaviour sanitiser watches the cells' arithmetic.
TYPED_TEST(Driver, LikelyCellsAtTheEndOfTheWidestPartitions) {
  using T = TypeParam;
  const T ends[] = {0, 1};
  for (const int64_t nx : {INT64_MAX, INT64_MAX - 511}) {
    DFTask1D* task = nullptr;
    ASSERT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, nx, ends, QOX_DF_X_UNIFORM,
                                                                          0, nullptr, 0, 1),
              0);
    ASSERT_EQ(qox_df_kernel_iEditVal(task, QOX_DF_ATTR_ORDER, 2), 0);
    Call<T> call;
    call.add(0.25, 0.5);
    call.left.expect_cell(0.5);
    call.right.expect_cell(static_cast<T>(nx));
    EXPECT_EQ(call.run(task, 0), 0) << nx;
    std::swap(call.left.data_hint, call.right.data_hint);
    EXPECT_EQ(call.run(task, 0), 0) << nx;
    qox_df_kernel_DeleteTask(&task);
  }
}

}  // namespace
}  // namespace qox::test::integration
