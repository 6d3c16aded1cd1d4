// x^y = 2^(y log2 x) for one element, in pairs of the element's own precision, over the whole range.
//
// Three short reciprocals in turn bring the mantissa close to 1. Their product is exact, so the error of the
// reduction can be recovered. The last carries a factor near log2(e), which leaves log2(1 + w / log2(e)) with
// a linear coefficient of almost exactly 1.
#pragma once

#include "vector_math/frame/errors.hpp"
#include "vector_math/real/power/generated/cascade_tables.hpp"
#include "vector_math/real/power/reduction.hpp"

namespace qox::vm::cascade {

template <class T>
struct Constants;

template <>
struct Constants<double> {
  static constexpr double kLog2e = kShortLog2eDouble;
  static constexpr double kLeastReduced = 0x1.7cp-1;  // where the first level's upper half begins
  static constexpr int kSubnormalShift = 200;
  static constexpr double kLogFit[] = {9.597935033233503e-08, -0.3465736568077919, 0.16015105075870564,
                                       -0.08325619496470027};
  static constexpr double kExp2Series[] = {0.6931471805599453, 0.24022650695910072, 0.05550410866482158,
                                           0.009618129107628477, 0.0013333558146428443};
  static constexpr auto& kExp2 = kPowExp2Double;

  static const double* first_level(double m) { return kCascadeDouble1[rounded_fraction_bits<5>(m)]; }
  static const double* second_level(double m) { return kCascadeDouble2[rounded_fraction_bits<9, 5>(m)]; }
  static const double* third_level(double m) { return kCascadeDouble3[rounded_fraction_bits<15, 7>(m)]; }
};

template <>
struct Constants<float> {
  static constexpr float kLog2e = kShortLog2eFloat;
  static constexpr float kLeastReduced = 0x1.7p-1f;
  static constexpr int kSubnormalShift = 64;
  static constexpr float kLogFit[] = {0.000894120487f, -0.347193629f, 0.160581246f, -0.0835545138f};
  static constexpr float kExp2Series[] = {0.693147182f, 0.240226507f, 0.0555041097f};
  static constexpr auto& kExp2 = kPowExp2Float;

