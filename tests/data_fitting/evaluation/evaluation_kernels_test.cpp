/*
 * Calls the evaluation kernels directly with argument lists built by hand and compares what they
 * write with the sample spline's own answers or with values worked out in the test. A KernelCall
 * holds the arguments of one request, first in the plain meaning, with the partition and a cell
 * per site; use_pieces() then turns them into those of the CB forms, with a piece and its left
 * breakpoint per site. That change is not undone, so the plain kernel has to run first. Later
 * tests pin down edge cases: failing allocations and routines, cells that do not hold their site,
 * forms of knots and look-ups that miss.
 */
#include <numeric>

#include "data_fitting/sample_spline.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

// More sites than any array on a kernel's stack holds.
constexpr int64_t kSites = 2100;
// Not free to change alone: run() lists two pointers each for values and coefficients, and
// check_request() asks for functions 0 and 1 by number.
constexpr int64_t kFunctions = 2;

// An aggregate whose later members take their defaults from the earlier ones, so the order of
// declaration matters: `indices` needs `sites`, and `result` needs `row_length`. The spline is
// held by reference and must outlive the call. The results start at zero, which tests rely on to
// see what was not written.
template <class T>
struct KernelCall {
  const SampleSpline<T>& spline;
  std::vector<T> sites;
  std::vector<int64_t> flags;
  std::vector<T> x = spline.x;
  std::vector<int64_t> indices = spline.cells(sites);
  std::vector<int64_t> row_map = {};
  decltype(pick<T>(qox_df_sInterpCallback(), qox_df_dInterpCallback())) routine = nullptr;
  int64_t row_length = std::ssize(orders_of(flags));
  std::vector<T> result = std::vector<T>(kFunctions * sites.size() * row_length);

  // Gives the arguments the meaning that they have in the CB forms.
  void use_pieces() {
    // The look-up kernels take the partition and the cells in their CB form too, so nothing
    // changes for them.
    if (spline.kind == kLookUp) return;
    x.resize(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) {
      indices[i] = spline.piece(sites[i]);
      x[i] = spline.breakpoints[indices[i]];
    }
  }

  // Index is the integer type in which the kernel reads indices and flags; both are converted here
  // on every run, so tests can edit the 64-bit members in between.
  template <class Index>
  int run(auto kernel, int64_t function = 0) {
    const int64_t n = sites.size(), order = spline.kind.order;
    const T* y[] = {spline.y.data(), spline.y.data() + spline.nx};
    const T* coefficients[] = {spline.coefficients.data(),
                               spline.coefficients.data() + spline.pieces * order};
    const std::vector<Index> typed_indices(indices.begin(), indices.end());
    const std::vector<Index> typed_flags(flags.begin(), flags.end());
    // The first four flags, padded with zeros: {1} becomes {1, 0, 0, 0}, and {0, 1, 1, 1, 0, 1, 1}
    // becomes {0, 1, 1, 1}.
    int64_t low_orders[4] = {};
    std::copy_n(flags.begin(), std::min<size_t>(flags.size(), 4), low_orders);
    // The result pointer is moved to the block of the requested function: with 2100 sites and one
    // value per row, function 1 starts at element 2100.
    return kernel(spline.nx, x.data(), spline.xhint, spline.knots.data(), QOX_DF_IC_KNOTS, 0, n, 0, n,
                  sites.data(), y, kFunctions, function, spline.options.yhint, order, coefficients,
                  typed_indices.data(), sizeof(Index) == 8 ? QOX_DF_FLAG_INT64 : 0, row_map.data(),
                  result.data() + function * n * row_length, 0, flags.size(), typed_flags.data(), row_length,
                  low_orders, routine, nullptr, T(0.5));
  }
};

// Runs one request through both forms of a kernel, in site order or with a row map that reverses
// the rows.
template <class T, class Index>
void check_request(const SampleSpline<T>& spline, const std::vector<int64_t>& flags, bool reverse_rows,
                   auto plain, auto grouped) {
  KernelCall<T> call{spline, spline.sites(kSites), flags};
  std::vector<T> reversed(call.sites.rbegin(), call.sites.rend());
  if (reverse_rows) {
    call.row_map.resize(kSites);
    // Counting up from the back sends site i to row kSites - 1 - i, so row r holds the values at
    // reversed[r].
    std::iota(call.row_map.rbegin(), call.row_map.rend(), 0);
  }
  // The plain form is run once for each function, while the single grouped run below has to fill
  // the rows of both.
  for (const int64_t function : {0, 1}) EXPECT_EQ(call.template run<Index>(plain, function), QOX_DF_OK);
  // For kinds of order 0 the plain form is expected to leave the rows in site order even when it
  // is given a map.
  EXPECT_TRUE(
      spline.all_match(call.result, reverse_rows && spline.kind.order > 0 ? reversed : call.sites, flags));

  // Cleared, so that what the plain form wrote cannot pass for the work of the grouped one.
  std::ranges::fill(call.result, 0);
  call.use_pieces();
  EXPECT_EQ(call.template run<Index>(grouped), QOX_DF_OK);
  EXPECT_TRUE(spline.all_match(call.result, reverse_rows ? reversed : call.sites, flags));
}

