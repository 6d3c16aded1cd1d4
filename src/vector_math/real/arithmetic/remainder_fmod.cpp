// a - n b for an integer n, exactly. While n has at most half the digits of the format, its products with the
// two halves of b are exact, and so are both subtractions. Longer quotients take a long division.
#include <qox/vector_math/arithmetic.h>

#include "common/approximation.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/arithmetic/long_division.hpp"

namespace qox::vm {
namespace {

template <class V>
constexpr int kHalfDigits = by_precision<V>(12, 26);

// The least divisor over which a subnormal remainder is flushed, where denormals are. With nothing flushed
// the double vector path is exact from 2^-972 on, and there it would flush a subnormal remainder. With
// denormals flushed it could also lose the subnormal lower half of such a divisor, or a subnormal partial
// remainder, and return a normal result wrong from its 24th bit on, or an Fmod off by the whole divisor. So
// with flushing it starts at 2^-970, from where the lower half of a divisor is never subnormal, and the
// divisors below take the scalar path, which flushes a subnormal remainder over them as the vector path
// would.
template <class T>
constexpr T kLeastFlushingDivisor = by_precision<T>(0x1p-103f, 0x1p-972);

// The divisors of the vector path, low <= |b| < limit, tested on the upper 32 bits of |b| (all the bits of a
// float). Adding `offset`, modulo 2^32, takes the bits of low to the least signed integer, and `threshold` is
// the bits of limit moved alike, less one, so that one signed comparison finds the divisors below low or
// from limit on.
struct DivisorWords {
  uint32_t offset, threshold;
  constexpr bool operator==(const DivisorWords&) const = default;
};

template <std::floating_point T>
constexpr DivisorWords words_of_range(T low, T limit) {
  const auto upper = [](T x) { return static_cast<uint32_t>(to_bits(x) >> (8 * sizeof x - 32)); };
  const uint32_t offset = 0x80000000u - upper(low);
  return {offset, upper(limit) + offset - 1};
}

// For floats, for doubles, and for doubles with denormals flushed.
struct DivisorRanges {
  DivisorWords single, unflushed, flushed;
};

template <DivisorRanges kRanges, bool kDenormalsFlushed, Simd V>
Mask<V> outside_divisors(V b) {
  constexpr DivisorWords kWords = std::is_same_v<V, F32x4> ? kRanges.single
                                  : kDenormalsFlushed      ? kRanges.flushed
                                                           : kRanges.unflushed;
  // For doubles the lower words are compared too, but only the sign bits of the mask count.
  const U32x4 upper = std::bit_cast<U32x4>(magnitude(b));
  return std::bit_cast<Mask<V>>(to_signed_bits(upper + kWords.offset) >
                                static_cast<int32_t>(kWords.threshold));
}

// The double range depends on flushing, so that each setting runs its own loop, with its own constants.
template <template <class, bool> class Algorithm, class T, bool kDenormalsFlushed>
void choose_divisor_range(const Algorithm<T, kDenormalsFlushed>& algorithm, auto loop, auto a, auto b) {
  if constexpr (std::is_same_v<T, double> && !kDenormalsFlushed) {
    if (algorithm.flush_denormals) return loop(Algorithm<T, true>{true}, a, b);
  }
  loop(algorithm, a, b);
}

// 2^-103 <= |b| < 2^116; double 2^-972 <= |b| < 2^998, from 2^-970 with flushing.
constexpr DivisorRanges kRemainderDivisors = {
    {0x74000000, 0xED7FFFFF}, {0x7CD00000, 0xFB1FFFFF}, {0x7CB00000, 0xFAFFFFFF}};
static_assert(kRemainderDivisors.single == words_of_range(0x1p-103f, 0x1p116f) &&
              kRemainderDivisors.unflushed == words_of_range(0x1p-972, 0x1p998) &&
              kRemainderDivisors.flushed == words_of_range(0x1p-970, 0x1p998));

// 2^-103 <= |b| < 1.125 2^126; double every finite divisor from 2^-972 on, from 2^-970 with flushing.
constexpr DivisorRanges kFmodDivisors = {
    {0x74000000, 0xF28FFFFF}, {0x7CD00000, 0xFCBFFFFF}, {0x7CB00000, 0xFC9FFFFF}};
static_assert(kFmodDivisors.single == words_of_range(0x1p-103f, 0x1.2p126f) &&
              kFmodDivisors.unflushed == words_of_range(0x1p-972, kInfinity<double>) &&
              kFmodDivisors.flushed == words_of_range(0x1p-970, kInfinity<double>));

template <class T>
bool flushes_remainder(bool flush_denormals, T remainder, T b) {
  return flush_denormals && biased_exponent(remainder) == 0 && magnitude(b) >= kLeastFlushingDivisor<T>;
}

// The lanes whose quotient may have more than half the digits. Only sign bits count.
template <Simd V>
Mask<V> quotient_may_be_long(V a, V b) {
  const auto exponent = [](V x) { return std::bit_cast<I32x4>(magnitude(x)) >> kFractionBits<V> % 32; };
  return std::bit_cast<Mask<V>>(exponent(a) - exponent(b) > kHalfDigits<V> - 1);
}

template <Simd V>
V subtract_multiple(V a, V n, V b) {
  const auto [hi, lo] = truncating_split<kHalfDigits<V>>(b);
  return (a - hi * n) - n * lo;
}

// ---- n is the nearest integer to a/b ----

// The remainder of finite a, b > 0. Over the divisors below kLeastFlushingDivisor the remainder stays exact
// with denormals flushed, however small: there a subnormal remainder is the true one, as it is for Fmod.
// Rounding the quotient by comparing 2 rest with b as values, and forming rest - b or a - b, would read a
// subnormal rest or divisor as zero there, or flush a subnormal difference: the remainder by 3 2^-1074 of 7
// would come out as -2^-1074, of 5 by a subnormal divisor as the truncated remainder, larger than half the
// divisor, and of 5 by 1.4375 2^-1022 as -0. These divisors take the digits of the long division instead.
template <class T>
T remainder_of_magnitudes(T a, T b, bool flush_denormals) {
  if (flush_denormals && to_bits(b) < to_bits(kLeastFlushingDivisor<T>)) return nearest_remainder(a, b);
  if (a == b) return 0;
  if (a < b) return a <= kLargestFinite<T> / 2 && a + a <= b ? a : a - b;
  const auto [rest, quotient_is_odd] = long_division(a, b);
  if (is_zero(rest)) return 0;
  if (rest + rest > b) return rest - b;
  return rest + rest == b && quotient_is_odd ? -rest : rest;
}

// Blocks of 4 elements, and of 8 floats in the strided kernel.
template <class T, bool kDenormalsFlushed = false>
struct Remainder {
  using V = Vec<T>;
  static constexpr int kBlock = 4, kStridedBlock = by_precision<T>(8, 4);

