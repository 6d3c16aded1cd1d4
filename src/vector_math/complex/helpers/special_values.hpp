// The exponential, the logarithm and the square root with all their special values, for parts of type T and
// over real functions of a wider type that the caller supplies.
#pragma once

#include "vector_math/complex/algebra.hpp"
#include "vector_math/complex/helpers/results.hpp"

namespace qox::vm {

// Beside -Inf a non-finite angle is squared and dropped, which quiets a signalling NaN with its flag. The
// real part is matched on its bits, which a signalling NaN there passes without a flag.
template <std::floating_point T>
inline void square_angle_beside_minus_infinity(Complex<T> z) {
  if (to_bits(z.re) == to_bits(-kInfinity<T>) && !is_finite(z.im)) raise_flags_of(opaque(z.im) * z.im);
}

// `sincos` gives the sine first. From |x| = `saturation` on both parts overflow, or vanish, whatever y is.
template <std::floating_point T>
inline Complex<T> exp_from_reals(Complex<T> z, T saturation, auto exp, auto sincos) {
  const auto [x, y] = z;
  using Wide = decltype(exp(x));
  if (is_zero(y)) return rounded_to<T>(Complex<Wide>{exp(x), y});
  if (!is_finite(y)) [[unlikely]] {
    // x is matched on its bits: a comparison would raise the denormal flag of a subnormal x.
    if (to_bits(x) == to_bits(-kInfinity<T>)) return {0, is_nan(y) ? 0 : sign_of(y)};
    const T nan = is_nan(x) ? x * x : y * -opaque(T{0});
    return {is_infinite(x) ? x : nan, nan};
  }

  const auto [sine, cosine] = sincos(y);
  const auto saturated = [](bool vanishes) {
    return (vanishes ? underflow<Wide>() : overflow<Wide>()).value;
  };
  const Wide modulus = is_finite(x) && magnitude(x) >= saturation ? saturated(sign_bit(x)) : exp(x);
  return rounded_to<T>(times(Complex<Wide>{cosine, sine}, modulus));
}

// `log_of_modulus(z)` gets finite parts; `angle(z)` gets any but NaNs.
template <std::floating_point T>
inline Complex<T> log_from_reals(Complex<T> z, auto log_of_modulus, auto angle) {
  if (is_nan(z.re) || is_nan(z.im)) [[unlikely]] {
    const T nan = is_nan(z.re) ? z.re * z.re : z.im * z.im;
    return {has_infinite_part(z) ? kInfinity<T> : nan, nan};
  }
  const T real_part = has_finite_parts(z) ? static_cast<T>(log_of_modulus(z)) : kInfinity<T>;
  return rounded_to<T>(Complex<T>{real_part, static_cast<T>(angle(z))});
}

// The root of x + iy, given the magnitudes of the root of |x| + iy. Left of the axis they change places.
template <Real V>
inline Complex<V> place_root(Complex<V> z, Complex<V> root) {
  const auto left = [&] {
    if constexpr (Simd<V>)
      return z.re;  // as a mask, of which only the sign bits count
    else
      return sign_bit(z.re);
  }();
  return {select(left, root.im, root.re), bit_or(select(left, root.re, root.im), sign_of(z.im))};
}

// The root of |x| + i|y| is A + i|y|/2A with A = sqrt((|x| + |z|)/2), in which nothing cancels.
template <Real V>
inline Complex<V> first_quadrant_root(Complex<V> z, auto sqrt) {
  const V larger = sqrt((magnitude(z.re) + sqrt(squared_modulus(z))) * 0.5f);
  return {larger, magnitude(z.im) * 0.5f / larger};
}

template <std::floating_point T>
inline Complex<T> sqrt_from_reals(Complex<T> z, auto sqrt) {
  const auto [x, y] = z;
  using Wide = decltype(sqrt(x));
  if (is_infinite(y)) return {kInfinity<T>, y};
  if (is_nan(x) || is_nan(y)) {
    if (!is_infinite(x)) return {x * y, x * y};
    return sign_bit(x) ? Complex<T>{y * y, kInfinity<T>} : Complex<T>{x, y * y};
  }

  if (is_infinite(x) || is_zero(y)) return place_root(z, {static_cast<T>(sqrt(magnitude(x))), 0});
  if (is_zero(x)) {
    const T both = static_cast<T>(sqrt(Wide{magnitude(y)} / 2));
    return place_root(z, {both, both});
  }
  return place_root(z, rounded_to<T>(first_quadrant_root(converted<Wide>(z), sqrt)));
}

}  // namespace qox::vm
