// x^y = e^(y ln x) in float arithmetic throughout, for low accuracy and enhanced performance.
#pragma once

#include <numbers>

#include "vector_math/frame/kernel_driver.hpp"
#include "vector_math/real/exp_log/table_free.hpp"
#include "vector_math/real/power/generated/float_log_table.hpp"
#include "vector_math/real/power/reduction.hpp"

namespace qox::vm::float_paths {

// ---- Enhanced performance: no table and no pairs ----

// One term shorter than kLowLnTail.
inline constexpr float kShortLnTail[] = {-0.5f,        0.333351225f, -0.249080881f,
                                         0.198618889f, -0.18974027f, 0.167194545f};

// Worst relative error: 1.8e-4 with kLowLnTail and 3.7e-4 with kShortLnTail.
template <const auto& ln_tail>
inline Marked<F32x4, I32x4> power_fast(F32x4 x, F32x4 y) {
  static constexpr float kExpFit[] = {1.0f, 1.00011802f, 0.503705382f, 0.165419281f};
  constexpr float kLimit = 87.3007889f;  // just below 126 ln 2

  const F32x4 t = ln_by_polynomial(x, ln_tail) * y;
  const auto [k, k_bits] = round_with_shifter(t * std::numbers::log2e_v<float>);
  return {add_to_exponent(horner(t - k * kFloatLn2, kExpFit), k_bits),
          special_base(x) | magnitude_reaches(t, kLimit)};
}

// ---- Low accuracy: the logarithm and the product in pairs ----

// ln x = e ln 2 - ln r + ln(1 + w) with w = m r - 1, term by term.
struct LogTerms {
  F32x4 exponent_hi, table_hi;  // multiples of 2^-14
  Pair<F32x4> w;                // exact
  F32x4 rest;

  template <int mantissa_head_bits>
  static LogTerms of(F32x4 x) {
    static constexpr float kSeries[] = {-1.0f / 2, 1.0f / 3, -1.0f / 4};
    constexpr Pair<float> kCoarseLn2 = {kPowLnRows[64][1], kPowLnRows[64][2]};

    const auto [r, table_hi, table_lo] = gather(kPowLnRows, rounded_fraction_bits<6>(x));
    const auto [m_hi, m_lo] = truncating_split<mantissa_head_bits>(mantissa_of(x));
    const F32x4 w_hi = m_hi * r - 1.0f, w_lo = m_lo * r, w = w_hi + w_lo;
    const F32x4 exponent =
        to_float(to_signed_bits(to_bits(x) >> kFractionBits<float>) - kExponentBias<float>);
    return {exponent * kCoarseLn2.hi,
            table_hi,
            {w_hi, w_lo},
            (exponent * kCoarseLn2.lo + table_lo) + (w * w) * horner(w, kSeries)};
  }
};

// (log.hi + log.lo) * y, with an exact high part from the leading twelve bits of each factor.
inline Pair<F32x4> times_exponent(Pair<F32x4> log, F32x4 y) {
  constexpr float kSplitter = 0x1p12f + 1;
  const F32x4 sum = log.hi + log.lo, scaled = sum * kSplitter;
  const F32x4 head = (sum + scaled) - scaled;
  return partial_products(veltkamp_split(y), Pair{head, (log.hi - head) + log.lo});
}

// e^(t.hi + t.lo), as the result for the bases x.
inline Marked<F32x4, I32x4> exponential(Pair<F32x4> t, F32x4 x) {
  constexpr float kLimit = 64.810546875f;  // about 93.5 ln 2

  const auto [k, k_bits] = round_with_shifter(t.hi * std::numbers::log2e_v<float>);
  const F32x4 reduced = ((t.hi - k * kFloatLn2Parts.hi) - k * kFloatLn2Parts.lo) + t.lo;
  return {add_to_exponent(horner(reduced, kLowExpFit), k_bits),
          special_base(x) | magnitude_exceeds(t.hi, kLimit)};
}

// With every sum compensated. Worst error: 3.4 ulp.
inline Marked<F32x4, I32x4> power_compensated(F32x4 x, F32x4 y) {
  const LogTerms terms = LogTerms::of<16>(x);
  const auto [rough, rough_error] = fast_two_sum(terms.exponent_hi + terms.table_hi, terms.w.hi);
  const auto [sum, sum_error] = fast_two_sum(rough, terms.w.lo);
  const auto [head, rest] = times_exponent({sum, sum_error + (terms.rest + rough_error)}, y);
  return exponential(fast_two_sum(head, rest), x);
}

// With a head of the mantissa so short that the high parts add exactly. Close to 1 they cancel, and the low
// part of w joins them. Worst error: 8.1 ulp, where the product is large.
inline Marked<F32x4, I32x4> power_on_grid(F32x4 x, F32x4 y) {
  const LogTerms terms = LogTerms::of<10>(x);
  const F32x4 hi = terms.exponent_hi + (terms.table_hi + terms.w.hi);
  const I32x4 far_from_one = outside(x, 0x1.fc0002p-1f, just_below(0x1.04p0f));
  const Pair<F32x4> log = {select(far_from_one, hi, terms.w.lo + hi),
                           select(far_from_one, terms.w.lo + terms.rest, terms.rest)};
  return exponential(times_exponent(log, y), x);
}

}  // namespace qox::vm::float_paths
