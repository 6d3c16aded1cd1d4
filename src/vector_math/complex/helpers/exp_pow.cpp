#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {

// A NaN or infinite real part needs of a finite angle only the signs of its sine and cosine, or nothing,
// so none is evaluated that would raise a flag the result does not call for: a NaN takes none, and a
// subnormal angle has the cosine 1 and scales itself. An infinite angle beside +Inf still raises the invalid
// flag of its NaN, as the float exponential and the standard do, though the sine of an infinity raises none.
ComplexDouble complex_exp(ComplexDouble z) {
  const auto [x, y] = z;
  if (!is_finite(x) && is_finite(y) && !is_zero(y)) [[unlikely]] {
    if (is_nan(x)) return {x * x, x * x};
    if ((to_bits(y) & kExponentMask<double>) == 0) {
      const double modulus = sign_bit(x) ? 0.0 : kInfinity<double>;
      return {modulus, y * modulus};
    }
  }
  // Beside -Inf a non-finite angle is squared and dropped, which quiets a signalling NaN with its flag.
  if (x == -kInfinity<double> && !is_finite(y)) raise_flags_of(opaque(y) * y);
  return exp_from_reals(z, 2048.0, extended::exp, extended::sincos);
}

// The exponent is formed in double, so the error grows with |b ln a|.
ComplexDouble complex_pow(ComplexDouble a, ComplexDouble b) {
  return complex_exp(plain_product(b, complex_log(a)));
}

}  // namespace qox::vm
