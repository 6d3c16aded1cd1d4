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

// |a| divided by |b|, a bit at a time, for finite |a| >= |b| > 0.
template <class T>
TruncatedDivision<T> long_division(T a, T b) {
  using Number = IntegerSignificand<T>;
  const Number dividend = Number::of(a), divisor = Number::of(b);
  // A difference that would be negative wraps round to a larger number.
  const auto reduced = [&](Bits<T> x) { return std::min<Bits<T>>(x, x - divisor.significand); };
  Bits<T> partial = dividend.significand;
#pragma GCC unroll 8
  for (int steps = dividend.exponent - divisor.exponent; steps > 0; --steps) partial = 2 * reduced(partial);
  const Bits<T> rest = reduced(partial);
  return {rest == 0 ? 0 : Number::normalised(rest, divisor.exponent).value(), rest != partial};
}

}  // namespace qox::vm