// An index outside the spline acts as the nearest one inside.
template <class T, class Index>
void check_wild_indices(const SampleSpline<T>& spline, auto kernel, bool pieces) {
  const std::vector<T> sites = {spline.breakpoints.front(), spline.breakpoints.back()};
  KernelCall<T> wild{spline, sites, {1}}, tame{spline, sites, {1}};
  // Comes before the indices are set, because use_pieces() overwrites them; the origins in x thus
  // belong to valid pieces in both calls.
  if (pieces) wild.use_pieces(), tame.use_pieces();
  wild.indices = {std::numeric_limits<Index>::min(), std::numeric_limits<Index>::max()};
  // Cells run from 0, left of the partition, to nx, at or beyond its right end, whereas pieces run
  // from 0 to pieces - 1.
  tame.indices = {0, pieces ? spline.pieces - 1 : spline.nx};
  EXPECT_EQ(wild.template run<Index>(kernel), tame.template run<Index>(kernel));
  EXPECT_EQ(wild.result, tame.result);
}

// Covers one kind and one index width on irregular and uniform partitions.
template <class T, class Index>
void check_kind(Kind kind, auto plain, auto grouped) {
  SCOPED_TRACE(kind.name);
  for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
    const SampleSpline<T> spline(kind, {.xhint = xhint, .ny = kFunctions});
    // The value alone, value and slope, and a list with gaps that is longer than the four low
    // orders, so that the kernel has to read the flags themselves.
    for (const std::vector<int64_t>& flags : {std::vector<int64_t>{1}, {1, 1}, {0, 1, 1, 1, 0, 1, 1}}) {
      for (const bool reverse_rows : {false, true})
        check_request<T, Index>(spline, flags, reverse_rows, plain, grouped);
      // Look-up has no derivatives to ask for, so it stops after the value alone.
      if (kind == kLookUp) break;
    }
    check_wild_indices<T, Index>(spline, plain, false);
    check_wild_indices<T, Index>(spline, grouped, true);
  }
}

template <class T>
class EvaluationKernelTest : public testing::Test {};
TYPED_TEST_SUITE(EvaluationKernelTest, Precisions);

