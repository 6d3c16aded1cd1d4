/*
 * Drives the interpolation call into its refusals: a wrong task or request, a site that is no
 * breakpoint, an absurd cell number, memory that is not granted. An Interpolation object holds the
 * arguments; its run fills result with a marker, makes the call and returns the status, so a test
 * sees both the answer and whether anything was written. The idle routine returns 0 without
 * writing and takes the same request through the code for user routines. The memory tests compare
 * status, number of requests and largest request across layouts, site counts and thread limits.
 */
#include "data_fitting/interpolation/interpolation_call.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class FailuresTest : public testing::Test {};
TYPED_TEST_SUITE(FailuresTest, Precisions);

// A row may hold several faults, and its status tells which check comes first. The first row has
// the data hint that makes the sixth fail with QOX_DF_BAD_DATA_HINT, yet its type is reported; the
// seventh is refused for its layout although its task has no coefficients. So the type is judged
// before the data hint, and the layout before missing arrays.
TYPED_TEST(FailuresTest, ChecksRunInOrderBeforeAnythingIsWritten) {
  using T = TypeParam;
  const T x[] = {0, 1, 2};
  // No values are attached here and no coefficients by the edits below, so a request that passes
  // the other checks ends in QOX_DF_NO_COEFFICIENTS or QOX_DF_NO_VALUES.
  const OwnedTask task = new_task(3, x, 0, false);
  const struct {
    int64_t order, type;
    T hint;
    int64_t layout;
    int status;
  } cases[] = {
      {1, 0, 2, 1, QOX_DF_BAD_TYPE},
      {0, 5, 0, 0, QOX_DF_BAD_TYPE},
      {3, 2, 0, 0, QOX_DF_BAD_TYPE},
      {4, 1, 0, 0, QOX_DF_BAD_TYPE},
      {4, 6, 0, 0, QOX_DF_BAD_TYPE},
      {2, 77, 2, 1, QOX_DF_BAD_DATA_HINT},
      {5, 77, 0, 0x40, QOX_DF_BAD_INTERPOLATION_LAYOUT},
      {4, 3, 0, 0, QOX_DF_NO_COEFFICIENTS},
      {3, 1, 0, 0, QOX_DF_NO_COEFFICIENTS},
      {0, 6, 0, 0, QOX_DF_NO_VALUES},
      {0, 8, 0, 0, QOX_DF_NO_VALUES},
  };
  for (const auto& [order, type, hint, layout, status] : cases) {
    QOX_TWIN(T, EditPPSpline1D)(task.get(), order, type, 0, nullptr, 0, nullptr, nullptr, 0);
    for (const size_t n : {1, 2, 40}) {
      // Two routines out of three excuse nothing.
      Interpolation<T> call{.sites = std::vector<T>(n, 1),
                            .data_hint = {0, hint},
                            .layout = layout,
                            .left = kIdleRoutine<T>,
                            .interior = kIdleRoutine<T>};
      EXPECT_EQ(call.run(task), status) << "order " << order << ", type " << type;
      EXPECT_EQ(call.result, std::vector<T>(n, call.kUnwritten));
    }
  }
}

// The first row has both a site beside a breakpoint and one derivative too many, and the site is
// what gets reported: sites are judged before flags. The last two rows use a real breakpoint, so
// that the flags alone are at fault.
TYPED_TEST(FailuresTest, LookUpRefusesOtherSitesAndRequests) {
  using T = TypeParam;
  const SampleSpline<T> spline(kLookUp);
  const struct {
    T site;
    std::vector<int64_t> flags;
    int status;
  } cases[] = {
      {-1.9375, {1, 1}, QOX_DF_NOT_A_BREAKPOINT}, {-3, {1}, QOX_DF_NOT_A_BREAKPOINT},
      {99, {1}, QOX_DF_NOT_A_BREAKPOINT},         {kNaN<T>, {1}, QOX_DF_NOT_A_BREAKPOINT},
      {-2, {1, 1}, QOX_DF_BAD_DERIVATIVE_COUNT},  {-2, {0, 1}, QOX_DF_VALUE_NOT_REQUESTED},
  };
  for (const auto& [site, flags, status] : cases) {
    // Routines for the outside groups must not hide the refusal: the status is the same with and
    // without them, also for 99 and a NaN.
    for (const Routine<T> outside : {Routine<T>(), kIdleRoutine<T>}) {
      Interpolation<T> call{.sites = {site}, .flags = flags, .left = outside, .right = outside};
      EXPECT_EQ(call.run(spline), status) << site;
    }
  }
}

