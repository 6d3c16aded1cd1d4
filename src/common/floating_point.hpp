// The binary formats, and operations on a value's bits that work alike on scalars and SIMD values.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace qox {

using F32x4 [[gnu::vector_size(16)]] = float;
using F64x2 [[gnu::vector_size(16)]] = double;
using I32x4 [[gnu::vector_size(16)]] = int32_t;
using I64x2 [[gnu::vector_size(16)]] = int64_t;
using U32x4 [[gnu::vector_size(16)]] = uint32_t;
using U64x2 [[gnu::vector_size(16)]] = uint64_t;

template <class V>
concept Simd = !std::is_class_v<V> && !std::is_pointer_v<V> && !std::is_array_v<V> && requires(V v) {
  v[0];
};

namespace detail {
template <class T>
struct SimdOf {
  using type [[gnu::vector_size(16)]] = T;
};
template <class V>
struct LaneOf : std::type_identity<V> {};
template <Simd V>
struct LaneOf<V> : std::remove_cvref<decltype(std::declval<V>()[0])> {};
}  // namespace detail

// The SIMD value with lanes of type T, and the lane type of V. A scalar is its own lane.
template <class T>
using Vec = typename detail::SimdOf<T>::type;
template <class V>
using Lane = typename detail::LaneOf<V>::type;
template <class T>
inline constexpr int kLanes = 16 / sizeof(Lane<T>);

// float, double, long double, or a SIMD value of one of the first two.
template <class V>
concept Real = std::floating_point<Lane<V>>;

// The scalar or SIMD type that is shaped like V and has lanes of type T.
template <class V, class T>
using WithLanes = std::conditional_t<Simd<V>, Vec<T>, T>;
template <class V>
using Bits = WithLanes<V, std::conditional_t<sizeof(Lane<V>) == 4, uint32_t, uint64_t>>;
template <class V>
using SignedBits = WithLanes<V, std::make_signed_t<Lane<Bits<V>>>>;

// Picks the constant that belongs to the precision of V.
template <class V>
constexpr auto by_precision(auto for_float, auto for_double) {
  if constexpr (sizeof(Lane<V>) == 4) {
    return for_float;
  } else {
    return for_double;
  }
}

template <class V>
inline constexpr int kFractionBits = std::numeric_limits<Lane<V>>::digits - 1;
template <class V>
inline constexpr int kExponentBias = std::numeric_limits<Lane<V>>::max_exponent - 1;
template <class V>
inline constexpr auto kSignMask = Lane<Bits<V>>{1} << (8 * sizeof(Lane<V>) - 1);
template <class V>
inline constexpr auto kFractionMask = (Lane<Bits<V>>{1} << kFractionBits<V>)-1;
template <class V>
inline constexpr auto kExponentMask = ~kSignMask<V> & ~kFractionMask<V>;

template <class V>
inline constexpr Lane<V> kInfinity = std::numeric_limits<Lane<V>>::infinity();
template <class V>
inline constexpr Lane<V> kQuietNan = std::numeric_limits<Lane<V>>::quiet_NaN();
template <class V>
inline constexpr Lane<V> kSmallestNormal = std::numeric_limits<Lane<V>>::min();
template <class V>
inline constexpr Lane<V> kLargestFinite = std::numeric_limits<Lane<V>>::max();

template <class V>
constexpr Bits<V> to_bits(V x) {
  return std::bit_cast<Bits<V>>(x);
}
template <class V>
constexpr SignedBits<V> to_signed_bits(V x) {
  return std::bit_cast<SignedBits<V>>(x);
}

// The floating-point value with these bits: float for 32-bit lanes, double for 64-bit ones.
template <class B>
constexpr auto from_bits(B bits) {
  return std::bit_cast<WithLanes<B, std::conditional_t<sizeof(Lane<B>) == 4, float, double>>>(bits);
}

