#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <mpfr.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <tuple>

#include "statistics/summary/samples.hpp"

namespace qox::test {
namespace {

double log_gamma_error_in_ulps(double x) {
  MPFR_DECL_INIT(exact, 128);
  int sign;
  mpfr_set_d(exact, x, MPFR_RNDN);
  mpfr_lgamma(exact, &sign, exact, MPFR_RNDN);
  if (!mpfr_regular_p(exact)) return __ruddLGamma(x) == mpfr_get_d(exact, MPFR_RNDN) ? 0 : kInf;
  const long ulp_exponent = mpfr_get_exp(exact) - 53;
  mpfr_sub_d(exact, exact, __ruddLGamma(x), MPFR_RNDN);
  return std::abs(std::ldexp(mpfr_get_d(exact, MPFR_RNDN), -ulp_exponent));
}

// f() with `bits` set in the MXCSR beside the caller's, which is put back after.
auto with_mxcsr_bits(unsigned bits, auto f) {
  fenv_t normal, mode;
  std::fegetenv(&normal);
  mode = normal;
  mode.__mxcsr |= bits;
  std::fesetenv(&mode);
  const auto result = f();
  std::fesetenv(&normal);
  return result;
}

TEST(LogGamma, IsWithinOneUlp) {
  std::vector<double> points{
      0, -0.0, 1, 2, -1, -1e10, -4503599627370495.5, 5e-324, -5e-324, 2.5599833278516383e305};
  // The ends of the intervals that have forms of their own, and their neighbours.
  for (const double end : {0.875, 1.25, 1.75, 2.25, 4.0, 8.0, 256.0, 512.0, 17.0, -2.6, -2.457, -2.5, -2.75,
                           -15.0, -17.0, -512.0}) {
    points.insert(points.end(), {std::nextafter(end, -kInf), end, std::nextafter(end, kInf)});
  }
  std::mt19937_64 random;
  std::uniform_real_distribution<double> unit;
  for (int i = 0; i < 2000; ++i) {
    points.insert(points.end(), {3 * unit(random), 60 * unit(random) - 30,
                                 std::exp2(2000 * unit(random) - 1000), -std::exp2(100 * unit(random) - 50)});
  }
  // The zeros lie about 1 / n! to either side of the pole at -n.
  points.insert(points.end(),
                {-2.7476826467274127, -2.4570247382208006, -3.1435808883499798, -3.9552942848585979});
  for (int n = 3; n <= 18; ++n) {
    for (int step = -100; step <= 100; ++step) {
      for (const int side : {-1, 1})
        points.push_back(-n + side * (1 + step * std::abs(step) * 3e-5) / std::tgamma(n + 1));
    }
  }
  double worst = 0;
  for (const double x : points) {
    const double error = log_gamma_error_in_ulps(x);
    ASSERT_LE(error, 1) << std::hexfloat << x;
    worst = std::max(worst, error);
  }
  RecordProperty("worst_ulps", std::to_string(worst));
  for (const double x : {2.5599833278516387e305, kInf, -kInf}) EXPECT_EQ(__ruddLGamma(x), kInf);
  EXPECT_TRUE(std::isnan(__ruddLGamma(kNan)));
}

// The forms about 1 and 2 have no constant term, so both zeros come out exactly.
TEST(LogGamma, IsExactlyZeroAtOneAndTwo) {
  for (const double x : {1.0, 2.0}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ruddLGamma(x);
    EXPECT_TRUE(result == 0 && !std::signbit(result)) << x;
    EXPECT_FALSE(std::fetestexcept(FE_INEXACT)) << x;
  }
}

TEST(ChiSquare, AgreesWithBoost) {
  for (const double nu : {0.5, 1.0, 2.0, 3.0, 8.0, 31.0, 100.0, 1000.0}) {
    const boost::math::chi_squared_distribution<long double> exact(nu);
    for (const double p : {0.001, 0.05, 0.3, 0.5, 0.7, 0.9, 0.975, 0.999, 1 - 1e-12}) {
      SCOPED_TRACE(testing::Message() << "nu " << nu << ", p " << p);
      const double x = quantile(exact, p);
      EXPECT_NEAR(__ruddChi2CDF(nu, x) / cdf(exact, x), 1, nu <= 100 ? 3e-14 : 4e-13);
      EXPECT_NEAR(__ruddChi2PDF(nu, x) / pdf(exact, x), 1, 2.1e-11 * nu);
      EXPECT_NEAR(__ruddChi2ICDF(nu, p) / x, 1, p < 0.05 ? 6e-12 : nu < 1 ? 5e-14 : 2e-14);
    }
  }
}

// The upper tail 1 - p holds a small p only to 2^-54, and below about 1e-14 not at all, so that the quantile
// of a small probability is found on the lower tail.
TEST(ChiSquare, QuantileOfASmallProbabilityAgreesWithBoost) {
  for (const double nu : {0.5, 1.0, 3.0, 10.0, 100.0, 1e4, 1e6}) {
    for (const double p : {5e-324, 1e-300, 1e-100, 1e-20, 1e-14, 1e-9, 7e-6}) {
      SCOPED_TRACE(testing::Message() << "nu " << nu << ", p " << p);
      const auto exact =
          static_cast<double>(2 * boost::math::gamma_p_inv(0.5L * nu, static_cast<long double>(p)));
      EXPECT_NEAR(__ruddChi2ICDF(nu, p), exact, std::max(5e-13 * exact, 0x1p-1073));
    }
  }
}

// Below a root of 1, Q of a tiny shape comes from 1 - P, whose rounding is far larger than the slope a
// times the root can carry; the quantile then rests on the small-shape form of P. Probabilities near 1 give
// roots on both sides of 1, and near the shapes where 0.2222 / nu overflows.
TEST(ChiSquare, QuantileOfATinyShapeAgreesWithBoost) {
  for (const double nu : {0x1p-1073, 1e-309, 1e-300, 1e-18, 1e-15, 5.8e-11, 2e-7, 4.7e-7}) {
    for (const double p : {0.5, 0.9, 1 - 1e-9, 1 - 1e-10, 1 - 1e-12, 1 - 0x1p-40, 1 - 1e-14, 1 - 0x1p-53}) {
      SCOPED_TRACE(testing::Message() << "nu " << nu << ", 1 - p " << 1 - p);
      const auto exact = static_cast<double>(2 * boost::math::gamma_q_inv(0.5L * nu, 1.0L - p));
      EXPECT_NEAR(__ruddChi2ICDF(nu, p), exact, std::max(1e-13 * exact, 0x1p-1073));
    }
  }
}

// Against the incomplete gamma functions in long double, every result holds ten digits: the density of its
// value, the distribution function of its smaller tail (of the upper one only down to 1e-4, as a double near
// 1 holds no less) and the quantile of x. The shapes reach every form, on either side of each change of form.
TEST(ChiSquare, HoldsTenDigitsAtEveryShape) {
  namespace policies = boost::math::policies;
  using Patient = policies::policy<policies::max_series_iterations<100000000>,
                                   policies::overflow_error<policies::ignore_error>>;
  for (const double nu : {1e-3, 0.0143, 0.1, 1.0, 4.97, 4.98, 6.4, 6.5, 100.0, 47103.9, 47104.0, 51199.9,
                          51200.0, 0x1.fffffp18, 0x1p19, 1e9, 0x1p36, 0x1.fffffp43}) {
    SCOPED_TRACE(testing::Message() << "nu " << nu);
    const long double a = 0.5L * nu, sigma = std::sqrt(2 * nu);
    // Far below the mean of a large shape P lies below every double, and the reference gives up.
    std::vector<double> xs;
    if (nu < 100) xs = {1e-300, 1e-20, 0.5, 3.0, 40.0};
    for (int k = -16; k <= 16; ++k) xs.push_back(nu + k * sigma / 2);
    for (const double x : xs) {
      if (!(x > 0)) continue;
      const long double half = 0.5L * x, lower = boost::math::gamma_p(a, half, Patient());
      const long double upper = boost::math::gamma_q(a, half, Patient());
      const long double density = boost::math::gamma_p_derivative(a, half, Patient()) / 2;
      const long double tail = lower <= 0.5L ? lower : std::max(upper, 1e-4L);
      if (lower > 1e-300L) {
        EXPECT_LE(std::abs(__ruddChi2CDF(nu, x) - lower), 1e-10L * tail) << x;
      }
      if (density > 1e-300L && density < 1e300L) {
        EXPECT_LE(std::abs(__ruddChi2PDF(nu, x) - density), 1e-10L * density) << x;
      }
    }
    for (const double p :
         {1e-300, 1e-20, 1e-5, 0x1.02p-17, 0.005, 0x1p-7, 0.3, 0.5, 0.9, 1 - 1e-5, 1 - 1e-10}) {
      const long double exact =
          p <= 0.5 ? 2 * boost::math::gamma_p_inv(a, static_cast<long double>(p), Patient())
                   : 2 * boost::math::gamma_q_inv(a, 1 - static_cast<long double>(p), Patient());
      if (exact > 0x1p-1022L) {
        EXPECT_LE(std::abs(__ruddChi2ICDF(nu, p) - exact), 1e-10L * exact) << p;
      }
    }
  }
  // Above the shapes where the terms of the exponents pass 2^18, their rounding took the sums past 1e-10 at
  // the first point, and the density's exponent with the full constant at the second.
  for (const auto& [nu, x] : {std::pair{0x1.bd59ade42d115p+15, 0x1.c1398917d0a78p+15},
                              {0x1.baf1f6158f457p+15, 0x1.c88340940a35ep+15}}) {
    const long double a = 0.5L * nu, half = 0.5L * x;
    const long double lower = boost::math::gamma_p(a, half), upper = boost::math::gamma_q(a, half);
    const long double density = boost::math::gamma_p_derivative(a, half) / 2;
    EXPECT_LE(std::abs(__ruddChi2CDF(nu, x) - lower), 1e-10L * std::min(lower, std::max(upper, 1e-4L))) << nu;
    EXPECT_LE(std::abs(__ruddChi2PDF(nu, x) - density), 1e-10L * density) << nu;
  }
}

// Below nu = 1e-3, P lies near 1 at every x from 1e-300 on, and the upper tail near nu E1(x / 2) / 2 is held
// against 1e-4, that is P to 1e-14. At the least shapes the written factor underflowed, or its exponent near
// ln Gamma(a) was rounded too coarsely for that; the density vanished where the half of nu rounds to zero;
// and the search on the upper tail lost about 2e-15 / nu of a quantile below 2.
TEST(ChiSquare, HoldsTenDigitsAtTinyShapes) {
  for (const double nu : {0x1p-1074, 0x1p-1073, 0x1p-1030, 0x1p-1022, 1e-300, 1e-100, 2.4e-28, 1e-10, 5.3e-7,
                          1e-6, 2.4e-6, 3.8e-5, 1e-3}) {
    SCOPED_TRACE(testing::Message() << "nu " << nu);
    const long double a = 0.5L * nu;
    for (const double x : {1e-300, 1e-20, 0.01, 0.316, 1.0, 2.0, 3.0, 40.0}) {
      const long double half = 0.5L * x, lower = boost::math::gamma_p(a, half);
      const long double upper = boost::math::gamma_q(a, half);
      const long double density = boost::math::gamma_p_derivative(a, half) / 2;
      EXPECT_LE(std::abs(__ruddChi2CDF(nu, x) - lower), 1e-10L * std::max(upper, 1e-4L)) << x;
      if (density > 0x1p-1022L) {
        EXPECT_LE(std::abs(__ruddChi2PDF(nu, x) - density), 1e-10L * density) << x;
      }
    }
    for (const double p : {0.5, 0.99, 0.99995, 1 - 1e-6, 1 - 1e-7, 1 - 1e-10}) {
      const long double exact = 2 * boost::math::gamma_q_inv(a, 1 - static_cast<long double>(p));
      EXPECT_LE(std::abs(__ruddChi2ICDF(nu, p) - exact), std::max(1e-10L * exact, 0x1p-1074L)) << p;
    }
  }
}

// Just below each change of form the written arithmetic stands, bit for bit.
TEST(ChiSquare, KeepsTheWrittenFormBelowEachChange) {
  const double nu = 0x1.8fffcp15;
  EXPECT_EQ(__ruddChi2CDF(nu, 0x1.91a8p+15), 0x1.7e4c17f316662p-1);
  EXPECT_EQ(__ruddChi2CDF(nu, 0x1.8a5p+15), 0x1.6f1e1ce71ef04p-7);
  EXPECT_EQ(__ruddChi2PDF(4.97, 3), 0x1.3d282c0041779p-3);
  EXPECT_EQ(__ruddChi2ICDF(0x1.fffffffffffffp18, 0.3), 0x1.ff79a1fa9f606p+18);
  EXPECT_EQ(__ruddChi2ICDF(6.5, 1e-3), 0x1.efec54a589875p-2);
  EXPECT_EQ(__ruddChi2ICDF(6.4, 0x1p-7), 0x1.dbb3041a22df2p-1);
  EXPECT_EQ(__ruddChi2CDF(0x1p-89, 0.01), 0x1.fffffffffffffp-1);
  EXPECT_EQ(__ruddChi2ICDF(0x1p-13, 1 - 1e-6), 0x1.693b0791dedbcp+2);
}

// The series of a tiny shape, rounded, can pass 1 by a few units where the upper tail is far smaller.
TEST(ChiSquare, DistributionFunctionStaysWithinZeroAndOne) {
  EXPECT_EQ(__ruddChi2CDF(0x1.79ca10c924223p-67, 0x1.d27bb807919p-33), 1);
  EXPECT_EQ(__ruddChi2CDF(0x1.79ca10c924223p-67, 0x1.714c9c5b0b6afp-28), 1);
  EXPECT_EQ(__ruddChi2CDF(0x1p-1000, 1), 1);
}

uint16_t x87_control_word() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}
void load_x87_control_word(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// ln Gamma runs on the x87 unit; at a caller's precision of 24 bits the distribution function and the density
// near nu = 2^44 came out infinite and the quantile near 2^19 far off. Every result is that of 64 bits, and
// the caller's word comes back.
TEST(ChiSquare, TakesTheX87PrecisionItNeeds) {
  struct Call {
    double (*function)(double, double);
    double nu, argument;
  };
  std::vector<Call> calls{{__ruddChi2CDF, 0x1.ffffffffffep+43, 0x1.fffe46c3ef115p+43},
                          {__ruddChi2PDF, 0x1.ffffffffffep+43, 0x1.fffe46c3ef115p+43},
                          {__ruddChi2CDF, 0x1p-1022, 0x1p-1022},
                          {__ruddChi2PDF, 3, 2}};
  for (const double p : {0x1p-57, 1e-9, 0.3, 0.5}) calls.push_back({__ruddChi2ICDF, 0x1p19 - 8, p});
  const uint16_t standard = x87_control_word();
  for (const Call& call : calls) {
    const double expected = call.function(call.nu, call.argument);
    for (const uint16_t word : {0x007F, 0x027F}) {
      load_x87_control_word(word);
      const double result = call.function(call.nu, call.argument);
      const uint16_t after = x87_control_word();
      load_x87_control_word(standard);
      EXPECT_EQ(result, expected) << std::hexfloat << call.nu << " " << call.argument << " at " << word;
      EXPECT_EQ(after, word);
    }
  }
}

// Wilson and Hilferty's cube-root normal form, whose error falls as 1 / nu: below 6e-13 of the smaller tail
// from nu = 2^47 on. The cube root is taken as expm1(log1p(d) / 3), which keeps the digits of a small d = x /
// nu - 1.
long double cube_root_normal_z(double nu, double x) {
  const long double d = (static_cast<long double>(x) - nu) / nu, spread = 2 / (9.0L * nu);
  return (std::expm1(std::log1p(d) / 3) + spread) / std::sqrt(spread);
}

long double cube_root_normal_quantile(double nu, double p) {
  const long double z = -std::sqrt(2.0L) * boost::math::erfc_inv(2.0L * p), spread = 2 / (9.0L * nu);
  const long double root = 1 - spread + z * std::sqrt(spread);
  return nu * root * root * root;
}

// From nu = 2^44 the exponent of the common factor, a difference of two terms near a ln a, is rounded too
// coarsely for the sums, which would also take millions of terms: the distribution function erred by 5% and
// more and fell as x grew, from 2^47 it left [0, 1], and the quantile took the side of the mean that its
// probability gives, after seconds. In every rounding, near the least such shape and far beyond it, both
// agree with the cube-root normal form. The quantile's search over the sums erred by more than the 2 / 3
// between the median and the mean from nu near 2^32: from 2^30 it keeps to a billionth of a standard
// deviation of the normal form, whose own error there is near 3e-11 of one for these probabilities.
TEST(ChiSquareDeathTest, LargeShapesAgreeWithTheCubeRootNormalForm) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto all_agree = [] {
    alarm(30);
    int failures = 0;
    for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      for (const double nu : {0x1p44, 0x1.306fe0a31b715p+44, 0x1.172b83c7d517bp+46, 0x1.8p46, 0x1p47, 1e15,
                              0x1p53, 0x1p54, 0x1.3b822ad962125p+63, 0x1p80}) {
        double previous = 0;
        for (const double z : {-8.0, -3.0, -1.0, 0.0, 0.125, 0.25, 0.5, 1.5, 3.0, 6.0}) {
          const double x = nu + z * std::sqrt(2 * nu);
          const long double s = cube_root_normal_z(nu, x);
          const long double lower = 0.5L * std::erfc(-s / std::sqrt(2.0L));
          const long double upper = 0.5L * std::erfc(s / std::sqrt(2.0L));
          std::fesetround(rounding);
          const double cdf = __ruddChi2CDF(nu, x);
          std::fesetround(FE_TONEAREST);
          // A result near 1 holds its upper tail only to its last place, and the form errs as 1 / nu.
          const long double tolerance =
              1e-12L * std::max(1.0, 0x1p47 / nu) * std::min(lower, upper) + 0x1p-52L * lower;
          if (!(std::abs(cdf - lower) <= tolerance) || cdf < previous) {
            std::fprintf(stderr, "CDF(%a, %a) = %.17g, expected %.17Lg, rounding %d\n", nu, x, cdf, lower,
                         rounding);
            ++failures;
          }
          previous = cdf;
        }
        for (const double p : {1e-300, 1e-17, 0x1.fffffffffffffp-18, 0x1p-17, 0.3, 0.5, 0.9, 1 - 1e-10}) {
          const long double exact = cube_root_normal_quantile(nu, p);
          std::fesetround(rounding);
          const double x = __ruddChi2ICDF(nu, p);
          std::fesetround(FE_TONEAREST);
          if (!(std::abs(x - exact) < 1e-15L * exact)) {
            std::fprintf(stderr, "ICDF(%a, %a) = %.17g, expected %.17Lg, rounding %d\n", nu, p, x, exact,
                         rounding);
            ++failures;
          }
        }
      }
      for (const double nu : {0x1p30, 0x1.4p32, 0x1.fffffffffffffp43}) {
        for (const double p : {0.3, 0.45, 0.5, 0.55, 0.9}) {
          const long double exact = cube_root_normal_quantile(nu, p);
          std::fesetround(rounding);
          const double x = __ruddChi2ICDF(nu, p);
          std::fesetround(FE_TONEAREST);
          if (!(std::abs(x - exact) < 1e-9L * std::sqrt(2 * nu) + 1e-15L * exact)) {
            std::fprintf(stderr, "ICDF(%a, %a) = %.17g, expected %.17Lg, rounding %d\n", nu, p, x, exact,
                         rounding);
            ++failures;
          }
        }
      }
    }
    const double just_above_mean = 1000000000000620.2;
    if (!(__ruddChi2CDF(1e15, just_above_mean) >= 0.5 && __ruddChi2CDF(1e15, just_above_mean) <= 1))
      ++failures;
    return failures;
  };
  EXPECT_EXIT(std::_Exit(all_agree()), testing::ExitedWithCode(0), "");
}

