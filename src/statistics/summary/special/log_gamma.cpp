// ln |Gamma(x)| in extended precision, rounded to double once.

#include <qox/summary.h>
#include <qox/vector_math.h>

#include "common/approximation.hpp"
#include "statistics/summary/special/generated/log_gamma_tables.hpp"

namespace qox::summary {
namespace {

constexpr double kOverflowsFrom = 2.5599833278516387e305;
constexpr double kStirlingFrom = 12;
constexpr double kReflectionFrom = -17;

long double ln(long double x) { return qox_vyx_kernel_logl_scalar(x); }

long double expanded(const Expansion& about, long double x) {
  const long double t = x - about.centre;
  return about.value + t * horner(t, about.quotient);
}

long double stirling(long double x) {
  const long double inverse = 1 / x;
  return (x - 0.5L) * ln(x) - x + kLnSqrt2Pi + inverse * horner(inverse * inverse, kStirling);
}

// For x from 0.875 to 2.25.
long double central(long double x) {
  return expanded(x < 1.25L ? kAboutOne : x < 1.75L ? kAboutMinimum : kAboutTwo, x);
}

// Gamma(x + 1) = x Gamma(x) leads to the central range from either side.
long double by_recurrence(long double x) {
  long double product = 1;
  if (x < 0.875L) {
    for (; x < 1; x += 1) product *= x;
    return central(x) - ln(magnitude(product));
  }
  if (x < 2.25L) return central(x);
  while (x >= 2.25L) product *= (x -= 1);
  return central(x) + ln(product);
}

// Gamma(x) Gamma(-x) = -pi / (x sin(pi x)), where d is the distance from x to the nearest integer.
long double by_reflection(long double x, long double d) {
  const long double square = d * d;
  return square * horner(square, kReflection) - ln(magnitude(d * x)) - stirling(-x);
}

long double log_gamma_negative(double x, double nearest_integer) {
  if (x <= kReflectionFrom) return by_reflection(x, nearest_integer - x);
  // Beside a zero the terms of the recurrence cancel.
  for (const auto& [radius, expansion] : kNegativeZeros) {
    if (magnitude(x - expansion.centre) < radius) return expanded(expansion, x);
  }
  return by_recurrence(x);
}

double log_gamma(double x) {
  if (!is_finite(x)) return x * x;
  if (x >= kOverflowsFrom) return kInfinity<double>;
  if (x == 1 || x == 2) return 0;
  if (x > 0) return static_cast<double>(x >= kStirlingFrom ? stirling(x) : by_recurrence(x));

  const double nearest_integer = round_to_integral<Rounding::kNearest, Inexact::kSuppressed>(x);
  if (x == nearest_integer) return 1 / opaque(0.0);
  return static_cast<double>(log_gamma_negative(x, nearest_integer));
}

}  // namespace
}  // namespace qox::summary

double __ruddLGamma(double x) { return qox::summary::log_gamma(x); }
