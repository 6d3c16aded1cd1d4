// The integrals themselves, for every kind, partition and precision.
#include "fixture.hpp"

namespace qox::test::integration {
namespace {

template <class T>
class Values : public testing::Test {};
TYPED_TEST_SUITE(Values, Precisions);

// Runs of 0 to 140 whole pieces pass every threshold between the orders of summation.
TYPED_TEST(Values, RunsOfEveryLengthInBothDirections) {
  using T = TypeParam;
  for_each_spline<T>(257, 2, [](const TestSpline<T>& spline) {
    Call<T> call;
    for (int whole = -1; whole <= 140; ++whole) {
      const T lower = spline.regular(whole % 7 + 1, 3), upper = spline.regular(whole % 7 + whole + 2, 5);
      call.add(lower, upper);
      call.add(upper, lower);
    }
    for (const bool with_routine : {false, true}) {
      if (with_routine) call.hand_over(spline, true);
      call.expect_exact(spline);
      // Reversed short runs of a double step function are added in another order.
      if (std::is_same_v<T, double> && spline.is_step() && !spline.uniform() && !with_routine) continue;
      for (int64_t i = 0; i < call.pairs; i += 2) ASSERT_EQ(call.result[2 * i], -call.result[2 * i + 2]);
    }
  });
}

TYPED_TEST(Values, LimitsOnBreakpointsOnKnotsAndOutside) {
  using T = TypeParam;
  for (const int64_t nx : {2, 3, 5}) {
    for_each_spline<T>(nx, 1, [&](const TestSpline<T>& spline) {
      Call<T> call;
      for (int a = -2; a <= 8 * nx - 4; ++a) {
        for (int b = -2; b <= 8 * nx - 4; ++b) call.add(spline.regular(0, a), spline.regular(0, b));
      }
      Call<T> with_left = call, with_right = call;
      with_left.hand_over(spline, true);
      with_right.hand_over(spline, false);
      for (Call<T>* variant : {&call, &with_left, &with_right}) {
        variant->expect_exact(spline);
        for (int64_t i = 0; i < call.pairs; ++i) {
          ASSERT_TRUE(call.left.limits[i] != call.right.limits[i] || variant->result[i] == 0);
        }
      }
    });
  }
}

// Random pairs meet a span in every way: across it, inside it, near one end, and far from it.
TYPED_TEST(Values, LikelyCellsChangeNoIntegral) {
  using T = TypeParam;
  constexpr T kLikelyCells[][2] = {{8, 25}, {33, 0.5}, {1.5, 5}, {10, 13.5}};
  for_each_spline<T>(33, 2, [&](const TestSpline<T>& spline) {
    for (const auto [left, right] : kLikelyCells) {
      Call<T> call;
      call.add_random(spline, 600);
      call.left.expect_cell(left);
      call.right.expect_cell(right);
      call.expect_exact(spline, 4);
    }
  });
}

// A uniform partition chooses its search without the data hints, so nothing has checked them.
TYPED_TEST(Values, LikelyCellsOutsideThePartitionAreIgnored) {
  using T = TypeParam;
  const TestSpline<T> spline(kCubic, QOX_DF_X_UNIFORM, 33);
  for (const T cell : {T(-50), T(1e6), T(1e30), std::numeric_limits<T>::quiet_NaN()}) {
    Call<T> call;
    call.add_random(spline, 50);
    call.left.expect_cell(cell);
    call.right.expect_cell(20);
    call.expect_exact(spline);
  }
}

TYPED_TEST(Values, NanLimitGivesNanAndReachesNoRoutine) {
  using T = TypeParam;
  constexpr T kNan = std::numeric_limits<T>::quiet_NaN();
  for_each_spline<T>(5, 2, [&](const TestSpline<T>& spline) {
    Call<T> call;
    for (const T other : {T(-9), T(-2), T(9), kNan}) {
      call.add(kNan, other);
      call.add(other, kNan);
    }
    for (const Routine<T> routine : {Routine<T>(), Routine<T>([](auto...) { return -1; })}) {
      call.left_routine = call.right_routine = call.interior_routine = routine;
      EXPECT_EQ(call.run(spline), 0);
      EXPECT_TRUE(std::ranges::all_of(call.result, [](T integral) { return std::isnan(integral); }));
    }
  });
}

// Just below a breakpoint the formula of the uniform search can give the cell above it, while the left step
// kind counts the breakpoint itself to the piece below.
TYPED_TEST(Values, LowerLimitInAHigherPieceThanTheUpper) {
  using T = TypeParam;
  const TestSpline<T> spline(kStepLeft, QOX_DF_X_UNIFORM, 17);
  Call<T> call;
  for (const T breakpoint : spline.breakpoints) call.add(std::nextafter(breakpoint, T(-9)), breakpoint);
  call.expect_exact(spline);
  call.hand_over(spline, true);
  call.expect_exact(spline);
}

TYPED_TEST(Values, ConstructedSubbotinSplineInEachKnotForm) {
  using T = TypeParam;
  for_each_spline<T>(9, 1, [](TestSpline<T>& spline) {
    if (spline.kind.knots == Knots::kNone) return;
    std::vector<T> y;
    for (const T t : spline.breakpoints) y.push_back(std::sin(3 * t));
    ASSERT_EQ(pick<T>(qox_df_kernel_sEditPtr, qox_df_kernel_dEditPtr)(spline.task, QOX_DF_ATTR_Y, y.data()),
              0);
    ASSERT_EQ(qox_df_kernel_iEditVal(spline.task, QOX_DF_ATTR_IC_TYPE, spline.ic_type()), 0);
    ASSERT_EQ(qox_df_kernel_iEditVal(spline.task, QOX_DF_ATTR_BC_TYPE, QOX_DF_BC_FREE_END), 0);
    const auto construct = pick<T>(qox_df_kernel_sDFQuadraticSpline1D, qox_df_kernel_dDFQuadraticSpline1D);
    ASSERT_EQ(construct(spline.task, 0, 0, threads(1)), 0);
    Call<T> call;
    call.add_random(spline, 200);
    call.expect_exact(spline);
  });
}

}  // namespace
}  // namespace qox::test::integration
