// What the caller's integration and search routines are given, and what becomes of their answers.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "fixture.hpp"

namespace qox::test::integration {
namespace {

template <class T>
class Routines : public testing::Test {};
TYPED_TEST_SUITE(Routines, Precisions);

struct Part {
  char routine;
  int64_t lower_cell;
  double lower;
  int64_t upper_cell;
  double upper;

  bool operator==(const Part&) const = default;
};

// Three routines that note their calls. They write 1, 10 and 100 for function 0, and nothing for the others.
template <class T>
struct Log {
  std::vector<Part> parts;
  std::vector<int> statuses;  // of the first calls; later ones return 0

  explicit Log(Call<T>& call) {
    call.left_routine = note<'L', 1>;
    call.right_routine = note<'R', 10>;
    call.interior_routine = note<'I', 100>;
    call.left_params = call.right_params = call.interior_params = this;
  }

  template <char name, int value>
  static int note(const int64_t* n, const int64_t* lower_cell, const T* lower, const int64_t* upper_cell,
                  const T* upper, T* integrals, void* params, const void* reserved) {
    EXPECT_EQ(*n, 1);
    EXPECT_EQ(reserved, nullptr);
    Log& log = *static_cast<Log*>(params);
    log.parts.push_back({name, *lower_cell, *lower, *upper_cell, *upper});
    integrals[0] = value;
    return log.parts.size() <= log.statuses.size() ? log.statuses[log.parts.size() - 1] : 0;
  }
};

TYPED_TEST(Routines, GetEachPartInTheOrderLeftRightInterior) {
  using T = TypeParam;
  struct Case {
    T left, right, integral;
    std::vector<Part> parts;
  };
  // The breakpoints are -3, -2.5, ..., -1.
  const Case cases[] = {
      {-2.75, -1.75, 100, {{'I', 1, -2.75, 3, -1.75}}},
      {-3, -1, 100, {{'I', 1, -3, 4, -1}}},
      {-5, -5, 1, {{'L', 0, -5, 0, -5}}},
      {2, 0, -10, {{'R', 5, 0, 5, 2}}},
      {-4, -3, 101, {{'L', 0, -4, 0, -3}, {'I', 0, -3, 1, -3}}},
      {-1, 0, 110, {{'R', 5, -1, 5, 0}, {'I', 4, -1, 5, -1}}},
      {1, -4, -111, {{'L', 0, -4, 0, -3}, {'R', 5, -1, 5, 1}, {'I', 0, -3, 5, -1}}},
  };
  constexpr Kind kRoutinesAlone{"order 0", 0, QOX_DF_TYPE_DEFAULT};
  for (const Kind& kind : {kCubic, kSubbotin, kStepLeft, kStepRight, kRoutinesAlone}) {
    const TestSpline<T> spline(kind, QOX_DF_X_UNIFORM, 5, 2);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind.name << " from " << c.left << " to " << c.right);
      Call<T> call;
      Log<T> log(call);
      call.add(c.left, c.right);
      ASSERT_EQ(call.run(spline), 0);
      EXPECT_EQ(log.parts, c.parts);
      EXPECT_EQ(call.result, (std::vector<T>{c.integral, 0}));
    }
  }
}

// A pair with a NaN limit is reversed: its right limit is the lower one. Each part that the cells of the two
// limits give goes to its routine, with the NaN as it is where the limit is an end and the partition's end
// where the part is cut there; the pair's integral is NaN all the same. The uniform search puts a NaN in
// cell 0, the hybrid search in cell nx.
TYPED_TEST(Routines, NanLimitsReachTheRoutinesOfTheirParts) {
  using T = TypeParam;
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr T kNanLimit = std::numeric_limits<T>::quiet_NaN();
  constexpr int64_t kNx = 5;
  const auto same = [](const std::vector<Part>& found, const std::vector<Part>& expected) {
    const auto equal = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return std::ranges::equal(found, expected, [&](const Part& a, const Part& b) {
      return a.routine == b.routine && a.lower_cell == b.lower_cell && a.upper_cell == b.upper_cell &&
             equal(a.lower, b.lower) && equal(a.upper, b.upper);
    });
  };
  for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
    for (const Kind& kind : {kLinear, kSubbotin}) {
      const TestSpline<T> spline(kind, xhint, kNx, 2);
      const double first = spline.breakpoints.front(), last = spline.breakpoints.back();
      const int64_t middle = spline.cell_of(-2);
      struct Case {
        T left, right;
        std::vector<Part> parts;
      };
      const std::vector<Case> cases =
          spline.uniform()
              ? std::vector<Case>{{kNanLimit, -2, {}},
                                  {-2, kNanLimit, {{'L', 0, kNan, 0, first}, {'I', 0, first, middle, -2}}},
                                  {kNanLimit, kNanLimit, {{'L', 0, kNan, 0, first}}},
                                  {-5, kNanLimit, {{'L', 0, kNan, 0, -5}}},
                                  {kNanLimit, 1, {}}}
              : std::vector<Case>{
                    {kNanLimit, -2, {{'R', kNx, last, kNx, kNan}, {'I', middle, -2, kNx, last}}},
                    {-2, kNanLimit, {}},
                    {kNanLimit, kNanLimit, {{'R', kNx, last, kNx, kNan}}},
                    {kNanLimit, 1, {{'R', kNx, 1, kNx, kNan}}}};
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << spline.name() << " from " << c.left << " to " << c.right);
        Call<T> call;
        Log<T> log(call);
        log.statuses = {4, 4};
        call.add(c.left, c.right);
        EXPECT_EQ(call.run(spline), c.parts.empty() ? 0 : 4);
        EXPECT_TRUE(same(log.parts, c.parts));
        EXPECT_TRUE(std::isnan(call.result[0]) && std::isnan(call.result[1]));
      }
    }
  }
}

