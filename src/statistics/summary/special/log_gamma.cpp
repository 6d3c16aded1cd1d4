// ln |Gamma(x)| for the summary statistics. Every step is taken in extended precision, as the x87 unit is set
// by the caller, and the result is rounded to double once. Positive arguments have a form for each interval:
// polynomials about 1, about the minimum and about 2, products of quadratics on [2.25, 4) and on each binade
// up to 512, and Stirling's formula beyond. Negative ones go back to them by the recurrence, by polynomials
// about the zeros between -15 and -2, or by the reflection formula.

#include <qox/summary.h>
#include <qox/vector_math/complex_functions.h>

#include "common/floating_point.hpp"
#include "common/simd.hpp"
#include "statistics/summary/special/generated/log_gamma_tables.hpp"

namespace qox::summary {
namespace {

using Extended = long double;

Extended ln(Extended x) { return qox_vyx_kernel_logl_scalar(x); }

// Coefficients from the constant up, by Horner's rule from the highest.
template <std::size_t n>
Extended horner(const long double (&coefficients)[n], Extended z) {
  Extended sum = coefficients[n - 1];
  for (int i = n - 2; i >= 0; --i) sum = sum * z + coefficients[i];
  return sum;
}

// t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2)), the two parts added last.
template <int odd, int even>
Extended fixed_set(const FixedSet<odd, even>& set, Extended t) {
  const Extended z = t * t;
  return t * (set.c1 + z * horner(set.odd_part, z)) + z * (set.c2 + z * horner(set.even_part, z));
}

// factor times the product of t^2 + p t + q over the rows (q, p).
template <std::size_t n>
Extended product_of_quadratics(Extended factor, const long double (&quadratics)[n][2], Extended t) {
  for (const auto& [q, p] : quadratics) factor *= (t * t + p * t) + q;
  return factor;
}

// The coefficients of t^0 to t^16, summed as the even part plus t times the odd part, each in t^2.
Extended about_zero(const ZeroPiece& piece, Extended t) {
  const Extended z = t * t;
  Extended even = piece.coefficients[16], odd = piece.coefficients[15];
  for (int j = 14; j >= 0; j -= 2) even = even * z + piece.coefficients[j];
  for (int j = 13; j >= 1; j -= 2) odd = odd * z + piece.coefficients[j];
  return even + t * odd;
}

// Stirling's formula, (x - 1/2) ln x - x + ln sqrt(2 pi) + (1/x) (1/12 - 1/(360 x^2)), in the parts that
// the reflection formula takes too: the first two terms and the last.
Extended stirling_bulk(Extended x, Extended log_x) { return (x - 0.5L) * log_x - x; }
Extended stirling_remainder(Extended x) {
  constexpr Extended kOneTwelfth = 1.0L / 12;
  constexpr double kMinusOneOver360 = -1.0 / 360;
  return (1 / x) * (kOneTwelfth + kMinusOneOver360 / (x * x));
}

// ln gamma(x) for 0.875 <= x < 512, where no logarithm is needed.
Extended log_gamma_of_moderate(Extended x) {
  constexpr double kBinadesStart = 4;
  const double rounded = static_cast<double>(x);
  if (rounded >= kBinadesStart) {
    const int binade = biased_exponent(rounded) - kExponentBias<double> - 2;
    const Extended start = power_of_two<double>(binade + 2);
    return product_of_quadratics(kBinadeProducts[binade].leading, kBinadeProducts[binade].quadratics,
                                 (x - start) * (1 / start));
  }
  if (rounded >= 2.25)
    return product_of_quadratics(kProductLeading * x + kProductConstant, kProductQuadratics, x);
  if (rounded >= 1.75) return fixed_set(kNearTwo, x - 2);
  if (rounded >= 1.25) return fixed_set(kNearMinimum, x - kMinimumAbscissa) + kMinimumValue;
  return fixed_set(kNearOne, x - 1);
}

// -ln(sin(pi d) / (pi d)) for the distance d from x to the nearest integer, and ln |d|.
struct Reflection {
  Extended series, log_distance;
};

Reflection reflection_terms(double x) {
  const double distance = round_to_integral<Rounding::kNearest, Inexact::kSuppressed>(x) - x;
  const Extended w = Extended{distance} * distance, u = w * w;
  return {w * horner(kReflectionSeries.odd_part, u) + u * horner(kReflectionSeries.even_part, u),
          ln(magnitude(distance))};
}

// gamma(x) = gamma(x + n) / (x (x + 1) ... (x + n - 1)), with x + n in [1, 2).
Extended log_gamma_by_recurrence(double x) {
  Extended shifted = x, product = 1;
  for (; shifted < 1; shifted += 1) product *= shifted;
  return log_gamma_of_moderate(shifted) - ln(magnitude(product));
}

// For x < 0 that is no pole. gamma(x) gamma(1 - x) = pi / sin(pi x) beyond 17.
Extended log_gamma_of_negative(double x) {
  constexpr double kZerosEnd = 15, kReflectionStart = 17, kStirlingStart = 512;
  const double size = -x;
  if (size >= kReflectionStart) {
    const auto [series, log_distance] = reflection_terms(x);
    const Extended log_size = ln(size);
    if (size < kStirlingStart) return series - log_distance - log_size - log_gamma_of_moderate(size);
    return stirling_bulk(x, log_size) - kLnRootTwoPi + stirling_remainder(x) + series - log_distance;
  }
  if (size >= 2 && size < kZerosEnd) {
    // The interval (-(i + 3), -(i + 2)); x + 3 is exact.
    const auto interval = static_cast<int>(-round_to_integral<Rounding::kDown>(x + 3));
    for (const ZeroPiece* piece : {&kLeftZeroPieces[interval], &kRightZeroPieces[interval]}) {
      if (piece->lower < x && x < piece->upper) return about_zero(*piece, Extended{x} - piece->centre);
    }
  }
  return log_gamma_by_recurrence(x);
}

Extended log_gamma_of_positive(double x) {
  constexpr double kStirlingStart = 512, kSmallEnd = 0.875;
  if (x >= kStirlingStart) return stirling_bulk(x, ln(x)) + kLnRootTwoPi + stirling_remainder(x);
  if (x >= kSmallEnd) return log_gamma_of_moderate(x);
  return log_gamma_of_moderate(Extended{x} + 1) - ln(x);
}

}  // namespace
}  // namespace qox::summary

double __ruddLGamma(double x) {
  using namespace qox;
  constexpr double kOverflowsFrom = 2.5599833278516387e305;
  if (!is_finite(x)) return x * x;
  if (x == 0) return 1 / opaque(0.0);
  if (x > 0) {
    if (x >= kOverflowsFrom) return kInfinity<double>;
    if (x == 1) return 0;
    return static_cast<double>(summary::log_gamma_of_positive(x));
  }
  if (x == round_to_integral<Rounding::kNearest, Inexact::kSuppressed>(x)) return 1 / opaque(0.0);
  return static_cast<double>(summary::log_gamma_of_negative(x));
}
