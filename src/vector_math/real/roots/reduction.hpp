// Taking an argument apart for a root: its exponent divided by the degree, and its place in a table.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

// |x| = m * 2^remainder * 2^(degree * quotient) for a normal x, with 1 <= m < 2 and 0 <= remainder < degree.
// The remainder lies in that range for every x, so it can always index a table.
template <int degree, Real V>
class ExponentDivision {
 public:
  explicit ExponentDivision(V x)
      : dividend_(kPadding + (to_bits(magnitude(x)) >> kFractionBits<V>)),
        biased_quotient_(degree == 2 ? dividend_ >> 1 : third_of_small(dividend_)) {}

  Bits<V> remainder() const { return dividend_ - degree * biased_quotient_; }

  // 2^(power * quotient), provided that it is a normal number.
  template <int power>
  V scale() const {
    constexpr Word kOffset = kExponentBias<V> - power * kQuotientBias;
    return from_bits((static_cast<Word>(power) * biased_quotient_ + kOffset) << kFractionBits<V>);
  }

 private:
  static_assert(degree == 2 || degree == 3);
  using Word = Lane<Bits<V>>;

  // Makes the bias a multiple of the degree.
  static constexpr int kPadding = (degree - kExponentBias<V> % degree) % degree;
  static constexpr int kQuotientBias = (kExponentBias<V> + kPadding) / degree;

  Bits<V> dividend_;
  Bits<V> biased_quotient_;
};

// The m above.
template <Real V>
inline V mantissa_of(V x) {
  return significand<0>(x);
}

// The tables divide [1, 2) into 32 equal intervals.
inline constexpr int kIntervalBits = 5;
inline constexpr int kIntervals = 1 << kIntervalBits;

// The interval that holds the mantissa of x.
template <Real V>
inline Bits<V> interval_of(V x) {
  return to_bits(x) >> (kFractionBits<V> - kIntervalBits) & (kIntervals - 1);
}

// The end of an interval, 0 to 32, that is nearest to the mantissa m.
inline int nearest_interval_end(double m) {
  return static_cast<int>(round_with_shifter<kIntervalBits>(m - 1).bits % (2 * kIntervals));
}

// Like `veltkamp_split`, with a plain power of two as the factor.
template <int dropped>
inline Pair<double> split_by_shifting(double x) {
  const double shifted = x * power_of_two<double>(dropped);
  const double head = shifted - (shifted - x);
  return {head, x - head};
}

// The predecessor of a positive x, to close a half-open range.
template <std::floating_point T>
constexpr T just_below(T x) {
  return from_bits(to_bits(x) - 1);
}

// Zero, subnormal, infinite or a NaN.
template <Real V>
inline auto not_normal(V x) {
  return not_positive_normal(magnitude(x));
}

}  // namespace qox::vm
