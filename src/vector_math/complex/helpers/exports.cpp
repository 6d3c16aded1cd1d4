/*
 * Gives the scalar complex kernels flat entry points that take real and imaginary parts as
 * separate doubles. Each one packs its arguments into ComplexDouble, calls one function of
 * functions.hpp and repacks the result. None of them sets the x87 precision, so the caller must
 * already have it at 64 bits.
 */
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/helpers/functions.hpp"

using namespace qox::vm;

namespace {
// Copies by position, so VyxComplexDouble must keep its real part first.
VyxComplexDouble exported(ComplexDouble z) { return {z.re, z.im}; }
}  // namespace

VyxComplexDouble qox_vyx_kernel_cexp_scalar(double x, double y) { return exported(complex_exp({x, y})); }
// Uses the log1p form near the unit circle; complex_log_by_series may differ in the last bits.
VyxComplexDouble qox_vyx_kernel_clog_scalar(double x, double y) { return exported(complex_log({x, y})); }
VyxComplexDouble qox_vyx_kernel_clog10_scalar(double x, double y) { return exported(complex_log10({x, y})); }
VyxComplexDouble qox_vyx_kernel_csqrt_scalar(double x, double y) { return exported(complex_sqrt({x, y})); }
// Evaluated as cosh(-y + ix): (0, 1) becomes cosh(-1 + 0i), about 1.543 with imaginary part -0.
VyxComplexDouble qox_vyx_kernel_ccos_scalar(double x, double y) { return exported(complex_cos({x, y})); }
VyxComplexDouble qox_vyx_kernel_csin_scalar(double x, double y) { return exported(complex_sin({x, y})); }
VyxComplexDouble qox_vyx_kernel_ctan_scalar(double x, double y) { return exported(complex_tan({x, y})); }
VyxComplexDouble qox_vyx_kernel_ccosh_scalar(double x, double y) { return exported(complex_cosh({x, y})); }
VyxComplexDouble qox_vyx_kernel_csinh_scalar(double x, double y) { return exported(complex_sinh({x, y})); }
VyxComplexDouble qox_vyx_kernel_ctanh_scalar(double x, double y) { return exported(complex_tanh({x, y})); }
VyxComplexDouble qox_vyx_kernel_cacos_scalar(double x, double y) { return exported(complex_acos({x, y})); }
VyxComplexDouble qox_vyx_kernel_casin_scalar(double x, double y) { return exported(complex_asin({x, y})); }
VyxComplexDouble qox_vyx_kernel_catan_scalar(double x, double y) { return exported(complex_atan({x, y})); }
VyxComplexDouble qox_vyx_kernel_cacosh_scalar(double x, double y) { return exported(complex_acosh({x, y})); }
VyxComplexDouble qox_vyx_kernel_casinh_scalar(double x, double y) { return exported(complex_asinh({x, y})); }
VyxComplexDouble qox_vyx_kernel_catanh_scalar(double x, double y) { return exported(complex_atanh({x, y})); }

// The base comes first, then the exponent: (2, 0, 3, 0) gives exp(3 ln 2), about 8, while swapped
// pairs would give about 9.
VyxComplexDouble qox_vyx_kernel_cpow_scalar(double a_re, double a_im, double b_re, double b_im) {
  return exported(complex_pow({a_re, a_im}, {b_re, b_im}));
}
