// The exported kernels, called without a task.
#include <xmmintrin.h>

#include <bit>
#include <cstdint>
#include <type_traits>

#include "fixture.hpp"
#include "support/core_faults.hpp"

namespace qox::test::integration {
namespace {

template <class T>
class Kernels : public testing::Test {};
TYPED_TEST_SUITE(Kernels, Precisions);

template <class T>
struct KernelsOfKind {
  Kind kind;
  decltype(pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline)) plain;
  decltype(pick<T>(qox_df_kernel_s_IntegrateCubSplineCB, qox_df_kernel_d_IntegrateCubSplineCB)) with_routines;
};

#define KERNELS(Name)                                                                        \
  pick<T>(qox_df_kernel_s_Integrate##Name##Spline, qox_df_kernel_d_Integrate##Name##Spline), \
      pick<T>(qox_df_kernel_s_Integrate##Name##SplineCB, qox_df_kernel_d_Integrate##Name##SplineCB)

template <class T>
const KernelsOfKind<T> kKernels[] = {
    {kLinear, KERNELS(Linear)}, {kQuadratic, KERNELS(Quad)}, {kCubic, KERNELS(Cub)},
    {kSubbotin, KERNELS(Subb)}, {kSextic, KERNELS(Arb)},     {kStepLeft, KERNELS(PwL)},
    {kStepRight, KERNELS(PwR)},
};

// The arguments for two functions and more pairs than a block of the entry points has.
template <class T>
struct Arguments {
  static constexpr int64_t kPairs = 300;
  static constexpr int64_t kSpanLo = 8, kSpanHi = 25;

  Arguments(const KernelsOfKind<T>& kernels, int64_t xhint)
      : kernels(kernels), spline(kernels.kind, xhint, 33, 2) {
    call.add_random(spline, kPairs);
    for (const T t : call.left.limits) left_cells.push_back(spline.cell_of(t));
    for (const T t : call.right.limits) right_cells.push_back(spline.cell_of(t));
  }

  // Integrates function 1.
  std::vector<T> plain(const T* span_sums) const {
    std::vector<T> result(kPairs);
    EXPECT_EQ(
        kernels.plain(spline.nx, spline.x.data(), spline.xhint, coeff, kPairs, call.left.limits.data(),
                      left_cells.data(), call.right.limits.data(), right_cells.data(), spline.ic.data(),
                      spline.ic_type(), y, 2, 1, 0, spline.kind.order, 0, 0, nullptr, nullptr, result.data(),
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, span_sums != nullptr, kSpanLo,
                      kSpanLo + 1, kSpanHi, kSpanHi + 1, span_sums, step),
        0);
    return result;
  }

  std::vector<T> rows() const {
    std::vector<T> rows(2 * (kPairs + 1));
    EXPECT_EQ(kernels.with_routines(spline.nx, spline.x.data(), spline.xhint, coeff, kPairs,
                                    call.left.limits.data(), left_cells.data(), call.right.limits.data(),
                                    right_cells.data(), spline.ic.data(), spline.ic_type(), y, 2, 0,
                                    spline.kind.order, nullptr, nullptr, rows.data(), call.left_routine,
                                    call.left_params, call.right_routine, call.right_params,
                                    call.interior_routine, call.interior_params, 1, step),
              0);
    return rows;
  }

  KernelsOfKind<T> kernels;
  TestSpline<T> spline;
  Call<T> call;
  std::vector<int64_t> left_cells, right_cells;
  const T* functions[2] = {spline.numbers.data(), spline.numbers.data() + spline.numbers.size() / 2};
  const T* const* coeff = spline.is_step() ? nullptr : functions;
  const T* const* y = spline.is_step() ? functions : nullptr;
  T step = spline.uniform() ? 0.5 : 0;
};

template <class T>
void for_each_kernel(auto body) {
  for (const KernelsOfKind<T>& kernels : kKernels<T>) {
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      Arguments<T> arguments(kernels, xhint);
      SCOPED_TRACE(arguments.spline.name());
      body(arguments);
    }
  }
}

TYPED_TEST(Kernels, AgreeWithTheEntryPoint) {
  using T = TypeParam;
  for_each_kernel<T>([](Arguments<T>& a) {
    a.call.layout = QOX_DF_STORAGE_ROWS;
    ASSERT_EQ(a.call.run(a.spline), 0);
    EXPECT_TRUE(std::ranges::equal(a.plain(nullptr),
                                   std::vector(a.call.result.begin() + a.kPairs, a.call.result.end())));

    a.call.layout = QOX_DF_STORAGE_COLUMNS;
    a.call.hand_over(a.spline, false);
    ASSERT_EQ(a.call.run(a.spline), 0);
    const std::vector<T> rows = a.rows();
    EXPECT_TRUE(std::equal(rows.begin() + 2, rows.end(), a.call.result.begin()));
  });
}

// Marks added to the two sums show which pairs took which.
TYPED_TEST(Kernels, TakeTheSpanFromItsSums) {
  using T = TypeParam;
  constexpr int kInnerMark = 1, kOuterMark = 2;
  for_each_kernel<T>([&](const Arguments<T>& a) {
    const std::vector<T>& x = a.spline.breakpoints;
    const T sums[] = {0, 0, T(a.spline.exact(1, x[a.kSpanLo], x[a.kSpanHi - 1]).value + kInnerMark),
                      T(a.spline.exact(1, x[a.kSpanLo - 1], x[a.kSpanHi]).value + kOuterMark)};
    const std::vector<T> result = a.plain(sums);
    int taken[3] = {};
    for (int64_t i = 0; i < a.kPairs; ++i) {
      const auto [value, tolerance] = a.spline.exact(1, a.call.left.limits[i], a.call.right.limits[i]);
      const long double excess = std::abs(result[i] - value);
      const long mark = std::lround(excess);
      ASSERT_LE(std::abs(excess - mark), 4 * tolerance);
      ASSERT_LE(mark, kOuterMark);
      ++taken[mark];
    }
    const bool uses_span = a.spline.kind.knots == Knots::kNone;
    EXPECT_EQ(taken[kInnerMark] > 0, uses_span);
    EXPECT_EQ(taken[kOuterMark] > 0, uses_span);
  });
}

// A plain kernel on the breakpoints 0..nx-1, given or as a uniform partition of step 1, with span sums over
// the cells 3, 4, 20 and 21 where they are given.
template <class T, class Kernel>
std::vector<T> on_unit_breakpoints(Kernel kernel, int64_t nx, bool uniform, int64_t order,
                                   const T* const* coeff, const std::vector<T>& lower,
                                   const std::vector<int64_t>& lower_cells, const std::vector<T>& upper,
                                   const std::vector<int64_t>& upper_cells, const T* span_sums) {
  std::vector<T> breakpoints(nx);
  for (int64_t i = 0; i < nx; ++i) breakpoints[i] = static_cast<T>(i);
  const T ends[] = {0, static_cast<T>(nx - 1)};
  std::vector<T> result(lower.size());
  EXPECT_EQ(
      kernel(nx, uniform ? ends : breakpoints.data(), uniform ? QOX_DF_X_UNIFORM : 0, coeff,
             std::ssize(lower), lower.data(), lower_cells.data(), upper.data(), upper_cells.data(), nullptr,
             0, nullptr, 1, 0, 0, order, 0, 0, nullptr, nullptr, result.data(), nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, span_sums != nullptr, 3, 4, 20, 21, span_sums, uniform ? 1 : 0),
      0);
  return result;
}

// f = 1 on the breakpoints 0..29 with false sums over the span cells 3, 4, 20 and 21, whose pieces 3..18 and
// 2..19 hold 16 and 18: a pair's excess over its length shows which sum it took. A pair goes through the
// inner sum when its ends lie, in all, no more pieces from the sum's ends than the sum holds, unless it has
// no more pieces than the sum would have taken off: then its own are summed.
TYPED_TEST(Kernels, PairsTakeTheSumThatTheirDistanceFromItChooses) {
  using T = TypeParam;
  constexpr int64_t kNx = 30;
  constexpr T kInner = 1000, kOuter = 5000, kInnerExcess = kInner - 16, kOuterExcess = kOuter - 18;
  const struct {
    int64_t lower, upper;  // pieces of the two limits, each limit in the middle of its piece
    T excess;
  } cases[] = {
      {1, 25, kOuterExcess},
      {2, 19, kInnerExcess},
      {2, 25, kInnerExcess},
      {1, 18, kInnerExcess},
      {5, 17, kInnerExcess},
      {4, 16, kInnerExcess},
      {10, 11, 0},
      {11, 10, 0},
      {11, 11, 0},
      {21, 25, 0},
      {0, 2, 0},
  };
  const struct {
    decltype(pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline)) kernel;
    int64_t order;
  } kinds[] = {
      {pick<T>(qox_df_kernel_s_IntegrateLinearSpline, qox_df_kernel_d_IntegrateLinearSpline), 2},
      {pick<T>(qox_df_kernel_s_IntegrateQuadSpline, qox_df_kernel_d_IntegrateQuadSpline), 3},
      {pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline), 4},
      {pick<T>(qox_df_kernel_s_IntegrateArbSpline, qox_df_kernel_d_IntegrateArbSpline), 5},
  };
  std::vector<T> lower, upper;
  std::vector<int64_t> lower_cells, upper_cells;
  for (const auto& pair : cases) {
    lower.push_back(static_cast<T>(pair.lower) + T(0.5));
    upper.push_back(static_cast<T>(pair.upper) + T(0.5));
    lower_cells.push_back(pair.lower + 1);
    upper_cells.push_back(pair.upper + 1);
  }
  const T sums[] = {kInner, kOuter};
  for (const auto& [kernel, order] : kinds) {
    std::vector<T> coefficients(order * (kNx - 1));
    for (int64_t piece = 0; piece < kNx - 1; ++piece) coefficients[order * piece] = 1;
    const T* coeff[] = {coefficients.data()};
    for (const bool uniform : {false, true}) {
      const std::vector<T> result = on_unit_breakpoints(kernel, kNx, uniform, order, coeff, lower,
                                                        lower_cells, upper, upper_cells, sums);
      for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& [from, to, excess] = cases[i];
        EXPECT_EQ(result[i], static_cast<T>(to - from) + excess)
            << "order " << order << (uniform ? ", uniform" : "") << ", pieces " << from << " to " << to;
      }
    }
  }
}

