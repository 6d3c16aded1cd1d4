#include "vector_math/complex/algebra.hpp"
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {

// A NaN or infinite real part needs of a finite angle only the signs of its sine and cosine, or nothing,
// so none is evaluated that would raise a flag the result does not call for: a NaN takes none, and a
// subnormal angle has the cosine 1 and scales itself. Beside +Inf an infinite angle gives the sine of an
// infinity, the positive quiet NaN, which raises no flag; the float exponential and the standard raise
// invalid there. Beside +Inf a subnormal angle gives the infinity of the product's sign, even where the
// caller flushes it.
ComplexDouble complex_exp(ComplexDouble z) {
  const auto [x, y] = z;
  if (to_bits(x) == to_bits(kInfinity<double>) && is_infinite(y))
    return {kInfinity<double>, kQuietNan<double>};
  if (!is_finite(x) && is_finite(y) && !is_zero(y)) [[unlikely]] {
    if (is_nan(x)) return {x * x, x * x};
    if ((to_bits(y) & kExponentMask<double>) == 0) {
      if (sign_bit(x)) return {0, y * 0};
      return {kInfinity<double>, times_infinity(y, kInfinity<double>)};
    }
  }
  square_angle_beside_minus_infinity(z);
  return exp_from_reals(z, 2048.0, extended::exp, extended::sincos);
}

// The exponent is formed in double, so the error grows with |b ln a|. Its products and sums take b's parts
// first, as written, which settles the NaN of two NaN operands.
ComplexDouble complex_pow(ComplexDouble a, ComplexDouble b) {
  const ComplexDouble log = complex_log(a);
  // A subnormal part of the logarithm, as of a = MAX + i, times an infinite part of b is an infinity,
  // which the caller's denormals-are-zero mode would make a NaN by reading that part as zero.
  if (has_infinite_part(b) && (is_subnormal(log.re) || is_subnormal(log.im))) [[unlikely]] {
    return complex_exp(in_order_product(b, log, [](double factor, double part) {
      return is_infinite(factor) && is_subnormal(part) ? times_infinity(part, factor)
                                                       : in_order_product(factor, part);
    }));
  }
  return complex_exp(in_order_product(b, log, [](double x, double y) { return in_order_product(x, y); }));
}

}  // namespace qox::vm
