#include <xmmintrin.h>

#include <type_traits>

#include "data_fitting/sample_spline.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

constexpr int32_t kSide = 1;

// What the routine of Block::run is told, and the status it returns.
struct Opening {
  int status = 0;
  bool callers_cells = false;
};

// Leaves every site open. The wide forms hand it the caller's cells, and every form the caller's flags,
// untouched.
template <class T>
int leave_open(const int64_t* n, const T*, int64_t* cells, int32_t* found, void* params,
               const int32_t* side) {
  const auto& opening = *static_cast<const Opening*>(params);
  EXPECT_EQ(side, &kSide);
  for (int64_t i = 0; i < *n; ++i) {
    EXPECT_EQ(found[i], -1);
    if (opening.callers_cells) {
      EXPECT_EQ(cells[i], -1);
    }
    found[i] = 0;
  }
  return opening.status;
}

template <class T>
struct Block {
  const SamplePartition<T>& partition;
  std::vector<T> sites;
  T parameter;
  const int64_t* bin_table = nullptr;
  int64_t bin_count = 0;
  int64_t start_cell = 0;
  int routine_status = 0;
  std::vector<int64_t> cells = {};

  template <class Start, class Cell>
  int run(auto kernel, int64_t flags = 0) {
    std::vector<Cell> written(sites.size(), -1);
    std::vector<int32_t> found(sites.size(), -1);
    auto start = static_cast<Start>(start_cell);
    Opening opening{routine_status, std::is_same_v<Cell, int64_t>};
    const int status =
        kernel(partition.nx, partition.x.data(), sites.size(), sites.data(), &start, nullptr, bin_count,
               bin_table, written.data(), flags, leave_open<T>, &opening, &kSide, found.data(), parameter);
    start_cell = start;
    cells.assign(written.begin(), written.end());
    return status;
  }
};

template <class T>
void check_forms(int64_t xhint, T parameter, auto plain, auto form32, auto form64, auto form64_pack) {
  const SamplePartition<T> partition(70, xhint);
  std::vector<T> sites = partition.sites(1100);
  std::ranges::sort(sites);
  const auto check = [&]<class Start, class Cell>(auto kernel, Start, Cell, int64_t flags) {
    Block<T> block{partition, sites, parameter};
    EXPECT_EQ((block.template run<Start, Cell>(kernel, flags)), QOX_DF_OK);
    EXPECT_EQ(block.cells, partition.cells(sites));
  };
  check(form32, int32_t(), int32_t(), 0);
  check(form64, int64_t(), int64_t(), 2);
  check(form64_pack, int64_t(), int64_t(), 2);
  check(plain, int64_t(), int32_t(), 2);
  for (const int64_t flags : {0, 1, 3}) check(plain, int64_t(), int64_t(), flags);
}

template <class T>
class SearchKernelTest : public testing::Test {};
TYPED_TEST_SUITE(SearchKernelTest, Precisions);

