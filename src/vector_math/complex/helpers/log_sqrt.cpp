#include <cmath>

#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"
#include "vector_math/real/inverse_trig/atan2_scalar.hpp"

namespace qox::vm {
namespace {

// |z|^2 - 1 is exactly the sum of these.
struct DistanceFromOne {
  Extended rounded;
  Extended large_square_error, small_square_error, sum_error;
};

// Next to the unit circle the rounding errors of |z|^2 would swamp its logarithm, so they are recovered.
//
// The parts are ordered by the SSE maximum and minimum, which read a subnormal part as zero wherever MXCSR
// has denormals read as zero, and then give zero for it: (4, 1) 2^-1074 has the logarithm of zero there. A
// comparison would keep the part itself, or not, as the compiler arranged it.
inline Extended log_of_modulus(ComplexDouble z, auto log_near_one) {
  constexpr double kNearOne = 0.03;
  const F64x2 x = splat(magnitude(z.re)), y = splat(magnitude(z.im));
  const Extended large = max(x, y)[0], small = min(x, y)[0];
  const auto [sum, sum_error] = two_sum(large * large, small * small);
  if (magnitude(sum - 1) > kNearOne) return 0.5f * extended::log(sum);
  return 0.5f *
         log_near_one({sum - 1, two_product(large, large).lo, two_product(small, small).lo, sum_error});
}

Extended by_log1p(DistanceFromOne d) {
  return extended::log1p(d.rounded + ((d.large_square_error + d.small_square_error) + d.sum_error));
}

Extended by_series(DistanceFromOne d) {
  constexpr Extended kFit[] = {
      1.00000000000000000011L,   -0.499999999999997670592L, 0.333333333333327826436L,
      -0.250000000034436689286L, 0.200000000050098128204L,  -0.166666529221288426210L,
      0.142856984564013624441L,  -0.125203138388284928155L, 0.111314270763783934446L};
  const Extended u = d.rounded + ((d.sum_error + d.large_square_error) + d.small_square_error);
  return horner(u, kFit) * u;
}

}  // namespace

ComplexDouble complex_log(ComplexDouble z) {
  return log_from_reals(
      z, [](ComplexDouble w) { return log_of_modulus(w, by_log1p); },
      [](ComplexDouble w) { return extended::atan2(w.im, w.re); });
}

ComplexDouble complex_log_by_series(ComplexDouble z) {
  return log_from_reals(
      z, [](ComplexDouble w) { return log_of_modulus(w, by_series); },
      [](ComplexDouble w) { return scalar_atan2(w.im, w.re); });
}

// Unlike the natural logarithm, it raises divide-by-zero at the origin. Where a part is infinite and neither
// is a NaN, the angle is a multiple of pi/4, whose scaled value is held rounded, so that no inexact flag is
// raised for it.
ComplexDouble complex_log10(ComplexDouble z) {
  constexpr Extended kLog10E = 0.434294481903251827645L;
  constexpr double kQuarterTurnsTimesLog10E[] = {0, 0.34109408846046035, 0.6821881769209207,
                                                 1.0232822653813811, 1.3643763538418414};
  if (is_zero(z.re) && is_zero(z.im)) raise_flags_of(-1 / opaque(0.0));
  if (has_infinite_part(z) && !is_nan(z.re) && !is_nan(z.im)) [[unlikely]] {
    const int quarter_turns =
        is_infinite(z.im) ? (is_infinite(z.re) ? (sign_bit(z.re) ? 3 : 1) : 2) : (sign_bit(z.re) ? 4 : 0);
    // The real part is the square of an infinite part plus the other part, summed as such: it is +Inf, and a
    // subnormal other part raises the denormal flag on its way into the sum.
    const Extended x = z.re, y = z.im;
    const Extended modulus = is_infinite(z.im) ? y * y + magnitude(x) : x * x + y;
    return {static_cast<double>(modulus), std::copysign(kQuarterTurnsTimesLog10E[quarter_turns], z.im)};
  }
  return log_from_reals(
      z, [](ComplexDouble w) { return log_of_modulus(w, by_log1p) * kLog10E; },
      [](ComplexDouble w) { return extended::atan2(w.im, w.re) * kLog10E; });
}

ComplexDouble complex_sqrt(ComplexDouble z) { return sqrt_from_reals(z, extended::sqrt); }

}  // namespace qox::vm
