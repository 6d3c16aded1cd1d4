// The SIMD operations on unsigned words that have no operator.
#pragma once

#include <nmmintrin.h>

#include "common/simd.hpp"

namespace qox {

// The full products of the lower halves of the 64-bit lanes: lanes 0 and 2, if seen as four words.
inline U64x2 multiply_low_words(Simd auto a, Simd auto b) {
  return std::bit_cast<U64x2>(_mm_mul_epu32(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}

// Four 64-bit numbers, cut into halves.
struct WideWords {
  U32x4 low, high;
};

// Numbers 0 and 2 are in `even`, 1 and 3 in `odd`.
inline WideWords interleave_halves(U64x2 even, U64x2 odd) {
  const auto blend = [](U64x2 lower, U64x2 upper) {
    constexpr int kUpperWords = 0b11001100;
    return std::bit_cast<U32x4>(
        _mm_blend_epi16(std::bit_cast<__m128i>(lower), std::bit_cast<__m128i>(upper), kUpperWords));
  };
  return {blend(even, odd << 32), blend(even >> 32, odd)};
}

// The value shifted as one 128-bit number.
template <int bytes>
inline U32x4 shift_bytes_left(U32x4 x) {
  return std::bit_cast<U32x4>(_mm_slli_si128(std::bit_cast<__m128i>(x), bytes));
}
template <int bytes>
inline U32x4 shift_bytes_right(U32x4 x) {
  return std::bit_cast<U32x4>(_mm_srli_si128(std::bit_cast<__m128i>(x), bytes));
}

// Words `first` to `first` + 3 of the eight in `low` and `high`.
template <int first>
inline U32x4 words_from(U32x4 low, U32x4 high) {
  return std::bit_cast<U32x4>(
      _mm_alignr_epi8(std::bit_cast<__m128i>(high), std::bit_cast<__m128i>(low), 4 * first));
}

// Lanes 0 and 1, and lanes 2 and 3, exactly.
inline std::array<F64x2, 2> to_doubles(I32x4 k) {
  return {to_double(k), to_double(__builtin_shuffle(k, I32x4{2, 3, 2, 3}))};
}
inline std::array<F64x2, 2> to_doubles(U32x4 k) {
  // Under the upper half of 2^52, a word reads as 2^52 more than itself.
  constexpr double kShifter = 0x1p52;
  constexpr U32x4 upper = splat(high_word(kShifter));
  return {std::bit_cast<F64x2>(__builtin_shuffle(k, upper, U32x4{0, 4, 1, 5})) - kShifter,
          std::bit_cast<F64x2>(__builtin_shuffle(k, upper, U32x4{2, 6, 3, 7})) - kShifter};
}

// Both halves convert exactly, so only the sum rounds.
inline F32x4 to_float(U32x4 k) {
  return to_float(to_signed_bits(k >> 16)) * 0x1p16f + to_float(to_signed_bits(k & 0xFFFF));
}

// Words rounded to float to nearest, ties to even, whatever the rounding mode. Each word is exact in double;
// there its significand is rounded to 24 bits by integer arithmetic on its bits, which a carry into the
// exponent keeps right, and then narrows exactly. The sign is cleared for unsigned words, whose 0 comes out
// of the shifter as -0 under rounding down.
inline F64x2 round_to_float_precision(F64x2 x, bool unsigned_word) {
  constexpr int kDropped = 52 - 23;
  constexpr uint64_t kHalfLess = (uint64_t{1} << (kDropped - 1)) - 1,
                     kKept = ~((uint64_t{1} << kDropped) - 1);
  U64x2 bits = std::bit_cast<U64x2>(x);
  if (unsigned_word) bits &= ~(uint64_t{1} << 63);
  return std::bit_cast<F64x2>((bits + kHalfLess + ((bits >> kDropped) & 1)) & kKept);
}
inline F32x4 to_float_nearest(I32x4 k) {
  const auto [low, high] = to_doubles(k);
  return narrow(round_to_float_precision(low, false), round_to_float_precision(high, false));
}
inline F32x4 to_float_nearest(U32x4 k) {
  const auto [low, high] = to_doubles(k);
  return narrow(round_to_float_precision(low, true), round_to_float_precision(high, true));
}

// The processor's AES rounds and random numbers. They are written as assembly so that only these
// instructions, and not every function that they are inlined into, go beyond SSE4.2; and as volatile so
// that none moves ahead of the caller's test for them.
inline U32x4 aes_round(U32x4 state, U32x4 key) {
  asm volatile("aesenc %1, %0" : "+x"(state) : "x"(key));
  return state;
}
inline U32x4 aes_last_round(U32x4 state, U32x4 key) {
  asm volatile("aesenclast %1, %0" : "+x"(state) : "x"(key));
  return state;
}
inline bool try_hardware_random(std::unsigned_integral auto& value) {
  bool succeeded;
  asm volatile("rdrand %0" : "=r"(value), "=@ccc"(succeeded));
  return succeeded;
}

}  // namespace qox
