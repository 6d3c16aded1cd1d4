// The elementary functions of one complex double, with the special values of C99's Annex G. They work in long
// double, which holds the square of any double, and round each part once. They need `X87::k64Bit`.
#pragma once

#include "vector_math/complex/parts.hpp"

namespace qox::vm {

using ComplexDouble = Complex<double>;

ComplexDouble complex_exp(ComplexDouble z);
ComplexDouble complex_pow(ComplexDouble a, ComplexDouble b);

ComplexDouble complex_log(ComplexDouble z);
ComplexDouble complex_log10(ComplexDouble z);
ComplexDouble complex_sqrt(ComplexDouble z);

// The logarithm again, with a series next to the unit circle and the angle worked in double.
ComplexDouble complex_log_by_series(ComplexDouble z);

ComplexDouble complex_cosh(ComplexDouble z);
ComplexDouble complex_sinh(ComplexDouble z);
ComplexDouble complex_tanh(ComplexDouble z);
ComplexDouble complex_cos(ComplexDouble z);
ComplexDouble complex_sin(ComplexDouble z);
ComplexDouble complex_tan(ComplexDouble z);

ComplexDouble complex_acosh(ComplexDouble z);
ComplexDouble complex_asinh(ComplexDouble z);
ComplexDouble complex_atanh(ComplexDouble z);
ComplexDouble complex_acos(ComplexDouble z);
ComplexDouble complex_asin(ComplexDouble z);
ComplexDouble complex_atan(ComplexDouble z);

}  // namespace qox::vm