#define CHECK_FORMS(name, xhint, parameter)                                                           \
  {                                                                                                   \
    SCOPED_TRACE(#name);                                                                              \
    check_forms<T>(xhint, parameter, QOX_TWIN(T, name), QOX_TWIN(T, name##32), QOX_TWIN(T, name##64), \
                   QOX_TWIN(T, name##64Pack));                                                        \
  }

TYPED_TEST(SearchKernelTest, EveryFormOfEveryMethodFindsTheCells) {
  using T = TypeParam;
  CHECK_FORMS(DFUniformSearch1D, QOX_DF_X_UNIFORM, 2)
  CHECK_FORMS(DFQuasiUniformSearch1D, 0, 1e30)
  CHECK_FORMS(DFSortedSearch1D, 0, 0)
  CHECK_FORMS(DFPeakSearch1D, 0, 1e30)
  CHECK_FORMS(DFHybridSearch1D, 0, 0)
  CHECK_FORMS(DFUserDefSearch1D, 0, 0)
  CHECK_FORMS(DFUniUserDefSearch1D, QOX_DF_X_UNIFORM, 2)
}

TYPED_TEST(SearchKernelTest, HybridReadsTheCallersTableWithinBounds) {
  using T = TypeParam;
  SamplePartition<T> partition(65, QOX_DF_X_UNIFORM);
  partition.x = partition.breakpoints;
  std::vector<int64_t> table(2 * 17);
  for (int64_t bin = 0; bin <= 16; ++bin) {
    table[2 * bin] = 4 * std::min<int64_t>(bin, 15);
    table[2 * bin + 1] = table[2 * bin] + 4;
  }
  Block<T> block{partition, partition.sites(400), 0.5, table.data(), 16};
  block.template run<int32_t, int32_t>(QOX_TWIN(T, DFHybridSearch1D32));
  EXPECT_EQ(block.cells, partition.cells(block.sites));
}

// The pairs that bin k of `bins` holds by the table's rule: the last breakpoint of an earlier bin and the
// first of a later one, with the ends of the partition where there is none.
template <class T>
std::vector<int64_t> table_of(const std::vector<T>& x, int64_t bins, T scale) {
  const int64_t nx = x.size();
  const auto bin = [&](int64_t i) { return static_cast<int64_t>((x[i] - x[0]) * scale); };
  std::vector<int64_t> table;
  for (int64_t k = 0; k < bins; ++k) {
    int64_t low = 0, high = nx - 1;
    for (int64_t i = 1; i < nx; ++i) {
      if (bin(i) < k) low = i;
    }
    for (int64_t i = nx - 1; i >= 1; --i) {
      if (bin(i) > k) high = i;
    }
    table.insert(table.end(), {low, high});
  }
  table.insert(table.end(), {table[2 * bins - 2], table[2 * bins - 1], -1, -1});
  return table;
}

// Tables with fewer and with more bins than the library would choose for 124 breakpoints.
TYPED_TEST(SearchKernelTest, HybridTakesTheBinsOfAnyTable) {
  using T = TypeParam;
  SamplePartition<T> partition(124, 0);
  for (int64_t i = 0; i < partition.nx; ++i) partition.breakpoints[i] = T(i * i) / 100;
  partition.x = partition.breakpoints;
  std::vector<T> sites(4000);
  for (size_t j = 0; j < sites.size(); ++j) sites[j] = partition.x.back() * T(j) / T(sites.size());
  for (const int64_t bins : {3, 67, 500}) {
    const T scale = static_cast<T>(bins) / (partition.x.back() - partition.x.front());
    const std::vector<int64_t> table = table_of(partition.x, bins, scale);
    Block<T> block{partition, sites, scale, table.data(), bins};
    const auto check = [&]<class Start, class Cell>(auto kernel, Start, Cell, int64_t flags) {
      block.template run<Start, Cell>(kernel, flags);
      EXPECT_EQ(block.cells, partition.cells(sites)) << bins;
    };
    check(QOX_TWIN(T, DFHybridSearch1D32), int32_t(), int32_t(), 0);
    check(QOX_TWIN(T, DFHybridSearch1D64), int64_t(), int64_t(), 0);
    check(QOX_TWIN(T, DFHybridSearch1D64Pack), int64_t(), int64_t(), 0);
    check(QOX_TWIN(T, DFHybridSearch1D), int64_t(), int64_t(), 0);
  }
}

// The scale alone would send these sites past the table or into bins that do not hold them: a caller's
// scale 25 times the table's, and spans whose scale is infinite (subnormal) or 0 (beyond the largest
// number) beside tables of 16 bins measured on a scaled copy of the breakpoints.
TYPED_TEST(SearchKernelTest, HybridStaysInItsTableWhereTheScaleMisleadsIt) {
  using T = TypeParam;
  constexpr T kTiny = std::numeric_limits<T>::denorm_min(), kHuge = std::numeric_limits<T>::max();
  const struct {
    T spacing, first, measure;  // breakpoint i is first + i * spacing, measured as multiples of `measure`
    int64_t bins;
    T scale_factor;
  } cases[] = {
      {1, 0, 1, 4, 25},
      {kTiny, 0, kTiny, 16, 1},
      {kHuge / 64, -kHuge, kHuge / 64, 16, 1},
  };
  for (const auto& [spacing, first, measure, bins, scale_factor] : cases) {
    SamplePartition<T> partition(124, 0);
    std::vector<T> measured(partition.nx);
    for (int64_t i = 0; i < partition.nx; ++i) {
      partition.breakpoints[i] = first + static_cast<T>(i) * spacing;
      measured[i] = partition.breakpoints[i] / measure;
    }
    partition.x = partition.breakpoints;
    const std::vector<int64_t> table =
        table_of(measured, bins, static_cast<T>(bins) / (measured.back() - measured.front()));
    std::vector<T> sites;
    for (const T t : partition.x)
      sites.insert(sites.end(), {t, std::nextafter(t, kHuge), std::nextafter(t, -kHuge)});
    const T scale = static_cast<T>(bins) / (partition.x.back() - partition.x.front()) * scale_factor;
    Block<T> block{partition, sites, scale, table.data(), bins};
    block.template run<int64_t, int64_t>(QOX_TWIN(T, DFHybridSearch1D64));
    EXPECT_EQ(block.cells, partition.cells(sites)) << spacing;
  }
}

TYPED_TEST(SearchKernelTest, SortedCarriesItsStartCell) {
  using T = TypeParam;
  const SamplePartition<T> partition(9, 0);
  const std::vector<T>& x = partition.x;
  const struct {
    int64_t start;
    std::vector<T> sites;
    std::vector<int64_t> cells;
    int64_t end;
  } cases[] = {
      {0, {x[2], x[8]}, {3, 8}, 3}, {5, {x[0], x[6]}, {5, 7}, 7}, {4, {}, {}, 4},
      {-9, {x[1]}, {2}, 2},         {99, {x[1]}, {9}, 9},
  };
  for (const auto& [start, sites, cells, end] : cases) {
    Block<T> block{.partition = partition, .sites = sites, .parameter = 0, .start_cell = start};
    block.template run<int32_t, int32_t>(QOX_TWIN(T, DFSortedSearch1D32));
    EXPECT_EQ(block.cells, cells);
    EXPECT_EQ(block.start_cell, end);
  }
}

// A proposal only shortens the walk: a site on a breakpoint gets the cell on its right whatever is proposed.
TYPED_TEST(SearchKernelTest, UserProposalsChangeNoCell) {
  using T = TypeParam;
  const auto propose = [](const int64_t* n, const T*, int64_t* cells, int32_t* found, void* proposals,
                          const int32_t*) {
    std::copy_n(static_cast<const int64_t*>(proposals), *n, cells);
    std::fill_n(found, *n, 0);
    return 0;
  };
  const auto cells_of = [&](auto kernel, int64_t nx, std::vector<T> x, std::vector<T> sites,
                            std::vector<int64_t> proposals) {
    std::vector<int64_t> cells(sites.size(), -1);
    std::vector<int32_t> found(sites.size(), -1);
    int64_t start = 0;
    const T scale = (nx - 1) / (x[1] - x[0]);
    EXPECT_EQ(kernel(nx, x.data(), sites.size(), sites.data(), &start, nullptr, 0, nullptr, cells.data(), 0,
                     propose, proposals.data(), nullptr, found.data(), scale),
              QOX_DF_OK);
    return cells;
  };
  const std::vector<T> x = {0, 1, 2, 3};
  EXPECT_EQ(cells_of(QOX_TWIN(T, DFUserDefSearch1D64), 4, x, {1, 1, 1, 1, 1, 1}, {1, 0, 2, 3, -7, 99}),
            std::vector<int64_t>(6, 2));
  EXPECT_EQ(
      cells_of(QOX_TWIN(T, DFUserDefSearch1D64), 4, x, {5, 3, 3, -1, 0, 0, kNaN<T>}, {0, 3, 1, 2, 0, 2, 99}),
      (std::vector<int64_t>{4, 3, 3, 0, 1, 1, 4}));
  EXPECT_EQ(cells_of(QOX_TWIN(T, DFUniUserDefSearch1D64), 11, {0, 10},
                     {10, T(9.99), 0, T(-0.5), kNaN<T>, kInfinity<T>}, {0, 0, 5, 5, 5, 5}),
            (std::vector<int64_t>{10, 10, 1, 0, 0, 11}));
}

// The uniform kernel is handed its scale and forms no difference of the ends, so only the sites' own
// arithmetic may raise a flag. Ends whose difference is inexact or overflows, is subnormal, or is so narrow
// that the scale overflows raise nothing without sites, nor with sites on the ends where those need no
// rounding, in every rounding and under DAZ.
TYPED_TEST(SearchKernelTest, UniformKernelRaisesNoFlagOfItsEnds) {
  using T = TypeParam;
  constexpr T kMost = std::numeric_limits<T>::max(), kTiny = std::numeric_limits<T>::denorm_min();
  constexpr T kPastExact = 2 / std::numeric_limits<T>::epsilon() + 2;  // less 1, not a number of T
  const struct {
    T first, last, scale;
    int64_t nx;
    bool sites_on_ends;
  } cases[] = {
      {1, kPastExact, 1 / (kPastExact - 1), 2, true},
      {-kMost, kMost, 0, 3, true},
      {kTiny, 3 * kTiny, kInfinity<T>, 3, false},
      {1, std::nextafter(T(1), T(2)), kInfinity<T>, int64_t{1} << 40, false},
  };
  for (const auto& [first, last, scale, nx, sites_on_ends] : cases) {
    const T x[] = {first, last};
    const std::vector<T> sites = sites_on_ends ? std::vector<T>{first, last} : std::vector<T>{};
    for (const unsigned control : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x0040u, 0x6040u}) {
      SCOPED_TRACE(testing::Message() << first << " to " << last << ", control " << std::hex << control);
      std::vector<int64_t> cells(sites.size());
      int64_t start = 0;
      const unsigned saved = _mm_getcsr();
      _mm_setcsr((saved & ~0x603Fu) | control);
      QOX_TWIN(T, DFUniformSearch1D64)
      (nx, x, sites.size(), sites.data(), &start, nullptr, 0, nullptr, cells.data(), 0, nullptr, nullptr,
       nullptr, nullptr, scale);
      const unsigned flags = _mm_getcsr() & 0x3F;
      _mm_setcsr(saved);
      EXPECT_EQ(flags, 0u);
      if (sites_on_ends) {
        EXPECT_EQ(cells, (std::vector<int64_t>{1, nx - 1}));
      }
    }
  }
}

// An infinite or largest scale is rebuilt from the ends only where they are so close that their own scale
// is that large; beside ends of an ordinary span it is the caller's, and every site right of the first end
// lies beyond the partition.
TYPED_TEST(SearchKernelTest, UniformKernelRebuildsOnlyAScaleThatItsEndsOverflow) {
  using T = TypeParam;
  const struct {
    T last;
    std::vector<int32_t> cells;
  } cases[] = {{4, {5, 5, 5}}, {pick<T>(1e-38f, 1e-308), {2, 1, 4}}};
  for (const auto& [last, cells] : cases) {
    const T x[] = {0, last};
    const std::vector<T> sites = {last * T(0.375), last * T(0.05), last * T(0.975)};
    for (const T scale : {kInfinity<T>, std::numeric_limits<T>::max()}) {
      std::vector<int32_t> found(sites.size(), -1);
      QOX_TWIN(T, DFUniformSearch1D32)
      (5, x, std::ssize(sites), sites.data(), nullptr, nullptr, 0, nullptr, found.data(), 0, nullptr, nullptr,
       nullptr, nullptr, scale);
      EXPECT_EQ(found, cells) << "span " << last << ", scale " << scale;
    }
  }
}

// Between huge ends 1/h is subnormal: the caller's FTZ forms it as 0 and its DAZ reads it as 0, and the
// kernel takes it as it is without flushing. A zero or subnormal scale that the ends do not give, a zero
// beside ends whose span overflows among them, where 1/h is 0, is the caller's, and puts every site from
// the first end on in cell 1.
TYPED_TEST(SearchKernelTest, UniformKernelTakesTheScaleOfHugeEndsAsWithoutFlushing) {
  using T = TypeParam;
  constexpr T kMost = std::numeric_limits<T>::max();
  const int top = std::numeric_limits<T>::max_exponent - 1;
  constexpr T kNone = -1;  // the scale is the drivers' 1/h, formed under the caller's control word
  const struct {
    T first, last;
    int64_t nx;
    T scale;
    std::vector<T> sites;
    std::vector<int32_t> cells;
  } cases[] = {
      {std::ldexp(T(1), top - 23),
       std::ldexp(T(1.5), top),
       3,
       kNone,
       {std::ldexp(T(1), top - 24), std::ldexp(T(1), top - 3), std::ldexp(T(1.0625), top),
        std::ldexp(T(1.49609375), top), std::ldexp(T(1.9375), top)},
       {0, 1, 2, 2, 3}},
      {0, 4, 5, kNone, {-1, 0.5, 1.5, 3.5, 5}, {0, 1, 2, 4, 5}},
      {0, 4, 5, 0, {-1, 0.5, 1.5, 3.5, 5}, {0, 1, 1, 1, 1}},
      {0, 4, 5, std::numeric_limits<T>::denorm_min() * 1024, {-1, 0.5, 1.5, 3.5, 5}, {0, 1, 1, 1, 1}},
      {-kMost / 2, kMost, 3, 0, {-kMost, -kMost / 4, kMost / 2}, {0, 1, 1}},
  };
  for (const auto& [first, last, nx, given, sites, cells] : cases) {
    const T x[] = {first, last};
    for (const unsigned flush : {0x0040u, 0x8000u, 0x8040u}) {
      for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        SCOPED_TRACE(testing::Message() << first << " to " << last << ", scale " << given << ", control "
                                        << std::hex << (0x1F80 | flush | rounding));
        std::vector<int32_t> found(sites.size(), -1);
        const unsigned saved = _mm_getcsr();
        _mm_setcsr((saved & ~0xE040u) | flush | rounding);
        volatile T span = last - first;
        const T scale = given == kNone ? 1 / (span / static_cast<T>(nx - 1)) : given;
        QOX_TWIN(T, DFUniformSearch1D32)
        (nx, x, std::ssize(sites), sites.data(), nullptr, nullptr, 0, nullptr, found.data(), 0, nullptr,
         nullptr, nullptr, nullptr, scale);
        _mm_setcsr(saved);
        EXPECT_EQ(found, cells);
      }
    }
  }
}

TYPED_TEST(SearchKernelTest, NarrowUserFormStoresNothingOnFailure) {
  using T = TypeParam;
  const SamplePartition<T> partition(9, 0);
  Block<T> block{partition, partition.sites(1025), 0};
  const auto run = [&] { return block.template run<int32_t, int32_t>(QOX_TWIN(T, DFUserDefSearch1D32)); };
  fail_each_allocation(QOX_DF_NO_MEMORY, run);
  block.routine_status = -5;
  EXPECT_EQ(run(), -5);
  EXPECT_EQ(block.cells, std::vector<int64_t>(1025, -1));
}

}  // namespace
}  // namespace qox::test
