#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {

ComplexDouble complex_exp(ComplexDouble z) {
  return exp_from_reals(z, 2048.0, extended::exp, extended::sincos);
}

// The exponent is formed in double, so the error grows with |b ln a|.
ComplexDouble complex_pow(ComplexDouble a, ComplexDouble b) {
  const ComplexDouble log = complex_log(a);
  return complex_exp({b.re * log.re - b.im * log.im, b.re * log.im + b.im * log.re});
}

}  // namespace qox::vm