// On the breakpoints 0..9 a pair takes its direction from its limits' values on a uniform partition and from
// their pieces on given breakpoints: a NaN limit keeps its payload, its sign turned only where the pair
// counts as reversed, and a zero integral from a higher piece down to a lower one is formed as the sum taken
// from the start of the last piece, except by the kinds that negate the upward sum there.
TYPED_TEST(Kernels, LimitsGiveTheSignsOfNansAndZeros) {
  using T = TypeParam;
  using Bits = std::conditional_t<std::is_same_v<T, float>, uint32_t, uint64_t>;
  constexpr int64_t kNx = 10;
  const T payload =
      std::bit_cast<T>(static_cast<Bits>(std::bit_cast<Bits>(std::numeric_limits<T>::quiet_NaN()) | 0x2a5));
  const T negated_payload = -payload;
  constexpr bool kDouble = std::is_same_v<T, double>;
  const struct {
    decltype(pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline)) kernel;
    int64_t order;
    bool subtracts;  // from the start of the last piece, rather than negating, downward on given breakpoints
  } kinds[] = {
      {pick<T>(qox_df_kernel_s_IntegrateLinearSpline, qox_df_kernel_d_IntegrateLinearSpline), 2, true},
      {pick<T>(qox_df_kernel_s_IntegrateQuadSpline, qox_df_kernel_d_IntegrateQuadSpline), 3, false},
      {pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline), 4, kDouble},
      {pick<T>(qox_df_kernel_s_IntegrateArbSpline, qox_df_kernel_d_IntegrateArbSpline), 5, true},
  };
  // Limits with their cells, and the bits of the result on a uniform and on a given partition.
  const struct {
    T left, right;
    int64_t left_cell, right_cell;
    T uniform, given;
  } cases[] = {
      {payload, T(3.5), 2, 4, negated_payload, payload},
      {T(3.5), payload, 4, 2, negated_payload, payload},
      {T(7.5), T(1.5), 8, 2, T(-0.0), T(0)},
      {T(1.5), T(7.5), 2, 8, T(0), T(0)},
  };
  std::vector<T> left, right;
  std::vector<int64_t> left_cells, right_cells;
  for (const auto& pair : cases) {
    left.push_back(pair.left);
    right.push_back(pair.right);
    left_cells.push_back(pair.left_cell);
    right_cells.push_back(pair.right_cell);
  }
  for (const auto& [kernel, order, subtracts] : kinds) {
    const std::vector<T> coefficients(order * (kNx - 1), T(0));
    const T* coeff[] = {coefficients.data()};
    for (const bool uniform : {false, true}) {
      const std::vector<T> result = on_unit_breakpoints(kernel, kNx, uniform, order, coeff, left, left_cells,
                                                        right, right_cells, static_cast<const T*>(nullptr));
      for (size_t i = 0; i < std::size(cases); ++i) {
        const bool downward = cases[i].left_cell > cases[i].right_cell;
        const T expected =
            uniform ? cases[i].uniform : (downward && !subtracts ? -cases[i].given : cases[i].given);
        EXPECT_EQ(std::bit_cast<Bits>(result[i]), std::bit_cast<Bits>(expected))
            << "order " << order << (uniform ? ", uniform" : "") << ", pair " << i << ": " << result[i];
      }
    }
  }
}

