// The chi-square distribution, through the regularised incomplete gamma functions P and Q = 1 - P of shape
// a = nu / 2 at x / 2.

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <utility>

#include <qox/summary.h>

#include "common/fp_environment.hpp"
#include "common/simd.hpp"
#include "statistics/summary/vector_kernels.hpp"

namespace qox::summary {
namespace {

constexpr double kNan = kQuietNan<double>;
constexpr double kTolerance = 9.999999999999999e-16;
constexpr double kLeastExponent = -709.7827129;
constexpr double kLarge = 4503599627185248.0;      // about 2^52
constexpr double kSmall = 2.2204460491251566e-16;  // about its inverse

double ln(double x) { return evaluate(qox_vyx_kernel_dLn_ttab, x); }
double exp(double x) { return evaluate(qox_vyx_kernel_dExp_ttab, x); }

// x^a e^-x / Gamma(a). At an infinite x the logarithm of the factor would be infinity minus infinity, a NaN
// that P and Q would pass on; the factor's limit there is 0, which makes P 1 and Q 0.
double common_factor(double a, double x) {
  if (is_infinite(x) && is_finite(a)) return 0;
  const double exponent = ln(x) * a - (__ruddLGamma(a) + x);
  return exponent < kLeastExponent ? 0 : exp(exponent);
}

// Near the mean the series and the fraction take about 4 sqrt(a) terms, and they end while each 1 added moves
// the series' denominator a + k, or the fraction's 1 - a + k. From a shape of about 2^53 on, adding 1 may
// leave it where it was; it then stands still, and near the mean the terms shrink too slowly to end in any
// useful time. Only where it stands still does either give up, with NaN, after 2^20 terms. The distribution
// function from a shape of 25600 on, and the quantile from 2^18, take the expansion about the mean below and
// never reach the sums; the bound stays as their backstop.
constexpr int64_t kMostTerms = 1 << 20;

// The sum of x^k / ((a + 1) ... (a + k)) over k >= 0, which P(a, x) = x^a e^-x / Gamma(a + 1) times.
double series_sum(double a, double x) {
  double denominator = a, term = 1, sum = 1;
  for (int64_t k = 1;; ++k) {
    const double previous = std::exchange(denominator, denominator + 1);
    term = term * x / denominator;
    sum += term;
    if (!(term / sum > kTolerance)) return sum;
    if (denominator == previous && k >= kMostTerms) return kNan;
  }
}

// P, by its power series.
double lower_series(double a, double x) {
  const double factor = common_factor(a, x);
  if (factor == 0) return 0;
  return series_sum(a, x) * factor / a;
}

// Q, by its continued fraction.
double upper_fraction(double a, double x) {
  const double factor = common_factor(a, x);
  if (factor == 0) return 0;
  double y = 1 - a, z = x + y + 1;
  F64x2 older{1, x}, newer{x + 1, z * x};  // convergents, as numerator and denominator
  double value = newer[0] / newer[1];
  for (int64_t k = 1;; ++k) {
    const double previous_y = y;
    y += 1;
    z += 2;
    older = std::exchange(newer, newer * z - older * (y * k));
    if (newer[1] != 0) {
      const double previous = std::exchange(value, newer[0] / newer[1]);
      if (!(magnitude((previous - value) / value) > kTolerance)) return value * factor;
    }
    if (magnitude(newer[0]) > kLarge) {
      older *= kSmall;
      newer *= kSmall;
    }
    if (y == previous_y && k >= kMostTerms - 1) return kNan;
  }
}

// Below this shape, nu below 2^-89, the written factor loses P near 1. There ln Gamma(a), near -ln a, or its
// sum with x may reach 64, where either is rounded to 2^-46; the factor, near a e^-x, takes that error whole,
// and P, its quotient by a, with it. Where the smaller tail is the upper one and lies below 1e-4, 1e-10 of
// that allows P only 1e-14: over x from 1e-300 to 2 and nu 40 to a decade, P was off by up to 1.4e-10 of it
// from nu = 2.4e-28 down, and by 6.4e-11 at most above 2^-89. Lower still the factor underflows: at every
// subnormal nu P came out 0, and at nu = 2^-1074, whose half rounds to zero, 0 at every x. Yet below this
// shape P is 1 to every digit at every positive x, since Q(a, x) = a E1(x) + O(a^2) lies below 745 a for
// every x from 2^-1075 on, under 2^-80.
constexpr double kLeastShapeWithAnUpperTail = 0x1p-90;

double lower_gamma(double a, double x) {
  if (x <= 0 || a <= 0) return 0;
  return x > 1 && x > a ? 1 - upper_fraction(a, x) : lower_series(a, x);
}

// P(a, x / 2) where x / 2 falls below the normal range and is rounded: where the half rounds to zero, as at
// x = 2^-1074, or the caller's flushing takes it, as it takes every half of an x below 2^-1021, the written P
// is 0 where it is x^a / Gamma(1 + a), 0.69 at nu = 1e-3 and x = 2^-1074; where an odd subnormal x is halved
// inexactly, P moves by a times the half's relative error, up to 2^-1074 / x. There e^-y and the series' sum
// are 1 to every digit, and P = exp(a (ln x - ln 2) - ln Gamma(1 + a)), whose exponent keeps its digits: P
// is nonzero only for a up to about 1.05, where a ln x stays within 800.
bool half_is_rounded(double x, double half) {
  return is_zero(half) || (biased_exponent(x) == 0 && (to_bits(x) & 1) != 0);
}

double lower_gamma_below_the_normal_range(double a, double x) {
  const double p = exp(a * (ln(x) - std::numbers::ln2) - __ruddLGamma(1 + a));
  return p > 1 ? 1 : p;  // rounded upwards, a P near 1 can pass it
}

// Whether a P leaves the class of the value, 1e-10 of its smaller tail (of the upper one from 1e-4 on), as
// judged against a sound form: the one above, or that of a small shape below. Their own errors,
// within 2.3e-12 of the class wherever they are normal numbers, could move a written P that holds the class:
// the judgement allows 1.05e-10, so that a P kept beside either is within 1.08e-10 of its class.
bool leaves_the_class(double p, double value) {
  const double tail = value <= 0.5 ? value : std::max(1 - value, 1e-4);
  return magnitude(p - value) > 1.05e-10 * tail;
}

double upper_gamma(double a, double x) {
  if (x <= 0 || a <= 0) return 1;
  return x < 1 || x < a ? 1 - lower_series(a, x) : upper_fraction(a, x);
}

// From this shape on, nu from 51200, the common factor's exponent a ln x - (ln Gamma(a) + x) is the small
// difference of two terms near a ln a, each rounded to a unit that grows with a, and the factor, P and Q are
// off by e to the error, which about doubles with each binade of nu. Below this shape a ln x stays under 2^18
// wherever the smaller tail is not 0 to every digit or the upper one is at least 1e-4, so that each term is
// rounded to 2^-35 at most. Against the incomplete gamma functions in long double, over x from nu - 8 sigma
// to nu + 8 sigma in steps down to sigma / 2048, the error of the smaller tail (of the upper one from 1e-4
// on) was at most 1.6e-11 below nu = 16384 and 6.5e-11 below this shape. Just above it, where a ln x passes
// 2^18 and its unit doubles, the error rose to 9.1e-11 at nu = 51800 and 1.1e-10 at 57000; it reached 3.2e-10
// at 2^18, 8e-10 at 2^20, 1e-7 at 2^26 and 5% at 2^44, and from 2^47 P left [0, 1]. The sums also take 4
// sqrt(a) terms, 4 ms at 2^26, and from a = 2^53 they stand still. So from here the distribution function
// comes from the uniform expansion about the mean instead, which needs no sum and no ln Gamma(a): within
// 5.6e-13 of the smaller tail from here to 2^60, which is the rounding of a P near 1 against 1e-4.
constexpr double kLeastLargeShape = 0x1.9p14;

constexpr double kInverseRootTwoPi = 0.3989422804014327;
constexpr double kRootTwoPi = 2.5066282746310002;

// d - ln(1 + d), which is lambda - 1 - ln lambda for lambda = 1 + d, without the cancellation of its terms
// near d = 0. With s = d / (2 + d), ln(1 + d) = 2 (s + s^3 / 3 + s^5 / 5 + ...) and d - 2 s = s d, so that
// d - ln(1 + d) = s d - 2 s^3 (1/3 + s^2 / 5 + ...), whose second part is below a fifteenth of the first or
// of the first's sign. For d from -1/3 to 1/2, |s| is at most 1/5 and the sum's next term, s^26 / 29, lies
// below 2^-63 of its first. Beyond, the logarithm itself serves: the difference is at least a sixth of the
// larger of its terms.
double log_deviation(double d) {
  if (!(d >= -1.0 / 3 && d <= 0.5)) return d - ln(1 + d);
  const double s = d / (2 + d), s2 = s * s;
  double sum = 1.0 / 27;
  for (int k = 25; k >= 3; k -= 2) sum = sum * s2 + 1.0 / k;
  return s * d - 2 * s * s2 * sum;
}

// lambda - 1 - ln lambda, that is eta^2 / 2, for lambda = 1 + d. Below |d| = 2^-16 its series in d serves,
// whose next term lies below 2^-64 of the first; an x of 0 or below, or an infinite one, gives infinity.
double half_eta_squared(double d) {
  if (magnitude(d) < 0x1p-16) return d * d * (((d * -0.2 + 0.25) * d - 1.0 / 3) * d + 0.5);
  return d > -1 && d < kInfinity<double> ? log_deviation(d) : kInfinity<double>;
}

// The expansion's first correction, C0(eta) = 1 / (lambda - 1) - 1 / eta. For |eta| below 2^-9 by its series
// about 0, where the two quotients cancel: the next term, 2 eta^4 / 2835, lies below 2^-45 of the first.
// Beyond, the quotients, near 1 / |eta|, cancel to C0 at a cost of at most 2^-42 of it.
double first_correction(double eta, double d) {
  if (magnitude(eta) < 0x1p-9) return ((eta * (1.0 / 864) - 2.0 / 135) * eta + 1.0 / 12) * eta - 1.0 / 3;
  return 1 / d - 1 / eta;
}

// The second, C1(eta) = 1 / eta^3 - 1 / (lambda - 1)^3 - 1 / (lambda - 1)^2 - 1 / (12 (lambda - 1)), near
// -1/540; below |eta| = 2^-6 by its series, whose next term, eta^4 / 4860, lies below 2^-27 of the first.
// Beyond, the terms cancel to within 2^-24 of the sum. The correction weighs C1 / (a C0), about 1 / (180 a),
// of R, so that either error stays below 2^-46 of R at these shapes.
double second_correction(double eta, double d) {
  if (magnitude(eta) < 0x1p-6)
    return (((eta * (-77.0 / 77760) + 1.0 / 378) * eta - 1.0 / 288) * eta) - 1.0 / 540;
  const double inverse = 1 / d;
  return 1 / (eta * eta * eta) - ((inverse + 1) * inverse + 1.0 / 12) * inverse;
}

// P(a, x) for a large shape, by Temme's uniform expansion. With lambda = x / a, the variable eta has eta^2 /
// 2 = lambda - 1 - ln lambda and the sign of lambda - 1, and w = a eta^2 / 2; then Q = erfc(sign(eta) sqrt
// w) / 2 + R and P = erfc(-sign(eta) sqrt w) / 2 - R, with R = e^-w / sqrt(2 pi a) (C0(eta) + C1(eta) / a).
// The next term of R is smaller than the first by about C2(0) / (C0(0) a^2) = 0.012 / a^2, below 2^-35 of
// it at these shapes. Where w exceeds M, P is 0 or 1 to every digit, as the written form takes a factor below
// e^-M; at these shapes w stays below M only while |d| stays below 0.26, so that eta and d stay small.
double large_shape_lower_gamma(double a, double x) {
  const double d = (x - a) / a;
  if (is_nan(d)) return kNan;
  const double half_eta_square = half_eta_squared(d);
  const double w = a * half_eta_square;
  if (!(w <= -kLeastExponent)) return d < 0 ? 0 : 1;
  const double eta = with_sign_of(square_root(2 * half_eta_square), d);
  const double tail = 0.5 * evaluate(qox_vyx_kernel_dErfc_ttab, square_root(w));
  const double corrections = first_correction(eta, d) + second_correction(eta, d) / a;
  const double remainder = exp(-w) * kInverseRootTwoPi / square_root(a) * corrections;
  return d < 0 ? tail - remainder : 1 - (tail + remainder);
}

// From this shape on, nu from 2^19, the quantile comes from the expansion too, although the written search
// holds the class to 2^30: its time does not. The sums near the mean are too coarse for its Newton steps to
// settle, and the search that follows makes tens of calls of them, each of about 4 sqrt(a) terms. Over 2000
// probabilities at each shape, the least of three runs each, the slowest call took 0.59 ms just below this
// shape, 0.80 ms at 2^20 and 1.14 ms just below 2^21, and 28 ms at 2^30. Its error grew from 7.4e-13 of x
// below here to 1.8e-10 at 2^30 and 3.4e-10 at 2^32, where the quantile of p = 1/2 lay on the wrong side of
// the mean. The inverted expansion below is within 2.5e-13 of x at 2^19, an error that falls as nu^-2, at
// about a microsecond a call.
constexpr double kLeastLargeQuantileShape = 0x1p18;

// The quantile for a large shape, from the same expansion inverted (Temme): with z the standard normal
// quantile of p, eta = z / sqrt(a) + eps(z / sqrt(a)) / a, where eps(eta) = ln(eta / (lambda - 1)) / eta at
// the lambda of eta, and lambda from eta by its series. For every p from 2^-1074 on, |z| stays below 39 and
// |eta| below 2^-3.7; there eps's series, -1/3 + eta / 36 + eta^2 / 1620 - 7 eta^3 / 6480 + 5 eta^4 /
// 18144, ends below 2^-32 of its first term, and lambda's, 1 + eta + eta^2 / 3 + eta^3 / 36 - eta^4 / 270 +
// eta^5 / 4320 + eta^6 / 17010 - 139 eta^7 / 5443200, below 2^-47 of lambda. The next correction, of order
// 1 / a^2, moved x by at most 2.5e-13 of itself at a = 2^18.
double large_shape_quantile(double a, double probability) {
  const double z = evaluate(qox_vyx_kernel_dCdfNormInv_ttab, probability);
  const double leading = z / square_root(a);
  const double correction =
      (((leading * (5.0 / 18144) - 7.0 / 6480) * leading + 1.0 / 1620) * leading + 1.0 / 36) * leading -
      1.0 / 3;
  const double eta = leading + correction / a;
  const double excess =
      ((((((eta * (-139.0 / 5443200) + 1.0 / 17010) * eta + 1.0 / 4320) * eta - 1.0 / 270) * eta + 1.0 / 36) *
            eta +
        1.0 / 3) *
           eta +
       1) *
      eta;
  return a + a * excess;
}

// The written density's constant c is -ln 2 / 2 to ten digits only, 2.0e-11 below it, so that the exponent,
// nu c - x / 2 - ln Gamma(nu / 2) + (nu / 2 - 1) ln x, is 2.0e-11 nu too low: against the density in long
// double, over x in steps of sigma / 64 and far into both tails, its error was 8.0e-11 at nu = 4 and 9.97e-11
// just below this shape, and from nu = 4.993 that bias alone passes 1e-10. From here the exponent takes the
// constant in full.
constexpr double kLeastShapeOfTheFullConstant = 4.98;

// The exponent's terms grow as nu ln nu, each rounded to its own last place, and they cancel to a few units
// of the result's exponent. Below this shape the largest, (a - 1) ln x, stays under 2^18 wherever the density
// is a normal number, each term is rounded to 2^-35 at most, and with the full constant the error, over steps
// down to sigma / 2048, was at most 1.1e-13 below nu = 16, 2.0e-11 below 16384 and 6.7e-11 below this shape.
// Above it, where that term passes 2^18 and its unit doubles, the error rose to 9.0e-11 at nu = 48800 and
// 1.1e-10 at 56700. So from here the density comes from the form of the expansion, e^-w / (2 lambda sqrt(2 pi
// a) Gamma*(a)), where Gamma*(a) = Gamma(a) / (sqrt(2 pi / a) (a / e)^a) = e^(1 / (12 a) - 1 / (360 a^3) +
// ...) and w = a (lambda - 1 - ln lambda): w carries a few units of its own last place, nothing cancels: the
// density was within 1.5e-14 of its value at every shape measured, from here to 2^60.
constexpr double kLeastShapeOfTheExpansionDensity = 0x1.7p15;

double density(double nu, double x) {
  constexpr double kWrittenMinusHalfLn2 = -0.34657359029999996;
  constexpr double kMinusHalfLn2 = -0.34657359027997264;
  // At an infinite x the exponent is infinity minus infinity; the density's limit there is 0.
  if (!(x > 0) || is_infinite(x)) return 0;
  const double a = 0.5 * nu;
  // At nu = 2^-1074, whose half rounds to zero, or at a subnormal nu whose half the caller's FTZ flushes,
  // ln Gamma(a) is infinite and the written form gives 0. The half of an odd subnormal nu = m 2^-1074 is
  // rounded in every rounding, by half a unit, that is by 1 / m of itself; the written density, nearly
  // proportional to a, takes that error whole (2.0 for 1.5 at nu = 3 2^-1074 and x = 2^-1074, 1 for 1/2 at
  // the least nu rounding upwards). With the rest of its error, up to 3.3e-13 of it, that passes 1e-10 for m
  // up to 1.0033 10^10 at most, which the bound below covers. For so small a shape the density is a x^(a - 1)
  // e^(-x / 2) / (2^a Gamma(1 + a)) with a x^a, 2^a and Gamma(1 + a) 1 to every digit, that is nu e^(-x / 2)
  // / (2 x), a normal number wherever x lies below about 2^-53 nu. It is taken in one exponential, from nu
  // scaled into the normal range. A nu that the caller's DAZ reads as zero fails the test on nu and gives 0,
  // as nu = 0 does.
  constexpr uint64_t kFewestUnitsOfACloseEnoughHalf = 10'040'000'000;
  const bool half_is_off = (to_bits(nu) & 1) != 0 && to_bits(nu) < kFewestUnitsOfACloseEnoughHalf;
  if (nu > 0 && (a == 0 || half_is_off)) {
    constexpr double kScale = 0x1p1000, kLnScaleTimesTwo = 1001 * std::numbers::ln2;
    return exp((ln(nu * kScale) - kLnScaleTimesTwo) - (x * 0.5 + ln(x)));
  }
  if (!(nu >= kLeastShapeOfTheFullConstant))
    return exp(((nu * kWrittenMinusHalfLn2 + x * -0.5) - __ruddLGamma(a)) + (a - 1) * ln(x));
  if (nu < kLeastShapeOfTheExpansionDensity)
    return exp(((nu * kMinusHalfLn2 + x * -0.5) - __ruddLGamma(a)) + (a - 1) * ln(x));
  // Where x lies so far below the shape that d rounds to -1, lambda itself gives w, and the exponential
  // underflows with its report as the written form's does. A lambda of 0, or an infinite shape, leaves w
  // infinite, and the density there is 0.
  const double lambda = 0.5 * x / a, d = (0.5 * x - a) / a;
  const double w = a * (d > -1       ? half_eta_squared(d)
                        : lambda > 0 ? lambda - 1 - ln(lambda)
                                     : kInfinity<double>);
  if (is_infinite(w)) return 0;
  // Rounded upwards or toward zero, d can stay above -1 where lambda underflows to 0, or the caller's
  // flushing takes it, and e^-w, with w above 8e5, underflows too: their quotient would be 0 / 0. The
  // density there lies below 10^-1000000, and it is 0, with the report of the exponential's underflow.
  const double scale = exp(-w);
  if (lambda == 0) return 0;
  // Stirling's series of ln Gamma*(a): its next term, 1 / (1260 a^5), lies below 2^-80 from these shapes.
  const double t = (1.0 / 12 - (1.0 / 360) / (a * a)) / a;
  const double gamma_star = 1 + t * (1 + t * (0.5 + t * (1.0 / 6)));
  return scale / (2 * lambda * (kRootTwoPi * square_root(a)) * gamma_star);
}

// Solves Q(a, x) = q. Q falls with x, and every value found narrows a bracket of the root.
class UpperGammaInverse {
 public:
  UpperGammaInverse(double a, double q) : a_(a), q_(q) {}