TEST(ChiSquare, EndsForEveryArgument) {
  EXPECT_EQ(__ruddChi2CDF(3, 0), 0);
  EXPECT_EQ(__ruddChi2CDF(3, kInf), 1);
  EXPECT_EQ(__ruddChi2PDF(1, 0), 0);
  EXPECT_EQ(__ruddChi2PDF(3, kInf), 0);
  for (const double nu : {1e5, 1e15, kInf}) EXPECT_EQ(__ruddChi2PDF(nu, 1e-300), 0) << nu;
  EXPECT_EQ(__ruddChi2ICDF(3, 1), kInf);
  EXPECT_EQ(__ruddChi2ICDF(3, -1), 0);
  EXPECT_TRUE(std::isnan(__ruddChi2CDF(3, kNan)));
  EXPECT_TRUE(std::isnan(__ruddChi2ICDF(3, kNan)));
  for (const double nu : {0.0, kInf, kNan}) EXPECT_TRUE(std::isnan(__ruddChi2ICDF(nu, 0.5)));
  for (const double nu : {1e-320, 1e-5, 3.0, 1e18, 1e300}) {
    EXPECT_FALSE(__ruddChi2CDF(nu, nu) < 0);
    for (const double p : {1e-300, 0.5, 1 - 0x1p-53}) EXPECT_FALSE(__ruddChi2ICDF(nu, p) < 0);
  }
}

