// The inverse hyperbolic tangent: atanh a = ln(1 + q)/2 with q = 2a/(1 - a), for a = |x|.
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

// q in two parts. The heads leave room for the 12 bits of the reciprocal, so their products are exact.
template <Simd V>
Pair<V> atanh_quotient(V a) {
  constexpr int kHeadBits = kFractionBits<V> + 1 - 12;
  const V difference = 1 - a;
  const auto [d_hi, d_rest] = truncating_split<kHeadBits>(difference);
  const V d_lo = d_rest + ((1 - difference) - a);
  const V r = short_reciprocal(d_hi);
  const V correction = geometric_series((1 - d_hi * r) - d_lo * r);
  const auto [n_hi, n_lo] = truncating_split<kHeadBits>(a + a);
  const V head = n_hi * r, tail = n_lo * r;
  return fast_two_sum(head, (correction * tail + tail) + head * correction);
}

template <class T, Vec<T> log1p(Pair<Vec<T>>)>
struct Atanh {
  using V = Vec<T>;

  static Mask<T> special(V x) { return ~(magnitude(x) < 1); }

  // A tiny argument is its own result; the low parts of q would underflow.
  static V lanes(V x) {
    constexpr T kTiny = by_precision<T>(0x1p-103f, 0x1p-970);
    const V a = magnitude(x);
    return bit_or(select(a < kTiny, x * x + x, log1p(atanh_quotient(a)) * T{0.5}), sign_of(x));
  }

  // The float NaN comes from an invalid operation, which sets its sign bit.
  static Outcome<T> rare(T x) {
    if (is_nan(x)) return {x * x};
    if (magnitude(x) == 1) return {x / opaque(T{0}), kSingularity};
    return {std::is_same_v<T, float> ? opaque(T{0}) * kInfinity<T> : kQuietNan<T>, kDomain};
  }
};

template <Simd V>
V log1p_high(Pair<V> q) {
  const Pair<V> sum = one_plus(q.hi);
  return ln_of_parts(sum, q.lo, exponent_field(sum.hi));
}

// The cheaper logarithms ignore the low part of q, and take the table's entry and ln 2 in one part.
struct CentredLog {
  F64x2 reduced, entry, of_power;

  explicit CentredLog(Pair<F64x2> sum) {
    constexpr double kLn2 = 0.6931471805599453;
    const ScaledSum<F64x2> scaled(sum);
    reduced = scaled.reduced.hi;
    entry = gather(kLnCentred, scaled.multiplier.row);
    of_power = centred_exponent(exponent_field(sum.hi), scaled.multiplier.value) * kLn2;
  }
};

F64x2 log1p_low(Pair<F64x2> q) {
  const auto [u, entry, of_power] = CentredLog(one_plus(q.hi));
  return ((ln_tail(u) + u) + entry) + of_power;
}

F64x2 log1p_fast(Pair<F64x2> q) {
  const auto [u, entry, of_power] = CentredLog({q.hi + 1, rest_of_one_plus(q.hi, q.hi + 1)});
  return (u * u) * (kLnTail[1] * u + kLnTail[0]) + ((u + entry) + of_power);
}

using FloatAtanh = Atanh<float, log1p_high>;        // worst error found: 0.58 ulp
using DoubleAtanhHigh = Atanh<double, log1p_high>;  // 0.72 ulp
using DoubleAtanhLow = Atanh<double, log1p_low>;    // 2.5 ulp
using DoubleAtanhFast = Atanh<double, log1p_fast>;  // a relative 2^-32

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Atanh, UNARY, (EX, HA, 17.776, FloatAtanh))
QOX_VYX_FUNCTION(d, Atanh, UNARY, (H8, LA, 37.359, DoubleAtanhLow), (H8, HA, 40.376, DoubleAtanhHigh),
                 (H8, EP, 33.829, DoubleAtanhFast))
