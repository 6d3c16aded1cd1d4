// The normal distribution function of one double, for the elements that the vector kernels leave aside. It is
// complete in itself: with t = |x|, the upper tail Q(t) comes from one of 22 polynomials, chosen by the
// exponent of (1 + t)^4, and beyond t = 2^(3/2) - 1 from a polynomial of Q(t) exp(t^2/2) times exp(-x^2/2).
// All of it is carried in heads of 26 bits and tails, so that products of heads are exact. Within about half
// an ulp.
#pragma once

#include "common/approximation.hpp"
#include "common/double_double.hpp"
#include "vector_math/frame/errors.hpp"
#include "vector_math/real/error_function/generated/cdf_norm_intervals.hpp"
#include "vector_math/real/exp_log/generated/exp_tables.hpp"

namespace qox::vm {

namespace normal_cdf_rare_detail {

inline double head(double v) { return veltkamp_split(v).hi; }

inline double with_exponent_field(int64_t field) {
  return from_bits(static_cast<uint64_t>(field & 2047) << 52);
}

// Q(t) = hi + lo for 0 <= t < 38.5, from the row of t.
inline Pair<double> upper_tail_of_row(const double (&row)[23], double t) {
  const double z_hi = t + row[0];
  const double taken = t - z_hi;
  const double z_lo = (row[0] + taken) + (t - (z_hi + taken));  // z_hi + z_lo = t - y exactly
  const double z_head = head(z_hi);
  const double z_rest = z_lo + (z_hi - z_head);

  double p = row[22];
  for (int i = 21; i >= 13; --i) p = p * z_hi + row[i];
  p = p * z_hi;

  // Horner's rule on the pairs, from z^5 down, each step's sum cut to a head and its errors gathered below.
  double sum = p + row[11];
  double a_hi = head(sum);
  double a_lo = (((row[11] - sum) + p) + row[12]) + (sum - a_hi);
  for (int i = 9; i >= 3; i -= 2) {
    const double product = z_head * a_hi;
    sum = product + row[i];
    const double sum_head = head(sum);
    a_lo = ((((a_lo * z_head) + (a_hi * z_rest + z_rest * a_lo)) + ((row[i] - sum) + product)) + row[i + 1]) +
           (sum - sum_head);
    a_hi = sum_head;
  }
  const double product = z_head * a_hi;
  const double rest = z_rest * a_lo + a_hi * z_rest;
  const double low = ((a_lo * z_head + rest) + ((row[1] - (product + row[1])) + product)) + row[2];
  const double hi = (product + row[1]) + low;
  return {hi, ((product + row[1]) - hi) + low};
}

// exp(-x^2/2) = 2^m (hi + lo), with m returned as the integer nearest to -x^2/(2 ln 2), less its last 6 bits.
struct ScaledGaussian {
  Pair<double> value;
  int64_t exponent;
};

inline ScaledGaussian gaussian(double x) {
  constexpr double kShifter = 0x1.8p52;
  constexpr double k64OverLn2 = 92.33248261689366;
  constexpr Pair<double> kLn2Over64 = {0.010830424696223417, 2.572804622327669e-14};  // hi has 17 zero bits
  constexpr double kExpm1[] = {0.5, 0.1666666666665788, 0.04166666666677052, 0.008333341995140497,
                               0.0013888870459233254};

  const double x_hi = head(x);
  const double x_lo = x - x_hi;
  const double cross = x_hi * x_lo;
  const double half_square = x_hi * x_hi * -0.5;  // exact

  const double shifted = k64OverLn2 * half_square + kShifter;
  const double n = shifted - kShifter;
  const double r1 = -kLn2Over64.hi * n + half_square;
  const double r2 = n * -kLn2Over64.lo;
  const double r_hi = r1 + r2;
  const double error_a = r1 - r_hi;
  const double r3 = -0.5 * ((x_lo * x_lo + cross) + cross);
  const double r = r3 + r_hi;

  const double q = horner(r, kExpm1) * r * r;
  const double p_hi = r + q;
  const double p_head = head(p_hi);
  const double error_b = r_hi - r;
  const double p_lo = ((((q - p_hi) + r) + (p_hi - p_head)) + (((r2 + error_a) + (r1 - (r_hi + error_a))) +
                                                               ((r3 + error_b) + (r_hi - (r + error_b)))));

  // p_head + p_lo is exp(r) - 1; the power 2^(j/64) comes from the table.
  const int64_t bits = static_cast<int64_t>(to_bits(shifted));
  const auto [power_hi, power_lo] = kExp2CutHeads64[bits & 63];
  const double e1 = power_hi + p_head * power_hi;
  const double e2 = p_head * power_hi - e1;
  const double e1_head = head(e1);
  const double e3 = (power_hi + e2) + (p_head * power_hi - (e1 + e2));
  const double e_lo =
      ((power_lo + e3) + (power_lo * p_head + (p_lo * power_hi + power_lo * p_lo))) + (e1 - e1_head);
  return {{e1_head, e_lo}, static_cast<int32_t>(bits) >> 6};
}

}  // namespace normal_cdf_rare_detail

inline Outcome<double> normal_cdf_rare(double x) {
  using namespace normal_cdf_rare_detail;
  constexpr double kLastBelowOne = 8.292361075813595;     // Q(8.292361075813595) = 2^-54
  constexpr double kLastNonZero = 38.485408335567335;     // Q just above 2^-1075
  constexpr double kLastNormal = 37.5193793471445;        // Q = 2^-1022
  constexpr double kLastRoundedOnce = 37.74026543984266;  // Q = 2^-1034
  constexpr int kTinyExponentField = 953;                 // |x| < 2^-70: Q(-x) = 1/2 + x

  const int exponent_field = static_cast<int>(to_bits(x) >> 52 & 2047);
  if (exponent_field == 2047) return {is_nan(x) ? x * x : x > 0 ? 1.0 : 0.0};
  if (exponent_field < kTinyExponentField) return {x + 0.5};
  if (x > kLastBelowOne) return {1.0};
  if (x < -kLastNonZero) return underflow<double>();

  // The row: the exponent of (1 + t)^4, which is k for t in [2^(k/4) - 1, 2^((k+1)/4) - 1).
  const double t = magnitude(x);
  double v = 1 + t;
  v = v * v;
  v = v * v;
  const int k = static_cast<int>(to_bits(v) >> 52) - 1023;
  const Pair<double> tail = upper_tail_of_row(kNormalTailIntervals[k], t);

  double r_hi = tail.hi, r_lo = tail.lo;
  int64_t exponent = 0;
  if (k >= 6) {
    const auto [gauss, m] = gaussian(x);
    const double tail_head = head(tail.hi);
    const double tail_rest = tail.lo + (tail.hi - tail_head);
    r_hi = tail_head * gauss.hi;  // exact
    r_lo = tail_rest * gauss.hi + (gauss.lo * tail_head + tail_rest * gauss.lo);
    exponent = m;
  }
  const double scale = with_exponent_field(exponent + 1023);

  if (x > 0) {
    // 1 - scale (r_hi + r_lo), its rounding errors gathered before the last sum.
    const double h = r_hi * -scale;
    const double l = r_lo * -scale;
    const double a1 = h + 1;
    const double a2 = l + a1;
    const double b = a2 + (a1 - a2);
    const double l2 = l + (a1 - a2);
    return {(((1 - a1) + h) + (l2 + (a1 - b))) + a2};
  }
  if (x >= -kLastNormal) return {scale * (r_lo + r_hi)};

  // Subnormal results: scaled up by 2^200 while they are summed, so that they round once.
  constexpr double kDown = 0x1p-200;
  const double up = with_exponent_field(exponent + 1223);
  if (x >= -kLastRoundedOnce) {
    const double h = r_hi * up;
    const double l = r_lo * up;
    const double sum = h + l;
    const double error = l + (h - sum);
    const double sum_head = head(sum);
    return {sum_head * kDown + (error + (sum - sum_head)) * kDown};
  }
  // Here the square underflows, raising the flags of the tiny result.
  const double tiny = (r_hi * up + r_lo * up) * kDown;
  return {tiny + tiny * tiny};
}

}  // namespace qox::vm
