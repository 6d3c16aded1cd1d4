// x^y = 2^(y log2 x) in double precision at high and low accuracy, with the logarithm and the product in
// pairs.
//
// Here and in the other vector paths the exponent needs no test of its own: if it is infinite or a NaN, so is
// the product.
#pragma once

#include "vector_math/frame/kernel_driver.hpp"
#include "vector_math/real/power/generated/cascade_tables.hpp"
#include "vector_math/real/power/generated/extended_log_table.hpp"
#include "vector_math/real/power/reduction.hpp"

namespace qox::vm::table_path {

// log2 x = e + log2(C / r) + log2(1 + w / C) with w = m r - C, where C is close to log2(e).
inline Pair<F64x2> extended_log2(F64x2 x) {
  // The Taylor series of log2(1 + w / C) / w - 1.
  static constexpr double kSeries[] = {9.597935033233511e-08, -0.3465736568077919, 0.16015105075297303,
                                       -0.08325619496072671,  0.04616704187202374, -0.026667131649815552};
  constexpr double kLeastReduced = 0x1.7fep-1;  // where the table's upper half begins

  const auto [r, table_hi, table_lo] = gather(kPowLog2Rows, rounded_fraction_bits<10>(x));
  const F64x2 exponent = to_double(to_signed_bits(high_words(x) - high_word(kLeastReduced)) >> 20);

  const F64x2 m = mantissa_of(x), reduced = m * r;
  const auto [m_hi, m_lo] = truncating_split<26>(m);
  const F64x2 w_hi = reduced - kShortLog2eDouble, w_lo = m_lo * r + (m_hi * r - reduced);
  const F64x2 w = w_lo + w_hi;

  const auto [rough, rough_error] = fast_two_sum(exponent + table_hi, w_hi);
  const auto [sum, sum_error] = fast_two_sum(rough, w_lo);
  return fast_two_sum(sum, horner(w, kSeries) * w + ((sum_error + rough_error) + table_lo));
}

// The Taylor series of (2^r - 1) / r.
inline constexpr double kExp2Series[] = {0.6931471805599453, 0.2402265069591007, 0.055504108664821576,
                                         0.009618129107628477, 0.0013333558146428443};

// table * 2^r for |r| up to about 1/256. Worst error of the power: 1.005 ulp.
inline F64x2 finish_high(Pair<F64x2> table, F64x2 r) {
  const auto& c = kExp2Series;
  const F64x2 square = r * r;
  const F64x2 smallest = ((r * c[4] + c[3]) * (square * square)) * table.hi + table.lo;
  const F64x2 smaller = ((r * c[2] + c[1]) * square) * table.hi + smallest;
  return ((r * c[0]) * table.hi + smaller) + table.hi;
}

// Without the table's low part. Worst error of the power: 1.56 ulp.
inline F64x2 finish_low(Pair<F64x2> table, F64x2 r) {
  return horner(r, kExp2Series) * (r * table.hi) + table.hi;
}

// Marks the lanes where |y log2 x| reaches `limit`. The power of two comes last, so that no part of a normal
// result is ever flushed. With `scale_first` the low-accuracy finish takes the table value scaled first,
// which is exact for every result in range, and reads no low part. That makes the correction r * table
// subnormal for results in the lowest binades of the normal range, which Powx reaches: rounded on the
// subnormal grid it moves a last bit at most, but where denormals are flushed it is lost whole, which costs
// up to 2^(-970 - k) ulp of a result from 2^k up. With `flushed` too, the results below 2^-971, where that
// can take the result past 4 ulp, are scaled last instead. Above, both orders give the same bits wherever
// nothing is flushed, and the scaled correction that is flushed costs under 2 ulp.
template <auto finish, double limit, bool scale_first = false, bool flushed = false>
inline Marked<F64x2, I64x2> power(F64x2 x, F64x2 y) {
  constexpr int kStepBits = 7;
  const Pair<F64x2> log = extended_log2(x);
  const auto [head, rest] = partial_products(truncating_split<26>(log.hi), truncating_split<26>(y));
  const auto [nearest, steps] = round_with_shifter<kStepBits>(head);
  const F64x2 r = (log.lo * y + rest) + (head - nearest);
  const Pair<F64x2> table = gather(kPowExp2Double, steps & ((1 << kStepBits) - 1));
  const Mask<F64x2> special = not_positive_normal(x) | magnitude_reaches(head, limit);
  if constexpr (scale_first) {
    static_assert(finish == finish_low);
    const F64x2 result = finish({add_to_exponent(table.hi, steps >> kStepBits), F64x2{}}, r);
    if constexpr (flushed) {
      // The scale is at most 2^-972 where the multiple is below -971, tested on its bits. Special lanes keep
      // the flags of the first order alone: their unscaled correction could overflow.
      const Mask<F64x2> lowest = magnitude_exceeds(nearest, 971.0) & (to_signed_bits(nearest) < 0) & ~special;
      if (any(lowest)) {
        const F64x2 scaled_last = add_to_exponent(finish(table, r), steps >> kStepBits);
        return {select(lowest, scaled_last, result), special};
      }
    }
    return {result, special};
  } else {
    return {add_to_exponent(finish(table, r), steps >> kStepBits), special};
  }
}

}  // namespace qox::vm::table_path
