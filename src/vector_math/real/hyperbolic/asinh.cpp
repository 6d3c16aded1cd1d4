// The inverse hyperbolic sine in double precision: asinh a = ln(1 + a + (sqrt(1 + a^2) - 1)) for a = |x|, a
// form in which a small argument loses nothing to cancellation.
#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/hyperbolic/log1p_pair.hpp"

namespace qox::vm {
namespace {

Pair<F64x2> square_in_parts(F64x2 x) {
  const auto [hi, lo] = truncating_split<26>(x);
  return {hi * hi, (x + hi) * lo};
}

// sqrt(1 + x^2) = (head + tail) / sqrt(1 - defect).
struct RoughRoot {
  F64x2 head, tail, defect;
};

// The processor's estimate y is cut so short that the leading products are exact.
RoughRoot estimate_root(F64x2 x) {
  const Pair<F64x2> square = square_in_parts(x);
  const auto [sum, error] = fast_two_sum(splat(1.0), square.hi);
  const auto [hi, rest] = truncating_split<29>(sum);
  const F64x2 y = leading_bits<12>(widen_low(reciprocal_root_estimate(narrow(hi))));
  const F64x2 head = hi * y, tail = (rest + (error + square.lo)) * y;
  return {head, tail, (1 - head * y) - y * tail};
}

// sqrt(1 + x^2) - 1. For a small x it is h - h^2/2 + h^3/2, with h = x^2/2.
Pair<F64x2> root_less_one(RoughRoot root, F64x2 x) {
  constexpr double kBinomial[] = {1.0 / 2, 3.0 / 8, 5.0 / 16, 35.0 / 128, 63.0 / 256};
  const F64x2 correction =
      (root.head + root.tail) * (root.defect * horner(root.defect, kBinomial)) + root.tail;
  const Pair<F64x2> square = square_in_parts(x);
  const F64x2 h = (square.lo + square.hi) * 0.5;
  const Mask<double> small = magnitude(x) <= 0x1p-9;
  return fast_two_sum(select(small, h, root.head - 1),
                      select(small, (h * (h * h) - h * h) * 0.5, correction));
}

struct LogArgument {
  Pair<F64x2> sum;
  F64x2 excess, exponent;
};

// From 2^30 on the result is ln 2a, taken as ln(2^-30 a) + 31 ln 2.
LogArgument add_up(Pair<F64x2> v, F64x2 x) {
  const F64x2 a = magnitude(x);
  const auto [u, error] = fast_two_sum(a, v.hi);
  const Pair<F64x2> sum = one_plus(u);
  const Mask<double> moderate = a < 0x1p30;
  const F64x2 head = select(moderate, sum.hi, a * 0x1p-30);
  return {{head, zero_unless(moderate, sum.lo)},
          zero_unless(moderate, error + v.lo),
          exponent_field(head) + zero_unless(~moderate, splat(31.0))};
}

Log1pReduction<F64x2> reduce(const LogArgument& argument) {
  return reduce_with_excess(argument.sum, argument.excess, argument.exponent);
}

F64x2 signed_logarithm(const Log1pReduction<F64x2>& reduction, F64x2 x) {
  return bit_xor(ln_from_reduction(reduction), sign_of(x));
}

// Worst error found: 0.72 ulp.
struct DoubleAsinh : InStages<estimate_root, root_less_one, add_up, reduce, signed_logarithm> {
  static Mask<double> special(F64x2 x) { return ~(magnitude(x) <= kLargestFinite<double>); }
  static double rare(double x) { return x + x; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(d, Asinh, UNARY, (H8, HA, 48.642, DoubleAsinh))