// The last breakpoint of a uniform partition is computed, and can lie on either side of the stored end.
TYPED_TEST(Routines, NeverGetAReversedPart) {
  using T = TypeParam;
  const T ends[] = {0, T(0.9)};
  for (int64_t nx = 2; nx < 60; ++nx) {
    DFTask1D* task = nullptr;
    ASSERT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, nx, ends, QOX_DF_X_UNIFORM,
                                                                          1, ends, 0, 1),
              0);
    Call<T> call;
    Log<T> log(call);
    const T near_end[] = {std::nextafter(ends[1], T(0)), ends[1], std::nextafter(ends[1], T(1))};
    for (const T left : near_end) {
      for (const T right : near_end) call.add(left, right);
    }
    EXPECT_EQ(call.run(task, 1), 0);
    for (const Part& part : log.parts) EXPECT_LE(part.lower, part.upper) << nx;
    qox_df_kernel_DeleteTask(&task);
  }
}

TYPED_TEST(Routines, LastStatusIsReturnedAndANegativeOneEndsTheCall) {
  using T = TypeParam;
  const TestSpline<T> spline(kLinear, QOX_DF_X_IRREGULAR, 5);
  const auto status_when = [&](size_t call_number, int status, size_t expected_calls) {
    Call<T> call;
    Log<T> log(call);
    for (int i = 0; i < 130; ++i) call.add(-2, -2);
    log.statuses.resize(call_number);
    log.statuses.back() = status;
    const int returned = call.run(spline);
    EXPECT_EQ(log.parts.size(), expected_calls);
    return returned;
  };
  EXPECT_EQ(status_when(130, 5, 130), 5);
  EXPECT_EQ(status_when(128, 5, 130), 0);
  EXPECT_EQ(status_when(3, -7, 3), -7);
}

// Answers every limit of a side with one cell, or leaves all to the library.
template <class T>
struct FixedSearch {
  int64_t cells[2] = {};
  int status = QOX_DF_ALL_CELLS_FOUND;

  void serve(Call<T>& call) {
    call.search_params = this;
    call.search = [](const int64_t* n, const T*, int64_t* cells, int32_t* found, void* params,
                     const int32_t* side) {
      const auto& self = *static_cast<const FixedSearch*>(params);
      for (int64_t i = 0; i < *n; ++i) {
        found[i] = 0;
        cells[i] = self.cells[*side];
      }
      return self.status;
    };
  }
};

TYPED_TEST(Routines, SearchMayLeaveCellsOpenOrFail) {
  using T = TypeParam;
  for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
    const TestSpline<T> spline(kCubic, xhint, 17);
    Call<T> call;
    call.add_random(spline, 300);
    FixedSearch<T> search{{3, 9}, 7};
    search.serve(call);
    call.expect_exact(spline);
    search.status = -9;
    EXPECT_EQ(call.run(spline), -9);
  }
}

TYPED_TEST(Routines, SearchCellsAreForcedIntoThePartition) {
  using T = TypeParam;
  constexpr int64_t kFar = std::numeric_limits<int64_t>::max();
  for_each_spline<T>(5, 1, [&](const TestSpline<T>& spline) {
    for (const bool with_routine : {false, true}) {
      Call<T> call;
      if (with_routine) call.hand_over(spline, true);
      call.add(-4, 1);
      FixedSearch<T> search{{-kFar - 1, kFar}};
      search.serve(call);
      call.expect_exact(spline);
      std::swap(search.cells[0], search.cells[1]);
      EXPECT_EQ(call.run(spline), 0);
    }
  });
}

TYPED_TEST(Routines, EqualLimitsInTheTwoCellsOfABreakpointGiveZero) {
  using T = TypeParam;
  for_each_spline<T>(5, 1, [](const TestSpline<T>& spline) {
    for (const bool with_routine : {false, true}) {
      Call<T> call;
      if (with_routine) call.hand_over(spline, true);
      call.add(spline.breakpoints[2], spline.breakpoints[2]);
      FixedSearch<T> search{{3, 2}};
      search.serve(call);
      EXPECT_EQ(call.run(spline), 0);
      EXPECT_EQ(call.result[0], 0);
    }
  });
}

