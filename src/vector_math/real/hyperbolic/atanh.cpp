// The inverse hyperbolic tangent: atanh a = ln(1 + q)/2 with q = 2a/(1 - a), for a = |x|.
#include <numbers>

#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/hyperbolic/log1p_pair.hpp"

namespace qox::vm {
namespace {

F32x4 short_reciprocal(F32x4 d) { return leading_bits<12>(reciprocal_estimate(d)); }
F64x2 short_reciprocal(F64x2 d) { return leading_bits<12>(widen_low(reciprocal_estimate(narrow(d)))); }

// 1/(1 - e) - 1 for the defect of such a reciprocal.
F32x4 geometric_series(F32x4 e) { return e * e + e; }
F64x2 geometric_series(F64x2 e) { return (e * (e * e) + e) * (e * e + e) + e; }

// Heads of this length leave room for the 12 bits of the reciprocal, so that their products are exact.
template <class V>
constexpr int kHeadBits = kFractionBits<V> + 1 - 12;

// 1/(1 - a) = estimate / (1 - defect).
template <class V>
struct Reciprocal {
  V estimate, defect;
};

template <Simd V>
Reciprocal<V> invert_denominator(V x) {
  const V a = magnitude(x), difference = 1 - a;
  const auto [hi, rest] = truncating_split<kHeadBits<V>>(difference);
  const V r = short_reciprocal(hi);
  return {r, (1 - hi * r) - (rest + ((1 - difference) - a)) * r};
}

template <Simd V>
Pair<V> form_quotient(Reciprocal<V> inverse, V x) {
  const V correction = geometric_series(inverse.defect);
  const auto [hi, lo] = truncating_split<kHeadBits<V>>(magnitude(x) + magnitude(x));
  const V head = hi * inverse.estimate, tail = lo * inverse.estimate;
  return fast_two_sum(head, (correction * tail + tail) + head * correction);
}

// A tiny argument is its own result; the low parts of q would underflow.
template <Simd V, class Reduction, V logarithm(const Reduction&)>
V halve_logarithm(const Reduction& reduction, V x) {
  constexpr Lane<V> kTiny = by_precision<V>(0x1p-103f, 0x1p-970), kHalf = 0.5;
  return bit_or(select(magnitude(x) < kTiny, x * x + x, logarithm(reduction) * kHalf), sign_of(x));
}

// The accuracies differ in how they reduce 1 + q, and in the logarithm that they make of that.
template <Simd V, class Reduction, Reduction reduce(Pair<V>), V logarithm(const Reduction&)>
struct Atanh
    : InStages<invert_denominator<V>, form_quotient<V>, reduce, halve_logarithm<V, Reduction, logarithm>> {
  using T = Lane<V>;
  static constexpr int kBlock = by_precision<T>(16, 8);

  static Mask<T> special(V x) { return ~(magnitude(x) < 1); }

  // The float NaN comes from an invalid operation, which sets its sign bit.
  static Outcome<T> rare(T x) {
    if (is_nan(x)) return {x * x};
    if (magnitude(x) == 1) return {x / opaque(T{0}), kSingularity};
    return {std::is_same_v<T, float> ? opaque(T{0}) * kInfinity<T> : kQuietNan<T>, kDomain};
  }
};

// ---- High accuracy. Worst errors found: 0.58 ulp in float, 0.72 in double. ----

template <Simd V>
Log1pReduction<V> reduce_high(Pair<V> q) {
  const Pair<V> sum = one_plus(q.hi);
  return reduce_with_excess(sum, q.lo, exponent_field(sum.hi));
}

template <class T, class V = Vec<T>>
using AtanhHigh = Atanh<V, Log1pReduction<V>, reduce_high<V>, ln_from_reduction<V>>;

// ---- The cheaper logarithms ignore the low part of q, and take the table's entry and ln 2 in one part ----

struct CentredReduction {
  F64x2 u, entry, of_power;
};

CentredReduction reduce_centred(Pair<F64x2> sum) {
  const ScaledSum<F64x2> scaled(sum);
  return {scaled.reduced.hi, gather(kLnCentred, scaled.multiplier.row),
          centred_exponent(exponent_field(sum.hi), scaled.multiplier.value) * std::numbers::ln2};
}

CentredReduction reduce_low(Pair<F64x2> q) { return reduce_centred(one_plus(q.hi)); }
CentredReduction reduce_fast(Pair<F64x2> q) {
  return reduce_centred({q.hi + 1, rest_of_one_plus(q.hi, q.hi + 1)});
}

F64x2 ln_low(const CentredReduction& r) { return ((ln_tail(r.u) + r.u) + r.entry) + r.of_power; }
F64x2 ln_fast(const CentredReduction& r) {
  return (r.u * r.u) * (kLnTail[1] * r.u + kLnTail[0]) + ((r.u + r.entry) + r.of_power);
}

using AtanhLow = Atanh<F64x2, CentredReduction, reduce_low, ln_low>;     // worst found: 3.22 ulp, near 2.4e-4
using AtanhFast = Atanh<F64x2, CentredReduction, reduce_fast, ln_fast>;  // a relative 3e-11

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Atanh, UNARY, (EX, HA, 17.776, AtanhHigh<float>))
QOX_VYX_FUNCTION(d, Atanh, UNARY, (H8, LA, 37.359, AtanhLow), (H8, HA, 40.376, AtanhHigh<double>),
                 (H8, EP, 33.829, AtanhFast))
