#include <xmmintrin.h>

#include <cfenv>

#include "data_fitting/evenly_spaced.hpp"
#include "data_fitting/sample_spline.hpp"
#include "support/core_faults.hpp"
#include "support/threads.hpp"

namespace qox::test {
namespace {

using Cells = std::vector<int64_t>;

template <class T>
struct Search {
  std::vector<T> sites;
  int64_t n = std::ssize(sites);
  int64_t site_hint = QOX_DF_SITES_ANY;
  std::vector<T> data_hint = {};
  decltype(pick<T>(qox_df_sSearchCallback(), qox_df_dSearchCallback())) routine = nullptr;
  void* params = nullptr;
  const ThreadingOps* threading = nullptr;

  Cells run(const OwnedTask& task, bool wide = false, int expected_status = QOX_DF_OK) const {
    Integers cells(wide, Cells(n < 1'000'000 ? std::max<int64_t>(n, 0) : 0, -1));
    EXPECT_EQ(QOX_TWIN(T, DFSearch1D)(task.get(), 0, n, sites.data(), site_hint, data_hint.data(),
                                      cells.data(), routine, params, threading),
              expected_status);
    return cells.values();
  }
};

// Settles nothing, and proposes cells near and far, in range and not.
template <class T>
int propose_wildly(const int64_t* n, const T*, int64_t* cells, int32_t* found, void*, const int32_t* side) {
  EXPECT_EQ(side, nullptr);
  for (int64_t i = 0; i < *n; ++i) {
    found[i] = 0;
    cells[i] = i % 7 == 0 ? INT64_MIN : i % 7 == 1 ? INT64_MAX : i % 11;
  }
  return 0;
}

enum Method { kUniform, kQuasiUniform, kSorted, kPeak, kHybrid, kUserDef, kUniUserDef };

int64_t partition_hint(Method method) {
  if (method == kUniform || method == kUniUserDef) return QOX_DF_X_UNIFORM;
  return method == kQuasiUniform ? QOX_DF_X_NEARLY_UNIFORM : QOX_DF_X_IRREGULAR;
}

template <class T>
Search<T> search_by(Method method, std::vector<T> sites, T likely_cell, const ThreadingOps* threading) {
  Search<T> search{.sites = sites, .threading = threading};
  if (method == kSorted) search.site_hint = QOX_DF_SITES_SORTED;
  if (method == kPeak) search.data_hint = {0, 1, 0, 0, likely_cell};
  if (method >= kUserDef) search.routine = propose_wildly<T>;
  return search;
}

template <class T>
class SearchTest : public testing::Test {};
TYPED_TEST_SUITE(SearchTest, Precisions);

TYPED_TEST(SearchTest, EveryMethodAgreesWithUpperBoundOnAnyThreads) {
  using T = TypeParam;
  const std::pair<int64_t, int> runs[] = {{31, 4},    {32, 1},   {301, 2},
                                          {1501, 16}, {3007, 3}, {2000, INT32_MAX}};
  for (const Method method : {kUniform, kQuasiUniform, kSorted, kPeak, kHybrid, kUserDef, kUniUserDef}) {
    for (const int64_t nx : {2, 9, 33, 34, 1300}) {
      SamplePartition<T> partition(nx, partition_hint(method));
      for (const auto& [n, thread_count] : runs) {
        std::vector<T> sites = partition.sites(n - 4);
        sites.insert(sites.end(), {-kInfinity<T>, kInfinity<T>, T(-1e30), T(1e30)});
        if (method == kSorted) std::ranges::sort(sites);
        // These methods launch a share for every thread, empty or not: two billion of them here.
        if ((method == kUniform || method == kQuasiUniform || method == kPeak) && thread_count == INT32_MAX)
          continue;
        const auto search =
            search_by<T>(method, sites, n % (nx + 1), n < 32 ? nullptr : threads(thread_count));
        for (const bool wide : {false, true}) {
          const OwnedTask task = new_task(nx, partition.x.data(), partition.xhint, wide);
          ASSERT_EQ(search.run(task, wide), partition.cells(sites)) << method << ", nx " << nx << ", n " << n;
        }
      }
    }
  }
}

TYPED_TEST(SearchTest, ComparingMethodsAreExactAnUlpFromCrowdedBreakpoints) {
  using T = TypeParam;
  SamplePartition<T> partition(1300, QOX_DF_X_IRREGULAR);
  for (int i = 0; i < 1300; ++i) partition.breakpoints[i] = std::pow(T(1.01), T(i));
  std::vector<T> sites;
  for (const T x : partition.breakpoints) {
    sites.insert(sites.end(), {std::nextafter(x, T(0)), x, std::nextafter(x, kInfinity<T>)});
  }
  for (const Method method : {kQuasiUniform, kSorted, kPeak, kHybrid, kUserDef}) {
    const OwnedTask task = new_task(1300, partition.breakpoints.data(), partition_hint(method), false);
    EXPECT_EQ(search_by<T>(method, sites, 1300, threads(1)).run(task), partition.cells(sites)) << method;
  }
}

TYPED_TEST(SearchTest, NaNGetsItsMethodsCell) {
  using T = TypeParam;
  const std::pair<Method, Cells> cases[] = {
      {kUniform, {1, 0, 1}}, {kQuasiUniform, {1, 50, 1}}, {kSorted, {1, 50, 50}},   {kPeak, {1, 3, 1}},
      {kHybrid, {1, 50, 1}}, {kUserDef, {1, 50, 1}},      {kUniUserDef, {1, 0, 1}},
  };
  for (const auto& [method, cells] : cases) {
    const SamplePartition<T> partition(50, partition_hint(method));
    const OwnedTask task = new_task(50, partition.x.data(), partition.xhint, false);
    EXPECT_EQ(search_by<T>(method, {-2, kNaN<T>, -2}, 3.9, nullptr).run(task), cells) << method;
  }
}

TYPED_TEST(SearchTest, SortedHintIsTrusted) {
  using T = TypeParam;
  const T x[] = {0, 1, 2, 3};
  const OwnedTask task = new_task(4, x, 0, false);
  EXPECT_EQ(search_by<T>(kSorted, {1.5, 3, 0.5, 2.5}, 0, nullptr).run(task), (Cells{2, 3, 2, 3}));
  EXPECT_EQ((Search<T>{.sites = {2.5, 0.5}, .site_hint = 0x44}.run(task)), (Cells{3, 1}));
}

TYPED_TEST(SearchTest, HybridSurvivesAnEditOfThePartition) {
  using T = TypeParam;
  const SamplePartition<T> before(900, QOX_DF_X_IRREGULAR), after(200, QOX_DF_X_IRREGULAR);
  const OwnedTask task = new_task(900, before.x.data(), 0, false);
  QOX_TWIN(T, EditPtr)(task.get(), QOX_DF_ATTR_X, after.x.data());
  qox_df_kernel_iEditVal(task.get(), QOX_DF_ATTR_NX, 200);
  EXPECT_EQ(search_by<T>(kHybrid, after.sites(500), 0, threads(1)).run(task), after.cells(after.sites(500)));
}

// The breakpoints scaled in place, where the task cannot see it: its table and scale still describe the old
// ones, on the search's own path for a few sites and on the method's for many.
TYPED_TEST(SearchTest, HybridSurvivesBreakpointsChangedInPlace) {
  using T = TypeParam;
  SamplePartition<T> partition(1000, QOX_DF_X_IRREGULAR);
  for (int i = 0; i < 1000; ++i) partition.breakpoints[i] = T(i) / 999;
  const OwnedTask task = new_task(1000, partition.breakpoints.data(), QOX_DF_X_IRREGULAR, false);
  for (T& x : partition.breakpoints) x *= 1000;
  for (const int64_t n : {1, 500}) {
    std::vector<T> sites(n, T(900.5));
    for (int64_t i = 1; i < n; ++i) sites[i] = T(2.5) * static_cast<T>(i) - 100;
    EXPECT_EQ(search_by<T>(kHybrid, sites, 0, threads(1)).run(task), partition.cells(sites)) << n;
  }
}

// A span so narrow that its bins per unit length overflow, and one whose length overflows.
TYPED_TEST(SearchTest, HybridOnSpansBeyondTheRangeOfItsScale) {
  using T = TypeParam;
  constexpr T kTiny = std::numeric_limits<T>::denorm_min() * 16, kMost = std::numeric_limits<T>::max();
  for (const auto& breakpoint :
       {+[](int i) { return i * kTiny; }, +[](int i) { return (i - 50) * (kMost / 50); }}) {
    SamplePartition<T> partition(101, QOX_DF_X_IRREGULAR);
    std::vector<T> sites;
    for (int i = 0; i <= 100; ++i) {
      const T x = partition.breakpoints[i] = breakpoint(i);
      sites.insert(sites.end(), {std::nextafter(x, -kInfinity<T>), x, std::nextafter(x, kInfinity<T>)});
    }
    const OwnedTask task = new_task(101, partition.breakpoints.data(), QOX_DF_X_IRREGULAR, false);
    EXPECT_EQ(search_by<T>(kHybrid, sites, 0, threads(1)).run(task), partition.cells(sites))
        << partition.breakpoints[1];
  }
}

// Each generated site is the first end plus its multiple of the step, the last one too: where that
// rounds past the far end, the last site lies beyond the partition.
TYPED_TEST(SearchTest, GeneratedSitesAreMultiplesOfTheStep) {
  using T = TypeParam;
  const T x[] = {T(0.1), T(0.4), T(0.7)};
  const OwnedTask task = new_task(3, x, 0, false);
  Search<T> search{.sites = {x[0], x[2]}, .site_hint = QOX_DF_SITES_UNIFORM, .threading = threads(1)};
  const int64_t overshooting = pick<T>(8, 14);  // the smallest count whose last site rounds past 0.7
  for (search.n = 2; search.n < 200; search.n += 2) {
    const T step = (x[2] - x[0]) * (1 / static_cast<T>(search.n - 1));
    Cells expected(search.n);
    for (int64_t i = 0; i < search.n; ++i) {
      const T site = x[0] + static_cast<T>(i) * step;
      expected[i] = site < x[1] ? 1 : site <= x[2] ? 2 : 3;
    }
    ASSERT_EQ(search.run(task), expected);
  }
  search.n = overshooting;
  EXPECT_EQ(search.run(task).back(), 3);
  search.n = overshooting - 1;
  EXPECT_EQ(search.run(task).back(), 2);
  EXPECT_EQ((Search<T>{.sites = {x[1]}, .site_hint = QOX_DF_SITES_UNIFORM}.run(task)), Cells{2});

  const AllocationWatch watch(1);
  for (const int64_t n : {int64_t{4096}, int64_t{4097}, int64_t{1} << 62}) {
    search.n = n;
    search.run(task, false, n == 4096 ? QOX_DF_OK : QOX_DF_NO_MEMORY);
  }
}

TYPED_TEST(SearchTest, DataHintIsCheckedOnlyWhenItDecides) {
  using T = TypeParam;
  const T x[] = {0, 1, 2, 3};
  const OwnedTask task = new_task(4, x, 0, false);
  for (const auto& [choice, cell] :
       {std::pair<T, T>{2, 1}, {kNaN<T>, 1}, {1, -0.5}, {1, 4.5}, {1, kNaN<T>}}) {
    Search<T> search{.sites = {1}, .data_hint = {0, choice, 0, 0, cell}};
    EXPECT_EQ(search.run(task, false, QOX_DF_BAD_DATA_HINT), Cells{-1});
    search.site_hint = QOX_DF_SITES_SORTED;
    EXPECT_EQ(search.run(task), Cells{2});
  }
}

TYPED_TEST(SearchTest, UserRoutineIsCalledByBlocksAndItsLastStatusCounts) {
  using T = TypeParam;
  struct Script {
    std::vector<int> statuses;
    Cells counts = {};
  };
  const T x[] = {0, 1, 2, 3};
  const OwnedTask task = new_task(4, x, 0, false);
  // Proposes cell 1 for sites at x[1], except that the first of each block is declared to be in cell 99.
  const auto routine = [](const int64_t* n, const T*, int64_t* cells, int32_t* found, void* params,
                          const int32_t*) {
    Script& script = *static_cast<Script*>(params);
    std::fill_n(cells, *n, 1);
    if (*n > 0) cells[0] = 99, found[0] = 1;
    script.counts.push_back(*n);
    return script.statuses.at(script.counts.size() - 1);
  };
  const auto run = [&](int64_t n, Script script, int status, const Cells& counts) {
    const Search<T> search{.sites = std::vector<T>(300, 1), .n = n, .routine = routine, .params = &script};
    const Cells cells = search.run(task, false, status);
    EXPECT_EQ(script.counts, counts);
    return cells.empty() ? cells : Cells{cells[0], cells[1], cells.back()};
  };
  EXPECT_EQ(run(300, {{5, 1000, 7}}, 7, {128, 128, 44}), (Cells{99, 2, 2}));
  EXPECT_EQ(run(128, {{1000, 1000}}, 0, {128, 0}), (Cells{99, 1, 1}));
  EXPECT_EQ(run(300, {{0, -5}}, -5, {128, 128}), (Cells{99, 2, -1}));
  run(-3, {{4}}, 4, {0});
}

// In the last rows every share is empty, with more threads than sites or than blocks. They are launched
// all the same, with bodies that search nothing.
TEST(SearchSharing, FollowsEachMethodsThresholds) {
  const struct {
    Method method;
    int64_t nx, n, threads, shares;
  } cases[] = {
      {kUniform, 50, 1000, 8, 0},        {kUniform, 50, 1001, 2, 2},        {kUniform, 50, 5000, -1, 0},
      {kQuasiUniform, 599, 300, 2, 0},   {kQuasiUniform, 9, 301, 300, 300}, {kQuasiUniform, 600, 151, 2, 2},
      {kQuasiUniform, 40, 151, 4, 4},    {kQuasiUniform, 39, 300, 4, 0},    {kQuasiUniform, 900, 150, 8, 0},
      {kSorted, 50, 3000, 2, 0},         {kSorted, 50, 3001, 2, 2},         {kPeak, 1200, 1200, 2, 0},
      {kPeak, 1201, 40, 40, 40},         {kPeak, 50, 1201, 2, 2},           {kHybrid, 9, 300, 2, 0},
      {kHybrid, 9, 301, 2, 2},           {kHybrid, 9, 600, 3, 0},           {kHybrid, 9, 601, 4, 4},
      {kHybrid, 9, 1200, 5, 0},          {kHybrid, 9, 1500, 11, 11},        {kHybrid, 8, 5000, 4, 0},
      {kQuasiUniform, 9, 301, 302, 302}, {kHybrid, 9, 1500, 12, 11},        {kUniform, 50, 1500, 2000, 2000},
      {kSorted, 50, 3001, 3002, 3002},   {kPeak, 1201, 40, 64, 64},         {kHybrid, 9, 5000, INT32_MAX, 39},
      {kPeak, 2000, 40, 64, 64},
  };
  for (const auto& [method, nx, n, thread_count, shares] : cases) {
    SCOPED_TRACE(testing::Message() << method << ", nx " << nx << ", n " << n);
    const SamplePartition<double> partition(nx, partition_hint(method));
    std::vector<double> sites = partition.sites(n);
    std::ranges::sort(sites);
    const OwnedTask task = new_task(nx, partition.x.data(), partition.xhint, false);
    EXPECT_EQ(search_by(method, sites, 1.0, RecordedThreads::up_to(thread_count)).run(task),
              partition.cells(sites));
    EXPECT_EQ(RecordedThreads::launches, RecordedThreads::Launches(shares != 0, {shares, shares}));
  }
}

// The linear spline on a uniform partition of the ends x whose piece i is the constant i + 1, so that inside
// the partition the value is the cell.
template <class T>
OwnedTask cell_valued_spline(const T* x, int64_t nx, std::vector<T>& coefficients) {
  coefficients.assign(2 * (nx - 1), 0);
  for (int64_t i = 0; i < nx - 1; ++i) coefficients[2 * i] = T(i + 1);
  const T values[1] = {};
  OwnedTask task = new_task(nx, x, QOX_DF_X_UNIFORM, true, 1, values);
  EXPECT_EQ(QOX_TWIN(T, EditPPSpline1D)(task.get(), 2, 0, 0, nullptr, 0, nullptr, coefficients.data(), 0), 0);
  return task;
}

// The cells of a uniform partition's sites by every road that takes its formula: the search below and from
// 32 sites and with a routine, and interpolation.
template <class T>
void expect_uniform_cells(const OwnedTask& task, int64_t nx, const std::vector<T>& sites,
                          const Cells& cells) {
  std::vector<T> many;
  Cells many_cells;
  while (many.size() < 40) {
    many.insert(many.end(), sites.begin(), sites.end());
    many_cells.insert(many_cells.end(), cells.begin(), cells.end());
  }
  for (const auto& [some, expected] : {std::pair{sites, cells}, {many, many_cells}}) {
    SCOPED_TRACE(testing::Message() << "nx " << nx << ", " << some.size() << " sites");
    EXPECT_EQ((Search<T>{.sites = some, .threading = threads(1)}.run(task, true)), expected);
    EXPECT_EQ((Search<T>{.sites = some, .routine = propose_wildly<T>}.run(task, true)), expected);
    Cells found(some.size(), -1);
    std::vector<T> interpolated(some.size());
    ASSERT_EQ(
        QOX_TWIN(T, DFInterpolate1D)(task.get(), QOX_DF_COMPUTE_CELLS, 0, std::ssize(some), some.data(), 0, 0,
                                     nullptr, nullptr, interpolated.data(), 0, found.data(), nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
        QOX_DF_OK);
    EXPECT_EQ(found, expected);
  }
}

// The pieces that the cells give: the value of one site, which takes a path of its own, and the cells of
// the ranges `length` long from the sites from `first_range` on, which integration tells its routine of
// the interior parts.
template <class T>
void expect_uniform_pieces(const OwnedTask& task, int64_t nx, const std::vector<T>& sites, const Cells& cells,
                           size_t first_range, T length) {
  for (size_t i = 0; i < sites.size(); ++i) {
    T value = 0;
    ASSERT_EQ(QOX_TWIN(T, DFInterpolate1D)(task.get(), QOX_DF_COMPUTE_VALUES, 0, 1, &sites[i], 0, 0, nullptr,
                                           nullptr, &value, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr),
              QOX_DF_OK);
    EXPECT_EQ(value, std::clamp<int64_t>(cells[i], 1, nx - 1)) << "nx " << nx << " at " << sites[i];
  }
  std::vector<T> lower(sites.begin() + first_range, sites.end()), upper(lower.size()),
      integrals(lower.size());
  std::ranges::transform(lower, upper.begin(), [&](T t) { return t + length; });
  Cells given;
  const auto note_cells = [](const int64_t*, const int64_t* lower_cell, const T*, const int64_t* upper_cell,
                             const T*, T* integral, void* params, const void*) {
    static_cast<Cells*>(params)->insert(static_cast<Cells*>(params)->end(), {*lower_cell, *upper_cell});
    *integral = 0;
    return 0;
  };
  ASSERT_EQ(QOX_TWIN(T, DFIntegrate1D)(task.get(), 0, std::ssize(lower), lower.data(), 0, upper.data(), 0,
                                       nullptr, nullptr, integrals.data(), 0, nullptr, nullptr, nullptr,
                                       nullptr, note_cells, &given, nullptr, nullptr, threads(1)),
            QOX_DF_OK);
  Cells expected;
  for (size_t i = first_range; i < cells.size(); ++i) expected.insert(expected.end(), {cells[i], cells[i]});
  EXPECT_EQ(given, expected) << "nx " << nx;
}

// Sites a quarter and three quarters into every cell, or into some cells of many, with their cells.
template <class T>
void add_quarter_sites(int64_t nx, auto breakpoint, std::vector<T>& sites, Cells& cells) {
  for (int64_t i = 1; i < nx; i += std::max<int64_t>(nx / 40, 1)) {
    for (const long double quarter : {0.25L, 0.75L}) {
      sites.push_back(static_cast<T>(breakpoint(i - 1) + (breakpoint(i) - breakpoint(i - 1)) * quarter));
      cells.push_back(i);
    }
  }
}

// Ends whose distance overflows: the cells, and the pieces that interpolation and integration take from
// them.
TYPED_TEST(SearchTest, UniformPartitionWhoseSpanOverflows) {
  using T = TypeParam;
  using Wide = long double;  // has the range for every breakpoint and distance here
  const T end = std::numeric_limits<T>::max() * T(0.95);
  const T x[] = {-end, end};
  for (const int64_t nx : {2, 4, 10, 1000}) {
    const auto breakpoint = [&](int64_t i) { return -Wide(end) + 2 * Wide(end) * i / (nx - 1); };
    std::vector<T> sites = {-1, 0, 2, -end, end, std::nextafter(-end, -kInfinity<T>)};
    Cells cells = {nx / 2, nx / 2, nx / 2, 1, nx - 1, 0};
    add_quarter_sites(nx, breakpoint, sites, cells);
    std::vector<T> coefficients;
    const OwnedTask task = cell_valued_spline(x, nx, coefficients);
    expect_uniform_cells(task, nx, sites, cells);
    // The one piece of two breakpoints spans more than any offset can hold.
    if (nx == 2) continue;
    // An integral's terms overflow here, but the routine of the interior parts is told their cells.
    const T length = static_cast<T>(breakpoint(1) - breakpoint(0)) / 20;
    expect_uniform_pieces(task, nx, sites, cells, 6, length);

    // Without it the spline integrates them, from breakpoints taken in halves. Scaled down, the pieces' terms
    // stay in range: piece i - 1 is then the constant i / 2^20.
    std::vector<T> lower(sites.begin() + 6, sites.end()), upper(lower.size()), integrals(lower.size());
    std::ranges::transform(lower, upper.begin(), [&](T t) { return t + length; });
    const T scale = std::ldexp(T(1), -20);
    for (T& coefficient : coefficients) coefficient *= scale;
    ASSERT_EQ(QOX_TWIN(T, DFIntegrate1D)(task.get(), 0, std::ssize(lower), lower.data(), 0, upper.data(), 0,
                                         nullptr, nullptr, integrals.data(), 0, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
              QOX_DF_OK);
    for (size_t i = 0; i < lower.size(); ++i) {
      const T exact = static_cast<T>(cells[i + 6]) * scale * (upper[i] - lower[i]);
      EXPECT_NEAR(integrals[i], exact, exact * (128 * std::numeric_limits<T>::epsilon()))
          << "nx " << nx << " from " << lower[i];
    }
  }
}

// Ends so close that the cells per unit length overflow, down to a span of a few subnormals. The formula
// alone would give every site from the first end on cell nx, but the last end.
TYPED_TEST(SearchTest, UniformPartitionWhoseCellsPerUnitLengthOverflow) {
  using T = TypeParam;
  using Wide = long double;
  constexpr T kTiny = std::numeric_limits<T>::denorm_min();
  const T narrow = pick<T>(1e-38f, 1e-308), least_normal = std::numeric_limits<T>::min();
  const struct {
    T first, last;
    int64_t nx;
  } partitions[] = {{0, narrow, 5},     {-narrow, narrow, 10}, {least_normal, 2 * least_normal, 1000},
                    {0, 64 * kTiny, 5}, {0, kTiny * 8, 2},     {-least_normal, least_normal / 2, 40}};
  for (const auto& [first, last, nx] : partitions) {
    const T x[] = {first, last};
    const auto breakpoint = [&](int64_t i) {
      return Wide(first) + (Wide(last) - Wide(first)) * i / (nx - 1);
    };
    std::vector<T> sites = {first, last, std::nextafter(first, -kInfinity<T>),
                            std::nextafter(last, kInfinity<T>)};
    Cells cells = {1, nx - 1, 0, nx};
    add_quarter_sites(nx, breakpoint, sites, cells);
    std::vector<T> coefficients;
    const OwnedTask task = cell_valued_spline(x, nx, coefficients);
    expect_uniform_cells(task, nx, sites, cells);
    expect_uniform_pieces(task, nx, sites, cells, 4, T(0));
  }
  // The sites and cells that the formula alone gets wrong.
  const T x[] = {0, narrow};
  std::vector<T> coefficients;
  const OwnedTask task = cell_valued_spline(x, 5, coefficients);
  const std::vector<T> sites = {0, narrow * T(0.3), narrow * T(0.6), narrow};
  EXPECT_EQ((Search<T>{.sites = sites, .threading = threads(1)}.run(task, true)), Cells({1, 2, 3, 4}));
  // Rounded toward zero or downward, the factor's overflow gives the largest number, not an infinity.
  for (const int rounding : {FE_TOWARDZERO, FE_DOWNWARD}) {
    std::fesetround(rounding);
    const Cells found = Search<T>{.sites = sites, .threading = threads(1)}.run(task, true);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(found, Cells({1, 2, 3, 4})) << "rounding " << rounding;
  }
}

// Equal ends span nothing, so that every site right of them lies beyond the last breakpoint, whichever way
// the caller rounds: rounded downward too, where their difference is -0. Under the caller's DAZ, subnormal
// ends are equal alike.
TYPED_TEST(SearchTest, UniformPartitionOfEqualEndsInEveryRounding) {
  using T = TypeParam;
  constexpr T kTiny = std::numeric_limits<T>::denorm_min();
  constexpr int64_t kNx = 1000;
  constexpr unsigned kRoundings[] = {0x0000, 0x2000, 0x4000, 0x6000}, kDaz = 0x40;
  const struct {
    T first, last;
    bool needs_daz;
  } partitions[] = {{1, 1, false}, {-2, -2, false}, {kTiny, 3 * kTiny, true}};
  for (const auto& [first, last, needs_daz] : partitions) {
    const T x[] = {first, last};
    std::vector<T> coefficients;
    const OwnedTask task = cell_valued_spline(x, kNx, coefficients);
    const std::vector<T> sites = {first, 1.5, pick<T>(1e30f, 1e300), kInfinity<T>, -3, kNaN<T>};
    const Cells cells = {kNx - 1, kNx, kNx, kNx, 0, 0};
    for (const unsigned rounding : kRoundings) {
      for (const unsigned daz : {0u, kDaz}) {
        if (needs_daz && daz == 0) continue;
        SCOPED_TRACE(testing::Message() << "ends " << first << ", control " << std::hex << (rounding | daz));
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(saved | rounding | daz);
        expect_uniform_cells(task, kNx, sites, cells);
        _mm_setcsr(saved);
      }
    }
  }
}

// Between huge ends the cells per unit length fall below the least normal number, and the caller's FTZ
// forms them as 0, its DAZ reads them as 0. The sites keep the cells they have without flushing, in every
// rounding: also where the span overflows and its halves are taken, and where an end is 0. Rounded downward
// or toward zero, a span past the largest number would stop at the largest number: on the first partition
// of ends of opposite signs -0.2375 times the largest number would then lie in cell 2. The last two lie
// half a unit and a quarter of one past the largest number, on either side of where rounding to nearest
// turns the span infinite.
TYPED_TEST(SearchTest, UniformPartitionOfHugeEndsUnderTheCallersFlushing) {
  using T = TypeParam;
  using Wide = long double;
  constexpr T kMost = std::numeric_limits<T>::max();
  const int top = std::numeric_limits<T>::max_exponent - 1;
  const T first_end = std::ldexp(T(1), top - 23), last_end = std::ldexp(T(1.5), top);
  const T half_unit = std::ldexp(T(1), top - std::numeric_limits<T>::digits);  // of the largest number
  const struct {
    T first, last;
    int64_t nx;
    std::vector<T> sites;
    Cells cells;
  } partitions[] = {
      {first_end,
       last_end,
       3,
       {std::ldexp(T(1), top - 24), std::ldexp(T(1), top - 3), std::ldexp(T(1.0625), top),
        std::ldexp(T(1.49609375), top), std::ldexp(T(1.9375), top)},
       {0, 1, 2, 2, 3}},
      {0, kMost * T(0.9), 3, {}, {}},
      {-kMost / 4, kMost / 2, 2, {}, {}},
      {-kMost * T(0.95), kMost * T(0.95), 3, {-kMost * T(0.2375), kMost * T(0.2375)}, {1, 2}},
      {-kMost * T(0.95), kMost * T(0.95), 8, {}, {}},
      {-kMost * T(0.875), kMost, 5, {}, {}},
      {-half_unit, kMost, 3, {}, {}},
      {-half_unit / 2, kMost, 3, {}, {}},
  };
  for (const auto& [first, last, nx, given_sites, given_cells] : partitions) {
    const T x[] = {first, last};
    const auto breakpoint = [&](int64_t i) {
      return Wide(first) + (Wide(last) - Wide(first)) * i / (nx - 1);
    };
    std::vector<T> sites = given_sites;
    Cells cells = given_cells;
    // Next below a first end of 0 is a subnormal, which the caller's DAZ reads as 0.
    sites.insert(sites.end(), {first, last, first != 0 ? std::nextafter(first, -kInfinity<T>) : T(-1)});
    cells.insert(cells.end(), {1, nx - 1, 0});
    const size_t first_range = sites.size();
    add_quarter_sites(nx, breakpoint, sites, cells);
    std::vector<T> coefficients;
    const OwnedTask task = cell_valued_spline(x, nx, coefficients);
    const T length = static_cast<T>(breakpoint(1) - breakpoint(0)) / 20;
    for (const unsigned flush : {0x0000u, 0x0040u, 0x8000u, 0x8040u}) {
      for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        SCOPED_TRACE(testing::Message()
                     << first << " to " << last << ", control " << std::hex << (0x1F80 | flush | rounding));
        const unsigned saved = _mm_getcsr();
        _mm_setcsr((saved & ~0xE040u) | flush | rounding);
        expect_uniform_cells(task, nx, sites, cells);
        expect_uniform_pieces(task, nx, sites, cells, first_range, length);
        _mm_setcsr(saved);
      }
    }
  }
}

// Of two breakpoints further apart than the largest number, even the step overflows. The offset from the
// first breakpoint is still finite up to the middle, and there the linear spline is its constant 7.
TYPED_TEST(SearchTest, TwoBreakpointsFurtherApartThanTheLargestNumber) {
  using T = TypeParam;
  const T most = std::numeric_limits<T>::max(), end = most * T(0.75);
  const T x[] = {-end, end}, values[1] = {};
  T coefficients[] = {7, 0};
  const OwnedTask task = new_task(2, x, QOX_DF_X_UNIFORM, true, 1, values);
  ASSERT_EQ(QOX_TWIN(T, EditPPSpline1D)(task.get(), 2, 0, 0, nullptr, 0, nullptr, coefficients, 0), 0);
  std::vector<T> sites = {std::nextafter(-end, -most), -end, 0, end, most * T(0.875), most};
  Cells cells = {0, 1, 1, 1, 2, 2};
  for (const size_t n : {size_t{6}, size_t{42}}) {
    while (sites.size() < n)
      sites.push_back(sites[sites.size() - 6]), cells.push_back(cells[cells.size() - 6]);
    SCOPED_TRACE(testing::Message() << n << " sites");
    EXPECT_EQ((Search<T>{.sites = sites, .threading = threads(1)}.run(task, true)), cells);
    Cells found(n, -1);
    std::vector<T> interpolated(n);
    ASSERT_EQ(QOX_TWIN(T, DFInterpolate1D)(task.get(), QOX_DF_COMPUTE_VALUES | QOX_DF_COMPUTE_CELLS, 0, n,
                                           sites.data(), 0, 0, nullptr, nullptr, interpolated.data(), 0,
                                           found.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, threads(1)),
              QOX_DF_OK);
    EXPECT_EQ(found, cells);
    EXPECT_EQ(interpolated[1], 7);
    EXPECT_EQ(interpolated[2], 7);
  }
  T value = 0;
  ASSERT_EQ(QOX_TWIN(T, DFInterpolate1D)(task.get(), QOX_DF_COMPUTE_VALUES, 0, 1, &sites[2], 0, 0, nullptr,
                                         nullptr, &value, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr),
            QOX_DF_OK);
  EXPECT_EQ(value, 7);
  // Rounded downward or toward zero the span stops at the largest number, and so does the step of two
  // breakpoints: half of that would put every site more than the largest number past the first in cell 2.
  for (const unsigned control : kRoundingsAndFlushes) {
    under_control(control, [&] {
      const Search<T> search{.sites = {most / 2, most * T(0.7), end, most * T(0.875)},
                             .threading = threads(1)};
      EXPECT_EQ(search.run(task, true), (Cells{1, 1, 1, 2})) << std::hex << control;
    });
  }
}

// Evenly spaced sites between the most negative and the largest number, either way round: the step
// overflows, but no site need. On the breakpoints 0 to 5 those below the middle lie in cell 0 and those
// above it in cell 6; with a power of two as the count of intervals the middle is exactly 0. So in every
// rounding: rounded toward zero, or away from the infinity of its sign, the distance of the ends stops at
// the largest number, which would leave the sites from the middle on short of it.
TYPED_TEST(SearchTest, GeneratedSitesBetweenEndsFurtherApartThanTheLargestNumber) {
  using T = TypeParam;
  const T most = std::numeric_limits<T>::max();
  const T breakpoints[] = {0, 1, 2, 3, 4, 5}, ends[] = {0, 5};
  for (const bool uniform : {false, true}) {
    const OwnedTask task = uniform ? new_task(6, ends, QOX_DF_X_UNIFORM, false)
                                   : new_task(6, breakpoints, QOX_DF_X_IRREGULAR, false);
    for (const unsigned control : kRoundingsAndFlushes) {
      for (const bool ascending : {true, false}) {
        for (const int64_t n : {3, 33}) {
          const Search<T> search{.sites = {ascending ? -most : most, ascending ? most : -most},
                                 .n = n,
                                 .site_hint = QOX_DF_SITES_UNIFORM,
                                 .threading = threads(1)};
          Cells expected(n, 6);
          std::fill_n(expected.begin(), n / 2, 0);
          expected[n / 2] = 1;
          if (!ascending) std::ranges::reverse(expected);
          under_control(control, [&] {
            EXPECT_EQ(search.run(task), expected)
                << (uniform ? "uniform" : "irregular") << ", n " << n << ", control " << std::hex << control;
          });
        }
      }
    }
  }
}

TEST(WideSearch, NeedsWideCells) {
  constexpr int64_t kIntervals = int64_t{1} << 33;
  const double x[] = {0, kIntervals};
  const Search<double> search{.sites = {kIntervals - 1.5, kIntervals, 1e300}};
  EXPECT_EQ(search.run(new_task(kIntervals + 1, x, QOX_DF_X_UNIFORM, true), true),
            (Cells{kIntervals - 1, kIntervals, kIntervals + 1}));
  search.run(new_task(kIntervals + 1, x, QOX_DF_X_UNIFORM, false), false, QOX_DF_BAD_NX);
}

}  // namespace
}  // namespace qox::test