  double solve(double x) {
    if (newton(x)) return x;
    return high_.x != kLarge || find_upper_end(x) ? search() : kNan;
  }

 private:
  struct Point {
    double x;
    double q;
  };

  // Whether the point lies above the root.
  bool narrow(Point point) {
    (point.q < q_ ? high_ : low_) = point;
    return point.q < q_;
  }

  // Whether x converged. If not, it is where the iteration left the bracket or gave up.
  bool newton(double& x) {
    const double log_gamma = __ruddLGamma(a_);
    for (int step = 0; step < 10 && x >= low_.x && x <= high_.x; ++step) {
      const double q = upper_gamma(a_, x);
      if (!(q >= high_.q && q <= low_.q)) break;
      narrow({x, q});
      const double log_density = (a_ - 1) * ln(x) - (log_gamma + x);
      if (log_density < kLeastExponent) break;
      const double change = (q_ - q) / exp(log_density);
      if (magnitude(change / x) < kTolerance) return true;
      x -= change;
    }
    return false;
  }

  bool find_upper_end(double x) {
    if (!(x > 0)) x = 1;
    for (double growth = 0.0625;; growth += growth) {
      x *= 1 + growth;
      const double q = upper_gamma(a_, x);
      if (is_nan(q)) return false;
      if (q < q_) return narrow({x, q});
    }
  }