// Right of the partition the right kind ends on its last interval, [x[3], x[4]) with y[3], when routines
// frame the pair but none takes that part, and on y[4] when there are no routines; the left kind ends on
// y[4] either way.
TYPED_TEST(Routines, StepFunctionsCarryTheirOwnEndValuesOn) {
  using T = TypeParam;
  const T x[] = {0, 1, 2, 3, 4}, ends[] = {0, 4}, y[] = {10, 20, 30, 40, 50};
  const struct {
    T left, right;
    T step_left, step_right, step_right_without_routines;
  } cases[] = {
      {5, 6, 50, 40, 50},   {4, 6, 100, 80, 100},   {6, 2.5, -170, -135, -155},
      {3.5, 4, 25, 20, 20}, {0.5, 2.5, 60, 40, 40},
  };
  const auto create = pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D);
  const auto describe = pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D);
  for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
    for (const int64_t type : {QOX_DF_TYPE_STEP_LEFT, QOX_DF_TYPE_STEP_RIGHT}) {
      DFTask1D* task = nullptr;
      ASSERT_EQ(create(&task, 5, xhint == QOX_DF_X_UNIFORM ? ends : x, xhint, 1, y, 0, 0), 0);
      ASSERT_EQ(describe(task, 0, type, 0, nullptr, 0, nullptr, nullptr, 0), 0);
      for (const bool with_routines : {true, false}) {
        Call<T> call;
        // No pair reaches left of the partition; a call would end the integration.
        if (with_routines)
          call.left_routine = [](const int64_t*, const int64_t*, const T*, const int64_t*, const T*, T*,
                                 void*, const void*) { return -1; };
        for (const auto& c : cases) call.add(c.left, c.right);
        ASSERT_EQ(call.run(task, 1), 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
          const auto& c = cases[i];
          const T expected = type == QOX_DF_TYPE_STEP_LEFT ? c.step_left
                             : with_routines               ? c.step_right
                                                           : c.step_right_without_routines;
          EXPECT_EQ(call.result[i], expected)
              << xhint << " " << type << " " << with_routines << " from " << c.left << " to " << c.right;
        }
      }
      qox_df_kernel_DeleteTask(&task);
    }
  }
}

// A row takes the sign of a reversed pair by a multiplication with -1, which leaves the NaN that a routine
// answers as it is, whichever its sign; negating the row would turn it.
template <class T, class Bits>
void expect_reversed_pair_keeps_nan_answers(std::initializer_list<Kind> kinds) {
  static const Bits answers[] = {std::bit_cast<Bits>(std::numeric_limits<T>::quiet_NaN()) | 0x2a5,
                                 std::bit_cast<Bits>(-std::numeric_limits<T>::quiet_NaN()) | 0x2a5};
  for (const Kind& kind : kinds) {
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      const TestSpline<T> spline(kind, xhint, 9, 2);
      SCOPED_TRACE(spline.name());
      Call<T> call;
      call.left_routine = call.right_routine =
          call.interior_routine = [](const int64_t*, const int64_t*, const T*, const int64_t*, const T*,
                                     T* integrals, void* params, const void*) {
            const auto* bits = static_cast<const Bits*>(params);
            integrals[0] = std::bit_cast<T>(bits[0]);
            integrals[1] = std::bit_cast<T>(bits[1]);
            return 0;
          };
      call.left_params = call.right_params = call.interior_params = const_cast<Bits*>(answers);
      call.add(T(0.25), T(-1.75));
      ASSERT_EQ(call.run(spline), 0);
      EXPECT_EQ(std::bit_cast<Bits>(call.result[0]), answers[0]);
      EXPECT_EQ(std::bit_cast<Bits>(call.result[1]), answers[1]);
    }
  }
}

TEST(FloatRoutines, ReversedPairKeepsTheSignOfANanAnswer) {
  constexpr Kind kRoutinesAlone{"order 0", 0, QOX_DF_TYPE_DEFAULT};
  expect_reversed_pair_keeps_nan_answers<float, uint32_t>(
      {kLinear, kQuadratic, kCubic, kSextic, kSubbotin, kStepLeft, kStepRight, kRoutinesAlone});
}

TEST(DoubleRoutines, ReversedPairKeepsTheSignOfANanAnswer) {
  constexpr Kind kRoutinesAlone{"order 0", 0, QOX_DF_TYPE_DEFAULT};
  expect_reversed_pair_keeps_nan_answers<double, uint64_t>(
      {kLinear, kQuadratic, kCubic, kSextic, kSubbotin, kStepLeft, kStepRight, kRoutinesAlone});
}

}  // namespace
}  // namespace qox::test::integration