// Piece p of a Subbotin spline is the constant p, and a pair runs from a knot that integration forms to a
// point above it in the same cell: the pair lies in one piece, and integrates to p times its length, only if
// its lower limit is taken to lie on the knot. Evenly spaced knots step by the reciprocal of the number of
// gaps, and on a uniform partition the default knot that places a limit is formed from the sum of the
// indices.
TEST(SubbotinKernel, LimitsOnTheKnotsThatIntegrationForms) {
  const double ends[] = {0.1, 3.3};
  const double breakpoints[] = {0, 1, 2, 3, 4};
  const double evenly_spaced[] = {0.3, 3.4};
  const struct {
    const char* name;
    int64_t nx;
    const double* x;
    int64_t xhint;
    const double* ic;
    int64_t ic_type;
    double knot, upper;
    int64_t cell;
    double h;
  } cases[] = {
      {"evenly spaced knots", 5, breakpoints, 0, evenly_spaced, QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED,
       (evenly_spaced[1] - evenly_spaced[0]) * (1.0 / 3) + evenly_spaced[0], 1.75, 2, 0},
      {"default knots on a uniform partition", 6, ends, QOX_DF_X_UNIFORM, nullptr, 0,
       ((0.0 + 1.0) * ((ends[1] - ends[0]) / 5) + (ends[0] + ends[0])) * 0.5, 0.6, 1,
       (ends[1] - ends[0]) / 5},
  };
  for (const auto& c : cases) {
    std::vector<double> coefficients(3 * c.nx);
    for (int64_t piece = 0; piece < c.nx; ++piece) coefficients[3 * piece] = static_cast<double>(piece);
    const double* coeff[] = {coefficients.data()};
    double result = 0;
    EXPECT_EQ(qox_df_kernel_d_IntegrateSubbSpline(c.nx, c.x, c.xhint, coeff, 1, &c.knot, &c.cell, &c.upper,
                                                  &c.cell, c.ic, c.ic_type, nullptr, 1, 0, 0, 3, 0, 0,
                                                  nullptr, nullptr, &result, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, c.h),
              0);
    EXPECT_EQ(result, static_cast<double>(c.cell) * (c.upper - c.knot)) << c.name;
  }
}