  // False position, which halves after a change of side and leans further when one end stays put.
  double search() {
    double x = 0, share = 0.5;
    int run = 0;  // steps in a row that moved the low end, or minus those that moved the high one
    for (int step = 0; step < 400; ++step) {
      x = low_.x + share * (high_.x - low_.x);
      const double q = upper_gamma(a_, x);
      if (is_nan(q)) return kNan;
      const double width = magnitude((high_.x - low_.x) / (low_.x + high_.x));
      if (width < 5 * kTolerance || magnitude((q - q_) * (1 / q_)) < 5 * kTolerance || x <= 0) break;

      const int side = narrow({x, q}) ? -1 : 1;
      if (run * side < 0) {
        share = 0.5;
        run = 0;
      } else if (run * side > 1) {
        share = side > 0 ? 0.5 * share + 0.5 : 0.5 * share;
      } else {
        share = (q_ - high_.q) / (low_.q - high_.q);
      }
      run += side;
    }
    return x;
  }

  const double a_, q_;
  Point low_{0, 1}, high_{kLarge, 0};
};

// The search on the upper tail holds p only as 1 - p, to 2^-54, and ends within 5e-15 of 1 - p, so that its
// error grows as 1 / p. Below this bound it passes 2^-24, all that a float caller keeps: in a seeded sweep of
// shapes from 1e-3 to 1e6 its worst was 3.3e-8 just above the bound and 6.6e-8 just below (nu = 0.036), 0.33
// at p = 3e-13, and from about 1e-14 it bore no relation to p. Below the bound the lower tail serves.
constexpr double kLeastUpperTailProbability = 0x1p-17;

// Above that bound the upper tail's loss of 5e-15 / p, scaled by the search, still passes 1e-10 for the
// shapes below this one: against the quantile in long double, over p from 2^-17 to 1/2, 64 steps a binade,
// and nu 2^(1/8) apart, its error reached 3.3e-8 at nu = 0.034 and p = 2^-17, 1.1e-9 at nu = 1 and 1.9e-10
// at 6.45; it passed 1e-10 only below p = 6.3e-3 (at nu = 0.0143), and it fell to 9.2e-11 at nu = 6.475,
// 4.2e-11 at 6.5 and 1.5e-11 at 6.525. Below p = 2^-7 at these shapes the lower tail serves, within 1.7e-13;
// above, the upper one stays within 7.3e-11.
constexpr double kLeastShapeHoldingPOnTheUpperTail = 3.25;  // nu = 6.5
constexpr double kLeastUpperTailProbabilityOfASmallShape = 0x1p-7;

// Solves P(a, x) = p for a small p on the lower tail itself, by Newton's method on ln P in t = ln x. Where P
// is that small, x lies below a, and below 1 where a is smaller. There the series serves, and with S its sum
// ln P = ln(S / a) + a ln x - ln Gamma(a) - x neither underflows nor cancels. ln P rises and bends down in t:
// its slope a / S falls from a towards 0. So from a start left of the root the steps rise to it without
// passing it. The start t0 = (ln p + ln Gamma(a + 1)) / a solves the leading term x^a / Gamma(a + 1) = p,
// which the further terms only lower, so that it lies left of the root. The root exceeds e^t0 by a factor of
// about 1 + e^t0 / (a + 1): below e^-40 that is lost in rounding.
double lower_tail_quantile(double a, double probability) {
  const double log_probability = ln(probability), log_gamma = __ruddLGamma(a);
  double t = (log_probability + __ruddLGamma(a + 1)) / a;
  // A shape so small that ln p / a overflows leaves t at -infinity, which the exponential would take with an
  // invalid operation on the way; its limit is 0.
  if (t < -40) return is_infinite(t) ? 0 : exp(t);
  for (int step = 0; step < 50; ++step) {
    const double x = exp(t), sum = series_sum(a, x);
    const double log_lower = ln(sum / a) + (ln(x) * a - (log_gamma + x));
    const double change = (log_probability - log_lower) * (sum / a);
    if (is_nan(change)) return kNan;  // the series gave up, at a shape that 1 no longer changes
    // Rounding in ln P ends the rise where a step is lost in t, or turns back.
    if (!(change > kTolerance * (1 + magnitude(t)))) return change > 0 ? exp(t + change) : x;
    t += change;
  }
  return exp(t);
}

// Where the root lies below 1, Q comes from 1 - P, which leaves it an absolute error of about 1e-16, and the
// slope there is about a: the quantile's error grows as 1 / a, and the search, led astray, errs as much for
// roots up to about 1.5. Below this shape, nu below 2^-21, the error passes 2^-24: in a seeded sweep its
// worst was 3.5e-8 for nu in [2^-21, 7e-7), 6.9e-8 in [2^-22, 2^-21) and 1e-4 about 1e-10, and from about
// 1e-16 it bore no relation to p (1.3 for a quantile of 4e-97). Roots from 2 on come from the continued
// fraction, within 1e-14 at every shape, and there the search still serves.
constexpr double kLeastShapeOnTheUpperTail = 0x1p-22;
constexpr double kSmallShapeReach = 2;

// The same loss, some 2e-15 / nu of x, still passes 1e-10 above that shape, for p from 2^-7 on, where the
// lower tail does not serve: over nu from 2^-21 to 1e-3, 24 to a decade, it reached 4.1e-9 at nu = 5.3e-7
// and p = 1 - 1e-6, 2.1e-9 at 1e-6, 7.7e-10 at 2.2e-6 and 1.1e-10 at 3.8e-5, and 6.0e-11 above that. Below
// this shape, nu below 2^-13, such roots below 2 come from the small-shape form as well.
constexpr double kLeastShapeOfTheUpperTailSearch = 0x1p-14;

constexpr double kEulerGamma = 0.5772156649015329;
constexpr double kHalfZeta2 = 0.8224670334241132;    // pi^2 / 12
constexpr double kThirdZeta3 = 0.40068563438653143;  // zeta(3) / 3

struct SmallShapeTerms {
  double sum;    // T(x), the sum of (-x)^k / (k! (a + k)) over k >= 1
  double slope;  // x T'(x)
};

// For x below 2 the terms fall below 2^29 / 30! of the first.
SmallShapeTerms small_shape_terms(double a, double x) {
  double power = 1, sum = 0, slope = 0;
  for (int k = 1; k <= 30; ++k) {
    power *= -x / k;
    const double term = power / (a + k);
    sum += term;
    slope += k * term;
  }
  return {sum, slope};
}

// For a shape below 2^-14, the root x of P(a, x) = p where it lies below 2, else some x from 2 on. There
// P(a, x) = x^a / Gamma(1 + a) * (1 + a T(x)) with T(x) the sum of (-x)^k / (k! (a + k)) over k >= 1, so that
// ln x = ln p / a + ln Gamma(1 + a) / a - ln(1 + a T(x)) / a. Both quotients by a are taken from their
// series, ln Gamma(1 + a) / a = -gamma + zeta(2) a / 2 - zeta(3) a^2 / 3 and ln(1 + a T) / a =
// T - a T^2 / 2 + a^2 T^3 / 3, whose next terms, zeta(4) a^3 / 4 and a^3 T^4 / 4 with |T| below Ein(2) =
// 1.32 for x below 2, lie below 2^-60 for a below 2^-22 and below 2.3e-13 for a below 2^-14, which they add
// to the error of x: neither the rounding of 1 + a nor the cancellation in 1 - P then costs anything, and ln
// p of a p near 1 keeps its digits. Newton's method in t = ln x solves it from the leading term, which lies
// left of the root. The slope 1 + x T'(x) (1 - a T + a^2 T^2) is near e^-x and falls as t rises, so that the
// steps rise to the root without passing it, or pass 2 where the root lies beyond. Below e^-40 the terms in x
// are lost in rounding.
double small_shape_quantile(double a, double probability) {
  const double leading = ln(probability) / a + ((kHalfZeta2 - kThirdZeta3 * a) * a - kEulerGamma);
  // ln p / a may overflow to -infinity, which the exponential would take with an invalid operation.
  if (leading < -40) return is_infinite(leading) ? 0 : exp(leading);
  double t = leading;
  for (int step = 0; step < 30; ++step) {
    const double x = exp(t);
    if (!(x < kSmallShapeReach)) return x;
    const auto [sum, slope] = small_shape_terms(a, x);
    const double log_ratio = sum - a * sum * sum / 2 + a * a * sum * sum * sum / 3;
    const double change = ((t - leading) + log_ratio) / (1 + slope * (1 - a * sum + a * a * sum * sum));
    t -= change;
    if (!(magnitude(change) > kTolerance * (1 + magnitude(t)))) break;
  }
  return exp(t);
}

// P(a, x) for a shape below 2^-14 and x below 1, from the same form: ln P = a (ln x - ln Gamma(1 + a) / a +
// ln(1 + a T(x)) / a), with both quotients by a from their series. Nothing in it is larger than |ln x| + 1.4,
// so that ln P keeps a few units of its own last place, and P = e^(ln P) comes within a unit or so of 2^-53
// even where it lies near 1: 1.1e-12 of the upper tail's floor of 1e-4.
double small_shape_lower_gamma(double a, double x) {
  const double sum = small_shape_terms(a, x).sum;
  const double log_ratio = sum - a * sum * sum / 2 + a * a * sum * sum * sum / 3;
  const double log_gamma_ratio = (kHalfZeta2 - kThirdZeta3 * a) * a - kEulerGamma;  // ln Gamma(1 + a) / a
  const double p = exp(a * ((ln(x) - log_gamma_ratio) + log_ratio));
  return p > 1 ? 1 : p;  // rounded upwards, a P near 1 can pass it
}

double quantile(double nu, double probability) {
  // A NaN probability is tested first, on its bits: the test of a subnormal nu would raise the denormal flag.
  if (is_nan(probability)) return kNan;
  // A positive subnormal nu is tested on its bits, which the caller's DAZ would read as a zero.
  const bool positive = nu > 0 || to_bits(nu) - 1 < kFractionMask<double>;
  if (!positive || is_infinite(nu)) return kNan;
  if (probability <= 0) return 0;
  if (probability >= 1) return kInfinity<double>;

  // Only nu = 2^-1074 has a half that rounds to zero, or under flushing to zero every nu below 2^-1021, and
  // Q(0, x) is 1 for every x: no search could end. For so small a shape P(a, x) is nearly x^a / Gamma(1 + a):
  // P(2^-1022, 2^-1076) is 1 - 1.7e-305, above every double below 1, so the quantile of every probability in
  // (0, 1) lies below 2^-1075 and rounds to +0.
  const double a = 0.5 * nu;
  if (a == 0) return 0;
  if (a >= kLeastLargeQuantileShape) return 2 * large_shape_quantile(a, probability);
  if (probability < kLeastUpperTailProbability ||
      (probability < kLeastUpperTailProbabilityOfASmallShape && a < kLeastShapeHoldingPOnTheUpperTail &&
       a >= kLeastShapeOnTheUpperTail))
    return 2 * lower_tail_quantile(a, probability);
  if (a < kLeastShapeOfTheUpperTailSearch) {
    const double x = small_shape_quantile(a, probability);
    if (x < kSmallShapeReach) return 2 * x;
  }
  // Wilson and Hilferty: the cube root of chi-square / nu is nearly normal, with variance 2 / (9 nu).
  const double variance = 0.2222222222222222 / nu;
  const double normal = std::numbers::sqrt2 * evaluate(qox_vyx_kernel_dErfInv_ttab, 2 * probability - 1);
  const double root = 1 - variance + normal * square_root(variance);
  return 2 * UpperGammaInverse(a, 1 - probability).solve(a * (root * root * root));
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

// ln Gamma computes on the x87 unit, which a caller may have left at a shorter precision: at 24 bits the
// distribution function and the density near nu = 2^44 were infinite and the quantile near 2^30 wrong. Each
// call takes 64 bits, keeping the caller's rounding, and puts the caller's word back.
double __ruddChi2CDF(double nu, double x) {
  const qox::X87Guard precision(qox::X87::k64BitAsCallerRounds);
  const double a = 0.5 * nu;
  if (a >= kLeastLargeShape && qox::is_finite(a)) return large_shape_lower_gamma(a, 0.5 * x);
  // A subnormal nu that the caller's DAZ reads as zero fails the test on nu and gives 0, as nu = 0 does.
  if (nu > 0 && a < kLeastShapeWithAnUpperTail && x > 0) return 1;
  // For a tiny shape the rounding of the factor's exponent can take the series a few units of 2^-53 past 1
  // where the upper tail is far smaller than one, as at nu = 2^-1000 and x = 1; the value there is 1 to every
  // digit. The series and the fraction give nothing below 0.
  const double half = 0.5 * x;
  const auto written = [&] {
    const double lower = lower_gamma(a, half);
    // The clamp compares only a P whose exponent lets it pass 1: reading a subnormal P would raise the
    // denormal flag, which the sums that gave it do not.
    return qox::biased_exponent(lower) >= qox::biased_exponent(1.0) && lower > 1 ? 1 : lower;
  };
  // The written P stands unless it leaves the class of a sound form, which is taken then, where it is a
  // normal number; a P below the normal range is left to the written form, which gives it to within that
  // range's unit, or to the caller's flushing. A sound form taken keeps its own flags, or, `written_flags`,
  // those of the written sums.
  const auto judged = [&](auto sound_form, bool written_flags) {
    const uint32_t before = qox::mxcsr::read();
    const double sound = sound_form();
    const uint32_t after = qox::mxcsr::read();
    qox::mxcsr::load(before);
    const double p = written();
    const uint32_t as_written = qox::mxcsr::read();
    const bool kept = qox::biased_exponent(sound) == 0 || !leaves_the_class(p, sound);
    qox::mxcsr::load(kept || written_flags ? as_written : after);  // the test raises no flag of its own
    return kept ? p : sound;
  };
  // Where the half is rounded the sound form is the one without the half, whose steps meet the numbers
  // below the normal range that the written ones meet.
  if (x > 0 && a > 0 && a < kLeastLargeShape && half_is_rounded(x, half))
    return judged([&] { return lower_gamma_below_the_normal_range(a, x); }, false);
  // Below a shape of 2^-14 and x of 1 the series serves, where P lies near 1 and the written factor carries
  // the rounding of ln Gamma(a), near -ln a, whole. Over 2.1 million points, P was off by up to 9.8e-11 of
  // its upper tail's floor of 1e-4 rounding to nearest and 2.1e-10 in a directed rounding from nu = 2^-45
  // down, where ln Gamma(a) passes 32 and is rounded to 2^-47; by up to 1.02e-10 (toward zero) from there to
  // 2^-22, and by 4.8e-11 from there on. The small-shape form judges it. Where it is taken, the flags are
  // those of the written sums: its powers of a small x / 2 underflow on the way to a P above 0.95, which
  // raises no underflow of its own.
  if (a > 0 && a < kLeastShapeOfTheUpperTailSearch && half > 0 && half < 1)
    return judged([&] { return small_shape_lower_gamma(a, half); }, true);
  return written();
}
double __ruddChi2PDF(double nu, double x) {
  const qox::X87Guard precision(qox::X87::k64BitAsCallerRounds);
  return density(nu, x);
}
double __ruddChi2ICDF(double nu, double probability) {
  const qox::X87Guard precision(qox::X87::k64BitAsCallerRounds);
  return quantile(nu, probability);
}
