// The chi-square distribution, through the regularised incomplete gamma functions P and Q = 1 - P of shape
// a = nu / 2 at x / 2.

#include <cstdint>
#include <numbers>
#include <utility>

#include <qox/summary.h>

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
// function from a shape of 2^43 on, and the quantile from 2^29, take the expansion about the mean below and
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

double lower_gamma(double a, double x) {
  if (x <= 0 || a <= 0) return 0;
  return x > 1 && x > a ? 1 - upper_fraction(a, x) : lower_series(a, x);
}

double upper_gamma(double a, double x) {
  if (x <= 0 || a <= 0) return 1;
  return x < 1 || x < a ? 1 - lower_series(a, x) : upper_fraction(a, x);
}

// From this shape on, nu from 2^44, the common factor's exponent a ln x - (ln Gamma(a) + x) is the small
// difference of two terms near a ln a, each rounded to a unit that grows with a, and the factor, P and Q are
// off by e to the error, which about doubles with each binade of nu. In a sweep of shapes 2^(1/16) apart, in
// all four roundings, the sums' P erred by 5% of its smaller tail at nu = 2^44, 10 to 25% in [2^44.2, 2^46)
// and up to 55% below 2^47, and it fell where x grew: by 0.007 over an eighth of a standard deviation at nu =
// 0x1.306fe0a31b715p+44 and by 0.21 over a quarter at 0x1.172b83c7d517bp+46. From 2^47, where the error can
// reach a factor of 2, P leaves [0, 1] (1.04 at nu = 0x1.78592e5f21c68p+47 and x = 0x1.78592e371990fp+47, 832
// at 2^51.5). The sums there also take millions of terms, and from a = 2^53 they stand still. So from here
// the distribution function comes from the uniform expansion about the mean instead, which needs no sum and
// no ln Gamma(a); the quantile leaves the sums at a smaller shape, below.
constexpr double kLeastLargeShape = 0x1p43;

constexpr double kInverseRootTwoPi = 0.3989422804014327;

// The expansion's first correction, C0(eta) = 1 / (lambda - 1) - 1 / eta, by its series about 0, where the
// two quotients cancel; for |eta| below 2^-16 the next term, 2 eta^4 / 2835, lies below 2^-70 of the first,
// and below 2^-45 for the |eta| up to 2^-9 that the quantile takes.
double first_correction(double eta) {
  return ((eta * (1.0 / 864) - 2.0 / 135) * eta + 1.0 / 12) * eta - 1.0 / 3;
}

// P(a, x) for a shape of at least 2^43, by Temme's uniform expansion. With lambda = x / a, the variable eta
// has eta^2 / 2 = lambda - 1 - ln lambda and the sign of lambda - 1, and w = a eta^2 / 2; then Q =
// erfc(sign(eta) sqrt w) / 2 + R and P = erfc(-sign(eta) sqrt w) / 2 - R, with R = e^-w / sqrt(2 pi a)
// C0(eta). The next term of R is smaller by a factor near 1 / (180 a), below 2^-53 of P. lambda - 1 - ln
// lambda is summed from its series in d = lambda - 1, exact in the difference x - a: beyond |d| = 2^-16, w
// exceeds 1000 at these shapes and P is 0 or 1 to every digit, and below it the series' next term is under
// 2^-64 of the first. Both ends then take P as the written form takes a factor below e^-M.
double large_shape_lower_gamma(double a, double x) {
  const double d = (x - a) / a;
  if (is_nan(d)) return kNan;
  if (!(magnitude(d) < 0x1p-16)) return d < 0 ? 0 : 1;
  const double half_eta_squared = d * d * (((d * -0.2 + 0.25) * d - 1.0 / 3) * d + 0.5);
  const double w = a * half_eta_squared;
  if (w > -kLeastExponent) return d < 0 ? 0 : 1;
  const double eta = with_sign_of(square_root(2 * half_eta_squared), d);
  const double tail = 0.5 * evaluate(qox_vyx_kernel_dErfc_ttab, square_root(w));
  const double remainder = exp(-w) * kInverseRootTwoPi / square_root(a) * first_correction(eta);
  return d < 0 ? tail - remainder : 1 - (tail + remainder);
}

// From this shape on, nu from 2^30, the quantile comes from the expansion too, although the distribution
// function keeps the sums up to 2^44. The search for the root of Q makes a handful of calls of the sums, each
// of about 4 sqrt(a) terms, and every one carries the error of the common factor. In a sweep in all four
// roundings the search took up to 28 ms at nu = 2^30, 0.1 s at 2^34 and 6 s at 2^46; its error, 1.8e-10 of x
// at 2^30, grew to 3.4e-10 at 2^32, 1.5 in x and more than the 2 / 3 by which the median lies below the mean:
// at nu = 1.25 * 2^32 the quantile of p = 1/2 lay above the mean in three roundings, and at 1.5 * 2^46 that
// of p = 0.45 lay 0.006 standard deviations above it, where it lies 0.126 below. The expansion is within
// 1.7e-13 of x at 2^30, and put every quantile of the sweep on the right side.
constexpr double kLeastLargeQuantileShape = 0x1p29;

