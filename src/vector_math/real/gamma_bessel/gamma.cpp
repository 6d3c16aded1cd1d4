// The gamma function and its logarithm, both from one approximation of ln gamma on [1/2, infinity).
#include "vector_math/real/gamma_bessel/gamma.hpp"

#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/float_shortcut.hpp"
#include "vector_math/real/gamma_bessel/generated/gamma_tables.hpp"

namespace qox::vm {
namespace {

constexpr double kStirlingStart = 8;

// On [1/2, 8). With the two zeros as factors, the error is relative throughout.
template <class W>
W log_gamma_of_moderate(std::floating_point auto x) {
  return (x - W{1}) * (x - W{2}) * piecewise<W>(kLogGammaQuotient, x);
}

// (x - 1/2) ln x - x + ln sqrt(2 pi) + remainder. The exponential turns the absolute error into a relative
// one, so the bulk, with the integer nearest to x - 1/2, is formed exactly wherever gamma is finite.
template <class W>
HeadAndTail<W> stirling(double x) {
  constexpr auto kLnRootOfTwoPi = static_cast<W>(0.918938533204672741780L);
  const auto [log_head, log_tail] = log_of_normal<W>(x);
  const double whole = round_to_integral<Rounding::kDown>(x);
  const double inverse = 1 / x;
  const double remainder = horner_in_pairs(inverse * inverse, kStirlingRemainder) * inverse;
  return {whole * log_head - x,
          ((x - whole) - 0.5) * log_head + ((x - W{0.5}) * log_tail + (kLnRootOfTwoPi + remainder))};
}

// For x >= 1/2.
template <class W>
HeadAndTail<W> log_gamma_of_positive(double x) {
  return x < kStirlingStart ? HeadAndTail<W>{log_gamma_of_moderate<W>(x)} : stirling<W>(x);
}

// sin(pi x)/pi, for |x| < 2^52.
template <class W>
W sine_over_pi(double x) {
  const double nearest = round_to_integral(x);
  const double parity = from_bits(static_cast<uint64_t>(static_cast<int64_t>(nearest)) << 63);
  const W offset = bit_xor(x - nearest, parity);
  return offset * evaluate<W>(kSinc, offset * offset);
}

// ---- The logarithm ----

// Further down, the zeros lie so close to the poles that no double comes near them.
constexpr double kZerosEnd = -2 - static_cast<int>(std::size(kLogGammaZeros)) / 2;

// The window of the zero on the same side of the minimum as x, for kZerosEnd < x < -2.
const ZeroWindow& window_near(double x) {
  constexpr double kBetweenZeros = 0.6;
  const int pole = static_cast<int>(-x);
  return kLogGammaZeros[2 * (pole - 2) + (-x - pole > kBetweenZeros)];
}

// gamma(x) = gamma(x + n) / (x (x + 1) ... (x + n - 1)). Where the result is small so are both logarithms,
// which the reflection formula could not offer.
template <class W>
W log_gamma_by_recurrence(double x) {
  W shifted = x, product = 1;
  for (; shifted < 1; ++shifted) product *= shifted;
  return log_gamma_of_moderate<W>(shifted) - log_of_normal<W>(magnitude(product)).sum();
}

// gamma(x) gamma(-x) = -pi / (x sin(pi x)).
template <class W>
W log_gamma_by_reflection(double x) {
  const HeadAndTail<W> mirrored = stirling<W>(-x),
                       factor = log_of_normal<W>(magnitude(x * sine_over_pi<W>(x)));
  return -((mirrored.head + factor.head) + (mirrored.tail + factor.tail));
}

template <class W>
[[gnu::flatten]] W log_gamma_in(double x) {
  if (x >= kPiecesStart) return log_gamma_of_positive<W>(x).sum();  // the sum makes the zero at 1 positive
  if (x > -kPiecesStart) return log_gamma_of_moderate<W>(x + W{1}) - extended_log<W>(magnitude(x));
  if (x < kZerosEnd) return log_gamma_by_reflection<W>(x);
  if (x < -2) {
    const ZeroWindow& window = window_near(x);
    const W t = (x - window.zero_head) - static_cast<W>(window.zero_tail);
    if (magnitude(t) < window.radius) return t * evaluate<W>(window.quotient, t);
  }
  return log_gamma_by_recurrence<W>(x);
}

// ---- The function itself ----

// Beyond this, on either side, the result is out of the range of T however near a pole may be.
template <class T>
constexpr T kGammaRange = by_precision<T>(50, 185);

// Within that range, poles excepted.
template <class W>
[[gnu::flatten]] W gamma_in(double x) {
  if (magnitude(x) < kPiecesStart) return extended_exp<W>({log_gamma_of_moderate<W>(x + W{1})}) / x;
  const W at_magnitude = extended_exp(log_gamma_of_positive<W>(magnitude(x)));
  return x > 0 ? at_magnitude : -1 / (x * sine_over_pi<W>(x) * at_magnitude);
}

// ---- Kernels ----

// The value of `in_extended` at x, rounded once.
template <double (*in_double)(double), long double (*in_extended)(double), class T>
T rounded(T x) {
  if constexpr (std::is_same_v<T, float>) {
    return round_estimate(in_double(x), [x] { return in_extended(x); });
  } else {
    return static_cast<double>(in_extended(x));
  }
}

bool is_pole(double x) { return x == round_to_integral(x) && x <= 0; }

// Worst error found: 0.52 ulp.
template <class T>
struct LGamma : InExtendedPrecision {
  static Outcome<T> element(T x) {
    if (!is_finite(x)) return {x * x};
    if (is_pole(x)) return pole_at(T{0});
    const T result = rounded<log_gamma_in<double>, log_gamma_in<long double>>(x);
    return {result, is_infinite(result) ? kOverflow : kNoError};
  }
};

// Worst error found: 0.52 ulp, so a factorial that T can hold is exact.
template <class T>
struct TGamma : InExtendedPrecision {
  static Outcome<T> element(T x) {
    if (is_nan(x) || x == kInfinity<T>) return {x + x};
    if (is_pole(x)) return x == 0 ? pole_at(x) : outside_domain<T>();
    if (x > kGammaRange<T>) return overflow<T>();
    if (x < -kGammaRange<T>) {
      const T zero = underflow<T>().value;
      return {sine_over_pi<double>(x) < 0 ? -zero : zero, kUnderflow};
    }
    return with_range_status(rounded<gamma_in<double>, gamma_in<long double>>(x));
  }
};

}  // namespace

long double log_gamma(double x) { return log_gamma_in<long double>(x); }

}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, LGamma, UNARY, (EX, HA, 60.0, LGamma<float>))
QOX_VYX_FUNCTION(d, LGamma, UNARY, (EX, HA, 120.0, LGamma<double>))
QOX_VYX_FUNCTION(s, TGamma, UNARY, (EX, HA, 80.0, TGamma<float>))
QOX_VYX_FUNCTION(d, TGamma, UNARY, (EX, HA, 160.0, TGamma<double>))
