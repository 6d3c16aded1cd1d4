// Symmetric matrices scaled by powers of two, D A D with D = diag(2^-k_i), so that their diagonal comes to
// [1, 4). Every product and quotient of the factorisation or the closed forms then carries the same powers of
// two as before, so the scaling changes no bit wherever nothing under- or overflows, and it keeps every sign.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/floating_point.hpp"

namespace qox::summary {

// The binary exponent of a nonzero finite x, floor(log2 |x|), subnormals included; read from the bits, so
// that it raises no flag and sees a subnormal also where the caller reads subnormal operands as zero.
template <class T>
int exponent_of(T x) {
  const int width = std::bit_width(to_bits(x) & ~kSignMask<T>);
  return biased_exponent(x) == 0 ? width - kExponentBias<T> - kFractionBits<T>
                                 : biased_exponent(x) - kExponentBias<T>;
}

// The k_i of a positive diagonal element: half its binary exponent, rounded down.
template <class T>
int half_exponent(T x) {
  return exponent_of(x) >> 1;
}

// x 2^-k, by two factors that are each normal for any k that `half_exponent` gives or twice it.
template <class T>
T scaled_down(T x, int k) {
  return x * power_of_two<T>(-(k >> 1)) * power_of_two<T>(-(k - (k >> 1)));
}

// x 2^-k as `scaled_down` gives it for a normal x. A subnormal x is rebuilt from its bits as m 2^emin, m in
// (0, 1), and scaled from there, so that it keeps its value also where the caller reads subnormal operands
// as zero; k - emin is split in two, which keeps each factor normal for every k of twice a diagonal's shift.
template <class T>
T scaled_exactly(T x, int k) {
  if (biased_exponent(x) != 0 || is_zero(x)) return scaled_down(x, k);
  constexpr int kLeastExponent = std::numeric_limits<T>::min_exponent - 1;
  const auto significand_bits = static_cast<int64_t>(to_bits(x) & kFractionMask<T>);
  const T significand = static_cast<T>(significand_bits) * power_of_two<T>(-kFractionBits<T>);
  const int total = k - kLeastExponent, half = total >> 1;
  const T scaled = scaled_down(scaled_down(significand, half), total - half);
  return sign_bit(x) ? -scaled : scaled;
}

// x widened to double exactly, a subnormal float from its bits, so that it keeps its value also where the
// caller reads subnormal operands as zero.
template <class T>
double widened(T x) {
  if constexpr (std::is_same_v<T, double>) {
    return x;
  } else {
    if (biased_exponent(x) != 0 || is_zero(x)) return double{x};
    constexpr int kSubnormalUnit = std::numeric_limits<float>::min_exponent - 1 - kFractionBits<float>;
    const double value =
        static_cast<double>(to_bits(x) & kFractionMask<float>) * power_of_two<double>(kSubnormalUnit);
    return sign_bit(x) ? -value : value;
  }
}

// Whether x 2^-k, x nonzero and finite, lies beyond the range: its exponent would pass the largest one,
// in every rounding, where a rounding towards zero would give the largest number instead of a failure.
template <class T>
bool overflows_when_scaled(T x, int k) {
  return exponent_of(x) - k > std::numeric_limits<T>::max_exponent - 1;
}

// A positive definite matrix whose diagonal lies within 2^-500 and 2^500 (float 2^-60 and 2^60) is
// factorised and inverted as it stands. Its factor's elements lie within the roots of the diagonal, and the
// products of two of them within the diagonal's range, 2^522 (float 2^66) from the subnormals and from
// overflow, which leaves every unit that they keep to the normal range while the inverse's accuracy bound,
// the condition number times the unit, stays below 1. Outside, flushing or overflow may take the result, and
// the matrix is scaled to a diagonal near 1 first.
template <class T>
bool diagonal_in_unscaled_range(T diagonal) {
  constexpr T kLeast = by_precision<T>(0x1p-60f, 0x1p-500), kMost = by_precision<T>(0x1p60f, 0x1p500);
  return diagonal >= kLeast && diagonal <= kMost;
}

}  // namespace qox::summary
