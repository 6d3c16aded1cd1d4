// The cores of the exponential and the logarithm, which the hyperbolic functions and their inverses share.
#pragma once

#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/long_double/arithmetic.hpp"

namespace qox::vm::extended {

// The head has 29 bits.
inline constexpr Pair<double> kLn2 = {0.6931471806019545, -4.2009150726810846e-11};

// e^x = 2^exponent 2^(index/256) e^r with |r| <= ln2/512, for |x| < 2^14.
struct Exponential {
  int exponent, index;
  Split r;
  Extended even, odd;  // cosh r - 1 and sinh r - r

  explicit Exponential(Extended x) {
    constexpr double k256OverLn2 = 369.3299304675746;
    constexpr Extended kEven[] = {0.5, 0.0416666666666645003404L, 0.00138888929801552699360L};
    constexpr Extended kOdd[] = {0.166666666666657335851L, 0.00833333587886530343428L};
    const auto [steps, count] = nearest_integer(x * k256OverLn2);
    index = static_cast<int8_t>(count);
    exponent = (count - index) / 256;

    const Extended coarse = x - steps * (kLn2.hi / 256), correction = steps * (kLn2.lo / 256);
    r.hi = split_on_grid<31>(coarse - correction).hi;
    r.lo = (coarse - r.hi) - correction;
    const Extended rounded = sum_of(r), z = rounded * rounded;
    even = z * horner(z, kEven);
    odd = z * rounded * horner(z, kOdd);
  }

  // e^x 2^-exponent and e^-x 2^exponent.
  Split rising() const { return from_table(index, r.hi, r.lo + (even + odd)); }
  Split falling() const { return from_table(-index, -r.hi, (even - odd) - r.lo); }

  // The same with the low parts summed as the hyperbolic sine and cosine take them on both sides.
  Split rising_in_parts() const { return in_parts(index, r.hi, (r.lo + even) + odd); }
  Split falling_in_parts() const { return in_parts(-index, -r.hi, (even - odd) - r.lo); }

 private:
  // 2^(j/256) (1 + head + tail). With 22 bits, the head times that of the table is exact.
  static Split from_table(int j, Extended head, Extended tail) {
    const auto [hi, lo] = widened(qox_vyx_core_expl_table_256[128 + j]);
    const auto [sum, error] = fast_two_sum(hi, head * hi);
    return {sum, ((head + tail) * lo + tail * hi) + (error + lo)};
  }
  static Split in_parts(int j, Extended head, Extended tail) {
    const auto [hi, lo] = widened(qox_vyx_core_expl_table_256[128 + j]);
    const auto [sum, error] = fast_two_sum(hi, head * hi);
    return {sum, (lo + error) + (tail * (hi + lo) + head * lo)};
  }
};

// -ln c for each of the 256 short reciprocals c of the logarithm below, one row each, in two doubles: the
// first is added to the multiple of ln 2's head, the second to that of its tail.
using LogTable = double[256][2];

// ln(2^doublings x) for a positive finite x. Near 1 only the absolute error is small.
Extended table_log(Extended x, int doublings = 0, const LogTable& table = qox_vyx_core_logl_table_256);

// ln(2^doublings y) for a sum y between 1/2 and 2^1000 whose head has at most 40 bits.
Extended table_log(Split y, const LogTable& table = qox_vyx_core_logl_table_256, int doublings = 0);

}  // namespace qox::vm::extended