  // A dividend that is not finite is far above every divisor in this range.
  static Mask<T> special(V a, V b) {
    return quotient_may_be_long(a, b) | outside_divisors<kRemainderDivisors, kDenormalsFlushed>(b);
  }

  // Rounding the quotient twice may leave n off by one.
  static V lanes(V a, V b) {
    const V first = subtract_multiple(a, round_with_shifter(a / b).value, b);
    const V rest = first - zero_unless(T{0.5} * magnitude(b) < magnitude(first), with_sign_of(b, first));
    return bit_or(rest, zero_unless(rest == 0, sign_of(a)));
  }

  bool flush_denormals = false;

  void choose(auto loop, auto a, auto b) const { choose_divisor_range(*this, loop, a, b); }

  Outcome<T> rare(T a, T b) const {
    if (is_nan(a)) return {a + a};
    if (is_nan(b)) return {b + b};
    // With denormals flushed a subnormal dividend is a zero, and so is its remainder by any divisor that is
    // not zero itself, as on the vector path.
    if (flush_denormals && biased_exponent(a) == 0 && !is_zero(a) && !is_zero(b)) return {sign_of(a)};
    if (is_finite(a) && is_finite(b) && !is_zero(a) && !is_zero(b)) {
      const T rest =
          bit_xor(remainder_of_magnitudes(magnitude(a), magnitude(b), flush_denormals), sign_of(a));
      // A zero keeps its own sign with that of a ORed in, as on the vector path.
      return {flushes_remainder(flush_denormals, rest, b) ? bit_or(sign_of(rest), sign_of(a)) : rest};
    }
    // Here a or b is a zero or an infinity. A zero dividend is its own remainder by every divisor that is not
    // a zero, also by a subnormal one with denormals flushed, which compares equal to zero: the remainder of
    // every other dividend takes such a divisor as it is.
    if (is_zero(a) && !is_zero(b)) return {a};
    if (b == 0) return {undefined(), kDomain};
    return {is_infinite(a) ? undefined() : a};
  }

