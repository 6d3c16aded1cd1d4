// The steps of ln(|x| + sqrt(w)) in pairs of doubles. The square root and the logarithm start from tables, so
// no result depends on the processor's estimates.
#pragma once

#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm::root_and_log {

using Wide = Pair<F64x2>;

// ---- The square root of a sum w of moderate size ----

struct SeededRoot {
  Wide w;
  F64x2 seed;  // 1/sqrt(w), to 11 bits
};

inline SeededRoot seed_root(Wide w) {
  // In 256ths the significand runs from 256 to 512. Those are the rows for an odd power of two; the rows for
  // an even one, whose exponent field is odd, lie 256 lower.
  const U64x2 nearest = round_with_shifter<8>(significand<0>(w.hi)).bits & 1023;
  const U64x2 row = nearest - (to_bits(w.hi) >> (kFractionBits<double> - 8) & 256);
  return {w, gather(kSquareRootSeeds, row) * inverse_root_scale(w.hi)};
}

// The head has 31 bits, so its product with the square of the seed is exact.
inline Wide refine_root(const SeededRoot& start) {
  constexpr double kBinomial[] = {-1.0 / 2,    3.0 / 8,      -5.0 / 16,    35.0 / 128,
                                  -63.0 / 256, 231.0 / 1024, -429.0 / 2048};
  const auto [w, y] = start;
  const auto [head, rest] = veltkamp_split<22>(w.hi);
  const F64x2 tail = rest + w.lo;
  const F64x2 d = (y * y) * tail + (head * (y * y) - 1);
  return {head * y, tail * y + ((d * horner(d, kBinomial)) * y) * (w.hi + w.lo)};
}

// ---- The logarithm of 2^exponent v, with v.hi in [1, 2) ----

struct LogArgument {
  F64x2 exponent;
  Wide v;
};

// |x| + root.
inline LogArgument add_root(Wide parts, F64x2 x) {
  const Wide root = fast_two_sum(parts.hi, parts.lo);
  const auto [sum, error] = two_sum(root.hi, magnitude(x));
  const F64x2 inverse_power = from_bits(2 * to_bits(1.0) - (to_bits(sum) & kExponentMask<double>));
  return {exponent_field(sum) - kExponentBias<double>,
          {significand<0>(sum), (error + root.lo) * inverse_power}};
}

// A short c close to 1/v, and -ln c in two parts.
inline std::array<F64x2, 3> coarse_log_row(F64x2 v) {
  return gather(kCoarseLn, (round_with_shifter<6>(v).bits - 64) & 127);
}

// The logarithm is linear + (ln(1 + t) - t).
struct ReducedLog {
  Wide linear;
  F64x2 t;
};

inline ReducedLog reduce_log(const LogArgument& argument) {
  const auto [exponent, v] = argument;
  const auto [c, hi, lo] = coarse_log_row(v.hi);
  const F64x2 head = round_with_shifter<31>(v.hi).value;
  const F64x2 t_hi = head * c - 1, t_lo = ((v.hi - head) + v.lo) * c;
  return {{t_hi + (exponent * kCoarseLnOf2.hi + hi), t_lo + (exponent * kCoarseLnOf2.lo + lo)}, t_hi + t_lo};
}

inline F64x2 sum_log(const ReducedLog& log) {
  return ((log.t * log.t) * horner(log.t, kCoarseLnTail) + log.linear.lo) + log.linear.hi;
}

// From here on the root is |x| to the last bit.
inline constexpr float kLarge = 0x1p28f;

inline F64x2 ln_of_twice(F64x2 x) {
  return sum_log(reduce_log({exponent_field(x) - (kExponentBias<double> - 1), {significand<0>(x), F64x2{}}}));
}

// x^2, with an exact head.
inline Wide square_in_parts(F64x2 x) {
  const auto [hi, lo] = veltkamp_split(x);
  return {hi * hi, (hi + x) * lo};
}

}  // namespace qox::vm::root_and_log
