/*
 * Checks the scalar logarithm, floor and square root, at chosen special values and, for the
 * logarithm, against 128-bit MPFR results at random arguments. ln_error_in_ulps turns each
 * difference into units in the last place; the random test stops at the first error of 1 or more
 * and otherwise records the worst.
 */
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

#include <qox/scalar_math.h>

namespace {

double ln_error_in_ulps(double x) {
  MPFR_DECL_INIT(exact, 128);
  mpfr_set_d(exact, x, MPFR_RNDN);
  mpfr_log(exact, exact, MPFR_RNDN);
  // Rounding toward zero keeps a value just below a power of two from taking the next exponent.
  // For a logarithm in [1, 2) the exponent is 0, and an error of 2^-53 counts as 0.5.
  const int exponent = std::ilogb(mpfr_get_d(exact, MPFR_RNDZ));
  mpfr_sub_d(exact, exact, __ruddLn(x), MPFR_RNDN);
  return std::ldexp(std::fabs(mpfr_get_d(exact, MPFR_RNDN)), 52 - exponent);
}

TEST(ScalarMath, LnIsWithinOneUlp) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> unit(-1, 1);
  double worst = 0;
  for (int i = 0; i < 30000; ++i) {
    // Bit patterns from 1 to that of DBL_MAX are the positive finite numbers, without zero and
    // infinity.
    const double anywhere = std::bit_cast<double>(random() % std::bit_cast<uint64_t>(DBL_MAX) + 1);
    // The shift keeps 52 bits down to 3, so the subnormals come in many sizes.
    const double subnormal = std::bit_cast<double>((random() >> (12 + i % 50)) + 1);
    const double near_one = 1 + std::ldexp(unit(random), -(i % 32));
    for (const double x : {anywhere, subnormal, near_one, std::exp2(unit(random))}) {
      const double error = ln_error_in_ulps(x);
      ASSERT_LT(error, 1) << std::hexfloat << x;
      worst = std::max(worst, error);
    }
  }
  RecordProperty("worst_ulps", std::to_string(worst));
}

TEST(ScalarMath, LnAtTheEdges) {
  EXPECT_EQ(__ruddLn(1), 0);
  EXPECT_EQ(__ruddLn(2), 0.6931471805599453);
  EXPECT_EQ(__ruddLn(0.5), -0.6931471805599453);
  EXPECT_EQ(__ruddLn(DBL_TRUE_MIN), -744.4400719213812);
  // Positive zero gives the value of the smallest subnormal, but negative zero gives minus
  // infinity.
  EXPECT_EQ(__ruddLn(0.0), -744.4400719213812);
  EXPECT_EQ(__rudsLn(0.0f), -744.4400634765625f);
  EXPECT_EQ(__rudsLn(10.0f), static_cast<float>(M_LN10));
  EXPECT_EQ(__ruddLn(-0.0), -INFINITY);
  EXPECT_EQ(__ruddLn(INFINITY), INFINITY);
  for (const double x : {-1.0, -DBL_TRUE_MIN, -HUGE_VAL, double{NAN}})
    EXPECT_TRUE(std::isnan(__ruddLn(x))) << x;
}

TEST(ScalarMath, FloorAndSqrtAreExact) {
  for (const double size : {0.0, DBL_TRUE_MIN, 1e-300, 0.7, 1.0, 2.5, 0x1p51 + 0.5, 0x1p60, HUGE_VAL}) {
    for (const double x : {size, -size}) {
      // Comparing bits tells -0.0 from 0.0, which == does not.
      EXPECT_EQ(std::bit_cast<uint64_t>(__ruddFloor(x)), std::bit_cast<uint64_t>(std::floor(x))) << x;
    }
  }
  EXPECT_TRUE(std::isnan(__ruddFloor(NAN)));
  EXPECT_EQ(__ruddSqrt(2), M_SQRT2);
  EXPECT_TRUE(std::isnan(__ruddSqrt(-1)));
}

}  // namespace
