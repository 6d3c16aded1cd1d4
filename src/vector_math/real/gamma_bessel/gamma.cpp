// The gamma function and its logarithm, both from one approximation of ln gamma on [1/2, infinity).
#include "vector_math/real/gamma_bessel/gamma.hpp"

#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/generated/gamma_tables.hpp"

namespace qox::vm {
namespace {

constexpr double kStirlingStart = 8;

// On [1/2, 8). With the two zeros as factors, the error is relative throughout.
inline long double log_gamma_of_moderate(std::floating_point auto x) {
  return (x - 1.0L) * (x - 2.0L) * piecewise(kLogGammaQuotient, x);
}

// (x - 1/2) ln x - x + ln sqrt(2 pi) + remainder. The exponential turns the absolute error into a relative
// one, so the bulk, with the integer nearest to x - 1/2, is formed exactly wherever gamma is finite.
inline HeadAndTail stirling(double x) {
  constexpr long double kLnRootOfTwoPi = 0.918938533204672741780L;
  const auto [log_head, log_tail] = log_of_normal(x);
  const double whole = round_to_integral<Rounding::kDown>(x);
  const double inverse = 1 / x;
  const double remainder = horner_in_pairs(inverse * inverse, kStirlingRemainder) * inverse;
  return {whole * log_head - x,
          ((x - whole) - 0.5) * log_head + ((x - 0.5L) * log_tail + (kLnRootOfTwoPi + remainder))};
}

// sin(pi x)/pi.
inline long double sine_over_pi(double x) {
  const double nearest = round_to_integral(x);
  const long double offset = static_cast<int64_t>(nearest) % 2 == 0 ? x - nearest : nearest - x;
  return offset * kSinc(offset * offset);
}

// For x >= 1/2.
inline HeadAndTail log_gamma_of_positive(double x) {
  return x < kStirlingStart ? HeadAndTail{log_gamma_of_moderate(x)} : stirling(x);
}

// ---- The logarithm at negative arguments ----

// Further down, the zeros lie so close to the poles that no double comes near them.
constexpr double kZerosEnd = -2 - static_cast<int>(std::size(kLogGammaZeros)) / 2;

// The window of the zero on the same side of the minimum as x, for kZerosEnd < x < -2.
inline const ZeroWindow& window_near(double x) {
  constexpr double kBetweenZeros = 0.6;
  const int pole = static_cast<int>(-x);
  return kLogGammaZeros[2 * (pole - 2) + (-x - pole > kBetweenZeros)];
}

// gamma(x) = gamma(x + n) / (x (x + 1) ... (x + n - 1)). Where the result is small so are both logarithms,
// which the reflection formula could not offer.
long double log_gamma_by_recurrence(double x) {
  long double shifted = x, product = 1;
  for (; shifted < 1; ++shifted) product *= shifted;
  return log_gamma_of_moderate(shifted) - log_of_normal(magnitude(product)).sum();
}

// gamma(x) gamma(-x) = -pi / (x sin(pi x)).
long double log_gamma_by_reflection(double x) {
  const HeadAndTail mirrored = stirling(-x), factor = log_of_normal(magnitude(x * sine_over_pi(x)));
  return -((mirrored.head + factor.head) + (mirrored.tail + factor.tail));
}

long double log_gamma_of_negative(double x) {
  if (x < kZerosEnd) return log_gamma_by_reflection(x);
  if (x < -2) {
    const ZeroWindow& window = window_near(x);
    const long double t = (x - window.zero_head) - window.zero_tail;
    if (magnitude(t) < window.radius) return t * window.quotient(t);
  }
  return log_gamma_by_recurrence(x);
}

// ---- The function itself ----

// Beyond this, on either side, the result is out of the range of double however near a pole may be.
constexpr double kGammaRange = 185;

// For |x| <= kGammaRange, poles excepted.
[[gnu::flatten]] long double gamma(double x) {
  if (magnitude(x) < kPiecesStart) return extended_exp({log_gamma_of_moderate(x + 1.0L)}) / x;
  const long double at_magnitude = extended_exp(log_gamma_of_positive(magnitude(x)));
  return x > 0 ? at_magnitude : -1 / (x * sine_over_pi(x) * at_magnitude);
}

// ---- Kernels ----

inline bool is_pole(double x) { return x <= 0 && x == round_to_integral(x); }

// Worst error found: 0.55 ulp.
template <class T>
struct LGamma : InExtendedPrecision {
  static Outcome<T> element(T x) {
    if (!is_finite(x)) return {x * x};
    if (is_pole(x)) return pole_at(T{0});
    const T result = static_cast<T>(log_gamma(x));
    return {result, is_infinite(result) ? kOverflow : kNoError};
  }
};

// Worst error found: 0.55 ulp, so a factorial that T can hold is exact.
template <class T>
struct TGamma : InExtendedPrecision {
  static Outcome<T> element(T x) {
    if (is_nan(x) || x == kInfinity<T>) return {x + x};
    if (x == 0) return pole_at(x);
    if (is_pole(x)) return outside_domain<T>();
    if (x > kGammaRange) return overflow<T>();
    if (x < -kGammaRange)
      return {sine_over_pi(x) < 0 ? -underflow<T>().value : underflow<T>().value, kUnderflow};
    return rounded_to<T>(gamma(x));
  }
};

}  // namespace

[[gnu::flatten]] long double log_gamma(double x) {
  if (x >= kPiecesStart) return log_gamma_of_positive(x).sum();  // the sum makes the zero at 1 positive
  if (x > -kPiecesStart) return log_gamma_of_moderate(x + 1.0L) - extended_log(magnitude(x));
  return log_gamma_of_negative(x);
}

}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, LGamma, UNARY, (EX, HA, 60.0, LGamma<float>))
QOX_VYX_FUNCTION(d, LGamma, UNARY, (EX, HA, 120.0, LGamma<double>))
QOX_VYX_FUNCTION(s, TGamma, UNARY, (EX, HA, 80.0, TGamma<float>))
QOX_VYX_FUNCTION(d, TGamma, UNARY, (EX, HA, 160.0, TGamma<double>))