// The address sanitiser is the other half of this test.
TYPED_TEST(FailuresTest, WildSitesAndCellsStayInsideTheSpline) {
  using T = TypeParam;
  enum Source { kSearch, kSorted, kGiven, kUser };
  for (const Kind kind : kKinds) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_NEARLY_UNIFORM, QOX_DF_X_UNIFORM}) {
      // The task is wide so that INT64_MIN and INT64_MAX reach the interpolation as they are, not
      // cut to 32 bits.
      const SampleSpline<T> spline(kind, {.xhint = xhint, .wide = true});
      const T below_end = std::nextafter(spline.x.back(), T(0));
      for (const Source source : {kSearch, kSorted, kGiven, kUser}) {
        for (const T t : {kNaN<T>, kInfinity<T>, below_end, spline.x.back()}) {
          // Bit 0 picks the cell number, bit 1 two sites instead of one, bit 2 the idle left
          // routine. Variant 5, for instance, is INT64_MAX with one site and the routine.
          for (int variant = 0; variant < 8; ++variant) {
            int64_t cell = variant & 1 ? INT64_MAX : INT64_MIN;
            Interpolation<T> call{.sites = std::vector<T>(variant & 2 ? 2 : 1, t), .search_params = &cell};
            if (variant & 4) call.left = kIdleRoutine<T>;
            if (source == kSorted) call.site_hint = QOX_DF_SITES_SORTED;
            if (source == kGiven) call.compute_type = QOX_DF_CELLS_GIVEN, call.cells.assign(call.n, cell);
            if (source == kUser) {
              // A lambda that captures could not become the C callback, so the cell number travels
              // through search_params. The routine claims to have found all cells, which leaves
              // the wild number as its final answer.
              call.search = [](const int64_t* n, const T*, int64_t* cells, int32_t*, void* wild,
                               const int32_t*) {
                std::fill_n(cells, *n, *static_cast<int64_t*>(wild));
                return int{QOX_DF_ALL_CELLS_FOUND};
              };
            }
            const int status = call.run(spline);
            if (kind == kLookUp && status == QOX_DF_NOT_A_BREAKPOINT) continue;
            ASSERT_EQ(status, QOX_DF_OK);
            // Pieces of order 0 are constants and stay finite even at a NaN; the higher orders
            // multiply by the distance, so their value is finite exactly when the site is.
            ASSERT_EQ(std::isfinite(call.result[0]), kind.order == 0 || std::isfinite(t)) << kind.name << t;
          }
        }
      }
    }
  }
}

TYPED_TEST(FailuresTest, EachAllocationMayFail) {
  using T = TypeParam;
  const SampleSpline<T> spline(kOrder12, {.ny = 12});
  // These counts lie on either side of 32, where the handling of sites changes.
  for (const int64_t n : {31, 100}) {
    for (const Routine<T> interior : {Routine<T>(), kIdleRoutine<T>}) {
      Interpolation<T> call{.sites = spline.sites(n),
                            .flags = std::vector<int64_t>(20, 1),
                            .layout = QOX_DF_SITE_DERIVATIVE_FUNCTION,
                            .interior = interior};
      fail_each_allocation(QOX_DF_NO_MEMORY, [&] { return call.run(spline); });
    }
  }
}

