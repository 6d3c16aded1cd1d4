// What the exponentials share. Each writes its result as 2^(k/N) (1 + p), with 2^(k/N) from a table of N
// entries and an exponent, and p from a short polynomial in the reduced argument.
#pragma once

#include <optional>

#include "common/approximation.hpp"
#include "vector_math/frame/errors.hpp"
#include "vector_math/real/exp_log/generated/exp_tables.hpp"

namespace qox::vm {

// x = k step + reduced. The step's head is so short that k times it is exact.
template <class V>
struct ExpReduction {
  Bits<V> k;
  V reduced;
};

template <Real V>
inline ExpReduction<V> reduce_by_steps(V x, Lane<V> steps_per_unit, Pair<Lane<V>> step) {
  const auto [k, k_bits] = round_with_shifter(x * steps_per_unit);
  return {k_bits, (x - k * step.hi) - k * step.lo};
}

// 2^(j/N) (1 + p), with j = k mod N.
template <Real V, size_t N>
inline V table_power_times(const Pair<Lane<V>> (&table)[N], Bits<V> k, V p) {
  const auto [hi, lo] = gather(table, k & (N - 1));
  return (hi * p + lo) + hi;
}

// y 2^floor(k/N), for a normal result.
template <size_t N, Real V>
inline V scale_by_steps(V y, Bits<V> k) {
  return add_to_exponent(y, k >> std::countr_zero(N));
}

// 2^(k/N) (1 + p), for a normal result.
template <Real V, size_t N>
inline V exp_from_table(const Pair<Lane<V>> (&table)[N], Bits<V> k, V p) {
  return scale_by_steps<N>(table_power_times(table, k, p), k);
}

// ---- Special arguments, one at a time and in double precision ----

// Where an exponential leaves the range of T.
template <class T>
struct ExpLimits {
  T first_nonzero, first_normal, last_finite;

  // The outcome of an argument that needs no arithmetic, if x is one.
  std::optional<Outcome<T>> settle(T x) const {
    if (!is_finite(x)) return {{is_infinite(x) && sign_bit(x) ? 0 : x * x}};
    if (x > last_finite) return overflow<T>();
    if (x < first_nonzero) return underflow<T>();
    return {};
  }
};

template <class T>
inline constexpr ExpLimits<T> kExpLimits =
    by_precision<T>(ExpLimits<float>{-103.972076f, -87.3365402f, 88.7228317f},
                    ExpLimits<double>{-745.13321910194111, -708.39641853226408, 709.78271289338397});

inline constexpr double k64OverLn2 = 92.332482616893657;
inline constexpr Pair<double> kLn2Over64 = {0.010830424696223417, 2.5728046223276691e-14};

// 2^exponent (head + tail), a form that holds values beyond the range of double.
struct ScaledPower {
  int exponent;
  double head, tail;

  // 2^(k/64) (1 + p).
  static ScaledPower from_table(uint64_t k_bits, double p) {
    const int k = static_cast<int>(k_bits);
    const auto [hi, correction] = kExp2Relative64[k & 63];
    return {k >> 6, hi, (p + correction) * hi};
  }

  double normal() const {
    constexpr int kLargestExponent = kExponentBias<double>;
    if (exponent <= kLargestExponent) return (head + tail) * power_of_two<double>(exponent);
    const double half = (head + tail) * power_of_two<double>(kLargestExponent);
    return half + half;
  }

  // Rounding head + tail to 53 bits and then to the subnormal grid would round twice. So the sum is split
  // into a part that lies on the grid and a rest, and only the rest is rounded.
  double subnormal() const {
    constexpr int kLift = 60;
    constexpr int kFewBitsLeft = -1033;  // from here down the first rounding is too fine to matter
    constexpr double kSplitter = 0x1.8p32, kDrop = power_of_two<double>(-kLift);
    const double scale = power_of_two<double>(exponent + kLift);
    const auto [sum, error] = fast_two_sum(head * scale, tail * scale);
    if (exponent <= kFewBitsLeft) return sum * kDrop;
    const double on_grid = (sum + sum * kSplitter) - sum * kSplitter;
    return on_grid * kDrop + (error + (sum - on_grid)) * kDrop;
  }
};

// e^r - 1 for |r| <= ln2/128.
template <Real V>
inline V expm1_of_reduced(V r) {
  constexpr double kTail[] = {0.5, 0.16666666666657881, 0.041666666666770519, 0.0083333419951404971,
                              0.0013888870459233254};
  return horner(r, kTail) * r * r + r;
}

// e^x for |x| < 746.
inline ScaledPower scaled_exp(double x) {
  const auto [k, r] = reduce_by_steps(x, k64OverLn2, kLn2Over64);
  return ScaledPower::from_table(k, expm1_of_reduced(r));
}

// e^x for any x, with its status.
template <class T>
Outcome<T> exp_of_special(T x) {
  if (const auto settled = kExpLimits<T>.settle(x)) return *settled;
  const ScaledPower power = scaled_exp(x);
  if (x >= kExpLimits<T>.first_normal) return {static_cast<T>(power.normal())};
  return {static_cast<T>(power.subnormal()), kUnderflow};
}

}  // namespace qox::vm
