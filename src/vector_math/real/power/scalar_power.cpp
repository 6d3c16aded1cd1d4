// The special values of the power functions. A comparison with zero takes a subnormal for zero where
// denormals are flushed; `is_zero` never does.
#include "vector_math/real/power/scalar_power.hpp"

#include "vector_math/real/power/cascade_power.hpp"

namespace qox::vm {
namespace {

// Both raise their exception flag.
template <class T>
T invalid() {
  return opaque(T{0}) / 0;
}
template <class T>
T pole() {
  return 1 / opaque(T{0});
}

// The limit of x^y for a positive x other than 1, where x or y is infinite. Above 1 the infinite limit stands
// for (x * x) * y and raises its flags: overflow and inexact for a finite base beyond the square root of the
// largest number. Below 1 it is y * y, which raises none.
template <class T>
T limit_of_power(T x, T y) {
  const bool below_one = x < 1;
  if (below_one != sign_bit(y)) return 0;
  if (!below_one) raise_flags_of(x * x);
  return kInfinity<T>;
}

enum class Parity { kFractional, kOdd, kEven };

// An infinity counts as even, like every large number.
template <class T>
Parity parity_of(T y) {
  const int exponent = biased_exponent(y) - kExponentBias<T>;
  if (exponent < 0) return Parity::kFractional;
  if (exponent > kFractionBits<T>) return Parity::kEven;
  const Bits<T> unit = Bits<T>{1} << (kFractionBits<T> - exponent);
  if ((to_bits(y) & (unit - 1)) != 0) return Parity::kFractional;
  // For |y| = 1 this reads the last bit of the bias, which is set too.
  return (to_bits(y) & unit) != 0 ? Parity::kOdd : Parity::kEven;
}

// x^y for a base that is not negative and an exponent that is neither zero nor a NaN.
template <class T>
Outcome<T> pow_of_magnitude(T x, T y, cascade::Variant variant) {
  if (x == 0) return sign_bit(y) ? Outcome<T>{pole<T>(), kDomain} : Outcome<T>{0};
  if (x == 1) return {1};
  if (is_infinite(x) || is_infinite(y)) return {limit_of_power(x, y)};
  return cascade::power(x, y, variant);
}

template <class T>
Outcome<T> pow_with_every_status(T x, T y, cascade::Variant variant) {
  if (x == 1 || y == 0) return {1};
  if (is_nan(x) || is_nan(y)) return {first_nan(x, y)};
  const Parity parity = parity_of(y);
  if (x < 0 && is_finite(x) && parity == Parity::kFractional) return {invalid<T>(), kDomain};
  // The sign goes on last, to the power of the magnitude, so that a negative result flushed to zero is -0
  // in every range. Scaling with the sign and then adding the zero that raises underflow would give +0
  // just below the normal range.
  const auto [value, status] = pow_of_magnitude(magnitude(x), y, variant);
  return {sign_bit(x) && parity == Parity::kOdd ? -value : value, status};
}

}  // namespace

template <class T>
Outcome<T> scalar_pow(T x, T y) {
  constexpr cascade::Variant kVariant = {.gathers_cross_products = std::is_same_v<T, float>,
                                         .rounds_subnormal_once = true};
  const auto [value, status] = pow_with_every_status(x, y, kVariant);
  return {value, status == kUnderflow ? kNoError : status};
}

// The sign goes on last here too, to the double power of the magnitude. Put on first, it would go into the
// two halves of a value from 2^-1032 up to 2^-1022, each scaled into the subnormal range; where denormals are
// flushed both become -0, and the square of the least normal number that raises underflow then adds +0. That
// holds in either precision: -2 to the -1025 is a float Powx too.
template <class T>
Outcome<T> scalar_powx(T x, T y) {
  const auto [value, status] = pow_with_every_status<double>(x, y, {});
  return {static_cast<T>(value), status == kDomain ? kDomain : kNoError};
}

template <class T>
Outcome<T> scalar_powr(T x, T y) {
  const bool indeterminate = (is_zero(y) && (is_zero(x) || x == kInfinity<T>)) || (x == 1 && !is_finite(y));
  if (is_nan(x) || indeterminate) return {invalid<T>()};
  if (is_zero(x) && !is_nan(y)) return {sign_bit(y) ? pole<T>() : 0};
  if (sign_bit(x)) return {invalid<T>(), kDomain};
  if (is_zero(y)) return {1};
  if (is_nan(y)) return {x + y};
  return pow_of_magnitude(x, y, {});
}

template Outcome<float> scalar_pow(float, float);
template Outcome<double> scalar_pow(double, double);
template Outcome<float> scalar_powx(float, float);
template Outcome<double> scalar_powx(double, double);
template Outcome<float> scalar_powr(float, float);
template Outcome<double> scalar_powr(double, double);

}  // namespace qox::vm