  static const float* first_level(float m) { return kCascadeFloat1[rounded_fraction_bits<3>(m)]; }
  static const float* second_level(float m) { return kCascadeFloat2[rounded_fraction_bits<5, 3>(m)]; }
  static const float* third_level(float m) { return kCascadeFloat3[rounded_fraction_bits<8, 4>(m)]; }
};

// The columns of a level's row.
enum { kReciprocal, kLogHigh, kLogLow };

// The exponent plus the three table values. In double precision their high parts add without error.
inline Pair<double> sum_of_levels(int exponent, const double* first, const double* second,
                                  const double* third) {
  return {((exponent + first[kLogHigh]) + second[kLogHigh]) + third[kLogHigh],
          (second[kLogLow] + third[kLogLow]) + first[kLogLow]};
}

inline Pair<float> sum_of_levels(int exponent, const float* first, const float* second, const float* third) {
  const auto [sum1, error1] = fast_two_sum(static_cast<float>(exponent), first[kLogHigh]);
  const auto [sum2, error2] = fast_two_sum(sum1, second[kLogHigh]);
  const auto [sum3, error3] = fast_two_sum(sum2, third[kLogHigh]);
  return {sum3, ((((error1 + error2) + error3) + first[kLogLow]) + second[kLogLow]) + third[kLogLow]};
}

template <class T>
struct Logarithm {
  T rough;  // without the polynomial
  Pair<T> value;
};

// log2 x for a positive finite x.
template <class T>
Logarithm<T> log2_of(T x) {
  using C = Constants<T>;
  const int shift = biased_exponent(x) == 0 ? C::kSubnormalShift : 0;
  x *= power_of_two<T>(shift);
  const int exponent =
      static_cast<int>((to_signed_bits(x) - to_signed_bits(C::kLeastReduced)) >> kFractionBits<T>);

  const T m = mantissa_of(x);
  const T* first = C::first_level(m);
  const T* second = C::second_level(m * first[kReciprocal]);
  const T twice_reduced = (m * first[kReciprocal]) * second[kReciprocal];
  const T* third = C::third_level(twice_reduced);
  const T reduced = twice_reduced * third[kReciprocal];

  const auto [m_hi, m_lo] = veltkamp_split(m);
  const auto [r_hi, r_lo] = veltkamp_split((first[kReciprocal] * second[kReciprocal]) * third[kReciprocal]);
  const T w_hi = reduced - C::kLog2e;
  const T w_lo = m_lo * r_lo + (m_hi * r_lo + (r_hi * m_lo + (m_hi * r_hi - reduced)));
  const T w = w_hi + w_lo;

  const Pair<T> tables = sum_of_levels(exponent - shift, first, second, third);
  const auto [rough, rough_error] = fast_two_sum(tables.hi, w_hi);
  const auto [sum, sum_error] = fast_two_sum(rough, horner(w, C::kLogFit) * w);
  const auto [hi, last_error] = fast_two_sum(sum, tables.lo + (w_lo + rough_error));
  return {rough, {hi, sum_error + last_error}};
}

// The functions differ in two roundings, which can show in the last bit.
struct Variant {
  bool gathers_cross_products;  // into the high part of y log2 x
  bool rounds_subnormal_once;   // instead of once for each half of the value
};

template <class T>
Pair<T> times_exponent(Pair<T> log, T y, Variant variant) {
  const Pair<T> log_parts = veltkamp_split(log.hi), y_parts = veltkamp_split(y);
  if (!variant.gathers_cross_products) {
    const auto [head, rest] = partial_products(log_parts, y_parts);
    return {head, log.lo * y + rest};
  }
  const auto [hi, error] =
      fast_two_sum(log_parts.hi * y_parts.hi, y_parts.hi * log_parts.lo + log_parts.hi * y_parts.lo);
  return {hi, log.lo * y + (y_parts.lo * log_parts.lo + error)};
}

// (value.hi + value.lo) * 2^k where that is subnormal, `depth` binades below the normal range.
template <class T>
Outcome<T> scale_to_subnormal(Pair<T> value, int k, int depth, Variant variant) {
  constexpr int kShallow = 10;  // deeper down, the low part no longer matters
  constexpr int kShift = Constants<T>::kSubnormalShift;
  const Outcome<T> zero = underflow<T>();
  raise_flags_of(zero.value);
  if (depth > kShallow + kFractionBits<T>) return zero;

  const T most = power_of_two<T>(k + kShift), rest = power_of_two<T>(-kShift);
  if (depth > kShallow) return {(value.hi * most) * rest, kUnderflow};

  const auto [head, tail] = veltkamp_split(value.hi);
  const T hi = head * most, lo = (value.lo + tail) * most;
  return {variant.rounds_subnormal_once ? (lo + hi) * rest : hi * rest + lo * rest};
}

// 2^(z.hi + z.lo) for |z| below 2^13.
template <class T>
Outcome<T> exp2_of(Pair<T> z, Variant variant) {
  constexpr int kStepBits = 7, kSteps = 1 << kStepBits;
  const T nearest = round_with_shifter<kStepBits>(z.hi).value;
  const int steps = static_cast<int>(nearest * kSteps), k = steps >> kStepBits;
  const T r = z.lo + (z.hi - nearest);
  const auto [hi, lo] = Constants<T>::kExp2[steps & (kSteps - 1)];
  const Pair<T> value = fast_two_sum(hi, (horner(r, Constants<T>::kExp2Series) * r) * hi + lo);

  const int exponent_field = biased_exponent(value.hi) + k;
  if (exponent_field > 2 * kExponentBias<T>) return overflow<T>();
  if (exponent_field < 1) return scale_to_subnormal(value, k, 1 - exponent_field, variant);
  return {add_to_exponent(value.hi, static_cast<Bits<T>>(k))};
}

// For a positive finite x and a finite y. The status tells of overflow and of deep underflow.
template <class T>
Outcome<T> power(T x, T y, Variant variant) {
  constexpr int kBeyondRange = 10, kNegligible = -61;  // exponents of y log2 x
  const auto [rough, log] = log2_of(x);
  const int exponent = biased_exponent(rough) + biased_exponent(y) - 2 * kExponentBias<T>;
  if (exponent > kBeyondRange) return sign_bit(rough) == sign_bit(y) ? overflow<T>() : underflow<T>();
  if (exponent < kNegligible) return {1 + opaque(kSmallestNormal<T>)};
  return exp2_of(times_exponent(log, y, variant), variant);
}

}  // namespace qox::vm::cascade
