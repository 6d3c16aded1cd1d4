// The integrals themselves, for every kind, partition and precision.
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include "data_fitting/evenly_spaced.hpp"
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

// Pieces near both ends of a span are far larger than those between, or so large that the span's sum
// overflows. A pair inside the span, short or long, is as near its own integral as without the hints, and
// as a pair that covers the span.
TYPED_TEST(Values, PairsInsideASpanOfLargerEndsKeepTheirOwnRounding) {
  using T = TypeParam;
  constexpr int64_t kNx = 65;
  for (const T large : {pick<T>(1e4f, 1e8), std::numeric_limits<T>::max() / 2}) {
    for_each_spline<T>(kNx, 2, [&](TestSpline<T>& spline) {
      const int64_t pieces = std::ssize(spline.numbers) / spline.ny / std::max<int64_t>(spline.kind.order, 1);
      for (int64_t j = 0; j < spline.ny; ++j) {
        for (int64_t k = 0; k < pieces; ++k) {
          for (int64_t power = 0; power < std::max<int64_t>(spline.kind.order, 1); ++power)
            if (k < 12 || k > 52) spline.coefficient(j, k, power) *= large;
        }
      }
      Call<T> unhinted;
      unhinted.add_random(spline, 300);
      for (int k = 12; k < 52; ++k) {
        unhinted.add(spline.regular(k, 3), spline.regular(k + 1 + k % 3, 11));
        unhinted.add(spline.regular(k, 5), spline.regular(64 - k, 9));
      }
      ASSERT_EQ(unhinted.run(spline), 0);
      Call<T> hinted = unhinted;
      hinted.left.expect_cell(4);
      hinted.right.expect_cell(61);
      ASSERT_EQ(hinted.run(spline), 0);
      for (int64_t i = 0; i < hinted.pairs; ++i) {
        for (int64_t j = 0; j < spline.ny; ++j) {
          const T left = hinted.left.limits[i], right = hinted.right.limits[i];
          // Sums over the largest pieces overflow or not as their order has it.
          const auto between_large = [&](T limit) {
            return limit >= spline.regular(12, 2) && limit <= spline.regular(53);
          };
          if (large > 1e30f && !(between_large(left) && between_large(right))) continue;
          ASSERT_LE(std::abs(hinted.result[i * spline.ny + j] - unhinted.result[i * spline.ny + j]),
                    spline.exact(j, left, right).tolerance)
              << "function " << j << " from " << left << " to " << right << " at " << large;
        }
      }
    });
  }
}

// A task of one function on `x` (all nx breakpoints, or the two ends of a uniform partition) whose pieces are
// the constant `value`, of any kind. Subbotin knots lie 0.4 of the way through each cell, or where the kind
// puts them.
template <class T>
struct ConstantSpline {
  ConstantSpline(Kind kind, std::vector<T> breakpoints, int64_t nx, int64_t xhint, T value)
      : x(std::move(breakpoints)), values(nx, value) {
    const int64_t terms = std::max<int64_t>(kind.order, 1);
    coefficients.assign((kind.type == QOX_DF_TYPE_SUBBOTIN ? nx : nx - 1) * terms, T(0));
    for (size_t i = 0; i < coefficients.size(); i += terms) coefficients[i] = value;
    const auto at = [&](int64_t k) {
      return std::ssize(x) == nx ? x[k] : x[0] + (x[1] - x[0]) * (T(k) / T(nx - 1));
    };
    const auto knot = [&](int64_t k) { return at(k - 1) + (at(k) - at(k - 1)) * T(0.4); };
    int64_t ic_type = 0;
    if (kind.knots == Knots::kGiven) {
      ic.push_back(at(0));
      for (int64_t k = 1; k < nx; ++k) ic.push_back(knot(k));
      ic.push_back(at(nx - 1));
      ic_type = QOX_DF_IC_KNOTS;
    } else if (kind.knots == Knots::kEvenlySpaced) {
      ic = {knot(1), knot(nx - 1)};
      ic_type = QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED;
    }
    EXPECT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, nx, x.data(), xhint, 1,
                                                                          values.data(), kind.yhint, 0),
              0);
    EXPECT_EQ(pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D)(
                  task, kind.order, kind.type, 0, nullptr, ic_type, ic.empty() ? nullptr : ic.data(),
                  kind.order == 0 ? nullptr : coefficients.data(), 0),
              0);
  }
  ConstantSpline(const ConstantSpline&) = delete;
  ~ConstantSpline() { qox_df_kernel_DeleteTask(&task); }

  std::vector<T> x, values, coefficients, ic;
  DFTask1D* task = nullptr;
};

