// The SIMD layer. Values are the compiler's 16-byte vectors, so formulas use ordinary operators, with
// scalars broadcast as needed; what has no operator is here. Intrinsics stay inside common/.
#pragma once

#include <nmmintrin.h>

#include <array>
#include <cstring>

#include "common/floating_point.hpp"

namespace qox {

// ---- Memory ----

template <class T>
constexpr Vec<T> splat(T x) {
  if constexpr (kLanes<T> == 4)
    return Vec<T>{x, x, x, x};
  else
    return Vec<T>{x, x};
}

// x in the shape of V, which may be a scalar type.
template <class V>
constexpr V broadcast(Lane<V> x) {
  if constexpr (Simd<V>)
    return splat(x);
  else
    return x;
}

// Neither needs alignment.
template <class T>
inline Vec<T> load(const T* from) {
  Vec<T> v;
  std::memcpy(&v, from, sizeof v);
  return v;
}
template <class T>
inline void store(T* to, Vec<T> v) {
  std::memcpy(to, &v, sizeof v);
}

// The even and the odd values of the sequence a, b; and back again.
template <Simd V>
inline std::array<V, 2> deinterleave(V a, V b) {
  if constexpr (kLanes<V> == 4) {
    return {__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(a, b, 1, 3, 5, 7)};
  } else {
    return {__builtin_shufflevector(a, b, 0, 2), __builtin_shufflevector(a, b, 1, 3)};
  }
}
template <Simd V>
inline std::array<V, 2> interleave(V even, V odd) {
  if constexpr (kLanes<V> == 4) {
    return {__builtin_shufflevector(even, odd, 0, 4, 1, 5), __builtin_shufflevector(even, odd, 2, 6, 3, 7)};
  } else {
    return deinterleave(even, odd);
  }
}

// In each lane, the value of `table` that the low two bits of `index` name.
inline F32x4 permute(F32x4 table, I32x4 index) { return __builtin_shuffle(table, index); }

// ---- Masks: what a comparison gives, all ones in the lanes where it holds ----

template <class V>
using Mask = SignedBits<Vec<Lane<V>>>;

// Bit i is the sign bit of lane i.
template <Simd V>
inline unsigned lane_bits(V mask) {
  if constexpr (kLanes<V> == 4)
    return _mm_movemask_ps(std::bit_cast<__m128>(mask));
  else
    return _mm_movemask_pd(std::bit_cast<__m128d>(mask));
}
inline bool any(Simd auto mask) { return lane_bits(mask) != 0; }
template <Simd V>
inline bool all(V mask) {
  return lane_bits(mask) == (1u << kLanes<V>)-1;
}

// Lane by lane, `if_set` where the sign bit of `mask` is set and `if_clear` elsewhere.
template <Simd V, Simd M>
inline V select(M mask, V if_set, V if_clear) {
  static_assert(kLanes<M> == kLanes<V>);
  using F = decltype(from_bits(if_set));
  const F m = std::bit_cast<F>(mask), a = std::bit_cast<F>(if_set), b = std::bit_cast<F>(if_clear);
  if constexpr (kLanes<V> == 4)
    return std::bit_cast<V>(_mm_blendv_ps(b, a, m));
  else
    return std::bit_cast<V>(_mm_blendv_pd(b, a, m));
}
template <class T>
constexpr T select(bool condition, T if_set, T if_clear) {
  return condition ? if_set : if_clear;
}

// The lanes in which a or b is a NaN.
inline Mask<float> unordered(F32x4 a, F32x4 b) { return std::bit_cast<I32x4>(_mm_cmpunord_ps(a, b)); }
inline Mask<double> unordered(F64x2 a, F64x2 b) { return std::bit_cast<I64x2>(_mm_cmpunord_pd(a, b)); }

// x where the mask is set, +0 elsewhere.
template <Simd V>
inline V zero_unless(Mask<V> mask, V x) {
  return std::bit_cast<V>(mask & to_signed_bits(x));
}

// ---- Arithmetic ----

// a < b ? a : b and a > b ? a : b. If either is a NaN the result is b, so the order of operands matters.
inline F32x4 min(F32x4 a, F32x4 b) { return _mm_min_ps(a, b); }
inline F64x2 min(F64x2 a, F64x2 b) { return _mm_min_pd(a, b); }
inline F32x4 max(F32x4 a, F32x4 b) { return _mm_max_ps(a, b); }
inline F64x2 max(F64x2 a, F64x2 b) { return _mm_max_pd(a, b); }
inline I32x4 min(I32x4 a, I32x4 b) { return a < b ? a : b; }
inline I32x4 max(I32x4 a, I32x4 b) { return a > b ? a : b; }
inline U32x4 min(U32x4 a, U32x4 b) {
  return std::bit_cast<U32x4>(_mm_min_epu32(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}

// n / 3 for integers below 2^15, in lanes of any width.
template <class N>
inline N third_of_small(N n) {
  if constexpr (Simd<N>) {
    constexpr short kThirdOf65536RoundedUp = 21846;
    return std::bit_cast<N>(
        _mm_mulhi_epu16(std::bit_cast<__m128i>(n), _mm_set1_epi16(kThirdOf65536RoundedUp)));
  } else {
    return n / 3;
  }
}

// The processor's correctly rounded square root.
inline F32x4 square_root(F32x4 x) { return _mm_sqrt_ps(x); }
inline F64x2 square_root(F64x2 x) { return _mm_sqrt_pd(x); }
inline float square_root(float x) { return __builtin_sqrtf(x); }
inline double square_root(double x) { return __builtin_sqrt(x); }

// 1/x and 1/sqrt(x) within a relative 1.5 * 2^-12. The exact bits differ between processors.
inline F32x4 reciprocal_estimate(F32x4 x) { return _mm_rcp_ps(x); }
inline F32x4 reciprocal_root_estimate(F32x4 x) { return _mm_rsqrt_ps(x); }

enum class Rounding {
  kNearest = _MM_FROUND_TO_NEAREST_INT,
  kDown = _MM_FROUND_TO_NEG_INF,
  kUp = _MM_FROUND_TO_POS_INF,
  kTowardZero = _MM_FROUND_TO_ZERO,
};
enum class Inexact { kRaised = _MM_FROUND_RAISE_EXC, kSuppressed = _MM_FROUND_NO_EXC };

// x rounded to an integral value, whatever the rounding mode in force.
template <Rounding rounding = Rounding::kNearest, Inexact inexact = Inexact::kRaised, Real V>
inline V round_to_integral(V x) {
  constexpr int control = static_cast<int>(rounding) | static_cast<int>(inexact);
  if constexpr (!Simd<V>)
    return round_to_integral<rounding, inexact>(splat(x))[0];
  else if constexpr (kLanes<V> == 4)
    return _mm_round_ps(x, control);
  else
    return _mm_round_pd(x, control);
}

// ---- Conversions. Two doubles correspond to the low two of four 32-bit lanes. ----

inline F64x2 widen_low(F32x4 x) { return _mm_cvtps_pd(x); }
inline F64x2 widen_high(F32x4 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
inline F32x4 narrow(F64x2 x) { return _mm_cvtpd_ps(x); }
inline F32x4 narrow(F64x2 low, F64x2 high) { return _mm_movelh_ps(narrow(low), narrow(high)); }

inline F32x4 to_float(I32x4 k) { return _mm_cvtepi32_ps(std::bit_cast<__m128i>(k)); }
inline F64x2 to_double(I32x4 k) { return _mm_cvtepi32_pd(std::bit_cast<__m128i>(k)); }

// Out of range and for a NaN these give -2^31.
inline I32x4 truncate_to_int(F32x4 x) { return std::bit_cast<I32x4>(_mm_cvttps_epi32(x)); }
inline I32x4 truncate_to_int(F64x2 x) { return std::bit_cast<I32x4>(_mm_cvttpd_epi32(x)); }
inline I32x4 round_to_int(F32x4 x) { return std::bit_cast<I32x4>(_mm_cvtps_epi32(x)); }
inline I32x4 round_to_int(F64x2 x) { return std::bit_cast<I32x4>(_mm_cvtpd_epi32(x)); }

// The upper or lower halves of two 64-bit lanes, in lanes 0 and 1 and again in 2 and 3.
inline U32x4 high_words(Simd auto x) { return __builtin_shuffle(std::bit_cast<U32x4>(x), U32x4{1, 3, 1, 3}); }
inline U32x4 low_words(Simd auto x) { return __builtin_shuffle(std::bit_cast<U32x4>(x), U32x4{0, 2, 0, 2}); }

}  // namespace qox
