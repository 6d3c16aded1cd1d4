// The power series that the long double functions use near zero.
#pragma once

#include "vector_math/complex/long_double/arithmetic.hpp"

namespace qox::vm::extended {

// c[0] z + c[1] z^2 + ..., in two chains that overlap in time.
template <size_t N>
inline Extended power_series(Extended z, Extended z_squared, const Extended (&c)[N]) {
  if constexpr (N == 2)
    return z_squared * c[1] + z * c[0];
  else
    return z_squared * horner_chain<2, 1>(z_squared, c) + z * horner_chain<2, 0>(z_squared, c);
}
template <size_t N>
inline Extended power_series(Extended z, const Extended (&c)[N]) {
  return power_series(z, z * z, c);
}

// x (1 + c[0] x^2 + c[1] x^4 + ...) - x.
template <size_t N>
inline Extended odd_correction(Extended x, const Extended (&c)[N]) {
  return x * power_series(x * x, c);
}

// Below 2^this a function is its first term.
inline constexpr int kNegligibleExponent = -75;

// Where a function of a tiny x lies beside it: beyond it, nearer zero, or below it.
enum class Side { kBeyond, kNearerZero, kBelow };

// x, for a result that differs from it by less than its last bit on the given side. Adding or taking away
// |x| rounds back to x 2^75 unless the caller rounds toward that side, and then to its neighbour there, so
// the result rounds as the caller asks, with the inexact flag. Below x, as ln(1 + x) lies, the product by
// 2^-75 is exact for a subnormal x too. On the other sides a subnormal raises underflow first, and is taken
// beyond itself on both.
inline Extended barely_changed(Extended x, Side side = Side::kBeyond) {
  if (is_zero_pattern(x)) return x;
  const Extended scaled = x * 0x1p75f;
  if (side == Side::kBelow) return (scaled - magnitude(x)) * 0x1p-75f;
  if (exponent_of(x) == kSubnormalExponent) {
    raise_flags_of(opaque(kTiny) * kTiny);
    side = Side::kBeyond;
  }
  return side == Side::kBeyond ? (scaled + x) * 0x1p-75f : (scaled - x) * 0x1p-75f;
}

// A series in x^2 for small x, with fewer terms the smaller it is.
struct ShortSeries {
  struct Exponents {
    int one_term_below, two_terms_below;
  } exponents;
  Extended one_term, two_terms[2], four_terms[4];

  // The longest series in two chains, or by Horner's rule where `by_horner`.
  template <bool by_horner = false>
  Extended in_square(Extended x) const {
    const Extended z = x * x;
    if (exponent_of(x) < exponents.one_term_below) return one_term * z;
    if (exponent_of(x) < exponents.two_terms_below) return z * horner(z, two_terms);
    return by_horner ? z * horner(z, four_terms) : power_series(z, four_terms);
  }

  // x + c x^3 lies nearer zero than x where c is negative.
  template <bool by_horner = false>
  Extended odd(Extended x) const {
    if (exponent_of(x) < kNegligibleExponent)
      return barely_changed(x, one_term < 0 ? Side::kNearerZero : Side::kBeyond);
    return x + x * in_square<by_horner>(x);
  }
  template <bool by_horner = false>
  Extended even(Extended x) const {
    return exponent_of(x) < kNegligibleExponent ? 1 : 1 + in_square<by_horner>(x);
  }

  constexpr ShortSeries switching_at(Exponents others) const {
    ShortSeries copy = *this;
    copy.exponents = others;
    return copy;
  }
};

// x (1 + b), where the heads of x and b are short.
inline Split times_one_plus(Split x, Split b) {
  const auto [sum, error] = fast_two_sum(x.hi, b.hi * x.hi);
  return {sum, ((sum_of(x) * b.lo + b.hi * x.lo) + x.lo) + error};
}

// A series without a constant term, for arguments so large that its first two terms need extra precision.
// Their coefficients are heads[i] + tails[i].
template <size_t N>
struct HeadedSeries {
  float heads[2];
  Extended tails[N];

  // The head of z may have 24 bits; that of the result has 11. The small terms run in two chains in z^2.
  Split operator()(Split z) const {
    const Split z_squared = squared(z);
    return with_small_terms(z, z_squared, power_series(sum_of(z), sum_of(z_squared), tails));
  }

  static Split squared(Split z) { return {z.hi * z.hi, sum_of(z) * z.lo + z.hi * z.lo}; }
  Split with_small_terms(Split z, Split z_squared, Extended small_terms) const {
    return split<11>(Split{heads[1] * z_squared.hi + heads[0] * z.hi,
                           (small_terms + heads[1] * z_squared.lo) + heads[0] * z.lo});
  }

  // x (1 + series(x^2)) and 1 + series(x^2), for a head of 12 bits.
  Split odd(Split x) const { return times_one_plus(x, (*this)(square(x))); }
  Split even(Split x) const { return one_plus((*this)(square(x))); }
  static Split one_plus(Split series) {
    const auto [sum, error] = fast_two_sum(Extended{1}, series.hi);
    return {sum, series.lo + error};
  }

  Extended odd(Extended x) const { return sum_of(odd(split<12>(x))); }
};

}  // namespace qox::vm::extended
