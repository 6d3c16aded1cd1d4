// What the arc sine and arc cosine share. With p(y) = asin(sqrt(y))/sqrt(y) - 1 on [0, 1/4],
//
//   asin |x| = |x| + |x| p(x^2)                               for |x| < 1/2,
//   acos |x| = 2 sqrt(z) + 2 sqrt(z) p(z), z = (1 - |x|)/2    from there to 1,
//
// and the two add up to pi/2.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/frame/errors.hpp"

namespace qox::vm {

template <class V>
struct AsinReduction {
  V size;  // |x|
  V z;
  V y;          // the polynomial's argument: x^2 or z
  Mask<V> big;  // |x| >= 1/2
};

template <Simd V>
inline AsinReduction<V> reduce_for_asin(V x) {
  constexpr Lane<V> kHalf = 0.5;
  const V size = magnitude(x);
  const V z = kHalf - size * kHalf;
  return {size, z, min(x * x, z), size >= kHalf};
}

// ---- 2 sqrt(z) from an estimate r of 1/sqrt(z) ----
//
// With e = 2 z r^2 - 2, the root is 2 z r (1 + e/2)^(-1/2) = 2 z r (1 - e (1/4 - 3e/32 + ...)).

// Zero in place of the infinite estimate at z = 0, which makes the root exactly zero.
inline F32x4 root_seed(F32x4 z) { return zero_unless(z >= 0x1p-32f, reciprocal_root_estimate(z)); }
inline F64x2 root_seed(F64x2 z) {
  return zero_unless(z >= 0x1p-255, widen_low(reciprocal_root_estimate(narrow(z))));
}

inline constexpr double kRootCorrection[] = {0.24999999999999725, -0.09374999999999499, 0.039062512973409326,
                                             -0.017089852669219818};

// 2 sqrt(z) = head - excess, to well beyond the precision of V.
template <class V>
struct TwiceRoot {
  V head, excess;
};

// The factors are cut so short that the products which nearly cancel are exact.
inline TwiceRoot<F32x4> twice_root_in_parts(F32x4 z, F32x4 estimate) {
  constexpr float kCorrection[] = {0.25000003f, -0.0937500298f};
  const F32x4 r = leading_bits<12>(estimate);
  const auto [w_hi, w_lo] = truncating_split<11>(z + z);
  const F32x4 head = w_hi * r, tail = w_lo * r;
  const auto [head_hi, head_lo] = truncating_split<11>(head);
  const F32x4 e = ((head_hi * r - 2) + r * tail) + head_lo * r;
  return {head, horner(e, kCorrection) * ((head + tail) * e) - tail};
}

inline TwiceRoot<F64x2> twice_root_in_parts(F64x2 z, F64x2 estimate) {
  const F64x2 r = leading_bits<13>(estimate);
  const auto [w_hi, w_lo] = truncating_split<27>(z + z);
  const F64x2 head = w_hi * r, tail = w_lo * r;
  const F64x2 e = (r * head - 2) + r * tail;
  return {head, horner(e, kRootCorrection) * ((head + tail) * e) - tail};
}

template <Simd V>
inline TwiceRoot<V> twice_root_in_parts(V z) {
  return twice_root_in_parts(z, root_seed(z));
}

// 2 sqrt(z) in one part: correctly rounded in float, to some 34 bits in double.
inline F32x4 twice_root(F32x4 z) {
  const F32x4 root = square_root(z);
  return root + root;
}

inline F64x2 twice_root(F64x2 z) {
  const F64x2 r = root_seed(z);
  const F64x2 head = (z + z) * r;
  const F64x2 e = r * head - 2;
  return head - (kRootCorrection[0] + kRootCorrection[1] * e) * (head * e);
}

// ---- The polynomial q(y) = p(y)/y. Its high terms go in pairs, which shortens the chain. ----

inline F32x4 asin_series(F32x4 y, const float (&c)[5]) {
  return ((y * y) * (c[4] * y + c[3]) + (c[2] * y + c[1])) * y + c[0];
}

inline F64x2 asin_series(F64x2 y, const double (&c)[12]) {
  const F64x2 y2 = y * y;
  const auto four_terms = [&](int i) { return (c[i + 3] * y + c[i + 2]) * y2 + (c[i + 1] * y + c[i]); };
  const F64x2 from_fourth = (y2 * y2) * four_terms(8) + four_terms(4);
  return ((from_fourth * y2 + (c[3] * y + c[2])) * y + c[1]) * y + c[0];
}

// ---- Special arguments ----

// For a NaN or |x| > 1.
template <class T>
Outcome<T> outside_unit_interval(T x) {
  if (is_nan(x)) return {x + x};
  return {(x - x) / (x - x), kDomain};
}

}  // namespace qox::vm
