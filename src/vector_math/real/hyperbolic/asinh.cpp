// The inverse hyperbolic sine in double precision: asinh a = ln(1 + a + (sqrt(1 + a^2) - 1)) for a = |x|, a
// form in which a small argument loses nothing to cancellation.
#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/hyperbolic/log1p_pair.hpp"

namespace qox::vm {
namespace {

// sqrt(1 + square) - 1 from the processor's estimate y, cut so short that the leading products are exact.
Pair<F64x2> root_excess(Pair<F64x2> square) {
  constexpr double kBinomial[] = {1.0 / 2, 3.0 / 8, 5.0 / 16, 35.0 / 128, 63.0 / 256};
  const auto [sum, error] = fast_two_sum(splat(1.0), square.hi);
  const auto [w_hi, w_rest] = truncating_split<29>(sum);
  const F64x2 y = leading_bits<12>(widen_low(reciprocal_root_estimate(narrow(w_hi))));
  const F64x2 head = w_hi * y, tail = (w_rest + (error + square.lo)) * y;
  const F64x2 e = (1 - head * y) - y * tail;
  return fast_two_sum(head - 1, (head + tail) * (e * horner(e, kBinomial)) + tail);
}

// The same for a small square, as h - h^2/2 + h^3/2 with h its half.
Pair<F64x2> small_root_excess(Pair<F64x2> square) {
  const F64x2 h = (square.lo + square.hi) * 0.5;
  return fast_two_sum(h, (h * (h * h) - h * h) * 0.5);
}

// Worst error found: 0.72 ulp.
struct DoubleAsinh {
  static Mask<double> special(F64x2 x) { return ~(magnitude(x) <= kLargestFinite<double>); }
  static double rare(double x) { return x + x; }

  static F64x2 lanes(F64x2 x) {
    const F64x2 a = magnitude(x);
    const auto [a_hi, a_lo] = truncating_split<26>(a);
    const Pair<F64x2> square = {a_hi * a_hi, (a + a_hi) * a_lo};
    const Mask<double> small = a <= 0x1p-9;
    const Pair<F64x2> series = small_root_excess(square), general = root_excess(square);
    const auto [u, u_error] = fast_two_sum(a, select(small, series.hi, general.hi));
    const F64x2 u_lo = u_error + select(small, series.lo, general.lo);

    // From 2^30 on the result is ln 2a, taken as ln(2^-30 a) + 31 ln 2.
    const Mask<double> moderate = a < 0x1p30;
    const Pair<F64x2> sum = one_plus(u);
    const F64x2 head = select(moderate, sum.hi, a * 0x1p-30);
    const F64x2 exponent = exponent_field(head) + zero_unless(~moderate, splat(31.0));
    return bit_xor(ln_of_parts({head, zero_unless(moderate, sum.lo)}, zero_unless(moderate, u_lo), exponent),
                   sign_of(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(d, Asinh, UNARY, (H8, HA, 48.642, DoubleAsinh))
