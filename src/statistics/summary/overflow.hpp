// Overflow under any rounding.
#pragma once

#include <limits>

#include "common/floating_point.hpp"

namespace qox::summary {

// Whether the operation that gave `full`, on finite operands, overflowed; `half()` is the same operation on
// halved operands. An overflow gives an infinity when rounded to nearest or away from zero, and half of it
// then reaches 2^(emax - 1). Where the rounding leads towards zero (towards zero itself, downwards for a
// positive result, upwards for a negative one) it stops at the largest number instead, and half of it reaches
// 2^(emax - 1) from an exact result of 2^emax on: below that the largest number is within the unit that
// such a rounding loses anywhere. A result of the largest number that did not overflow has a half below
// 2^(emax - 1) in every rounding. The halves are formed only where the result is the largest number.
template <class T>
bool overflowed(T full, const auto& half) {
  constexpr T kHalfOfOverflow = power_of_two<T>(std::numeric_limits<T>::max_exponent - 1);
  return is_infinite(full) || (magnitude(full) == kLargestFinite<T> && magnitude(half()) >= kHalfOfOverflow);
}

// Whether |x| is below the largest finite number, compared on the bits, which raises no flag for a
// subnormal x; an infinity or a NaN is not. A rounding towards zero stops an overflow at the largest
// number, so a result below it did not overflow.
template <class T>
bool below_largest(T x) {
  return to_bits(magnitude(x)) < to_bits(kLargestFinite<T>);
}

}  // namespace qox::summary
