// ln x and e^x in single precision without a table, as the logarithms, Exp and the powers share them.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

inline constexpr float kFloatLn2 = 0.693147182f;
inline constexpr Pair<float> kFloatLn2Parts = {0.693145752f, 1.42860677e-06f};

// e^r for |r| <= ln2/2.
inline constexpr float kLowExpFit[] = {
    1, 0.999999881f, 0.49999392f, 0.166674316f, 0.0418735221f, 0.00829171948f};

// x = 2^exponent (1 + fraction), with 2/3 <= 1 + fraction < 4/3.
struct SplitAtTwoThirds {
  I32x4 exponent;
  F32x4 fraction;
};

inline SplitAtTwoThirds split_at_two_thirds(F32x4 x) {
  constexpr uint32_t kTwoThirds = to_bits(0.666666687f);
  const U32x4 offset = to_bits(x) - kTwoThirds;
  return {to_signed_bits(offset) >> kFractionBits<float>,
          from_bits((offset & kFractionMask<float>)+kTwoThirds) - 1};
}

// (ln(1 + f) - f)/f^2 on that interval: to the precision of a float, to a few ulp, and to 13 bits.
inline constexpr float kFloatLnTail[] = {-0.5f,         0.333332151f, -0.249997973f,
                                         0.200104058f,  -0.16680488f, 0.140058696f,
                                         -0.121842608f, 0.139844373f, -0.12891686f};
inline constexpr float kLowLnTail[] = {-0.5f,         0.333365649f, -0.250046641f, 0.198225036f,
                                       -0.164624572f, 0.169648811f, -0.151772052f};
inline constexpr float kFastLnTail[] = {-0.5f, 0.332896233f, -0.267402589f, 0.219883725f};

// ln x for a positive normal x, given such a tail. The exponent times the head of ln 2 is exact.
inline F32x4 ln_by_polynomial(F32x4 x, const auto& tail) {
  const auto [exponent, f] = split_at_two_thirds(x);
  const F32x4 e = to_float(exponent);
  return e * kFloatLn2Parts.hi + (e * kFloatLn2Parts.lo + (horner(f, tail) * f * f + f));
}

}  // namespace qox::vm