// Rows are kept for every thread that the table offers, although no launch uses more threads than there
// are units of 320 sites, and fewer than 513 sites run on the calling thread: 40 sites of one function,
// with 100 threads on offer, ask for 100 * 64 numbers. In place, no rows are kept at all.
TYPED_TEST(FailuresTest, RowsAreKeptForEveryThreadOnOffer) {
  using T = TypeParam;
  const struct {
    int64_t functions, threads, layout, requests;
    int status_within_20000_bytes;
  } cases[] = {
      {4, 8, QOX_DF_FUNCTION_DERIVATIVE_SITE, 1, QOX_DF_OK},
      {4, 9, QOX_DF_FUNCTION_DERIVATIVE_SITE, 2, QOX_DF_OK},
      {4, 9, QOX_DF_FUNCTION_SITE_DERIVATIVE, 1, QOX_DF_OK},
      {1, 100, QOX_DF_FUNCTION_DERIVATIVE_SITE, 2, QOX_DF_NO_MEMORY},
  };
  for (const auto& [functions, thread_count, layout, requests, status] : cases) {
    SCOPED_TRACE(testing::Message() << functions << " functions, " << thread_count << " threads, layout "
                                    << layout);
    const SampleSpline<T> spline(kCubic, {.ny = functions});
    Interpolation<T> call{.sites = spline.sites(40), .layout = layout};
    ASSERT_EQ(call.run(spline), QOX_DF_OK);
    const std::vector<T> on_one_thread = call.result;
    call.threading = RecordedThreads::up_to(thread_count);
    {
      const AllocationWatch watch;
      ASSERT_EQ(call.run(spline), QOX_DF_OK);
      EXPECT_EQ(watch.requests(), requests);
      EXPECT_TRUE(call.result == on_one_thread);
      EXPECT_TRUE(RecordedThreads::launches.empty());
    }
    // The 100 * 64 numbers of the last row take 25600 bytes in single precision and 51200 in
    // double, so this limit refuses them in both. It starts only here, after the runs that must
    // succeed.
    const LargeRequestsRefused refused(20000);
    const AllocationWatch watch;
    EXPECT_EQ(call.run(spline), status);
  }
}

// At the largest limit no allocator grants the rows; in place the results are those of one thread.
TYPED_TEST(FailuresTest, LargestThreadLimitNeedsRowsInPlace) {
  using T = TypeParam;
  constexpr int64_t kFunctions = 7;
  const SampleSpline<T> spline(kCubic, {.ny = kFunctions, .wide = true});
  // Five sites run on the calling thread, 2000 are enough for launches; neither count may make the
  // thread limit matter in place.
  for (const int64_t n : {5, 2000}) {
    Interpolation<T> call{.sites = spline.sites(n), .flags = {1, 1}};
    ASSERT_EQ(call.run(spline), QOX_DF_OK);
    const std::vector<T> on_one_thread = call.result;
    call.threading = threads(INT32_MAX);
    const AllocationWatch watch;
    ASSERT_EQ(call.run(spline), QOX_DF_OK) << n;
    EXPECT_TRUE(call.result == on_one_thread) << n;
    // Only the layout changes between the two runs. This one cannot be written in place, so rows
    // for the whole thread limit are requested and the call fails.
    call.layout = QOX_DF_SITE_FUNCTION_DERIVATIVE;
    EXPECT_EQ(call.run(spline), QOX_DF_NO_MEMORY) << n;
  }
}

TYPED_TEST(FailuresTest, MemoryDoesNotGrowWithTheSites) {
  using T = TypeParam;
  const SampleSpline<T> spline(kOrder12);
  for (const auto& [n, requests] : {std::pair{31, 0}, {32, 1}, {20000, 1}}) {
    const AllocationWatch watch;
    // With the uniform hint, sites holds just the two ends, so n must be given; its default would
    // be 2. The result vector, 40000 numbers for 20000 sites, belongs to the caller and is not
    // among the requests expected here.
    Interpolation<T> call{.sites = {0, 1},
                          .n = n,
                          .site_hint = QOX_DF_SITES_UNIFORM,
                          .flags = {1, 1},
                          .layout = QOX_DF_FUNCTION_DERIVATIVE_SITE};
    EXPECT_EQ(call.run(spline), QOX_DF_OK);
    EXPECT_EQ(watch.requests(), requests);
    EXPECT_LT(watch.largest_request(), 20000u);
  }
}

}  // namespace
}  // namespace qox::test
