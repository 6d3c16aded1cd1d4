// The hyperbolic functions, and the circular ones as their rotations.
#include <optional>

#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/results.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {
namespace {

using extended::SineAndCosine;

ComplexDouble rounded(Extended re, Extended im) { return rounded_to<double>(Complex{re, im}); }

// From 2048 on not even a subnormal factor brings sinh x and cosh x back into the range of double.
SineAndCosine saturating_sinhcosh(double x) {
  if (is_nan(x) || magnitude(x) < 2048) return extended::sinhcosh(x);
  return {with_sign_of(kInfinity<double>, x), kInfinity<double>};
}

// The NaN that stands for the sine or cosine of a y that is not finite.
double undefined_at(double y) { return is_nan(y) ? y * y : kQuietNan<double>; }

// The sine and cosine of a finite non-zero y are left out where the result needs them for no more than
// their signs, which a subnormal y or an infinite x with |y| < 1 gives at once, or not at all, beside a NaN
// x; so they raise no flag there. `cosh` tells the two functions apart, whose odd parts change places.
// A product of y with an infinity is formed by its sign rule, which a flushed subnormal y would break.
std::optional<ComplexDouble> without_sincos(double x, double y, bool cosh) {
  if (is_nan(x)) return ComplexDouble{x * x, x * x};
  if (is_infinite(x) && magnitude(y) < 1)
    return cosh ? ComplexDouble{x * x, times_infinity(y, x)} : ComplexDouble{x, times_infinity(y, x * x)};
  if (!is_subnormal(y)) return std::nullopt;
  if (is_zero(x)) return cosh ? ComplexDouble{1, y * x} : rounded(x, y);
  if (magnitude(x) < 2048) return std::nullopt;
  const double infinite = with_sign_of(kInfinity<double>, x);
  return cosh ? ComplexDouble{kInfinity<double>, times_infinity(y, infinite)}
              : ComplexDouble{infinite, times_infinity(y, kInfinity<double>)};
}

// tanh z for |x| >= 512 or an infinite x, where 4 sin y cos y e^-2|x| is far below the smallest double.
// Beside an infinite x, a signalling NaN y is quieted with its flag, and a y below 1 in magnitude gives
// the sign of the zero without its sine and cosine. Beside a finite x so does a subnormal y, which is
// added to itself for its denormal flag.
ComplexDouble saturated_tanh(double x, double y) {
  const double unit = with_sign_of(1.0, x);
  if (!is_finite(y)) {
    if (is_nan(y)) raise_flags_of(opaque(y) * y);
    return {unit, is_nan(y) ? 0 : sign_of(y)};
  }
  if (!is_finite(x) && magnitude(y) < 1) return {unit, opaque(y) * 0};
  if (is_finite(x)) {
    raise_flags_of(opaque(unit) - kSmallestNormal<double>);
    if (is_subnormal(y)) {
      raise_flags_of(opaque(y) + y);
      signal_underflow<double>();
      return {unit, sign_of(y)};
    }
    if (!is_zero(y)) signal_underflow<double>();
  }
  const auto [sine, cosine] = extended::sincos(y);
  return {unit, static_cast<double>(sine * cosine * 0)};
}

}  // namespace

// cosh x cos y + i sinh x sin y.
ComplexDouble complex_cosh(ComplexDouble z) {
  const auto [x, y] = z;
  const double signed_zero = bit_xor(sign_of(x), sign_of(y));
  if (is_zero(y)) return rounded(extended::cosh(x), is_nan(x) ? y : signed_zero);
  if (!is_finite(y)) [[unlikely]] {
    const double nan = undefined_at(y);
    if (is_zero(x)) return {nan, is_nan(y) ? -x : signed_zero};
    return {is_finite(x) ? nan : x * x, nan};
  }
  if (const auto shortcut = without_sincos(x, y, true)) [[unlikely]]
    return *shortcut;
  const auto [sine, cosine] = extended::sincos(y);
  const auto [sinh, cosh] = saturating_sinhcosh(x);
  return rounded(cosine * cosh, sine * sinh);
}

// sinh x cos y + i cosh x sin y.
ComplexDouble complex_sinh(ComplexDouble z) {
  const auto [x, y] = z;
  if (is_zero(y)) return rounded(extended::sinh(x), y);
  if (!is_finite(y)) [[unlikely]] {
    const double nan = undefined_at(y);
    return {is_zero(x) || is_infinite(x) ? x : x * nan, nan};
  }
  if (const auto shortcut = without_sincos(x, y, false)) [[unlikely]]
    return *shortcut;
  const auto [sine, cosine] = extended::sincos(y);
  const auto [sinh, cosh] = saturating_sinhcosh(x);
  return rounded(sinh * cosine, cosh * sine);
}

// (sinh x cosh x + i sin y cos y) / (cos^2 y + sinh^2 x), in which nothing cancels.
ComplexDouble complex_tanh(ComplexDouble z) {
  const auto [x, y] = z;
  if (is_nan(x)) {
    // Of two NaNs each part keeps its own.
    const double nan = is_nan(y) ? y : x;
    return {x * x, is_zero(y) ? y : nan * nan};
  }
  if (is_finite(x) && !is_finite(y)) return {undefined_at(y), undefined_at(y)};
  if (magnitude(x) >= 512) return saturated_tanh(x, y);
  if (is_zero(x)) return rounded(x, extended::tan(y));

  const auto [sine, cosine] = extended::sincos(y);
  const auto [sinh, cosh] = extended::sinhcosh(x);
  const Extended denominator = cosine * cosine + sinh * sinh;
  return rounded(sinh * cosh / denominator, sine * cosine / denominator);
}

ComplexDouble complex_cos(ComplexDouble z) { return complex_cosh({negate_to_positive_nan(z.im), z.re}); }
ComplexDouble complex_sin(ComplexDouble z) { return rotated(complex_sinh, z, negate_to_positive_nan); }
ComplexDouble complex_tan(ComplexDouble z) { return rotated(complex_tanh, z, negate_keeping_nan); }

}  // namespace qox::vm