// Runs a call of one function with MXCSR set to `setting`, flags cleared, and gives back the flags raised.
template <class T>
unsigned flags_of_run(Call<T>& call, const DFTask1D* task, unsigned setting) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(setting);
  const int status = call.run(task, 1);
  const unsigned flags = _mm_getcsr() & 0x3F;
  _mm_setcsr(saved);
  EXPECT_EQ(status, 0);
  return flags;
}

// A stretch named by both data hints whose sum overflows: rounded toward zero, or downward, the sum formed
// again rounds to the largest number, as the plain one stopped there, and a pair near the stretch that took
// its excess off that number came out 0.7 times its integral, 1.78e308 from terms of one sign.
TEST(ValuesOfAStretch, AStretchWhoseSumOverflowsIsNotTaken) {
  ConstantSpline<double> spline(kLinear, {0, 60}, 11, QOX_DF_X_UNIFORM, 0);
  spline.coefficients = {
      0x1.36db992f47f17p+1020, 0x1.6e9d2a4979eabp+1017, 0x1.31c6b7b3573e3p+1020, 0x1.237c2f4311527p+1017,
      0x1.9ad188426412fp+1017, 0x1.44998d07574bfp+1018, 0x1.9f7fecc66b94dp+1020, 0x1.6da33b59baeabp+1018,
      0x1.dd145273b768fp+1020, 0x1.ecd116b380bd3p+1018, 0x1.4513c80a62c75p+1020, 0x1.0fb8d9308cc07p+1015,
      0x1.9981e41dfd6dfp+1018, 0x1.b41df6ee5bc79p+1018, 0x1.0d553bffd6aa9p+1020, 0x1.7c04e4c3fd34bp+1016,
      0x1.5f04959067303p+1019, 0x1.8447789b28eefp+1015, 0x1.69a831e83cc67p+1017, 0x1.61e4b6360086fp+1015};
  Call<double> unhinted;
  unhinted.add(0x1.03p+5, 0x1.54fp+5);
  unhinted.left.hint = unhinted.right.hint = QOX_DF_SITES_SORTED;
  Call<double> hinted = unhinted;
  hinted.left.expect_cell(5);
  hinted.right.expect_cell(9);
  for (const unsigned setting : {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u, 0x9FC0u, 0xBFC0u, 0xDFC0u, 0xFFC0u}) {
    SCOPED_TRACE(testing::Message() << "setting " << std::hex << setting);
    flags_of_run(unhinted, spline.task, setting);
    flags_of_run(hinted, spline.task, setting);
    EXPECT_NEAR(hinted.result[0], 1.7796288625e308, 1e-9 * 1.7796288625e308);
    EXPECT_NEAR(hinted.result[0], unhinted.result[0], 4 * 0x1p-52 * unhinted.result[0]);
  }
}

