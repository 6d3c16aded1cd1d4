#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {

ComplexDouble complex_exp(ComplexDouble z) {
  return exp_from_reals(z, 2048.0, extended::exp, extended::sincos);
}

// The exponent is formed in double, so the error grows with |b ln a|.
ComplexDouble complex_pow(ComplexDouble a, ComplexDouble b) {
  return complex_exp(plain_product(b, complex_log(a)));
}

}  // namespace qox::vm
