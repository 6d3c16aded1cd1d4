// ln |Gamma(x)|, from the routine behind the vector function LGamma.

#include <qox/summary.h>

#include "common/simd.hpp"
#include "vector_math/real/gamma_bessel/gamma.hpp"

double __ruddLGamma(double x) {
  using namespace qox;
  constexpr double kOverflowsFrom = 2.5599833278516387e305;
  if (!is_finite(x)) return x * x;
  if (x >= kOverflowsFrom) return kInfinity<double>;
  if (x <= 0 && x == round_to_integral<Rounding::kNearest, Inexact::kSuppressed>(x)) return 1 / opaque(0.0);
  return static_cast<double>(vm::log_gamma(x));
}