// A value near the largest number on pieces so wide that the antiderivative overflows inside each: pairs
// inside a piece, or across a few, keep their finite integrals, and an integral that overflows is what the
// rounding gives for that, with the flags of that alone: the infinity of its sign, or, rounding toward zero
// or away from that infinity, where the antiderivative itself stops at the largest number, the largest.
TYPED_TEST(Values, PairsInsideWidePiecesWhoseAntiderivativeOverflows) {
  using T = TypeParam;
  struct Pair {
    T left, right;
  };
  struct Spread {
    int64_t nx;
    T width, value;
    std::vector<Pair> pairs;
  };
  const T kLargest = std::numeric_limits<T>::max();
  const T narrow = pick<T>(1e6f, 1.0);
  const std::vector<Spread> spreads = {
      {3, T(1e10), pick<T>(1e30f, 1e300), {{9e9, 9e9 + narrow}, {5e9, 5e9 + 2 * narrow}, {9e9, 1.1e10}}},
      {12,
       T(1.2),
       pick<T>(3e38f, 1.7e308),
       {{1, 1.4}, {2.3, 2.5}, {1.3, 2.3}, {1.4, 1}, {5.9, 6.6}, {12.9, 13.5}, {-0.4, 0.2}, {0.5, 3.1}}},
  };
  constexpr unsigned kSettings[] = {0x1F80, 0x3F80, 0x5F80, 0x7F80, 0x9FC0, 0x1FC0, 0x9F80};
  constexpr unsigned kRounding = 0x6000, kDown = 0x2000, kUp = 0x4000, kOverflowOrInvalid = 0x09;
  for (const Kind& kind : kAllKinds) {
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      for (const Spread& spread : spreads) {
        std::vector<T> x;
        for (int64_t k = 0; k < spread.nx; ++k) x.push_back(T(k) * spread.width);
        if (xhint == QOX_DF_X_UNIFORM) x = {x.front(), x.back()};
        for (const T sign : {T(1), T(-1)}) {
          const ConstantSpline<T> spline(kind, x, spread.nx, xhint, sign * spread.value);
          Call<T> plain, hinted, with_routine;
          for (const Pair& pair : spread.pairs) plain.add(pair.left, pair.right);
          hinted = with_routine = plain;
          hinted.left.expect_cell(1);
          hinted.right.expect_cell(T(spread.nx - 1));
          // The routine takes the parts left of the partition, and the pairs that reach there are not
          // checked: the others integrate from the spline within the frame of the routines.
          with_routine.left_routine = [](auto, auto, auto, auto, auto, T* integrals, auto, auto) {
            integrals[0] = 0;
            return 0;
          };
          for (const unsigned setting : kSettings) {
            const unsigned rounding = setting & kRounding;
            const bool to_infinity = rounding == 0 || rounding == (sign > 0 ? kUp : kDown);
            for (Call<T>* call : {&plain, &hinted, &with_routine}) {
              const unsigned flags = flags_of_run(*call, spline.task, setting);
              bool overflows = false;
              for (int64_t i = 0; i < call->pairs; ++i) {
                const T left = call->left.limits[i], right = call->right.limits[i];
                if (call == &with_routine && std::min(left, right) < 0) continue;
                const long double exact = sign * spread.value * ((long double)right - left);
                const T integral = call->result[i];
                SCOPED_TRACE(testing::Message() << kind.name
                                                << (call == &plain    ? ""
                                                    : call == &hinted ? ", hinted"
                                                                      : ", routine")
                                                << ", xhint " << xhint << ", setting " << std::hex << setting
                                                << std::dec << ", from " << left << " to " << right);
                overflows |= std::abs(exact) > kLargest;
                if (std::abs(exact) > kLargest) {
                  const T overflowed = to_infinity ? std::numeric_limits<T>::infinity() : kLargest;
                  EXPECT_EQ(integral, exact > 0 ? overflowed : -overflowed);
                } else {
                  EXPECT_LE(std::abs(integral - exact),
                            8 * std::numeric_limits<T>::epsilon() * std::abs(exact))
                      << integral << " for " << (double)exact;
                }
              }
              EXPECT_EQ(flags & kOverflowOrInvalid, overflows ? 0x08u : 0u);
            }
          }
        }
      }
    }
  }
}