// Where the half of nu is zero, as at the least shape or under flushing at the least normal one, the upper
// tail lies below every double and the density is nu e^(-x / 2) / (2 x). A shape that the caller's DAZ reads
// as zero gives what nu = 0 gives.
TEST(ChiSquare, DistributionFunctionAndDensityOfAShapeWhoseHalfIsZero) {
  for (const auto& [nu, flush] :
       {std::pair{0x1p-1074, 0u}, {0x1p-1022, 0x8000u}, {0x1p-1074, 0x8040u}, {0.0, 0u}}) {
    SCOPED_TRACE(testing::Message() << "nu " << nu << ", flushing " << flush);
    const bool zero = nu == 0 || flush & 0x40;
    for (const double x : {1e-300, 1e-20, 1.0, 40.0}) {
      const double cdf = with_mxcsr_bits(flush, [&] { return __ruddChi2CDF(nu, x); });
      const double pdf = with_mxcsr_bits(flush, [&] { return __ruddChi2PDF(nu, x); });
      const long double density = nu * std::exp(-0.5L * x) / (2 * x);
      EXPECT_EQ(cdf, zero ? 0 : 1) << x;
      EXPECT_LE(std::abs(pdf - (zero ? 0 : density)), 1e-10L * density + 0x1p-1074L) << x;
    }
  }
}

