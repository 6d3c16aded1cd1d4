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

constexpr int kFraction = kFractionBits<double>;
constexpr int kLeastExponent = 1 - kExponentBias<double> - kFraction;

Unpacked unpack(double x) {
  const int field = biased_exponent(x);
  const uint64_t leading_one = uint64_t{field != 0} << kFraction;
  return {sign_bit(x), (to_bits(x) & kFractionMask<double>) | leading_one,
          kLeastExponent + std::max(field - 1, 0)};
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

double round_to_nearest(Unpacked x) {
  constexpr int kTopBit = 127;
  x = normalised(x, kTopBit);
  const int ulp_exponent = std::max(x.exponent + kTopBit - kFraction, kLeastExponent);
  const auto quarters =
      static_cast<uint64_t>(shift_right_sticky(x.significand, ulp_exponent - x.exponent - 2));
  const uint64_t ulps = (quarters + 1 + (quarters >> 2 & 1)) >> 2;
  // The leading one, and any carry out of the rounding, add to the exponent field.
  const uint64_t bits = (static_cast<uint64_t>(ulp_exponent - kLeastExponent) << kFraction) + ulps;
  const double result = bits < kExponentMask<double> ? from_bits(bits) : opaque(0x1p1000) * 0x1p1000;
  return x.negative ? -result : result;
}

}  // namespace

double detail::general_fma(double a, double b, double c) {
  const bool finite_factors = is_finite(a) && is_finite(b);
  if (is_nan(c) && !is_nan(a) && !is_nan(b)) return c + c;
  if (is_infinite(c) && finite_factors) return c;
  if (!finite_factors || is_zero(a) || is_zero(b) || is_zero(c)) return a * b + c;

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
  return large.significand == 0 ? 0.0 : round_to_nearest(large);
}

}  // namespace qox::vm
