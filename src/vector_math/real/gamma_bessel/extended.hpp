// Tools for the functions that are computed in long double and rounded once. They need the x87 unit to round
// to nearest at 64 bits. Terms too small to need the extra bits are summed in double, which is much cheaper.
//
// The errors stated are for the working type W = long double. With W = double the same code gives an
// estimate.
#pragma once

#include <numbers>

#include "vector_math/frame/environment.hpp"
#include "vector_math/real/exp_log/exp_common.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {

// The base of such a function's algorithm.
struct InExtendedPrecision {
  static constexpr Environment kEnvironment = {.x87 = X87::k64Bit};
};

// The coefficients run from the constant term up, first through `head` and then through `tail`.
template <int head_terms, int tail_terms>
struct ExtendedPolynomial {
  long double head[head_terms];
  double tail[tail_terms];
};

template <class W = long double>
inline W evaluate(const auto& polynomial, std::floating_point auto t) {
  W sum = horner_in_pairs(static_cast<double>(t), polynomial.tail);
#pragma GCC unroll 4
  for (int i = std::size(polynomial.head) - 1; i >= 0; --i)
    sum = sum * t + static_cast<W>(polynomial.head[i]);
  return sum;
}

// A function's polynomial on a quarter of a binade, about the middle of it. Tables of these start at 1/2.
using QuarterBinade = ExtendedPolynomial<3, 12>;
inline constexpr double kPiecesStart = 0.5;

template <class W = long double>
inline W piecewise(const QuarterBinade* pieces, std::floating_point auto x) {
  constexpr int kBitsWithinPiece = kFractionBits<double> - 2;
  const uint64_t piece = to_bits(static_cast<double>(x)) >> kBitsWithinPiece;
  const double middle = from_bits((2 * piece + 1) << (kBitsWithinPiece - 1));
  return evaluate<W>(pieces[piece - (to_bits(kPiecesStart) >> kBitsWithinPiece)], x - middle);
}

// head + tail, where the head is exact and the tail, though not negligible, has small rounding errors.
template <class W>
struct HeadAndTail {
  W head, tail = 0;

  W sum() const { return head + tail; }
};

// ln x for an x in the normal range of double, within 2^-70 if it is a double and 2^-63 if not. The head is
// a multiple of 2^-42, and the tail is below 2^-9.
template <class W>
inline HeadAndTail<W> log_of_normal(std::floating_point auto x) {
  constexpr double kTail[] = {-1.0 / 2, 1.0 / 3, -1.0 / 4, 1.0 / 5, -1.0 / 6, 1.0 / 7};
  constexpr int kFirstMultiplier = 512;
  const double rounded = static_cast<double>(x);
  const double m = significand<-10>(rounded);
  const auto [multiplier, multiplier_bits] = round_with_shifter(1 / m);
  const auto [hi, lo] = kLnOfMultiplier[static_cast<uint32_t>(multiplier_bits) - kFirstMultiplier];
  const double exponent = biased_exponent(rounded);

  // The multiplier has at most eleven bits, so its product with a double is exact.
  W r = W{m} * multiplier - 1;
  if constexpr (sizeof x > sizeof rounded) r += (x - rounded) / rounded;
  const double s = static_cast<double>(r);
  return {exponent * kLnOf2.hi + hi, r + ((exponent * kLnOf2.lo + lo) + horner_in_pairs(s, kTail) * (s * s))};
}

// ln x for any positive double.
template <class W = long double>
inline W extended_log(double x) {
  if (x >= kSmallestNormal<double>) [[likely]]
    return log_of_normal<W>(x).sum();
  return log_of_normal<W>(x * 0x1p64).sum() - 64 * std::numbers::ln2_v<W>;
}

// e^x = 2^(k/64) e^r for |x| < 1400, within a relative 2^-62.
template <class W = long double>
inline W extended_exp(HeadAndTail<W> x) {
  constexpr double kTail[] = {1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040};
  const auto [steps, step_bits] = round_with_shifter(static_cast<double>(x.sum()) * k64OverLn2);
  const W r = ((x.head - steps * kLn2Over64.hi) + x.tail) - steps * kLn2Over64.lo;
  const double s = static_cast<double>(r);
  const W expm1 = r + horner_in_pairs(s, kTail) * (s * s);

  const int k = static_cast<int>(step_bits), exponent = k >> 6;
  const auto [hi, lo] = kExp2Pairs64[k & 63];
  const W scale = W{power_of_two<double>(exponent / 2)} * power_of_two<double>(exponent - exponent / 2);
  return ((hi * expm1 + lo) + hi) * scale;
}

// Tells whether the rounding of a nonzero value has left the normal range.
template <class T>
inline Outcome<T> with_range_status(T result) {
  if (is_infinite(result)) return {result, kOverflow};
  // The x87 unit never flushes denormals; the product does if the mode says so.
  if (biased_exponent(result) == 0) return {result * opaque(T{1}), kUnderflow};
  return {result};
}

// The infinity with the sign of a zero, and a NaN, from run-time quotients: the flag goes with the status.
template <class T>
inline Outcome<T> pole_at(T zero) {
  return {1 / opaque(zero), kSingularity};
}
template <class T>
inline Outcome<T> outside_domain() {
  raise_flags_of(opaque(T{0}) / opaque(T{0}));
  return {kQuietNan<T>, kDomain};
}

}  // namespace qox::vm