// Half of an x below the normal range is rounded: to zero at the least subnormal, or under the caller's
// flushing below 2^-1021, where P is x^a / Gamma(1 + a) and no zero; inexactly at an odd subnormal, which
// moved P by a times its relative error. P comes to ten digits of its smaller tail at each.
TEST(ChiSquare, DistributionFunctionWhereTheHalfOfXIsRounded) {
  for (const auto& [nu, x, flush] : {std::tuple{1e-3, 0x1p-1074, 0u},
                                     {0.1, 0x1p-1074, 0u},
                                     {1.0, 0x1p-1074, 0u},
                                     {1e-20, 0x1p-1074, 0u},
                                     {1e-3, 0x1p-1022, 0x8000u},
                                     {1.0, 0x1.8p-1022, 0x8000u},
                                     {1e-10, 1e-310, 0x8000u},
                                     {1.0, 3 * 0x1p-1074, 0u},
                                     {1.5, 5 * 0x1p-1074, 0u},
                                     {1.0, 0x1p-1074, 0x2000u}}) {
    SCOPED_TRACE(testing::Message() << "nu " << nu << ", x " << x << ", mode " << flush);
    const double cdf = with_mxcsr_bits(flush, [&] { return __ruddChi2CDF(nu, x); });
    const long double a = 0.5L * nu, half = 0.5L * x;
    const long double lower = boost::math::gamma_p(a, half), upper = boost::math::gamma_q(a, half);
    EXPECT_LE(std::abs(cdf - lower), 1e-10L * std::min(lower, std::max(upper, 1e-4L)));
  }
}