// With routines for every part, the only arithmetic is that of the breakpoints at which the parts are cut. On
// x[0] = 0 and a step of 1 + ulp(1), breakpoints 1 and 2 are exact and the last one, 3 steps, is not. A pair
// left of the partition is cut at x[0] alone; one inside cells 1 and 2 at the breakpoints that bound them by
// the kinds that cut there (the polynomials in double, and any order in both precisions), and at both ends of
// the partition by the others.
TYPED_TEST(Kernels, RoutinesRaiseOnlyTheFlagsOfTheirCuts) {
  using T = TypeParam;
  constexpr int64_t kNx = 4;
  constexpr T kStep = 1 + std::numeric_limits<T>::epsilon();
  const T x[] = {0, 3 * kStep}, knots[] = {0, 0.5, 1.5, 2.5, x[1]};
  const std::vector<T> numbers(2 * 7 * kNx, 1);
  const T* functions[] = {numbers.data(), numbers.data() + numbers.size() / 2};
  const auto nothing = [](const int64_t*, const int64_t*, const T*, const int64_t*, const T*, T* r, void*,
                          const void*) {
    r[0] = r[1] = 0;
    return 0;
  };
  const struct {
    T lower, upper;
    int64_t lower_cell, upper_cell;
  } pairs[] = {{-2, -1, 0, 0}, {0.5, 1.5, 1, 2}};
  for (const KernelsOfKind<T>& kernels : kKernels<T>) {
    const bool steps = kernels.kind.order == 0;
    const bool at_cells = !steps && (std::is_same_v<T, double> || kernels.kind.order > 4);
    for (const auto& [lower, upper, lower_cell, upper_cell] : pairs) {
      SCOPED_TRACE(testing::Message() << kernels.kind.name << " from " << lower);
      const bool inexact = lower_cell > 0 && !at_cells;
      std::vector<T> rows(2 * 2, -777);
      const unsigned saved = _mm_getcsr();
      _mm_setcsr(saved & ~0x3Fu);
      EXPECT_EQ(
          kernels.with_routines(kNx, x, QOX_DF_X_UNIFORM, steps ? nullptr : functions, 1, &lower, &lower_cell,
                                &upper, &upper_cell, knots, QOX_DF_IC_KNOTS, steps ? functions : nullptr, 2,
                                0, kernels.kind.order, nullptr, nullptr, rows.data(), nothing, nullptr,
                                nothing, nullptr, nothing, nullptr, 1, kStep),
          0);
      EXPECT_EQ(_mm_getcsr() & 0x3F, inexact ? 0x20u : 0u);
      _mm_setcsr(saved);
    }
  }
}

