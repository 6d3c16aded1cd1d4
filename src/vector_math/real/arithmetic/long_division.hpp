// The exact remainder of any two floating-point numbers, in integer arithmetic.
#pragma once

#include <algorithm>

#include "common/floating_point.hpp"

namespace qox::vm {

// A non-zero magnitude with its leading one where a normal number has it. The exponent is biased, and falls
// below 1 for a subnormal.
template <class T>
struct IntegerSignificand {
  static constexpr Bits<T> kLeadingOne = kFractionMask<T> + 1;

  Bits<T> significand;
  int exponent;

  static IntegerSignificand normalised(Bits<T> digits, int exponent) {
    const int shift = std::countl_zero(digits) - std::countl_zero(kLeadingOne);
    return {digits << shift, exponent - shift};
  }

  static IntegerSignificand of(T x) {
    const Bits<T> fraction = to_bits(x) & kFractionMask<T>;
    if (biased_exponent(x) == 0) return normalised(fraction, 1);
    return {fraction | kLeadingOne, biased_exponent(x)};
  }

  T value() const {
    if (exponent < 1) return from_bits(significand >> (1 - exponent));
    return from_bits((static_cast<Bits<T>>(exponent) << kFractionBits<T>) | (significand & kFractionMask<T>));
  }
};

template <class T>
struct TruncatedDivision {
  T rest;  // not negative
  bool quotient_is_odd;
};

// The rest of a truncating division as digits on the divisor's scale.
template <class T>
struct DigitDivision {
  IntegerSignificand<T> divisor;
  Bits<T> rest;
  bool quotient_is_odd;
};

// A dividend divided by a divisor, a bit at a time, where the dividend's exponent is at least the divisor's.
template <class T>
DigitDivision<T> divide_digits(IntegerSignificand<T> dividend, IntegerSignificand<T> divisor) {
  // A difference that would be negative wraps round to a larger number.
  const auto reduced = [&](Bits<T> x) { return std::min<Bits<T>>(x, x - divisor.significand); };
  Bits<T> partial = dividend.significand;
#pragma GCC unroll 8
  for (int steps = dividend.exponent - divisor.exponent; steps > 0; --steps) partial = 2 * reduced(partial);
  const Bits<T> rest = reduced(partial);
  return {divisor, rest, rest != partial};
}

// |a| divided by |b|, for finite |a| >= |b| > 0.
template <class T>
TruncatedDivision<T> long_division(T a, T b) {
  using Number = IntegerSignificand<T>;
  const auto [divisor, rest, quotient_is_odd] = divide_digits(Number::of(a), Number::of(b));
  return {rest == 0 ? 0 : Number::normalised(rest, divisor.exponent).value(), quotient_is_odd};
}

// |a| - n |b| for the integer n nearest to |a|/|b|, the even one at a tie, for finite |a|, |b| > 0. The
// quotient is rounded on the digits too, and the result built from them, so that no step reads or makes a
// subnormal number as a value.
template <class T>
T nearest_remainder(T a, T b) {
  using Number = IntegerSignificand<T>;
  const Number dividend = Number::of(a);
  Number divisor = Number::of(b);
  if (dividend.exponent < divisor.exponent - 1) return a;  // below half the divisor
  if (dividend.exponent < divisor.exponent) divisor = {divisor.significand << 1, divisor.exponent - 1};
  const auto [on_scale, rest, quotient_is_odd] = divide_digits(dividend, divisor);
  if (rest == 0) return 0;
  const Bits<T> twice = 2 * rest;
  if (twice > on_scale.significand || (twice == on_scale.significand && quotient_is_odd))
    return -Number::normalised(on_scale.significand - rest, on_scale.exponent).value();
  return Number::normalised(rest, on_scale.exponent).value();
}

}  // namespace qox::vm