// Expands to two statements, so it needs braces under an if or a loop.
#define CHECK_KIND(kind, name)                                                  \
  check_kind<T, int32_t>(kind, QOX_TWIN(T, name##32), QOX_TWIN(T, name##32CB)); \
  check_kind<T, int64_t>(kind, QOX_TWIN(T, name##64), QOX_TWIN(T, name##64CB))

TYPED_TEST(EvaluationKernelTest, EveryFormOfEveryKindMatchesTheOracle) {
  using T = TypeParam;
  CHECK_KIND(kLinear, _LinearSplineEval);
  CHECK_KIND(kQuadratic, _QuadraticSplineEval);
  CHECK_KIND(kSubbotin, _QuadSubbSplineEval);
  CHECK_KIND(kCubic, _CubicSplineEval);
  CHECK_KIND(kOrder6, _ArbitrSplineEval);
  CHECK_KIND(kStepLeft, _StepLeftSplineEval);
  CHECK_KIND(kStepRight, _StepRightSplineEval);
  CHECK_KIND(kLookUp, _LookUpSplineEval);
}

TYPED_TEST(EvaluationKernelTest, RoutineGetsAClearedBufferThatIsCopiedEvenIfItFails) {
  using T = TypeParam;
  const SampleSpline<T> spline(kCubic, {.ny = kFunctions});
  KernelCall<T> call{spline, spline.sites(kSites), {1}};
  call.use_pieces();
  // Writes the piece numbers as results, just *n of them, so that the rest of the buffer shows
  // what it held before the call.
  call.routine = [](const int64_t* n, const int64_t* pieces, const T*, T* results, void*,
                    const void* reserved) {
    EXPECT_EQ(reserved, nullptr);
    std::copy_n(pieces, *n, results);
    return -5;
  };
  std::ranges::fill(call.result, 9);
  // The expected -5 is reported as 0 and a plain 0 as 1, so that losing the routine's failure does
  // not look like success; other codes pass unchanged.
  fail_each_allocation(QOX_DF_NO_MEMORY, [&] {
    const int status = call.template run<int32_t>(QOX_TWIN(T, _CubicSplineEval32CB));
    return status == -5 ? 0 : status == 0 ? 1 : status;
  });
  std::vector<T> expected(call.indices.begin(), call.indices.end());
  // The second function's part is zero: it comes from the cleared buffer and replaces the nines.
  expected.resize(kFunctions * kSites);
  EXPECT_EQ(call.result, expected);
}

// Sites in given pieces of a spline of order 11 or more take the work area for any request, the value
// alone included; the sites in cells of a plain call need it only beyond value and slope.
TYPED_TEST(EvaluationKernelTest, HighOrderWorkAreaOfGivenPieces) {
  using T = TypeParam;
  // With all coefficients 1, the value at 0.5 is 1 + 1/2 + ... + 1/1024 = 2047/1024, exact in both
  // precisions.
  std::vector<T> c(11, T(1));
  const T* coefficients[] = {c.data()};
  const T sites[] = {T(0.5)}, origins[] = {0}, ends[] = {0, 1};
  // The same place in both numberings: piece 0 is cell 1, because cell 0 lies left of the
  // partition.
  const int64_t pieces[] = {0}, cells[] = {1}, low_orders[] = {1, 0, 0, 0};
  const int64_t flags[] = {1};
  for (const bool given : {true, false}) {
    T value = -1;
    const AllocationWatch failing(1);
    const auto kernel = given ? QOX_TWIN(T, _ArbitrSplineEval64CB) : QOX_TWIN(T, _ArbitrSplineEval64);
    const int status = kernel(2, given ? origins : ends, QOX_DF_X_IRREGULAR, nullptr, 0, 0, 1, 0, 1, sites,
                              nullptr, 1, 0, 0, 11, coefficients, given ? pieces : cells, QOX_DF_FLAG_INT64,
                              nullptr, &value, 0, 1, flags, 1, low_orders, nullptr, nullptr, T(0));
    EXPECT_EQ(status, given ? QOX_DF_NO_MEMORY : QOX_DF_OK) << given;
    EXPECT_EQ(value, given ? T(-1) : T(2047) / 1024) << given;
  }
}

// The steps take a cell as it is given, also one that does not hold its site. The right step's value is
// that of the cell's left end, and the last on the last breakpoint; the left step's that of the cell's
// right end, except on its left end itself or left of it. On a uniform partition a site at or beyond the
// right end of its cell, as the search may leave it, takes the right step's value from there.
TYPED_TEST(EvaluationKernelTest, StepsTakeTheCellAsGiven) {
  using T = TypeParam;
  // The last member defaults to `right`, so a case lists a fifth value only where the uniform
  // partition differs.
  struct Case {
    T site;
    int64_t cell;
    T left, right;  // the values of the two steps
    T uniform_right = right;
  };
  // For example, site 1 given in cell 1, from 0 to 1, takes 10 from the left end for the right
  // step, but 11 on a uniform partition. NaN is neither on the left end nor left of it, so the
  // left step takes the right end's value.
  const Case cases[] = {
      {1, 2, 11, 11},       {1, 1, 11, 10, 11}, {T(0.5), 2, 11, 11},     {T(1.5), 2, 12, 11}, {3, 3, 13, 13},
      {3, 2, 12, 12},       {3, 4, 13, 13},     {5, 4, 13, 13},          {-1, 0, 10, 10},     {0, 1, 10, 10},
      {kNaN<T>, 2, 12, 11}, {2, 2, 12, 11, 12}, {T(2.5), 2, 12, 11, 12},
  };
  const T values[] = {10, 11, 12, 13}, breakpoints[] = {0, 1, 2, 3}, ends[] = {0, 3};
  const T* y[] = {values};
  const int64_t low_orders[] = {1, 0, 0, 0};
  for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
    std::vector<T> sites, left(std::size(cases)), right(std::size(cases));
    std::vector<int64_t> cells;
    for (const Case& c : cases) sites.push_back(c.site), cells.push_back(c.cell);
    const T* x = xhint == QOX_DF_X_UNIFORM ? ends : breakpoints;
    for (auto [kernel, result] : {std::pair{QOX_TWIN(T, _StepLeftSplineEval64), left.data()},
                                  {QOX_TWIN(T, _StepRightSplineEval64), right.data()}}) {
      EXPECT_EQ(
          kernel(4, x, xhint, nullptr, 0, 0, 0, 0, sites.size(), sites.data(), y, 1, 0, 0, 0, nullptr,
                 cells.data(), 0, nullptr, result, 0, 0, nullptr, 1, low_orders, nullptr, nullptr, T(1)),
          QOX_DF_OK);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(left[i], cases[i].left) << "site " << cases[i].site << ", cell " << cases[i].cell;
      EXPECT_EQ(right[i], xhint == QOX_DF_X_UNIFORM ? cases[i].uniform_right : cases[i].right)
          << "site " << cases[i].site << ", cell " << cases[i].cell;
    }
  }
}

// Whichever form the knots take, `ic` holds no more than that form needs.
TYPED_TEST(EvaluationKernelTest, SubbotinPiecesChangeAtKnotsOfEachForm) {
  using T = TypeParam;
  const std::vector<T> breakpoints = {0, 1, 2, 3, 4}, ends = {0, 4};
  // Five pieces of three coefficients, numbered from 1. The second derivative is twice the third
  // one, so the pieces give 6, 12, 18, 24 and 30, and each result tells which piece was used.
  std::vector<T> c(15);
  std::iota(c.begin(), c.end(), T(1));
  const T* coefficients[] = {c.data()};
  const int32_t flags[] = {0, 0, 1};
  const int64_t low_orders[] = {0, 0, 1, 0};
  for (const SubbotinKnotForm<T>& form : kSubbotinKnotForms<T>) {
    const std::vector<T> sites = form.sites();
    std::vector<int32_t> cells;
    // The cell counts the breakpoints at or left of the site, so it says nothing of the knots; the
    // kernel has to find the piece from those.
    for (const T t : sites) cells.push_back(std::ranges::upper_bound(breakpoints, t) - breakpoints.begin());
    // As a task holds them: a null `ic` stands for the midpoints.
    const int64_t ic_type = form.ic_type | QOX_DF_IC_KNOTS;
    const T* ic = form.ic.empty() ? nullptr : form.ic.data();
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
      const T* x = (xhint == QOX_DF_X_UNIFORM ? ends : breakpoints).data();
      std::vector<T> result(sites.size());
      const int status = QOX_TWIN(T, _QuadSubbSplineEval32)(
          5, x, xhint, ic, ic_type, 0, 0, 0, sites.size(), sites.data(), nullptr, 1, 0, 0, 3, coefficients,
          cells.data(), 0, nullptr, result.data(), 0, 3, flags, 1, low_orders, nullptr, nullptr, T(1));
      EXPECT_EQ(status, QOX_DF_OK);
      EXPECT_EQ(result, form.second_derivatives(c)) << "ic_type " << ic_type << ", xhint " << xhint;
    }
  }
}

TYPED_TEST(EvaluationKernelTest, LookUpChecksEverySiteBeforeItWrites) {
  using T = TypeParam;
  constexpr T kTolerance = pick<T>(0x1p-12f, 0x1p-40);
  const SampleSpline<T> spline(kLookUp, {.xhint = QOX_DF_X_UNIFORM, .nx = 9, .ny = kFunctions});
  // Breakpoint 4 lies at 0 and -1 marks a miss. A site kTolerance above it is still found, one
  // kTolerance below it is not. The first breakpoint is missed when its site comes with cell 0,
  // but the last is found even from cell 1.
  const struct {
    T site;
    int64_t cell, breakpoint;
  } cases[] = {
      {kTolerance, 5, 4},
      {2 * kTolerance, 5, -1},
      {-kTolerance / 2, 4, 4},
      {-kTolerance, 4, -1},
      {kNaN<T>, 5, -1},
      {-2, 0, -1},
      {2, 1, 8},
      {2.5, 9, -1},
  };
  for (const auto& [site, cell, breakpoint] : cases) {
    // The first site is a breakpoint in every case, so its result staying zero on a miss shows
    // that nothing was written before all sites were checked.
    KernelCall<T> call{.spline = spline, .sites = {-2, site}, .flags = {1}, .indices = {1, cell}};
    const bool found = breakpoint >= 0;
    EXPECT_EQ(call.template run<int32_t>(QOX_TWIN(T, _LookUpSplineEval32)),
              found ? 0 : QOX_DF_NOT_A_BREAKPOINT);
    EXPECT_EQ(call.result[0], found ? spline.y[0] : 0) << site;
    EXPECT_EQ(call.result[1], found ? spline.y[breakpoint] : 0) << site;
  }
}

}  // namespace
}  // namespace qox::test
