// Splines whose coefficients are known: from GSL, or by hand where the definition leaves a choice.
#include <gsl/gsl_spline.h>

#include <limits>

#include "problem.hpp"

namespace qox::test {
namespace {

template <class T>
Problem<T> on_integers(Kind kind, int64_t bc_type, const std::vector<T>& y, bool uniform = false) {
  Problem<T> problem(kind, bc_type, std::ssize(y), 1, uniform);
  for (int64_t i = 0; i < problem.nx; ++i) problem.x[i] = i;
  problem.y = {y};
  return problem;
}

template <class T>
std::vector<T> coefficients(Problem<T> problem) {
  EXPECT_EQ(problem.construct(), QOX_DF_OK);
  return problem.c[0];
}

TEST(KnownValues, AgreeWithGsl) {
  const struct {
    Kind kind;
    int64_t bc_type;
    const gsl_interp_type* peer;
  } cases[] = {{kLinear, QOX_DF_BC_NONE, gsl_interp_linear},
               {kNatural, QOX_DF_BC_FREE_END, gsl_interp_cspline},
               {kNatural, QOX_DF_BC_PERIODIC, gsl_interp_cspline_periodic},
               {kAkima, QOX_DF_BC_NONE, gsl_interp_akima}};
  for (const auto& [kind, bc_type, peer] : cases) {
    SCOPED_TRACE(peer->name);
    const Problem<double> problem(kind, bc_type, 200);
    const std::vector<double> c = coefficients(problem);
    const double tolerance = 64 * std::numeric_limits<double>::epsilon() * std::ranges::max(c);
    gsl_spline* spline = gsl_spline_alloc(peer, problem.nx);
    gsl_spline_init(spline, problem.x.data(), problem.y[0].data(), problem.nx);
    for (int64_t k = 0; k < problem.pieces(); ++k) {
      const double* piece = &c[k * kind.order];
      EXPECT_NEAR(piece[1], gsl_spline_eval_deriv(spline, problem.x[k], nullptr), tolerance);
      if (kind.order < 4) continue;
      EXPECT_NEAR(piece[2], gsl_spline_eval_deriv2(spline, problem.x[k], nullptr) / 2, tolerance);
    }
    gsl_spline_free(spline);
  }
}

TEST(KnownValues, ThreePointNotAKnotIsFlatInTheMiddle) {
  for (const bool uniform : {false, true}) {
    EXPECT_EQ(coefficients(on_integers<double>(kNatural, QOX_DF_BC_NOT_A_KNOT, {0, 1, 2}, uniform)),
              (std::vector<double>{0, 3, -3, 1, 1, 0, 0, 1}));
  }
  // Rounded twice, the first slope would be 2.5 + 2^-22.
  const auto problem =
      on_integers<float>(kNatural, QOX_DF_BC_NOT_A_KNOT, {0, 1 + 0x1p-23f, 1 + 0x1p-22f}, true);
  EXPECT_EQ(coefficients(problem)[1], 2.5f + 0x1p-21f);
}

TEST(KnownValues, ThreePointNotAKnotDefaultCubicIsTwoParabolas) {
  auto problem = on_integers<double>(kDefaultCubic, QOX_DF_BC_NOT_A_KNOT, {0, 1, 4});
  problem.ic = {2};
  EXPECT_EQ(coefficients(problem), (std::vector<double>{0, 0, 1, 0, 1, 2, 1, 0}));
}

// With no bend at the last interior breakpoint, the last cell of a free end takes c3 = -0 * (1/6) / h.
TEST(KnownValues, DefaultCubicFreeEndNegatesTheLastSecondDerivative) {
  auto problem = on_integers<double>(kDefaultCubic, QOX_DF_BC_FREE_END, {0, 1, 2, 3});
  problem.ic = {0, 0};
  EXPECT_TRUE(std::signbit(coefficients(problem)[4 * 2 + 3]));
}

TEST(KnownValues, LinearDividesOnlyInSmallProblems) {
  for (const int64_t nx : {127, 128}) {
    const Problem<double> p(kLinear, QOX_DF_BC_NONE, nx);
    const std::vector<double> c = coefficients(p);
    for (int64_t k = 0; k < p.pieces(); ++k) {
      const double rise = p.y[0][k + 1] - p.y[0][k], width = p.x[k + 1] - p.x[k];
      EXPECT_EQ(c[2 * k + 1], nx == 127 ? rise / width : rise * (1 / width));
    }
  }
}

// With a second derivative given at the left end, the slope there is 1.5 - 1 - 2^-54 on these data, and
// the Hyman and Hermite splines subtract the last term last, where it is not lost to rounding.
TEST(KnownValues, LeftSecondDerivativeRoundsInEachKindsOrder) {
  const struct {
    Kind kind;
    double slope;
  } cases[] = {{kAkima, 0.5}, {kBessel, 0.5}, {kHyman, 0.5 - 0x1p-54}, {kHermite, 0.5 - 0x1p-54}};
  for (const auto& [kind, slope] : cases) {
    for (const int64_t bc_type : {kSecondSlope, kSeconds}) {
      auto problem = on_integers<double>(kind, bc_type, {0, 1, 4, 9, 16});
      problem.bc = {0x1p-52, 0};
      problem.ic = {2, 4, 6};
      EXPECT_EQ(coefficients(problem)[1], slope) << kind.name << ' ' << bc_type;
    }
  }
}

// Zeros keep their signs through the end slopes: a flat not-a-knot end gives +0, and a free end with
// secant -0 gives -0, so that the last cell's c2 = (3 * -0 - slope) - 0 is +0.
TYPED_TEST_SUITE(InBothPrecisions, Precisions);

TYPED_TEST(InBothPrecisions, EndSlopesKeepTheSignOfZero) {
  using T = TypeParam;
  for (const Kind kind : {kAkima, kBessel, kHyman, kHermite}) {
    for (const bool uniform : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (uniform ? " uniform" : ""));
      auto flat = on_integers<T>(kind, QOX_DF_BC_NOT_A_KNOT, {0, 0, 0, 0, 0}, uniform);
      flat.ic = {0, 0, 0};
      EXPECT_FALSE(std::signbit(coefficients(flat)[1]));
      auto falling = on_integers<T>(kind, QOX_DF_BC_FREE_END, {0, 0, T(-0.0), 0, T(-0.0)}, uniform);
      falling.ic = {0, 0, 0};
      EXPECT_FALSE(std::signbit(coefficients(falling)[4 * 3 + 2]));
    }
  }
}

// Scaled by a power of two, data give their cubics scaled alike as long as nothing rounds below the normal
// numbers, also where the product of two secants does: rising secants stay rising, turning ones turn.
TYPED_TEST(InBothPrecisions, HymanSlopesOfTinyDataScaleWithThem) {
  using T = TypeParam;
  const T scale = pick<T>(0x1p-100f, 0x1p-1000);
  for (const bool uniform : {false, true}) {
    SCOPED_TRACE(uniform ? "uniform" : "irregular");
    const std::vector<T> y = {0, 1, 3, 2, 5, 4};
    std::vector<T> tiny;
    for (const T value : y) tiny.push_back(value * scale);
    const std::vector<T> plain = coefficients(on_integers<T>(kHyman, QOX_DF_BC_FREE_END, y, uniform));
    const std::vector<T> scaled = coefficients(on_integers<T>(kHyman, QOX_DF_BC_FREE_END, tiny, uniform));
    ASSERT_EQ(plain[4 * 1 + 1], T(1.5));
    for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(scaled[k], plain[k] * scale) << k;
  }
}

// With a second derivative M at breakpoint 1 and b at the left end, the first cell of zero data takes
// c3 = (M / 2 - b / 2) / 3, whose terms stay finite where M - b would not, and c1 = -c3 - b / 2.
TYPED_TEST(InBothPrecisions, DefaultCubicLeftSecondDerivativeHalvesBeforeSubtracting) {
  using T = TypeParam;
  constexpr T kMost = pick<T>(0x1p127f, 0x1p1023), kLeast = std::numeric_limits<T>::denorm_min();
  const struct {
    T inner, end, c3, c1;
  } cases[] = {
      {kMost, -kMost, pick<T>(0x1.555556p+125f, 0x1.5555555555555p+1021),
       pick<T>(0x1.555554p+124f, 0x1.5555555555556p+1020)},
      {3 * kLeast, 0, kLeast, -kLeast},
  };
  for (const auto& [inner, end, c3, c1] : cases) {
    for (const int64_t bc_type : {kSecondSlope, kSeconds}) {
      SCOPED_TRACE(testing::Message() << inner << ' ' << bc_type);
      auto problem = on_integers<T>(kDefaultCubic, bc_type, {0, 0, 0, 0});
      problem.bc = {end, 0};
      problem.ic = {inner, 0};
      const std::vector<T> c = coefficients(problem);
      EXPECT_EQ(c[3], c3);
      EXPECT_EQ(c[1], c1);
    }
  }
}

// The secants are 0, w, 1, 1, so the weights at breakpoint 2 add up to exactly w.
template <class T>
T akima_slope_with_weight(T w) {
  return coefficients(on_integers<T>(kAkima, QOX_DF_BC_NONE, {-w, -w, 0, 1, 2}))[4 * 2 + 1];
}

TEST(KnownValues, AkimaTakesThePlainMeanBelowItsThreshold) {
  EXPECT_EQ(akima_slope_with_weight(0.0), 0.5);
  EXPECT_NEAR(akima_slope_with_weight(std::nextafter(1e-10, 0)), 0.5, 1e-9);
  EXPECT_EQ(akima_slope_with_weight(1e-10), 1);
  EXPECT_NEAR(akima_slope_with_weight(1e-6f), 0.5, 1e-5);  // this float lies just below 1e-6
  EXPECT_EQ(akima_slope_with_weight(std::nextafter(1e-6f, 1.0f)), 1);
}

// On threads the interior cells that a worker forms in runs multiply by the rounded 1/h where the
// calling thread divides by h, and group c3 otherwise; the Akima and Bessel runs are of eight cells
// from the first cell whose slope needs no end condition, and the cells after the last run keep the
// quotients. Zigzag data of rise 5 on cells of width 7 have slopes 0 and tell all these forms apart.
TEST(KnownValues, WorkersMultiplyByReciprocalWidthsInTheirRuns) {
  const double q = 1.0 / 7, secant = 5.0 / 7;
  const double quotient_c2 = 3 * secant / 7, runs_c2 = 3 * (5 * q) * q;
  const double quotient_c3 = -2 * secant * (q * q), eights_c3 = -2 * (5 * q) * q * q,
               every_c3 = -2 * (5 * q) * (q * q);
  const struct {
    Kind kind;
    int64_t nx;
    int64_t cell;
    double c2, c3;
  } cases[] = {{kAkima, 600, 100, runs_c2, eights_c3},       {kAkima, 600, 596, quotient_c2, quotient_c3},
               {kBessel, 600, 100, runs_c2, eights_c3},      {kBessel, 600, 596, quotient_c2, quotient_c3},
               {kHermite, 600, 100, runs_c2, every_c3},      {kHermite, 600, 596, runs_c2, every_c3},
               {kAkima, 500, 100, quotient_c2, quotient_c3}, {kHermite, 500, 100, quotient_c2, quotient_c3}};
  for (const auto& [kind, nx, cell, c2, c3] : cases) {
    Problem<double> p(kind, QOX_DF_BC_FREE_END, nx);
    for (int64_t i = 0; i < nx; ++i) {
      p.x[i] = 7.0 * i;
      p.y[0][i] = 5.0 * (i % 2);
    }
    if (kind == kHermite) p.ic.assign(nx - 2, 0);
    const std::vector<double> c = coefficients(p);
    EXPECT_EQ(c[4 * cell + 2], c2) << kind.name << ' ' << nx << ' ' << cell;
    EXPECT_EQ(c[4 * cell + 3], c3) << kind.name << ' ' << nx << ' ' << cell;
  }
}

// In a worker's runs the Akima weights are weighed only above the bound, so that a total equal to it,
// or NaN from a NaN two breakpoints on, takes the plain mean there; elsewhere only a total below it does.
TEST(KnownValues, AkimaRunsWeighOnlyAboveTheBound) {
  const double mean = (1e-10 + 1) / 2;
  const struct {
    int64_t corner;
    bool nan_beyond;
    double slope;
  } cases[] = {{100, false, mean}, {596, false, 1}, {100, true, mean}};
  for (const auto& [corner, nan_beyond, slope] : cases) {
    // Secants 0, 1e-10, 1, 1 (or NaN) about the corner, so the weights there add up to 1e-10.
    Problem<double> p(kAkima, QOX_DF_BC_FREE_END, 600);
    for (int64_t i = 0; i < p.nx; ++i) {
      p.x[i] = i;
      p.y[0][i] = i < corner ? -1e-10 : double(i - corner);
    }
    if (nan_beyond) p.y[0][corner + 2] = NAN;
    EXPECT_EQ(coefficients(p)[4 * corner + 1], slope) << corner << ' ' << nan_beyond;
  }
}

// Between two straight runs the weights are rounding noise, and any change of formula shows in the slope.
TEST(KnownValues, AkimaSlopeIsContinuousAtACornerWhereBlocksMeet) {
  for (const int64_t corner : {2, 128, 2050, 2058}) {
    Problem<float> p(kAkima, QOX_DF_BC_FREE_END, 2062);
    for (int64_t i = 0; i < p.nx; ++i) p.y[0][i] = (i < corner ? 17 : 53) * (p.x[i] - p.x[corner]);
    const std::vector<float> c = coefficients(p);
    const float* left = &c[4 * (corner - 1)];
    const double h = p.x[corner] - p.x[corner - 1];
    EXPECT_NEAR(left[1] + h * (2 * left[2] + 3 * h * left[3]), c[4 * corner + 1], 1e-3) << corner;
  }
}

}  // namespace
}  // namespace qox::test
