#include "vector_math/real/gamma_bessel/exact_fma.hpp"

#include <algorithm>

namespace qox::vm {
namespace {

using Wide = __uint128_t;

// The number +-significand 2^exponent.
struct Unpacked {
  bool negative;
  Wide significand;
  int exponent;
};

template <class T>
constexpr int kLeastExponent = 1 - kExponentBias<T> - kFractionBits<T>;

template <class T>
Unpacked unpack(T x) {
  const int field = biased_exponent(x);
  const uint64_t leading_one = uint64_t{field != 0} << kFractionBits<T>;
  return {sign_bit(x), (to_bits(x) & kFractionMask<T>) | leading_one,
          kLeastExponent<T> + std::max(field - 1, 0)};
}

// Puts the leading one at this bit.
Unpacked normalised(Unpacked x, int bit) {
  const auto high = static_cast<uint64_t>(x.significand >> 64), low = static_cast<uint64_t>(x.significand);
  const int shift = bit + 1 - static_cast<int>(high != 0 ? 64 + std::bit_width(high) : std::bit_width(low));
  return {x.negative, x.significand << shift, x.exponent - shift};
}

// Whatever is shifted out leaves its trace in the last bit.
Wide shift_right_sticky(Wide x, int count) {
  if (count >= 128) return x != 0;
  return x >> count | (x >> count << count != x);
}

// Whether a number that lies strictly between two neighbours, of this sign, goes to the one of larger
// magnitude. `quarters` is its magnitude in quarters of the last place, the lowest bit sticky.
bool rounds_away(uint64_t quarters, bool negative, Rounding rounding) {
  switch (rounding) {
    case Rounding::kNearest:
      return (quarters & 2) != 0 && (quarters & 5) != 0;  // above the half, or on it with an odd last place
    case Rounding::kDown: return negative;
    case Rounding::kUp: return !negative;
    case Rounding::kTowardZero: break;
  }
  return false;
}

// An overflow is left to the vector unit, which gives the infinity and its flags by MXCSR's rounding. Only
// upward rounding past the largest finite number, which cannot but give +infinity, is settled here, and
// quietly.
template <class T>
T overflowed(bool negative) {
  const T large = by_precision<T>(0x1p100f, 0x1p1000);
  return opaque(negative ? -large : large) * large;
}

template <class T>
T round(Unpacked x, Rounding rounding) {
  constexpr int kTopBit = 127, kFraction = kFractionBits<T>;
  x = normalised(x, kTopBit);
  const int ulp_exponent = std::max(x.exponent + kTopBit - kFraction, kLeastExponent<T>);
  const auto quarters =
      static_cast<uint64_t>(shift_right_sticky(x.significand, ulp_exponent - x.exponent - 2));
  // The leading one, and any carry out of the rounding, add to the exponent field.
  const uint64_t truncated =
      (static_cast<uint64_t>(ulp_exponent - kLeastExponent<T>) << kFraction) + (quarters >> 2);
  if (truncated >= kExponentMask<T>) return overflowed<T>(x.negative);
  const uint64_t bits = truncated + ((quarters & 3) != 0 && rounds_away(quarters, x.negative, rounding));
  if (bits >= kExponentMask<T>) return rounding == Rounding::kUp ? kInfinity<T> : overflowed<T>(x.negative);
  const T result = from_bits(static_cast<Bits<T>>(bits));
  return x.negative ? -result : result;
}

// The special operands: a factor that is a zero, a one, an infinity or a NaN, or an addend that is a zero, an
// infinity or a NaN. Read from the bits, so that looking raises no flag.
template <class T>
bool is_special(T a, T b, T c) {
  const auto factor = [](T x) {
    const Bits<T> bits = to_bits(magnitude(x));
    return bits == 0 || bits == to_bits(T{1}) || bits >= kExponentMask<T>;
  };
  return factor(a) || factor(b) || is_zero(c) || !is_finite(c);
}

template <class T>
T fma_of_special(T a, T b, T c) {
  // The product, then the sum, each keeping the first NaN it meets, quieted.
  if (is_nan(a) || is_nan(b)) return first_nan(first_nan(a, b), c);
  // Without the product, so that 0 infinity + NaN raises no invalid.
  if (is_nan(c)) return a + c;
  if (is_infinite(c) && is_finite(a) && is_finite(b)) return c;
  return a * b + c;
}

template <class T>
T fma_in_any_direction(T a, T b, T c, Rounding rounding) {
  if (is_special(a, b, c)) return fma_of_special(a, b, c);

  // This leaves room for a carry above, and below for every alignment after which much can cancel.
  constexpr int kLeadingBit = 125;
  const Unpacked x = unpack(a), y = unpack(b);
  Unpacked large = normalised(
      {x.negative != y.negative, x.significand * y.significand, x.exponent + y.exponent}, kLeadingBit);
  Unpacked small = normalised(unpack(c), kLeadingBit);
  if (std::pair(large.exponent, large.significand) < std::pair(small.exponent, small.significand))
    std::swap(large, small);

  const Wide aligned = shift_right_sticky(small.significand, large.exponent - small.exponent);
  large.significand += large.negative == small.negative ? aligned : -aligned;
  // An exact cancellation gives the zero that the direction gives to a difference of equal numbers.
  if (large.significand == 0) return rounding == Rounding::kDown ? -T{0} : T{0};
  return round<T>(large, rounding);
}

}  // namespace

double detail::general_fma(double a, double b, double c, Rounding rounding) {
  return fma_in_any_direction(a, b, c, rounding);
}
float detail::general_fma(float a, float b, float c, Rounding rounding) {
  return fma_in_any_direction(a, b, c, rounding);
}

}  // namespace qox::vm
