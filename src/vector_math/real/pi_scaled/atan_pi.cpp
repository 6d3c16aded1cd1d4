// atan(x) / pi. Worst error found: 0.79 ulp, but 1.0 for the smallest normal float results.
#include <qox/vector_math/pi_scaled.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/pi_scaled/atan_pi_core.hpp"

namespace qox::vm {
namespace {

float tiny_over_pi(float x) { return static_cast<float>(x * std::numbers::inv_pi); }
double tiny_over_pi(double x) { return tiny_product(x, kSplitInversePi<double>); }

// For a NaN, or an x so large or so small that the result is 1/2 or x/pi.
template <class T>
T atanpi_of_extreme(T x) {
  if (is_nan(x)) return x + x;
  return magnitude(x) > 1 ? with_sign_of(T{0.5}, x) : tiny_over_pi(x);
}

struct FloatAtanpi {
  static auto special(F32x4 x) { return any_magnitude_outside(0x1p-125f, 0x1p123f, x); }
  static float rare(float x) { return atanpi_of_extreme(x); }

  // A NaN lane is finished apart. Held at zero here, it meets none of the reduction's ordered comparisons,
  // which would signal an invalid operation that a quiet NaN does not call for.
  static F32x4 lanes(F32x4 x) {
    const F32x4 size = zero_unless(~unordered(x, x), magnitude(x));
    return bit_or(acute_half_turns(reduce_for_atan(size, splat(1.0f)), truncate_to_pair), sign_of(x));
  }
};

struct ReducedTangent {
  I64x2 row;
  Pair<F64x2> t;
};

// As in float, a NaN lane is held at zero, out of the ordered comparisons that pick its row.
AtanReduction reduce_double(F64x2 x) { return reduce_for_atan(zero_unless(~unordered(x, x), magnitude(x))); }
ReducedTangent divide_double(const AtanReduction& reduction) {
  return {reduction.row, reduced_tangent<correction_from_the_top>(reduction)};
}
F64x2 sum_double(const ReducedTangent& reduced, F64x2 x) {
  return bit_or(acute_half_turns(reduced.row, reduced.t), sign_of(x));
}

// In three stages: the chain from the argument to the result is too long for the processor to overlap the
// groups of a block by itself.
struct DoubleAtanpi : InStages<reduce_double, divide_double, sum_double> {
  static auto special(F64x2 x) { return any_magnitude_outside(0x1p-969, 0x1p1022, x); }
  static double rare(double x) { return atanpi_of_extreme(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Atanpi, UNARY, (EX, HA, 21.54, FloatAtanpi))
QOX_VYX_FUNCTION(d, Atanpi, UNARY, (EX, HA, 50.729, DoubleAtanpi))
