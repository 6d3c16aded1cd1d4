// The contiguous high-accuracy double kernels are defined by arithmetic in extended precision, whose result
// is then rounded to double. That gives the nearest double unless the true value lies very close to the
// midpoint of two. So a pair of doubles, which is many times faster to compute, settles all but one element
// in a hundred, and only the others go to the x87 unit.
#pragma once

#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/parts.hpp"
#include "vector_math/frame/kernel_driver.hpp"

namespace qox::vm {

// A base for an algorithm whose `rare` works in extended precision and errs by less than `roundings` times
// 2^-64.
template <int roundings>
struct ExtendedWithShortcut {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static constexpr int kGroupsPerBlock = 1;

  // Arithmetic on pairs needs it, whereas the x87 unit is always set so.
  bool rounds_to_nearest = (mxcsr::read() & mxcsr::kRounding) == 0;

  // `paired` maps groups of complex numbers to a pair, or to a complex number of pairs, that is good to 70
  // bits. It is given moderate parts only, so nothing overflows or is flushed and no spurious flag is raised.
  template <class... Groups>
  auto shortcut(auto paired, Groups... z) const {
    const I64x2 unfit = unfit_lanes(z...) | -int64_t{!rounds_to_nearest};
    const auto [results, doubtful] = rounded(paired(ones_where(unfit, z)...));
    return Marked{results, unfit | doubtful};
  }

 private:
  static I64x2 unfit_lanes(Complex<F64x2> z) { return any_magnitude_outside(0x1p-150, 0x1p150, z.re, z.im); }
  static I64x2 unfit_lanes(Complex<F64x2> a, Complex<F64x2> b) {
    return any_magnitude_outside(0x1p-150, 0x1p150, a.re, a.im, b.re, b.im);
  }

  // Ziv's test: the rounding stands if it survives stretching its error. Half an ulp is at least 2^-54 of a
  // number, so next to a midpoint the stretch covers the error of the extended result.
  static Marked<F64x2, I64x2> rounded(Pair<F64x2> x) {
    constexpr double kStretch = 1 + roundings * 0x1p-10;
    const auto [nearest, error] = fast_two_sum(x.hi, x.lo);
    return {nearest, nearest + error * kStretch != nearest};
  }
  static Marked<Complex<F64x2>, I64x2> rounded(Complex<Pair<F64x2>> z) {
    const auto re = rounded(z.re), im = rounded(z.im);
    return {{re.results, im.results}, re.special | im.special};
  }
};

}  // namespace qox::vm
