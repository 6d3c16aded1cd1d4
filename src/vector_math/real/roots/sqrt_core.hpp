// Square roots without the square-root instruction: the starting values and refinements that the real and
// complex functions share. V is double or F64x2 unless a function says otherwise.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/real/roots/generated/square_root_seeds.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {

// 2^-q for a positive normal x = m * 4^q with 1 <= m < 4. With `of_magnitude`, that of |x| for any x.
template <bool of_magnitude = false, Real V>
inline V inverse_root_scale(V x) {
  // The exponent field of the result is half of 3 * bias + 1 less that of x. The ones below it take the
  // fraction of x without a borrow.
  constexpr uint64_t kMinuend = uint64_t{3 * kExponentBias<V> + 1} << kFractionBits<V> | kFractionMask<V>;
  // The minuend is odd, so halving both terms first gives the same bits; a shift to the left and back
  // halves |x| and drops its sign.
  if constexpr (of_magnitude)
    return from_bits(((kMinuend >> 1) - (to_bits(x) << 1 >> 2)) & kExponentMask<V>);
  else
    return from_bits((kMinuend - to_bits(x)) >> 1 & kExponentMask<V>);
}

// For the same x, the parity of its exponent followed by the leading `count` bits of its fraction.
template <int count, Real V>
inline Bits<V> parity_and_fraction(V x) {
  constexpr uint64_t kParity = uint64_t{1} << count;  // The bias is odd, so this bit is stored inverted.
  return (to_bits(x) >> (kFractionBits<V> - count) & (2 * kParity - 1)) ^ kParity;
}

// 1/sqrt(x) for a positive normal x, from the processor's estimate for m cut to a float. It has 24 bits, so
// its square is exact. With `of_magnitude`, 1/sqrt(|x|) for a negative x too.
template <bool of_magnitude = false>
inline F64x2 inverse_root_estimate(F64x2 x) {
  const F32x4 m = from_bits(low_words(parity_and_fraction<kFractionBits<float>>(x)) + to_bits(1.0f));
  return widen_low(reciprocal_root_estimate(m)) * inverse_root_scale<of_magnitude>(x);
}

// Approximations of sqrt(x) and 1 / (2 sqrt(x)) that Goldschmidt's iteration improves together. V may have
// either precision.
template <Real V>
struct CoupledRoot {
  V root;
  V half_inverse;

  // From y close to 1/sqrt(x).
  static CoupledRoot start(V x, V y) { return {x * y, Lane<V>(0.5) * y}; }

  // Close to the relative error of both, negated.
  V defect() const { return Lane<V>(0.5) - root * half_inverse; }

  CoupledRoot corrected(V relative) const {
    return {relative * root + root, relative * half_inverse + half_inverse};
  }

  // Doubles the number of good bits.
  CoupledRoot refined() const { return corrected(defect()); }
};

// Both to full precision, from a table. Every operation commutes with scaling by a power of four, so x need
// not be reduced first: it only has to lie in [2^-800, 2^800].
template <Real V>
inline CoupledRoot<V> coupled_table_root(V x) {
  const V seed = gather(kSquareRootSeeds, parity_and_fraction<8>(x)) * inverse_root_scale(x);
  return CoupledRoot<V>::start(x, seed).refined().refined().refined();
}

// x - root^2, without the rounding error of the square.
template <Real V>
inline V root_residual(V x, V root) {
  const auto [hi, lo] = veltkamp_split(root);
  return ((-2.0 * hi) * lo + (x - hi * hi)) - lo * lo;
}

// sqrt(x) for x in [2^-800, 2^800], correctly rounded in all but the rarest cases.
template <Real V>
inline V table_square_root(V x) {
  const auto [root, half_inverse] = coupled_table_root(x);
  return root_residual(x, root) * half_inverse + root;
}

// sqrt(x.hi + x.lo) for a sum in the same range. The parts may overlap.
template <Real V>
inline V table_square_root(Pair<V> x) {
  const auto [root, half_inverse] = coupled_table_root(x.hi + x.lo);
  return (x.lo + root_residual(x.hi, root)) * half_inverse + root;
}

// sqrt(x) for every positive finite x.
inline double full_range_square_root(double x) {
  if (x < 0x1p-800) return table_square_root(x * 0x1p600) * 0x1p-300;
  if (x > 0x1p800) return table_square_root(x * 0x1p-600) * 0x1p300;
  return table_square_root(x);
}

// (1 - t)^(-1/2) - 1 for |t| up to 3 * 2^-12, which is what `inverse_root_estimate` leaves.
inline F64x2 inverse_root_correction(F64x2 t) {
  static constexpr double kFit[] = {0.49999999999997785, 0.37500000000001366, 0.31250016501874495,
                                    0.27343754675366555};
  return horner(t, kFit) * t;
}

// The same for t = 1 - x y^2, formed from the head and tail of x to keep its rounding error small.
inline F64x2 inverse_root_correction(Pair<F64x2> x, F64x2 y) {
  const F64x2 square = y * y;
  return inverse_root_correction((1.0 - square * x.hi) - square * x.lo);
}

// From here on the tail of a double is never subnormal.
inline constexpr double kLeastSplittable = 0x1p-970;

}  // namespace qox::vm