// Evenly spaced knots are formed once for each call, into a buffer of all nx + 1 of them, even where the call
// has no pairs; without memory for it the call fails before it writes a result or calls a routine. Other
// knots are read where they are.
TYPED_TEST(Kernels, SubbotinKernelsFormEvenlySpacedKnotsInABuffer) {
  using T = TypeParam;
  const Kind evenly_spaced{"Subbotin on even knots", 3, QOX_DF_TYPE_SUBBOTIN, Knots::kEvenlySpaced};
  for (const bool buffered : {true, false}) {
    KernelsOfKind<T> subbotin = kKernels<T>[3];
    subbotin.kind = buffered ? evenly_spaced : kSubbotin;
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      Arguments<T> a(subbotin, xhint);
      SCOPED_TRACE(a.spline.name());
      a.call.left_routine = [](auto...) { return -3; };
      for (const int64_t pairs : {int64_t{0}, a.kPairs}) {
        for (const int64_t failing : {0, 1}) {
          SCOPED_TRACE(testing::Message() << pairs << " pairs, allocation " << failing << " failing");
          const bool refused = buffered && failing != 0;
          std::vector<T> result(a.kPairs, -777), rows(2 * (a.kPairs + 1), -777);
          const auto expect_requests = [&](const AllocationWatch& watch) {
            EXPECT_EQ(watch.requests(), buffered ? 1 : 0);
            if (buffered) {
              EXPECT_EQ(watch.largest_request(), (a.spline.nx + 1) * sizeof(T));
            }
          };
          {
            const AllocationWatch watch(failing);
            EXPECT_EQ(
                a.kernels.plain(a.spline.nx, a.spline.x.data(), xhint, a.coeff, pairs,
                                a.call.left.limits.data(), a.left_cells.data(), a.call.right.limits.data(),
                                a.right_cells.data(), a.spline.ic.data(), a.spline.ic_type(), nullptr, 2, 1,
                                0, 3, 0, 0, nullptr, nullptr, result.data(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, a.step),
                refused ? QOX_DF_NO_MEMORY : 0);
            expect_requests(watch);
          }
          {
            const AllocationWatch watch(failing);
            EXPECT_EQ(a.kernels.with_routines(a.spline.nx, a.spline.x.data(), xhint, a.coeff, pairs,
                                              a.call.left.limits.data(), a.left_cells.data(),
                                              a.call.right.limits.data(), a.right_cells.data(),
                                              a.spline.ic.data(), a.spline.ic_type(), nullptr, 2, 0, 3,
                                              nullptr, nullptr, rows.data(), a.call.left_routine, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, 1, a.step),
                      refused     ? QOX_DF_NO_MEMORY
                      : pairs > 0 ? -3
                                  : 0);
            expect_requests(watch);
          }
          EXPECT_EQ(std::ranges::count(result, T(-777)) == a.kPairs, pairs == 0 || refused);
          EXPECT_EQ(rows[0] == T(-777), refused);
        }
      }
    }
  }
}