// Half of the least shape rounds to zero, and under flushing to zero so does half of the least normal one,
// where the search for an upper end of the bracket would never end; the caller's DAZ reads the least shape
// itself as zero. The quantile lies below half the least subnormal number for every probability.
TEST(ChiSquareDeathTest, QuantileEndsAtAShapeWhoseHalfIsZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto all_as_exact = [] {
    alarm(10);
    bool same = true;
    for (const auto& [nu, flush] : {std::pair{0x1p-1074, 0u}, {0x1p-1022, 0x8000u}, {0x1p-1074, 0x8040u}}) {
      for (const double p : {1e-300, 0.3, 0.5, 0.9, 1 - 0x1p-53}) {
        const double exact = static_cast<double>(2 * boost::math::gamma_p_inv(0.5L * nu, p));
        const double x = with_mxcsr_bits(flush, [&] { return __ruddChi2ICDF(nu, p); });
        same = same && x == exact && std::signbit(x) == std::signbit(exact);
      }
    }
    return same;
  };
  EXPECT_EXIT(std::_Exit(all_as_exact() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The caller's floating-point settings: the MXCSR, flags clear, and the x87 control word.
struct FpSetting {
  uint32_t mxcsr;
  uint16_t x87;
};

// Every pair of SSE and x87 roundings; the caller's FTZ and DAZ, together and apart, in each rounding; and
// x87 precisions of 24 and 53 bits.
std::vector<FpSetting> every_setting() {
  std::vector<FpSetting> settings;
  for (uint32_t sse = 0; sse < 4; ++sse) {
    for (uint16_t x87 = 0; x87 < 4; ++x87)
      settings.push_back({0x1F80 | sse << 13, uint16_t(0x037F | x87 << 10)});
    for (const uint32_t flush : {0x8040u, 0x0040u, 0x8000u})
      settings.push_back({0x1F80 | flush | sse << 13, uint16_t(0x037F | sse << 10)});
    for (const uint16_t precision : {0x0000, 0x0200})
      settings.push_back({0x1F80 | sse << 13, uint16_t(0x007F | precision | sse << 10)});
  }
  return settings;
}

struct Outcome {
  double value;
  uint32_t sse_flags;
};

// f(nu, argument) under the setting, with the MXCSR flags that it raised; both words are put back after.
Outcome under(FpSetting setting, double (*f)(double, double), double nu, double argument) {
  uint32_t callers_mxcsr, flags;
  uint16_t callers_x87;
  asm volatile("stmxcsr %0" : "=m"(callers_mxcsr) : : "memory");
  asm volatile("fnstcw %0" : "=m"(callers_x87) : : "memory");
  asm volatile("fldcw %0" : : "m"(setting.x87) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(setting.mxcsr) : "memory");
  const double value = f(nu, argument);
  asm volatile("stmxcsr %0" : "=m"(flags) : : "memory");
  asm volatile("ldmxcsr %0" : : "m"(callers_mxcsr) : "memory");
  asm volatile("fldcw %0" : : "m"(callers_x87) : "memory");
  return {value, flags & 0x3F};
}

// The half of an odd subnormal shape m 2^-1074 is rounded, by 1 / m of itself, in every rounding, and so
// is the half of the least one upwards; the written density took that error whole, 2.0 for 1.5 at the
// first case. Near m = 10^10 it still passed 1e-10 (the last but one case); above, the written form holds.
TEST(ChiSquare, DensityOfASubnormalShapeWhoseHalfIsRounded) {
  for (const auto& [units, x] : {std::pair{uint64_t{3}, 0x1p-1074},
                                 {3, 0x1p-1060},
                                 {5, 0x1p-1060},
                                 {3, 1e-100},
                                 {1, 0x1p-1074},
                                 {1, 0x1p-1070},
                                 {9998527265, 1e-300},
                                 {10040000001, 1e-300}}) {
    const double nu = units * 0x1p-1074;
    const long double exact = nu * std::exp(-0.5L * x) / (2.0L * x);
    for (const FpSetting setting : every_setting()) {
      const double density = under(setting, __ruddChi2PDF, nu, x).value;
      // The caller's DAZ reads such a shape as zero, whose density is 0.
      const long double expected = setting.mxcsr & 0x40 ? 0 : exact;
      EXPECT_LE(std::abs(density - expected), 1e-10L * expected)
          << units << " units, x " << x << ", MXCSR " << std::hex << setting.mxcsr << ", x87 " << setting.x87;
    }
  }
}

// Far below the mean of a large shape, rounding upwards or toward zero can leave lambda = x / nu at 0, or the
// caller's flushing take it there, while x - nu stays above -nu; e^-w underflowed too, and the density was
// 0 / 0, a NaN that raised the invalid flag. It lies below 10^-1000000.
TEST(ChiSquare, DensityFarBelowTheMeanOfALargeShapeIsZero) {
  for (const auto& [nu, x] : {std::pair{0x1p20, 0x1p-1064},
                              {0x1.86ap+16, 0x0.0000000004p-1022},
                              {0x1p40, 0x0.0000000004p-1022},
                              {0x1.62aa43ad8892dp+27, 0x1.56e1fc2f8f359p-997},
                              {0x1p60, 0x1p-1000}}) {
    for (const FpSetting setting : every_setting()) {
      const Outcome density = under(setting, __ruddChi2PDF, nu, x);
      EXPECT_TRUE(density.value == 0 && !std::signbit(density.value) && !(density.sse_flags & 1))
          << std::hexfloat << nu << " " << x << " gives " << density.value << std::hex << ", MXCSR "
          << setting.mxcsr << ", x87 " << setting.x87 << ", flags " << density.sse_flags;
    }
  }
}

// Below a shape of 2^-45, ln Gamma(a) passes 32 and the written factor, near a e^-x, carries its rounding to
// 2^-47 whole into a P near 1: rounding downwards, or toward zero on both units, the first two cases were
// 1.07e-10 and 1.7e-10 of the upper tail's floor of 1e-4 off, and the last 2.06e-10. The form taken instead
// underflows on its way, rounding toward zero in the last case: a P near 1 raises no underflow.
TEST(ChiSquare, DistributionFunctionOfATinyShapeInEveryRounding) {
  for (const auto& [nu, x] : {std::pair{0x1.02058a3b1f986p-89, 0x1.6900efbc374d9p-197},
                              {0x1.059af57cf7d6dp-48, 0x1.bf7caff55b4f8p-22},
                              {0x1.c179602c24c06p-48, 0x1.ff684c507c0f2p-46},
                              {0x1.637ed0db99d2fp-48, 0x1.5fcfdde96abc6p-41}}) {
    const long double a = 0.5L * nu, half = 0.5L * x;
    const long double lower = boost::math::gamma_p(a, half), upper = boost::math::gamma_q(a, half);
    for (const FpSetting setting : every_setting()) {
      const Outcome cdf = under(setting, __ruddChi2CDF, nu, x);
      EXPECT_LE(std::abs(cdf.value - lower), 1.1e-10L * std::max(upper, 1e-4L))
          << std::hexfloat << nu << " " << x << std::hex << ", MXCSR " << setting.mxcsr << ", x87 "
          << setting.x87;
      EXPECT_EQ(cdf.sse_flags & 0x12, 0u) << std::hexfloat << nu << " " << x << std::hex << ", MXCSR "
                                          << setting.mxcsr << ", x87 " << setting.x87;
    }
  }
}

// Where the written arithmetic stands its flags stand too: the distribution function's clamp to 1 compared a
// subnormal P, and the quantile's test of a subnormal shape came before that of a NaN probability, each
// raising the denormal flag that the written steps do not.
TEST(ChiSquare, RaisesNoDenormalFlagOfItsOwn) {
  const double nu = 0x1.85dca814cb49ap+11, x = 0x1.f67f1137084adp+9;
  const Outcome cdf = under({0x1F80, 0x037F}, __ruddChi2CDF, nu, x);
  EXPECT_EQ(cdf.value, 0x0.01d9075ee9cd2p-1022);
  EXPECT_EQ(cdf.sse_flags, 0x30u);
  for (const FpSetting setting : every_setting()) {
    EXPECT_FALSE(under(setting, __ruddChi2CDF, nu, x).sse_flags & 2) << std::hex << setting.mxcsr;
    for (const double shape : {0x1p-1074, 0x1.8p-1073, 0x0.fffffffffffffp-1022}) {
      const Outcome quantile = under(setting, __ruddChi2ICDF, shape, kNan);
      EXPECT_TRUE(std::isnan(quantile.value) && quantile.sse_flags == 0)
          << std::hexfloat << shape << std::hex << ", MXCSR " << setting.mxcsr << ", flags "
          << quantile.sse_flags;
    }
  }
}

}  // namespace
}  // namespace qox::test
