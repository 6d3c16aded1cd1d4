// What the logarithms share: two ways to reduce an argument in SIMD lanes, and the special cases.
#pragma once

#include <optional>

#include "common/approximation.hpp"
#include "vector_math/frame/errors.hpp"
#include "vector_math/real/exp_log/generated/coarse_log_tables.hpp"
#include "vector_math/real/exp_log/generated/log_tables.hpp"

namespace qox::vm {

// The exponent field of a positive x.
inline F32x4 exponent_field(F32x4 x) { return to_float(to_signed_bits(to_bits(x) >> kFractionBits<float>)); }
inline F64x2 exponent_field(F64x2 x) {
  return bit_or(from_bits(to_bits(x) >> kFractionBits<double>), splat(0x1p52)) - 0x1p52;
}

// Zeros, subnormal and negative numbers, infinities and NaNs. A NaN raises the invalid flag.
template <Simd V>
inline Mask<V> outside_log_range(V x) {
  return (x < kSmallestNormal<V>) | ~(x <= kLargestFinite<V>);
}

// ---- Reduction by an integer multiplier ----
//
// With m the significand of x scaled to [2^-b, 2^(1-b)), the reciprocal estimate gives an integer r close to
// c/m. Then m r - c is small and, r being short, nearly exact, and
//
//   log x = (exponent of x) log 2 + log(2^b c/r) + log(1 + (m r - c)/c).
//
// The scale c is a short number close to log(e), so that the last term starts with m r - c itself.

template <class V>
struct Multiplier {
  V value;
  Bits<V> row;  // counted from the smallest, 2^(b-1) c
};

template <int b, Simd V>
inline Multiplier<V> multiplier_for(V m, Lane<V> c) {
  V estimate;
  if constexpr (kLanes<V> == 2) {
    estimate = widen_low(reciprocal_estimate(narrow(m)));
  } else {
    estimate = reciprocal_estimate(m);
  }
  const auto [r, r_bits] = round_with_shifter(estimate * c);
  return {r, r_bits - round_with_shifter(c * power_of_two<Lane<V>>(b - 1)).bits};
}

template <class V>
struct LogReduction {
  V exponent;  // biased; the tables take the bias off
  Multiplier<V> multiplier;
  V reduced;
};

template <int b, Simd V>
inline LogReduction<V> reduce_by_multiplier(V x, Lane<V> c) {
  const V m = significand<-b>(x);
  const Multiplier<V> r = multiplier_for<b>(m, c);
  const auto [head, tail] = truncating_split<by_precision<V>(16, 27)>(m);
  return {exponent_field(x), r, (head * r.value - c) + tail * r.value};
}

// exponent log 2 + the table's row. The first parts add up exactly.
template <Simd V>
inline Pair<V> log_of_scale(V exponent, Pair<Lane<V>> log_of_2, const Pair<Lane<V>>* table, Bits<V> row) {
  const auto [hi, lo] = gather(table, row);
  return {exponent * log_of_2.hi + hi, exponent * log_of_2.lo + lo};
}

// The exponent that goes with the centred tables, which halve a significand above sqrt(2). Arguments on both
// sides of 1 then have exponent 0 and a small table entry, and one part of each is enough.
inline F64x2 centred_exponent(F64x2 biased_exponent, F64x2 multiplier) {
  constexpr double k1024OverRootOf2 = 724;
  return (biased_exponent - (kExponentBias<double> - 1)) -
         zero_unless(multiplier > k1024OverRootOf2, splat(1.0));
}

// (ln(1 + r) - r)/r^2 for |r| < 2^-9.
inline constexpr double kLnTail[] = {-0.49999999999988803, 0.33333333333308374, -0.2500003054940248,
                                     0.20000036659494241};

// ---- Reduction without a table: x = 2^exponent (1 + fraction), with 2/3 <= 1 + fraction < 4/3 ----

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

inline constexpr float kFloatLn2 = 0.693147182f;
inline constexpr Pair<float> kFloatLn2Parts = {0.693145752f, 1.42860677e-06f};

// (ln(1 + f) - f)/f^2 on that interval, to the precision of a float and to 13 bits.
inline constexpr float kFloatLnTail[] = {-0.5f,         0.333332151f, -0.249997973f,
                                         0.200104058f,  -0.16680488f, 0.140058696f,
                                         -0.121842608f, 0.139844373f, -0.12891686f};
inline constexpr float kFastLnTail[] = {-0.5f, 0.332896233f, -0.267402589f, 0.219883725f};

// ---- Special arguments, one at a time ----

// The outcome of an argument that has no finite logarithm. The results are constants and raise no flag.
template <class T>
std::optional<Outcome<T>> settle_log(T x) {
  if (is_nan(x) || x == kInfinity<T>) return {{x * x}};
  if (x == 0) return {{-kInfinity<T>, kSingularity}};
  if (x < 0) return {{kQuietNan<T>, kDomain}};
  return {};
}

// The special cases of a logarithm, given its algorithm for positive finite arguments.
template <class T, T (*log_of_positive)(T)>
struct Logarithm {
  static constexpr int kGroupsPerBlock = 4;

