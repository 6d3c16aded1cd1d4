// x^y = e^(y ln x) in plain double arithmetic, to 26 bits: enhanced performance in double precision, and high
// accuracy in single. The processor's reciprocal estimate picks the logarithm's table entry.
#pragma once

#include <numbers>

#include "vector_math/frame/kernel_driver.hpp"
#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/power/generated/lowered_exp2_table.hpp"
#include "vector_math/real/power/reduction.hpp"

namespace qox::vm::estimate_path {

inline constexpr int kScaleBits = 10;  // the mantissa is taken over 1024
inline constexpr int kLeastQuotient = 512;
inline constexpr int kQuotientAtRootTwo = 724;  // a mantissa above sqrt(2) counts toward the next binade

// An integer from 512 to 1024 close to 1/m for the scaled mantissa m, and the exponent that goes with it.
struct Quotient {
  I32x4 value, exponent;

  static Quotient of(F32x4 m, I32x4 exponent) {
    const I32x4 value = round_to_int(reciprocal_estimate(m));
    return {value, (exponent + 1) + (value > kQuotientAtRootTwo)};  // a true comparison is -1
  }

  Quotient upper_lanes() const {
    constexpr I32x4 kUpper = {2, 3, 2, 3};
    return {__builtin_shuffle(value, kUpper), __builtin_shuffle(exponent, kUpper)};
  }
};

// ln x from the first two lanes of the quotient. `fit` is that of (ln(1 + r) - r) / r^2, for |r| < 0.0014.
inline F64x2 natural_log(F64x2 m, Quotient quotient, const auto& fit) {
  const F64x2 r = m * to_double(quotient.value) - 1.0;
  const F64x2 table = gather(kLnCentred, quotient.value - kLeastQuotient);
  return (((r * r) * horner(r, fit) + r) + table) + to_double(quotient.exponent) * std::numbers::ln2;
}

// e^t along the chord between two of 2048 steps. The table's first entry is just below 1; a result that stays
// in double precision needs it raised, so that e^0 is exact.
template <bool exact_at_zero>
inline F64x2 exponential(F64x2 t) {
  constexpr int kStepBits = 11;
  constexpr double kStepsPerUnit = (1 << kStepBits) * std::numbers::log2e;
  constexpr double kChordSlope = 0.00033850805268231294;  // 2^(1/2048) - 1

  const F64x2 position = t * kStepsPerUnit;
  const auto [below, steps] = round_with_shifter(position - 0.5);
  F64x2 table = gather(kLoweredExp2, steps & ((1 << kStepBits) - 1));
  if constexpr (exact_at_zero) table = max(table, splat(1.0));
  return add_to_exponent(((position - below) * kChordSlope) * table + table, steps >> kStepBits);
}

// Worst relative error: 1.44e-8.
inline Marked<F64x2, I64x2> power_double(F64x2 x, F64x2 y) {
  static constexpr double kFit[] = {kLnTail[0], kLnTail[1], kLnTail[2]};
  constexpr double kLimit = 708.39599609375;  // just below 1022 ln 2

  const F64x2 m = significand<-kScaleBits>(x);
  const I32x4 exponent = to_signed_bits(high_words(x) >> 20) - kExponentBias<double>;
  const F64x2 t = natural_log(m, Quotient::of(narrow(m, m), exponent), kFit) * y;
  return {exponential<true>(t), not_positive_normal(x) | magnitude_reaches(t, kLimit)};
}

// Results just outside the range of floats are not marked: narrowing rounds them. Worst error: 1.05 ulp.
inline Marked<F32x4, I32x4> power_float(F32x4 x, F32x4 y) {
  static constexpr double kFit[] = {kLnTail[0], kLnTail[1]};
  constexpr double kLimit = 103.97210693359375;  // just above 150 ln 2; its low word is zero

  const F32x4 m = significand<-kScaleBits>(x);
  const Quotient quotient =
      Quotient::of(m, to_signed_bits(to_bits(x) >> kFractionBits<float>) - kExponentBias<float>);
  const F64x2 t_low = natural_log(widen_low(m), quotient, kFit) * widen_low(y);
  const F64x2 t_high = natural_log(widen_high(m), quotient.upper_lanes(), kFit) * widen_high(y);

  const F32x4 t_high_words = deinterleave(std::bit_cast<F32x4>(t_low), std::bit_cast<F32x4>(t_high))[1];
  return {narrow(exponential<false>(t_low), exponential<false>(t_high)),
          special_base(x) | magnitude_reaches(t_high_words, from_bits(high_word(kLimit)))};
}

}  // namespace qox::vm::estimate_path