// Through the entry point a refused buffer fails the request, with the caller's routines or without, in
// either layout.
TYPED_TEST(Kernels, SubbotinEntryPointFailsWithoutMemoryForItsKnots) {
  using T = TypeParam;
  const TestSpline<T> spline({"Subbotin on even knots", 3, QOX_DF_TYPE_SUBBOTIN, Knots::kEvenlySpaced},
                             QOX_DF_X_IRREGULAR, 9, 2);
  for (const int64_t layout : {QOX_DF_STORAGE_DEFAULT, QOX_DF_STORAGE_ROWS}) {
    for (const bool with_routines : {false, true}) {
      Call<T> call;
      call.add_random(spline, 300);
      call.layout = layout;
      if (with_routines) call.hand_over(spline, true);
      fail_each_allocation(QOX_DF_NO_MEMORY, [&] { return call.run(spline); });
    }
  }
}

// Breakpoints 0..15 and a span over the cells 7 to 10, whose sums are zero. The steps hold 1, 2^53, 1 and
// -2^53 on four whole cells below the span and on four above it, and 0 elsewhere: added one by one from the
// lowest, each four give 0, where pairs or groups of them would leave 2. A pair from 0.5 covers the outer
// span, one from 6.5 only the inner one.
TEST(StepKernel, RangeOverASpanIsSummedTermByTerm) {
  constexpr int64_t kNx = 16;
  std::vector<double> breakpoints(kNx), values(kNx);
  for (int64_t i = 0; i < kNx; ++i) breakpoints[i] = static_cast<double>(i);
  for (const int64_t first : {2, 10}) {
    values[first] = values[first + 2] = 1;
    values[first + 1] = 0x1p53;
    values[first + 3] = -0x1p53;
  }
  const double ends[] = {0, kNx - 1};
  const double* y[] = {values.data()};
  const double sums[] = {0, 0};
  const double lower[] = {0.5, 6.5, 15}, upper[] = {15, 15, 0.5};
  const int64_t lower_cells[] = {1, 7, 15}, upper_cells[] = {15, 15, 1};
  for (const auto kernel : {qox_df_kernel_d_IntegratePwLSpline, qox_df_kernel_d_IntegratePwRSpline}) {
    for (const bool uniform : {false, true}) {
      for (const int64_t yhint : {QOX_DF_STORAGE_ROWS, QOX_DF_STORAGE_COLUMNS}) {
        double result[3];
        EXPECT_EQ(kernel(kNx, uniform ? ends : breakpoints.data(), uniform ? QOX_DF_X_UNIFORM : 0, nullptr, 3,
                         lower, lower_cells, upper, upper_cells, nullptr, 0, y, 1, 0, yhint, 0, 0, 0, nullptr,
                         nullptr, result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 7, 8, 9,
                         10, sums, uniform ? 1 : 0),
                  0);
        for (const double integral : result) {
          EXPECT_EQ(integral, 0) << (kernel == qox_df_kernel_d_IntegratePwLSpline ? "left" : "right")
                                 << (uniform ? ", uniform" : "") << ", yhint " << yhint;
        }
      }
    }
  }
}

// A double left step with a routine for the part left of the partition: the interior part starts in piece 0,
// whose share is empty, so that piece 1 enters as a whole interval of width h, not as x[1] - x[0] formed from
// the breakpoints, which on this partition is an ulp wider.
TEST(StepKernel, InteriorPartEntersTheFirstIntervalWhole) {
  const double ends[] = {0.2, 5.0};
  const int64_t nx = 7;
  const double h = (ends[1] - ends[0]) / (nx - 1);
  ASSERT_NE((1 * h + ends[0]) - (0 * h + ends[0]), h);
  const double values[nx] = {0, 1, 0, 0, 0, 0, 0};
  const double* y[] = {values};
  const double lower = -1, upper = 1.5;
  const int64_t lower_cell = 0, upper_cell = 2;
  const qox_df_dIntegrCallback nothing = [](const int64_t*, const int64_t*, const double*, const int64_t*,
                                            const double*, double* r, void*, const void*) {
    r[0] = 0;
    return 0;
  };
  double rows[2] = {};
  EXPECT_EQ(
      qox_df_kernel_d_IntegratePwLSplineCB(nx, ends, QOX_DF_X_UNIFORM, nullptr, 1, &lower, &lower_cell,
                                           &upper, &upper_cell, nullptr, 0, y, 1, 0, 0, nullptr, nullptr,
                                           rows, nothing, nullptr, nullptr, nullptr, nullptr, nullptr, 0, h),
      0);
  EXPECT_EQ(rows[1], h);
}

}  // namespace
}  // namespace qox::test::integration