  static Mask<T> special(Vec<T> x) { return outside_log_range(x); }
  static Outcome<T> rare(T x) {
    if (const auto settled = settle_log(x)) return *settled;
    return {log_of_positive(x)};
  }
};

// A positive finite x, subnormal or not, as 2^exponent significand.
template <class T>
struct Normalised {
  T exponent, significand;

  explicit Normalised(T x) {
    const int lift = biased_exponent(x) == 0 ? 60 : 0;
    x *= power_of_two<T>(lift);
    exponent = biased_exponent(x) - kExponentBias<T> - lift;
    significand = qox::significand<0>(x);
  }

  // The row of a coarse table: 64 (significand - 1), rounded.
  int coarse_row() const { return static_cast<int>(round_with_shifter<6>(significand - 1).bits & 127); }

  // The significand rounded to a multiple of 2^-bits, and the rest.
  template <int bits>
  Pair<T> split() const {
    const T head = round_with_shifter<bits>(significand).value;
    return {head, significand - head};
  }
};

// What goes with kCoarseLn: (ln(1 + r) - r)/r^2 for |r| <= 2^-7, and ln 2 on the grid of its heads.
inline constexpr double kCoarseLnTail[] = {-0.5,
                                           0.33333333333334386,
                                           -0.25000000000003386,
                                           0.19999999911565072,
                                           -0.16666666518849779,
                                           0.14287568838521461,
                                           -0.1250214602960357};
inline constexpr Pair<double> kCoarseLnOf2 = {0.69314718055989033, 5.4979230187083712e-14};

inline double ln_of_positive(double x) {
  const Normalised parts(x);
  const auto [c, hi, lo] = kCoarseLn[parts.coarse_row()];
  const auto [head, tail] = parts.split<31>();
  const double r_hi = head * c - 1, r_lo = tail * c, r = r_hi + r_lo;
  return ((r_lo + (parts.exponent * kCoarseLnOf2.lo + lo)) + horner(r, kCoarseLnTail) * r * r) +
         (r_hi + (parts.exponent * kCoarseLnOf2.hi + hi));
}

// A logarithm to another base. The table's reciprocals are scaled by `scale`, and v (1 + slope(v)) is the
// logarithm of 1 + v/scale.
template <class T>
T scaled_log_of_positive(T x, const T (*table)[3], T scale, Pair<T> log_of_2, const auto& slope) {
  const Normalised parts(x);
  const auto [c, hi, lo] = table[parts.coarse_row()];
  const auto [head, tail] = parts.template split<by_precision<T>(10, 29)>();
  const auto [c_head, c_tail] = truncating_split<by_precision<T>(11, 23)>(c);
  const T v_hi = c_head * head - scale, v_lo = c_tail * head + tail * c;
  const T p = horner(v_hi + v_lo, slope);
  const T small_terms = p * v_hi + ((p * v_lo + (parts.exponent * log_of_2.lo + lo)) + v_lo);
  return small_terms + ((parts.exponent * log_of_2.hi + hi) + v_hi);
}

}  // namespace qox::vm