template <Real V>
constexpr V keep_bits(V x, Lane<Bits<V>> mask) {
  return from_bits(to_bits(x) & mask);
}
template <Real V>
constexpr V bit_and(V x, V y) {
  return from_bits(to_bits(x) & to_bits(y));
}
template <Real V>
constexpr V bit_or(V x, V y) {
  return from_bits(to_bits(x) | to_bits(y));
}
template <Real V>
constexpr V bit_xor(V x, V y) {
  return from_bits(to_bits(x) ^ to_bits(y));
}

// |x|. Like the next two it only moves bits, so it raises no flag and leaves a NaN's payload alone.
template <Real V>
constexpr V magnitude(V x) {
  if constexpr (std::is_same_v<V, double>)
    return __builtin_fabs(x);
  else if constexpr (std::is_same_v<V, float>)
    return __builtin_fabsf(x);
  else if constexpr (std::is_same_v<V, long double>)
    return __builtin_fabsl(x);
  else
    return keep_bits(x, ~kSignMask<V>);
}

// The zero with the sign of x, ready for `bit_or` or `bit_xor`.
template <Real V>
constexpr V sign_of(V x) {
  return keep_bits(x, kSignMask<V>);
}

template <Real V>
constexpr V with_sign_of(V x, V sign) {
  return bit_or(magnitude(x), sign_of(sign));
}

// x cut toward zero to its leading `count` significant bits.
template <int count, Real V>
constexpr V leading_bits(V x) {
  return keep_bits(x, ~(kFractionMask<V> >> (count - 1)));
}

// 2^k for a k in the range of normal numbers.
template <std::floating_point T>
constexpr T power_of_two(int k) {
  return from_bits(static_cast<Bits<T>>(k + kExponentBias<T>) << kFractionBits<T>);
}

// Classification by bits: it raises no flag and is blind to denormals-are-zero.
template <std::floating_point T>
constexpr int biased_exponent(T x) {
  return static_cast<int>((to_bits(x) & kExponentMask<T>) >> kFractionBits<T>);
}
template <std::floating_point T>
constexpr bool sign_bit(T x) {
  return to_signed_bits(x) < 0;
}
template <std::floating_point T>
constexpr bool is_zero(T x) {
  return (to_bits(x) & ~kSignMask<T>) == 0;
}
template <std::floating_point T>
constexpr bool is_finite(T x) {
  return (to_bits(x) & ~kSignMask<T>) < kExponentMask<T>;
}
template <std::floating_point T>
constexpr bool is_infinite(T x) {
  return (to_bits(x) & ~kSignMask<T>) == kExponentMask<T>;
}
template <std::floating_point T>
constexpr bool is_nan(T x) {
  return (to_bits(x) & ~kSignMask<T>) > kExponentMask<T>;
}

// The first operand that is a NaN, quieted. A sum would do, but the compiler may swap its operands.
template <std::floating_point T>
constexpr T first_nan(T a, T b) {
  return a - b;
}

// The upper 32 bits of a double: sign, exponent and 20 bits of the fraction.
constexpr uint32_t high_word(double x) { return static_cast<uint32_t>(to_bits(x) >> 32); }

// x, hidden from the optimiser. Operations such as `x * opaque(1.0)` or `1.0 / opaque(0.0)` are wanted for
// their quieting, flushing and flags, and would otherwise be folded away.
template <class V>
inline V opaque(V x) {
  if constexpr (std::is_same_v<V, long double>) {
    asm volatile("" : "+t"(x));
  } else {
    asm volatile("" : "+x"(x));
  }
  return x;
}

// Evaluates an expression for the exception flags that it raises.
template <class V>
inline void raise_flags_of(V x) {
  opaque(x);
}

// The same for all the values of an object, such as an array of groups, which it leaves where they are.
inline void raise_flags_of_all(const auto& values) { asm volatile("" : : "m"(values)); }

// x, once `flags_of` has been evaluated for the exception flags that it raises. Unlike raise_flags_of, it
// leaves the compiler free to schedule both, so that an evaluation beside a longer chain costs no latency.
template <class V>
inline V after_flags_of(auto flags_of, V x) {
  asm("" : "+x"(x) : "x"(flags_of));
  return x;
}

}  // namespace qox
