// The scalar routine behind the rare elements of double CdfNorm. The kernels hand it only the ends of the
// range, so its polynomials and its exponential are tried here directly, on every range, against MPFR.
#include "vector_math/real/error_function/normal_cdf_rare.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>

namespace qox::vm {
namespace {

// The error of `result` in units of the last place of the exact cdfnorm(x), subnormal grid included.
double ulps_off(double x, double result) {
  mpfr_t exact, difference;
  mpfr_inits2(113, exact, difference, static_cast<mpfr_ptr>(nullptr));
  mpfr_sqrt_ui(exact, 2, MPFR_RNDN);
  mpfr_d_div(exact, -x, exact, MPFR_RNDN);
  mpfr_erfc(exact, exact, MPFR_RNDN);
  mpfr_div_2ui(exact, exact, 1, MPFR_RNDN);
  const int exponent = std::max(static_cast<int>(mpfr_get_exp(exact)) - 53, -1074);
  mpfr_set_d(difference, result, MPFR_RNDN);
  mpfr_sub(difference, difference, exact, MPFR_RNDN);
  mpfr_div_2si(difference, difference, exponent, MPFR_RNDN);
  const double ulps = std::fabs(mpfr_get_d(difference, MPFR_RNDN));
  mpfr_clears(exact, difference, static_cast<mpfr_ptr>(nullptr));
  return ulps;
}

TEST(NormalCdfRare, GivesTheEndsOfTheRangeAndTheirStatuses) {
  struct Case {
    double x, result;
    Status status;
  };
  constexpr double kInf = INFINITY;
  for (const auto& [x, result, status] : {Case{kInf, 1, kNoError},
                                          {-kInf, 0, kNoError},
                                          {0x1p-71, 0.5, kNoError},
                                          {-0.0, 0.5, kNoError},
                                          {8.292361075813595, 0.9999999999999999, kNoError},
                                          {std::nextafter(8.292361075813595, 9.0), 1, kNoError},
                                          {-38.485408335567335, 0x1p-1074, kNoError},
                                          {std::nextafter(-38.485408335567335, -39.0), 0, kUnderflow},
                                          {-37.5193793471445, 2.2250738585071436e-308, kNoError},
                                          {-37.74026543984266, 5.432309224866e-312, kNoError},
                                          {-20, 2.7536241186062337e-89, kNoError},
                                          {5, 0.9999997133484281, kNoError}}) {
    const Outcome<double> outcome = normal_cdf_rare(x);
    EXPECT_EQ(outcome.value, result) << x;
    EXPECT_EQ(outcome.status, status) << x;
  }
  EXPECT_TRUE(std::isnan(normal_cdf_rare(NAN).value));
}

// Every row of the table and both ways of scaling a subnormal result.
TEST(NormalCdfRare, IsWithinHalfAnUlpAndALittleEverywhere) {
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> anywhere(-38.485408335567335, 8.292361075813595), central(-3, 3);
  double worst = 0, worst_at = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 ? anywhere(random) : central(random);
    const double error = ulps_off(x, normal_cdf_rare(x).value);
    if (error > worst) worst = error, worst_at = x;
  }
  EXPECT_LT(worst, 0.51) << "at " << worst_at;
}

}  // namespace
}  // namespace qox::vm
