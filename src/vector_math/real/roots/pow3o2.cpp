// x^(3/2). Overflow and underflow show in the exception flags only.
#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/midpoint_power.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {
namespace {

// Fits of ((1 + t)^(3/2) - 1) / t. The last float coefficient is far from that of the binomial series, but
// weighs less than 0.03 ulp.
constexpr float kScalarFitFloat[] = {1.5f, 0.375f, -0.0625f, 0x1.8006ccp-6f, -0x1.8008cap0f};
constexpr double kScalarFitDouble[] = {1.5,
                                       0.375,
                                       -0.06250000000000819,
                                       0.02343750000002038,
                                       -0.011718749827519557,
                                       0.006835937229531017,
                                       -0.004395630177111848,
                                       0.003022413452684821};
constexpr double kVectorFitDouble[] = {1.5,
                                       0.375000000000011,
                                       -0.06250000000001715,
                                       0.023437499774878603,
                                       -0.011718749722604078,
                                       0.006837412895505742,
                                       -0.004395916664249654};

template <class T>
T table_pow3o2(T x) {
  return MidpointPower<3, 2, T>::expand(x, table_for<T>(kMidpointPow3o2Float, kMidpointPow3o2Double))
      .evaluate_then_scale(table_for<T>(kScalarFitFloat, kScalarFitDouble));
}

template <class T>
Outcome<T> scalar_pow3o2(T x) {
  constexpr T kLeastOverflowing = by_precision<T>(0x1.428a3p85f, 0x1.965fea53d6e3dp682);
  constexpr T kLeastNonzero = by_precision<T>(0x1p-101f, 0x1.ffp-717);
  constexpr T kLeastUnscaled = by_precision<T>(0x1p-83f, 0x1p-680);

  if (is_nan(x)) return {x + x};
  if (sign_bit(x) && !is_zero(x)) return {kQuietNan<T>, kDomain};
  if (x >= kLeastOverflowing || x < kLeastNonzero) return {x * x};
  if (x < kLeastUnscaled) return {table_pow3o2<T>(x * T(0x1p60)) * T(0x1p-90)};
  return {table_pow3o2(x)};
}

// In single precision, x times its square root.
struct Pow3o2Float {
  static constexpr int kGroupsPerBlock = 4;

  static auto special(F32x4 x) { return outside(x, 0x1p-68f, 0x1p84f); }
  static Outcome<float> rare(float x) { return scalar_pow3o2(x); }

  static CoupledRoot<F32x4> estimate(F32x4 x) {
    return CoupledRoot<F32x4>::start(x, reciprocal_root_estimate(x));
  }
};

// Blocks of 16 elements, and of 4 in the strided kernel; so also at low accuracy.
struct Pow3o2FloatFast : Pow3o2Float {
  static constexpr int kStridedBlock = 4;
  static F32x4 lanes(F32x4 x) { return estimate(x).root * x; }
};

struct Pow3o2FloatLow : Pow3o2Float {
  static constexpr int kStridedBlock = 4;
  static F32x4 lanes(F32x4 x) { return estimate(x).refined().root * x; }
};

// Both factors are split, so that the leading partial products and the residual of the root are exact.
struct Pow3o2FloatHigh : Pow3o2Float {
  static constexpr int kBlock = 32;
  static F32x4 lanes(F32x4 x) {
    const auto [root, half_inverse] = estimate(x).refined();
    const auto [x_head, x_tail] = truncating_split<12>(x);
    const auto [root_head, root_tail] = truncating_split<12>(root);
    const F32x4 residual = ((x - root_head * root_head) - root_tail * root_head) - root * root_tail;
    const F32x4 correction = (half_inverse * x) * residual;
    return x_head * root_head + (x_head * root_tail + (x_tail * root + correction));
  }
};

constexpr double kLeastVectorDouble = 0x1p-646;

// x times a square root that has had one step of the third order. Blocks of 16 elements, and of 8 in the
// strided kernel. The estimate is that of |x|, so that a negative lane, whose result is replaced, raises the
// flags of its magnitude's arithmetic and not those of a scale made infinite or zero by the sign bit.
struct Pow3o2DoubleFast {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16, kStridedBlock = 8;

  static auto special(F64x2 x) { return outside(x, kLeastVectorDouble, just_below(0x1.00001p681)); }
  static F64x2 lanes(F64x2 x) { return estimate(x).root * x; }
  static Outcome<double> rare(double x) { return scalar_pow3o2(x); }

  static CoupledRoot<F64x2> estimate(F64x2 x) {
    const auto start = CoupledRoot<F64x2>::start(x, inverse_root_estimate<true>(x));
    const F64x2 defect = start.defect();
    return start.corrected((1.5 * defect + 1.0) * defect);
  }
};

struct Pow3o2DoubleLow : Pow3o2DoubleFast {
  static constexpr int kStridedBlock = 16;
  static F64x2 lanes(F64x2 x) { return estimate(x).refined().root * x; }
};

struct Pow3o2DoubleHigh {
  static constexpr int kGroupsPerBlock = 4;

  static auto special(F64x2 x) { return outside(x, kLeastVectorDouble, just_below(0x1p682)); }
  static F64x2 lanes(F64x2 x) {
    return MidpointPower<3, 2, F64x2>::expand(x, kMidpointPow3o2Double).evaluate(kVectorFitDouble);
  }
  static Outcome<double> rare(double x) { return scalar_pow3o2(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Pow3o2, UNARY, (H8, LA, 2.026, Pow3o2FloatLow), (H8, HA, 5.944, Pow3o2FloatHigh),
                 (H8, EP, 1.258, Pow3o2FloatFast))
QOX_VYX_FUNCTION(d, Pow3o2, UNARY, (H8, LA, 11.686, Pow3o2DoubleLow), (H8, HA, 19.075, Pow3o2DoubleHigh),
                 (H8, EP, 9.156, Pow3o2DoubleFast))