// On the line t * slope over [0, 1], continued, the parts of [-10, 12.25] left and right of the partition
// each overflow alone, though not their sum: the pair still has its finite integral, also where a routine
// answers the part inside the partition after the other two.
TYPED_TEST(Values, PartsThatOverflowAloneStillJoin) {
  using T = TypeParam;
  static constexpr T kSlope = pick<T>(8e36f, 4e306);
  const long double exact = kSlope * ((12.25L * 12.25L) - 100) / 2;
  Call<T> call;
  call.add(-10, T(12.25));
  call.add(T(12.25), -10);
  Call<T> with_routine = call;
  with_routine.interior_routine = [](auto, auto, auto, auto, auto, T* integrals, auto, auto) {
    integrals[0] = kSlope / 2;
    return 0;
  };
  for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
    ConstantSpline<T> spline(kLinear, {0, 1}, 2, xhint, 0);
    spline.coefficients[1] = kSlope;
    for (const unsigned setting : {0x1F80u, 0x9FC0u, 0x1FC0u, 0x9F80u}) {
      for (Call<T>* variant : {&call, &with_routine}) {
        const unsigned flags = flags_of_run(*variant, spline.task, setting);
        SCOPED_TRACE(testing::Message() << "xhint " << xhint << ", setting " << std::hex << setting);
        EXPECT_LE(std::abs(variant->result[0] - exact), 4 * std::numeric_limits<T>::epsilon() * exact);
        EXPECT_EQ(variant->result[1], -variant->result[0]);
        EXPECT_EQ(flags & 0x09, 0u);
      }
    }
  }
  // The routine's answer for the part left of x = {0, 1, 2} and the part right of it overflow together, and
  // the part inside brings the sum back: 0.6 M on the first piece and -0.1 M on the second, continued.
  static constexpr T kLargest = std::numeric_limits<T>::max();
  Call<T> after_routine;
  after_routine.add(-1, 10);
  after_routine.left_routine = [](auto, auto, auto, auto, auto, T* integrals, auto, auto) {
    integrals[0] = T(-0.5) * kLargest;
    return 0;
  };
  ConstantSpline<T> steps(kLinear, {0, 1, 2}, 3, QOX_DF_X_IRREGULAR, 0);
  steps.coefficients = {T(0.6) * kLargest, 0, T(-0.1) * kLargest, 0};
  ASSERT_EQ(after_routine.run(steps.task, 1), 0);
  EXPECT_NEAR(after_routine.result[0], T(-0.8) * kLargest, 4 * std::numeric_limits<T>::epsilon() * kLargest);
  // The part left of the partition overflows alone, 1.2 M, and a routine answers the part inside: -0.9 M,
  // and the pair 0.3 M, in either order of its limits and in every rounding. Rounding toward zero or away
  // from +infinity the part stops at the largest number instead.
  Call<T> before_routine;
  before_routine.add(-2, 1);
  before_routine.add(1, -2);
  before_routine.interior_routine = [](auto, auto, auto, auto, auto, T* integrals, auto, auto) {
    integrals[0] = T(-0.9) * kLargest;
    return 0;
  };
  steps.coefficients = {T(0.6) * kLargest, 0, 0, 0};
  for (const unsigned setting : {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u, 0x9FC0u, 0x1FC0u, 0x9F80u}) {
    SCOPED_TRACE(testing::Message() << "setting " << std::hex << setting);
    EXPECT_EQ(flags_of_run(before_routine, steps.task, setting) & 0x09, 0u);
    EXPECT_NEAR(before_routine.result[0], T(0.3) * kLargest,
                4 * std::numeric_limits<T>::epsilon() * kLargest);
    EXPECT_EQ(before_routine.result[1], -before_routine.result[0]);
  }
  // Routines answer the parts on both sides of x = {0, 2, 3}, 0.7 M each, and the part inside overflows
  // alone the other way, -1.2 M on its first piece. Two answers leave nothing to form the pair again from, so
  // it stays as the plain sums give it, which rounding to nearest is inf - inf. In the roundings that stop an
  // overflow, the sum of the answers stops at the largest number, and formed again and rounded as a reversed
  // pair reads it, must not become an infinity that meets the part's own and makes a NaN.
  Call<T> both_sides;
  both_sides.add(-1, 4);
  both_sides.add(4, -1);
  both_sides.left_routine =
      both_sides.right_routine = [](auto, auto, auto, auto, auto, T* integrals, auto, auto) {
        integrals[0] = T(0.7) * kLargest;
        return 0;
      };
  ConstantSpline<T> wide_first(kLinear, {0, 2, 3}, 3, QOX_DF_X_IRREGULAR, 0);
  wide_first.coefficients = {T(-0.6) * kLargest, 0, 0, 0};
  for (const unsigned setting : {0x3F80u, 0x5F80u, 0x7F80u, 0xBFC0u, 0xDFC0u, 0xFFC0u}) {
    SCOPED_TRACE(testing::Message() << "setting " << std::hex << setting);
    EXPECT_EQ(flags_of_run(both_sides, wide_first.task, setting) & 0x01, 0u);
    for (const T integral : both_sides.result) EXPECT_FALSE(std::isnan(integral));
  }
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

