// The 80-bit format, and arithmetic on numbers held as a short head and a tail. Products of heads are exact,
// so rounding errors stay in the tails, well below the last bit of the sum.
#pragma once

#include <cstring>

#include "common/approximation.hpp"
#include "common/long_double_bits.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm::extended {

using Split = Pair<Extended>;

inline constexpr int kBias = kExponentBias<Extended>;
inline constexpr int kSubnormalExponent = -kBias;  // zero has it too
inline constexpr int kNonFiniteExponent = kBias + 1;
inline constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

inline constexpr Extended kInf = kInfinity<Extended>;
inline constexpr Extended kNan = kQuietNan<Extended>;

// Their squares are out of range, which serves to raise flags.
inline constexpr Extended kHuge = 0x1p10000L;
inline constexpr Extended kTiny = 0x1p-10000L;

// ---- Bits ----

inline int exponent_of(Extended x) { return (sign_and_exponent(x) & 0x7FFF) - kBias; }
inline bool is_negative(Extended x) { return sign_and_exponent(x) >> 15 != 0; }
inline bool is_unordered(Extended x) { return __builtin_isnan(x); }
// A NaN, or another pattern with the exponent of infinities but not its significand, found from the bits.
// Unlike `is_unordered` it raises nothing, so a function that gives such an x back as it is can test for it
// first and leave it untouched: a comparison raises invalid for a signalling NaN.
inline bool is_nan_pattern(Extended x) {
  return exponent_of(x) == kNonFiniteExponent && significand_of(x) != kIntegerBit;
}
// +0 or -0, from the bits, so that a subnormal is not read.
inline bool is_zero_pattern(Extended x) {
  return (sign_and_exponent(x) & 0x7FFF) == 0 && significand_of(x) == 0;
}
// A pattern that the unit takes as a number, an infinity or a NaN: one with its leading bit, or a zero or
// subnormal. The others are unordered, and a comparison finds them invalid.
inline bool is_number_pattern(Extended x) {
  return significand_of(x) >= kIntegerBit || (sign_and_exponent(x) & 0x7FFF) == 0;
}
inline Extended negated_if(bool condition, Extended x) { return condition ? -x : x; }

// The same by the sign of `other`, without a branch: for signs that follow no pattern.
inline Extended times_sign_of(Extended other, Extended x) {
  static constexpr float kSigns[] = {1, -1};
  return x * kSigns[is_negative(other)];
}

// 2^k for the k of a normal number. Loading one that was stored in pieces is slow, hence the way by double.
inline Extended two_to(int k) {
  if (k > -kExponentBias<double> && k <= kExponentBias<double>) [[likely]]
    return power_of_two<double>(k);
  const uint64_t words[] = {kIntegerBit, static_cast<uint64_t>(k + kBias)};
  Extended power;
  std::memcpy(&power, words, sizeof power);
  return power;
}

// |x| = mantissa 2^exponent with 1 <= mantissa < 2, for a finite x other than zero.
struct Normalised {
  Extended mantissa;
  int exponent;
  uint64_t significand;
};

inline Normalised normalise(Extended x) {
  constexpr int kLift = 64;
  const bool subnormal = exponent_of(x) == kSubnormalExponent;
  if (subnormal) [[unlikely]]
    x *= two_to(kLift);
  const int exponent = exponent_of(x);
  return {x * two_to(1 - exponent) * 0.5f, exponent - (subnormal ? kLift : 0), significand_of(x)};
}

// ---- Splitting ----

// The head is x rounded to a multiple of 2^-fraction_bits.
template <int fraction_bits>
inline Split split_on_grid(Extended x) {
  constexpr float kShifter = 1.5f * power_of_two<float>(63 - fraction_bits);
  const Extended head = (x + kShifter) - kShifter;
  return {head, x - head};
}

// The head is x rounded to at most `bits` significant bits.
template <int bits>
inline Split split(Extended x) {
  constexpr float kShifter = 1.5f * power_of_two<float>(64 - bits);
  const Extended head = (x + x * kShifter) - x * kShifter;
  return {head, x - head};
}

inline Extended sum_of(Split x) { return x.hi + x.lo; }

// The same number with a new head.
template <int bits>
inline Split split(Split x) {
  const Extended head = split<bits>(sum_of(x)).hi;
  return {head, (x.hi - head) + x.lo};
}

struct NearestInteger {
  Extended value;
  int integer;
};

inline NearestInteger nearest_integer(Extended x) {
  constexpr float kShifter = 0x1.8p63f;
  const Extended shifted = x + kShifter;
  return {shifted - kShifter, static_cast<int>(significand_of(shifted))};
}

inline Split widened(Pair<double> x) { return {x.hi, x.lo}; }
inline Split widened(const double (&row)[2]) { return {row[0], row[1]}; }

// ---- Arithmetic ----

// a + b rounded once, given that the head of a is the larger one or zero.
inline Extended rounded_sum(Split a, Split b) {
  const auto [sum, error] = fast_two_sum(a.hi, b.hi);
  return sum + (error + (b.lo + a.lo));
}

inline Split square(Split x) { return {x.hi * x.hi, x.lo * (sum_of(x) + x.hi)}; }

inline Split product(Split a, Split b) { return {a.hi * b.hi, sum_of(a) * b.lo + a.lo * b.hi}; }

// One division, corrected by its residual. The head of x may have 48 bits; that of the result has 16.
inline Split reciprocal(Split x) {
  const Extended y = 1 / sum_of(x);
  const auto [head, rest] = split<16>(y);
  const Extended residual = (x.lo * y + x.hi * rest) + (x.hi * head - 1);
  return {head, rest - y * residual};
}

inline Split quotient(Split a, Split b) { return product(a, reciprocal(b)); }

// The square root after one step of Heron's rule, with a head of 12 bits, or on the grid of 2^-11 where
// `on_grid`.
template <bool on_grid = false>
inline Split refined_root(Split v) {
  const Extended root = sqrt(sum_of(v));
  const auto [head, rest] = on_grid ? split_on_grid<11>(root) : split<12>(root);
  return {head, (rest + (((v.hi - head * head) - head * rest) + v.lo) / root) * 0.5f};
}

}  // namespace qox::vm::extended
