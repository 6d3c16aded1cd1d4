/*
 * Builds complex trigonometric, hyperbolic, inverse, log10 and power functions from scalar
 * double-precision routines, one element per call. The records at the end pair each function with
 * a loop template, once for float and once for double, so both precisions share one algorithm.
 * Control passes from the record's kernel to its element(), which calls the routine and returns
 * either a bare value or an Outcome that can also carry an overflow. No state is kept between
 * elements.
 */
#include "vector_math/complex/transcendental/scalar_loop.hpp"

#include <qox/vector_math/complex_functions.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

// The exponent is one value for the whole call, so it lives in the kernel object, and element() is
// a non-static member that reads it.
template <class T>
struct Powx {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  Complex<T> exponent;

  Outcome<Complex<T>> element(Complex<T> z) const {
    // Passing the exponent as a second argument, not binding it into the function, lets the
    // overflow test look at both operands, just as it does for the two-array Pow.
    return ReportingLoop<T, complex_pow>::element(z, exponent);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// Functions that grow without bound use ReportingLoop: cosh(100) is about 1.3e43, which fits a
// double but not a float, and cosh(1000) overflows both. The SilentLoop entries return the value
// alone.
QOX_VYX_FUNCTION(c, Cos, UNARY, (EX, HA, 504.79, ReportingLoop<float, complex_cos>))
QOX_VYX_FUNCTION(z, Cos, UNARY, (EX, HA, 464.42, ReportingLoop<double, complex_cos>))
QOX_VYX_FUNCTION(c, Sin, UNARY, (EX, HA, 522.13, ReportingLoop<float, complex_sin>))
QOX_VYX_FUNCTION(z, Sin, UNARY, (EX, HA, 484.94, ReportingLoop<double, complex_sin>))
QOX_VYX_FUNCTION(c, Tan, UNARY, (EX, HA, 560.96, SilentLoop<float, complex_tan>))
QOX_VYX_FUNCTION(z, Tan, UNARY, (EX, HA, 521.87, SilentLoop<double, complex_tan>))

QOX_VYX_FUNCTION(c, Cosh, UNARY, (EX, HA, 458.42, ReportingLoop<float, complex_cosh>))
QOX_VYX_FUNCTION(z, Cosh, UNARY, (EX, HA, 429.66, ReportingLoop<double, complex_cosh>))
QOX_VYX_FUNCTION(c, Sinh, UNARY, (EX, HA, 461.11, ReportingLoop<float, complex_sinh>))
QOX_VYX_FUNCTION(z, Sinh, UNARY, (EX, HA, 428.0, ReportingLoop<double, complex_sinh>))
QOX_VYX_FUNCTION(c, Tanh, UNARY, (EX, HA, 502.33, SilentLoop<float, complex_tanh>))
QOX_VYX_FUNCTION(z, Tanh, UNARY, (EX, HA, 442.64, SilentLoop<double, complex_tanh>))

QOX_VYX_FUNCTION(c, Acos, UNARY, (EX, HA, 1168.43, SilentLoop<float, complex_acos>))
QOX_VYX_FUNCTION(z, Acos, UNARY, (EX, HA, 1139.59, SilentLoop<double, complex_acos>))
QOX_VYX_FUNCTION(c, Asin, UNARY, (EX, HA, 1256.1, SilentLoop<float, complex_asin>))
QOX_VYX_FUNCTION(z, Asin, UNARY, (EX, HA, 1218.25, SilentLoop<double, complex_asin>))
QOX_VYX_FUNCTION(c, Atan, UNARY, (EX, HA, 551.37, SilentLoop<float, complex_atan>))
QOX_VYX_FUNCTION(z, Atan, UNARY, (EX, HA, 518.96, SilentLoop<double, complex_atan>))

QOX_VYX_FUNCTION(c, Acosh, UNARY, (EX, HA, 1163.18, SilentLoop<float, complex_acosh>))
QOX_VYX_FUNCTION(z, Acosh, UNARY, (EX, HA, 1135.8, SilentLoop<double, complex_acosh>))
QOX_VYX_FUNCTION(c, Asinh, UNARY, (EX, HA, 1170.58, SilentLoop<float, complex_asinh>))
QOX_VYX_FUNCTION(z, Asinh, UNARY, (EX, HA, 1141.91, SilentLoop<double, complex_asinh>))
QOX_VYX_FUNCTION(c, Atanh, UNARY, (EX, HA, 489.36, SilentLoop<float, complex_atanh>))
QOX_VYX_FUNCTION(z, Atanh, UNARY, (EX, HA, 451.96, SilentLoop<double, complex_atanh>))

QOX_VYX_FUNCTION(c, Log10, UNARY, (EX, HA, 518.54, SilentLoop<float, complex_log10>))
QOX_VYX_FUNCTION(z, Log10, UNARY, (EX, HA, 485.86, SilentLoop<double, complex_log10>))
QOX_VYX_FUNCTION(c, Pow, BINARY, (EX, HA, 971.02, ReportingLoop<float, complex_pow>))
QOX_VYX_FUNCTION(z, Pow, BINARY, (EX, HA, 939.52, ReportingLoop<double, complex_pow>))
QOX_VYX_FUNCTION(c, Powx, WITH_SCALAR, (EX, HA, 971.54, Powx<float>))
QOX_VYX_FUNCTION(z, Powx, WITH_SCALAR, (EX, HA, 935.71, Powx<double>))