// The routines that the parts of such a pair reach answer 3 and leave no trace in it.
TYPED_TEST(Values, NanLimitGivesNan) {
  using T = TypeParam;
  constexpr T kNan = std::numeric_limits<T>::quiet_NaN();
  for_each_spline<T>(5, 2, [&](const TestSpline<T>& spline) {
    Call<T> call;
    for (const T other : {T(-9), T(-2), T(9), kNan}) {
      call.add(kNan, other);
      call.add(other, kNan);
    }
    for (const Routine<T> routine : {Routine<T>(), Routine<T>([](auto...) { return 3; })}) {
      call.left_routine = call.right_routine = call.interior_routine = routine;
      call.run(spline);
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

// Two values that end where a page without access begins, so that reading a third faults.
template <class T>
class GuardedPair {
 public:
  GuardedPair(T first, T second) : page_(sysconf(_SC_PAGESIZE)) {
    void* address = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(address, MAP_FAILED);
    base_ = static_cast<char*>(address);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    values_ = reinterpret_cast<T*>(base_ + page_) - 2;
    values_[0] = first;
    values_[1] = second;
  }
  GuardedPair(const GuardedPair&) = delete;
  ~GuardedPair() { munmap(base_, 2 * page_); }

  const T* data() const { return values_; }

 private:
  size_t page_;
  char* base_;
  T* values_;
};

// Coefficients given with the bit of even spacing but not that of given knots: the two values are the end
// knots to every reader, as they would be with both bits, and nothing past them is read. Piece p is the
// constant p, so that a knot out of place shows in the values and the integrals.
TYPED_TEST(Values, EvenlySpacedKnotsWithoutTheKnotsBitAreTwoValues) {
  using T = TypeParam;
  constexpr int64_t kNx = 36;
  std::vector<T> breakpoints(kNx), values(kNx), coefficients(3 * kNx);
  for (int64_t i = 0; i < kNx; ++i) {
    breakpoints[i] = static_cast<T>(i);
    coefficients[3 * i] = static_cast<T>(i);
  }
  const GuardedPair<T> ic(T(0.5), T(34.5));
  const auto results = [&](int64_t ic_type) {
    DFTask1D* task = nullptr;
    EXPECT_EQ(pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(&task, kNx, breakpoints.data(), 0,
                                                                          1, values.data(), 0, 0),
              0);
    EXPECT_EQ(pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D)(
                  task, 3, QOX_DF_TYPE_SUBBOTIN, QOX_DF_BC_FREE_END, nullptr, ic_type, ic.data(),
                  coefficients.data(), 0),
              0);
    Call<T> call;
    call.add(T(0.25), T(34.75));
    call.add(T(12.75), T(3.5));
    EXPECT_EQ(call.run(task, 1), 0);
    std::vector<T> all = call.result;
    call.left_routine = [](const int64_t*, const int64_t*, const T*, const int64_t*, const T*, T* r, void*,
                           const void*) {
      r[0] = 0;
      return 0;
    };
    EXPECT_EQ(call.run(task, 1), 0);
    all.insert(all.end(), call.result.begin(), call.result.end());
    const T sites[] = {T(0.5), T(3.25), T(3.75), T(20.6), T(34.4), T(34.5), T(35)};
    const int32_t orders[] = {1};
    std::vector<T> at_sites(std::size(sites));
    EXPECT_EQ(
        pick<T>(qox_df_kernel_sDFInterpolate1D, qox_df_kernel_dDFInterpolate1D)(
            task, QOX_DF_COMPUTE_VALUES, 0, std::ssize(sites), sites, 0, 1, orders, nullptr, at_sites.data(),
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, threads(1)),
        0);
    all.insert(all.end(), at_sites.begin(), at_sites.end());
    qox_df_kernel_DeleteTask(&task);
    return all;
  };
  const std::vector<T> expected = results(QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED);
  // The knots lie halfway between the breakpoints: 0.25 of piece 0, pieces 1 to 34 whole, 0.25 of piece 35.
  EXPECT_EQ(expected[0], T(595) + T(35 * 0.25));
  for (const int64_t ic_type : {int64_t{QOX_DF_IC_EVENLY_SPACED}, int64_t{QOX_DF_IC_EVENLY_SPACED | 32}}) {
    EXPECT_EQ(results(ic_type), expected) << "ic_type " << ic_type;
  }
}

// Of two breakpoints further apart than the largest number even the step overflows, but a limit's distance
// from a breakpoint need not: each kind gives the same bits as on the two breakpoints given, with the
// caller's routines too. From the first breakpoint on every kind gives its constant's integral; near the
// middle the difference of the polynomials' antiderivatives loses it, as it does on the given breakpoints.
TYPED_TEST(Values, TwoBreakpointsFurtherApartThanTheLargestNumber) {
  using T = TypeParam;
  const T end = std::numeric_limits<T>::max() * T(0.75), value = T(0.125);
  for (const Kind& kind : {kLinear, kCubic, kStepLeft, kStepRight}) {
    for (const bool routines : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (routines ? ", with routines" : ""));
      Call<T> call;
      call.add(-end, -end / 2);
      call.add(0, 1);
      call.add(-1, T(0.5));
      call.add(1, 0);
      if (routines) {
        call.left_routine = [](const int64_t*, const int64_t*, const T*, const int64_t*, const T*, T* r,
                               void*, const void*) {
          r[0] = 0;
          return 0;
        };
      }
      std::vector<T> given;
      for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
        const ConstantSpline<T> spline(kind, {-end, end}, 2, xhint, value);
        ASSERT_EQ(call.run(spline.task, 1), 0);
        if (given.empty()) given = call.result;
      }
      EXPECT_EQ(call.result, given);
      EXPECT_EQ(call.result[0], end / 2 * value);
      if (kind.order == 0) {
        EXPECT_EQ(call.result, (std::vector<T>{end / 2 * value, value, T(1.5) * value, -value}));
      }
    }
  }
}

// Evenly spaced limits between ends near the largest number: their step, or its last multiples, overflow,
// but no limit need. Over a constant that is a power of two each integral up to 0 gives its lower limit
// exactly, which must be finite and near its exact value, and where the plain form is finite, that form.
// In every rounding and under the caller's flushing, which hold on the calling thread alone, the search
// routine sees the limits so too: rounded toward zero, or away from the infinity of its sign, the distance
// of the ends stops at the largest number, and no limit may follow it.
TYPED_TEST(Values, GeneratedLimitsBetweenEndsNearTheLargestNumberStayFinite) {
  using T = TypeParam;
  const T most = std::numeric_limits<T>::max(), value = T(0.125);
  const struct {
    T first, last;
    int64_t pairs;
  } cases[] = {{-most, most, 3}, {-most, most, 300}, {most, -most, 129},
               {0, most, 32},    {-most, 0, 32},     {-most * T(0.75), most / 2, 7}};
  const SearchRoutine<T> note_left_limits = [](const int64_t* n, const T* sites, int64_t*, int32_t* found,
                                               void* params, const int32_t* side) {
    auto& limits = *static_cast<std::vector<T>*>(params);
    if (*side == 0) limits.insert(limits.end(), sites, sites + *n);
    std::fill_n(found, *n, 0);
    return 0;
  };
  for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
    const std::vector<T> x =
        xhint == QOX_DF_X_UNIFORM ? std::vector<T>{0, 5} : std::vector<T>{0, 1, 2, 3, 4, 5};
    const ConstantSpline<T> spline(kLinear, x, 6, xhint, value);
    for (const auto& [first, last, pairs] : cases) {
      SCOPED_TRACE(testing::Message()
                   << first << " to " << last << ", " << pairs << " pairs, xhint " << xhint);
      Call<T> call;
      call.left.limits = {first, last};
      call.right.limits = {0, 0};
      call.left.hint = call.right.hint = QOX_DF_SITES_UNIFORM;
      call.pairs = pairs;
      call.threading = threads(2);
      ASSERT_EQ(call.run(spline.task, 1), 0);
      const auto limit = [&](int64_t i) { return -call.result[i] / value; };
      ASSERT_NO_FATAL_FAILURE(check_evenly_spaced<T>(limit, first, last, pairs));

      std::vector<T> limits;
      call.search = note_left_limits;
      call.search_params = &limits;
      call.threading = threads(1);
      for (const unsigned control : kRoundingsAndFlushes) {
        SCOPED_TRACE(testing::Message() << "control " << std::hex << control);
        limits.clear();
        under_control(control, [&] {
          ASSERT_EQ(call.run(spline.task, 1), 0);
          ASSERT_EQ(std::ssize(limits), pairs);
          ASSERT_NO_FATAL_FAILURE(
              check_evenly_spaced<T>([&](int64_t i) { return limits[i]; }, first, last, pairs));
        });
      }
    }
  }
}

}  // namespace
}  // namespace qox::test::integration