  // Only the double one raises the invalid flag, and has its sign bit set.
  static T undefined() { return std::is_same_v<T, float> ? kQuietNan<T> : opaque(T{0}) / opaque(T{0}); }
};

// ---- n is a/b cut toward zero ----

// Blocks of 16 floats or 8 doubles, and of 8 elements in the strided kernel.
template <class T, bool kDenormalsFlushed = false>
struct Fmod {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = by_precision<T>(4, 2);
  static constexpr int kBlock = by_precision<T>(16, 8), kStridedBlock = 8;

  // The range reaches higher than that of Remainder, so that a dividend that is not finite stays here over
  // the divisors in it from 2^117 (double 2^999) on: a NaN gives itself quieted, and an infinity the default
  // NaN of inf - inf, which is not reported.
  static Mask<T> special(V a, V b) {
    return quotient_may_be_long(a, b) | outside_divisors<kFmodDivisors, kDenormalsFlushed>(b);
  }

  // The rounded quotient may make n one too large, but never too small.
  static V lanes(V a, V b) {
    // The shifter's sum, for its flags: it raises the denormal flag for a subnormal quotient, which the
    // rounding instruction does not. Apart from the cut's latency, that is all that sets the two apart here.
    const auto sum = round_with_shifter(magnitude(a) / magnitude(b)).bits;
    return after_flags_of(sum, lanes_cut_by(a, b, [](V q) { return round_to_integral<Rounding::kDown>(q); }));
  }

  // The cut by the shifter 1.5 * 2^(digits - 1), which rounds to the nearest integer, and a step down where
  // that went up. On every lane that stays on the vector path it gives what the rounding instruction gives,
  // and with the sum above the same flags. Beyond 2^(digits - 1) it rounds, raising inexact, and its products
  // may overflow: such quotients reach only the lanes that the scalar path finishes, which evaluates this
  // form for its flags alone.
  static V lanes_cut_by_shifter(V a, V b) {
    return lanes_cut_by(a, b, [](V q) {
      const V nearest = round_with_shifter(q).value;
      return nearest - zero_unless(q < nearest, splat(T{1}));
    });
  }

  static V lanes_cut_by(V a, V b, auto cut) {
    const V dividend = magnitude(a), divisor = magnitude(b);
    const V rest = subtract_multiple(dividend, cut(dividend / divisor), divisor);
    return bit_or(rest + zero_unless(rest < 0, divisor), sign_of(a));
  }

  bool flush_denormals = false;

  void choose(auto loop, auto a, auto b) const { choose_divisor_range(*this, loop, a, b); }

  Outcome<T> rare(T a, T b) const {
    raise_flags_of(lanes_cut_by_shifter(splat(a), splat(b)));
    if (is_nan(a) || is_nan(b)) return {first_nan(a, b)};
    if (is_zero(b) || is_infinite(a)) return {kQuietNan<T>, kSingularity};
    // A dividend below the divisor is its own remainder, exactly, and stays as it is, also a subnormal one
    // with denormals flushed, below the divisors off the vector path, both below its range and above it. Over
    // the divisors in between, its division reads such a dividend as a zero of its sign; so it does over the
    // double divisors from 2^-972 to 2^-970, which come here with flushing only to keep their remainders
    // exact, and which would otherwise stay on the vector path.
    if (to_bits(magnitude(a)) < to_bits(magnitude(b))) {
      const bool read_as_zero = flush_denormals && biased_exponent(a) == 0 &&
                                !any(outside_divisors<kFmodDivisors, false>(splat(b)));
      return {read_as_zero ? sign_of(a) : a};
    }
    T rest = long_division(a, b).rest;
    if constexpr (std::is_same_v<T, float>) rest -= opaque(0.0f);  // float results are flushed here
    if (flushes_remainder(flush_denormals, rest, b)) rest = 0;
    return {with_sign_of(rest, a)};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Remainder, BINARY, (EX, HA, 5.972, Remainder<float>))
QOX_VYX_FUNCTION(d, Remainder, BINARY, (EX, HA, 12.129, Remainder<double>))
QOX_VYX_FUNCTION(s, Fmod, BINARY, (EX, HA, 6.336, Fmod<float>))
QOX_VYX_FUNCTION(d, Fmod, BINARY, (EX, HA, 12.701, Fmod<double>))
