// cos a + i sin a for a real a. In double precision the two layouts have different tables and environments.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/sincos_core.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/reduction.hpp"
#include "vector_math/real/trig_common/non_finite.hpp"

namespace qox::vm {
namespace {

template <class T>
Complex<T> non_finite_cis(T x) {
  const T nan = non_finite_angle(x).value;
  return {nan, nan};
}

template <class T>
struct Cis : VectorPassBeyond<T, kModerateCisBound<T>> {
  static constexpr int kGroupsPerBlock = by_precision<T>(4, 2);

  static Complex<Vec<T>> lanes(Vec<T> x) { return moderate_cis(x); }
  static Complex<Vec<T>> large_lanes(Vec<T> x) { return large_cis(x); }
  static Complex<T> rare(T x) { return non_finite_cis(x); }
};

// Special lanes are zeroed on the way, so that the flags raised belong to real results.
struct CisByCoarseTable {
  static constexpr Environment kEnvironment = kDoubleAsCaller;

  static auto lanes(F64x2 x) {
    const I64x2 special = outside(magnitude(x), kCoarseCisLeast, just_below(kCoarseCisBound));
    return Marked{coarse_cis(zero_unless(~special, x)), special};
  }

  static Complex<double> rare(double x) {
    if (!is_finite(x)) return non_finite_cis(x);
    const auto [sine, cosine] = scalar_sincos(x);
    return {cosine, sine};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, CIS, FROM_REAL, (EX, HA, 16.422, Cis<float>))
QOX_VYX_FUNCTION(z, CIS, FROM_REAL, (EX, HA, 72.89, CisByCoarseTable, Cis<double>))

int qox_vyx_kernel_reduce_pio2d(double x, double remainder[2]) {
  const QuadrantAngle angle = reduce_by_half_pi(x);
  remainder[0] = angle.hi;
  remainder[1] = angle.lo;
  return angle.quadrant;
}