// The quantile for a shape of at least 2^29, from the same expansion inverted (Temme): with z the standard
// normal quantile of p, eta = z / sqrt(a) + C0(z / sqrt(a)) / a, and lambda from eta by lambda = 1 + eta +
// eta^2 / 3 + eta^3 / 36 - eta^4 / 270, whose next term, eta^5 / 4320, lies below 2^-58 for |z| below 39,
// which every p from 2^-1074 on keeps. The correction's own next term, -eta C0^2 / 2 over a, moves x by
// about z / (18 sqrt a): 1.7e-13 of x for p = 1e-300 at a = 2^29, 4e-14 for p from 1e-17 on, falling as
// a^-1.5 to below 2^-53 from a = 2^36.
double large_shape_quantile(double a, double probability) {
  const double z = evaluate(qox_vyx_kernel_dCdfNormInv_ttab, probability);
  const double leading = z / square_root(a);
  const double eta = leading + first_correction(leading) / a;
  const double excess = (((eta * (-1.0 / 270) + 1.0 / 36) * eta + 1.0 / 3) * eta + 1) * eta;
  return a + a * excess;
}

double density(double nu, double x) {
  constexpr double kMinusHalfLn2 = -0.34657359029999996;  // to ten digits, which bounds the accuracy
  // At an infinite x the exponent is infinity minus infinity; the density's limit there is 0.
  if (!(x > 0) || is_infinite(x)) return 0;
  const double a = 0.5 * nu;
  return exp(((nu * kMinusHalfLn2 + x * -0.5) - __ruddLGamma(a)) + (a - 1) * ln(x));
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

constexpr double kEulerGamma = 0.5772156649015329;
constexpr double kHalfZeta2 = 0.8224670334241132;    // pi^2 / 12
constexpr double kThirdZeta3 = 0.40068563438653143;  // zeta(3) / 3

// For a shape below 2^-22, the root x of P(a, x) = p where it lies below 2, else some x from 2 on. There
// P(a, x) = x^a / Gamma(1 + a) * (1 + a T(x)) with T(x) the sum of (-x)^k / (k! (a + k)) over k >= 1, so that
// ln x = ln p / a + ln Gamma(1 + a) / a - ln(1 + a T(x)) / a. Both quotients by a are taken from their
// series, ln Gamma(1 + a) / a = -gamma + zeta(2) a / 2 - zeta(3) a^2 / 3 and ln(1 + a T) / a =
// T - a T^2 / 2 + a^2 T^3 / 3, whose next terms lie below 2^-60: neither the rounding of 1 + a nor the
// cancellation in 1 - P then costs anything, and ln p of a p near 1 keeps its digits. Newton's method in
// t = ln x solves it from the leading term, which lies left of the root. The slope 1 + x T'(x) (1 - a T +
// a^2 T^2) is near e^-x and falls as t rises, so that the steps rise to the root without passing it, or pass
// 2 where the root lies beyond. Below e^-40 the terms in x are lost in rounding.
double small_shape_quantile(double a, double probability) {
  const double leading = ln(probability) / a + ((kHalfZeta2 - kThirdZeta3 * a) * a - kEulerGamma);
  // ln p / a may overflow to -infinity, which the exponential would take with an invalid operation.
  if (leading < -40) return is_infinite(leading) ? 0 : exp(leading);
  double t = leading;
  for (int step = 0; step < 30; ++step) {
    const double x = exp(t);
    if (!(x < kSmallShapeReach)) return x;
    // T(x) and x T'(x); the terms fall below 2^29 / 30! of the first.
    double power = 1, sum = 0, slope = 0;
    for (int k = 1; k <= 30; ++k) {
      power *= -x / k;
      const double term = power / (a + k);
      sum += term;
      slope += k * term;
    }
    const double log_ratio = sum - a * sum * sum / 2 + a * a * sum * sum * sum / 3;
    const double change = ((t - leading) + log_ratio) / (1 + slope * (1 - a * sum + a * a * sum * sum));
    t -= change;
    if (!(magnitude(change) > kTolerance * (1 + magnitude(t)))) break;
  }
  return exp(t);
}

double quantile(double nu, double probability) {
  if (is_nan(probability) || !(nu > 0) || is_infinite(nu)) return kNan;
  if (probability <= 0) return 0;
  if (probability >= 1) return kInfinity<double>;

  // Only nu = 2^-1074 has a half that rounds to zero, or under flushing to zero every nu below 2^-1021, and
  // Q(0, x) is 1 for every x: no search could end. For so small a shape P(a, x) is nearly x^a / Gamma(1 + a):
  // P(2^-1022, 2^-1076) is 1 - 1.7e-305, above every double below 1, so the quantile of every probability in
  // (0, 1) lies below 2^-1075 and rounds to +0.
  const double a = 0.5 * nu;
  if (a == 0) return 0;
  if (a >= kLeastLargeQuantileShape) return 2 * large_shape_quantile(a, probability);
  if (probability < kLeastUpperTailProbability) return 2 * lower_tail_quantile(a, probability);
  if (a < kLeastShapeOnTheUpperTail) {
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

double __ruddChi2CDF(double nu, double x) {
  const double a = 0.5 * nu;
  return a >= kLeastLargeShape && qox::is_finite(a) ? large_shape_lower_gamma(a, 0.5 * x)
                                                    : lower_gamma(a, 0.5 * x);
}
double __ruddChi2PDF(double nu, double x) { return density(nu, x); }
double __ruddChi2ICDF(double nu, double probability) { return quantile(nu, probability); }
