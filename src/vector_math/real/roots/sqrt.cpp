// The square root, from the processor's estimate y of 1/sqrt(x). No accuracy is correctly rounded.
#include <type_traits>

#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {
namespace {

template <class T>
Outcome<T> scalar_sqrt(T x) {
  if (is_nan(x) || (is_infinite(x) && !sign_bit(x))) return {x + x};
  // With flushing a subnormal compares equal to zero. A float then comes back as it is, a double as the zero
  // of its sign.
  if (x == 0) return {std::is_same_v<T, float> ? x : sign_of(x)};
  if (sign_bit(x)) return {kQuietNan<T>, kDomain};
  return {static_cast<T>(full_range_square_root(x))};
}

// x y, after the steps that the accuracy needs. Where denormals are flushed, the residual x - (x y)^2 can be
// lost near the bottom of the range, and the result is then the refined estimate alone. Over every normal
// argument, with the estimate of the processor measured, high accuracy leaves 1 ulp last at 0x1.ff97fep-105
// (1.18 ulp) and stays within 0.876 ulp from the next float up; low accuracy leaves 4 ulp last at
// 0x1.ffffeep-107 (4.5 ulp), and from the next float up stays within 3.9999996 ulp. Arguments below those
// bounds take the scalar routine.
// Blocks of 16 elements; the strided kernels of low accuracy and enhanced performance take 4.
template <int slot>
struct SqrtFloat {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kStridedBlock = slot == VYX_SLOT_HA ? 16 : 4;
  static constexpr float kLargest = 0x1.ffep127f;  // the square of the estimated root cannot overflow
  static constexpr float kLeastIfFlushing = slot == VYX_SLOT_HA   ? 0x1.ff98p-105f
                                            : slot == VYX_SLOT_LA ? 0x1.fffffp-107f
                                                                  : kSmallestNormal<float>;

  bool flush_denormals = false;

  auto lanes(F32x4 x) const {
    const float least = flush_denormals ? kLeastIfFlushing : kSmallestNormal<float>;
    const I32x4 special = outside(x, least, kLargest);

    // The mask is a quiet NaN, which special lanes then carry along without raising a flag.
    auto estimate = CoupledRoot<F32x4>::start(x, bit_or(reciprocal_root_estimate(x), from_bits(special)));
    if constexpr (slot == VYX_SLOT_HA) estimate = estimate.refined();
    const auto [root, half_inverse] = estimate;
    return Marked{slot == VYX_SLOT_EP ? root : (x - root * root) * half_inverse + root, special};
  }

  static Outcome<float> rare(float x) { return scalar_sqrt(x); }
};

// sqrt(x) = x y (1 - t)^(-1/2) with t = 1 - x y^2. Over the whole range the processor's estimates keep the
// square of y and x times the series normal, so flushing changes nothing there; only the tail of x in high
// accuracy is lost to it. A negative lane's result is replaced, but the flags of its arithmetic stay, so y
// is the estimate for its magnitude: 1 - x y^2 then lies near 2, where with the sign bit in the scale y
// would be infinite or zero and the products invalid, infinite or subnormal.
template <double least_if_flushing = kSmallestNormal<double>>
struct SqrtDouble {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16;

  bool flush_denormals = false;

  auto special(F64x2 x) const {
    return outside(x, flush_denormals ? least_if_flushing : kSmallestNormal<double>, just_below(0x1p1022));
  }
  static Outcome<double> rare(double x) { return scalar_sqrt(x); }
};

struct SqrtDoubleFast : SqrtDouble<> {
  static constexpr double kInverseRootFit[] = {0.9999999999999803, 0.5000001256825531, 0.37500018328707924};

  static F64x2 lanes(F64x2 x) {
    const F64x2 y = inverse_root_estimate<true>(x);
    return (horner(1.0 - (y * y) * x, kInverseRootFit) * x) * y;
  }
};

struct SqrtDoubleLow : SqrtDouble<> {
  static F64x2 lanes(F64x2 x) {
    const F64x2 y = inverse_root_estimate<true>(x);
    return ((inverse_root_correction(1.0 - (y * y) * x) + 1.0) * x) * y;
  }
};

// The head of x times y is exact, so only the last sum rounds at full weight. Where denormals are flushed,
// the tail of an argument below 2^-970 may be lost, which costs up to half of it over the root. Just below
// 2^-970 only a tail of one unit can be lost, and with the estimate of the processor measured the result
// leaves 1 ulp last at 0x1.ffff008000001p-971 (1.0015 ulp); from the next double up it stays within 0.53 ulp.
// Smaller arguments take the scalar routine.
inline constexpr double kLeastSplitRootIfFlushing = 0x1.ffff008000002p-971;

struct SqrtDoubleHigh : SqrtDouble<kLeastSplitRootIfFlushing> {
  static constexpr int kStridedBlock = 8;
  static F64x2 lanes(F64x2 x) {
    const F64x2 y = inverse_root_estimate<true>(x);
    const auto parts = truncating_split<26>(x);
    return parts.hi * y + (parts.lo * y + (inverse_root_correction(parts, y) * y) * x);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Sqrt, UNARY, (H8, LA, 1.942, SqrtFloat<VYX_SLOT_LA>),
                 (H8, HA, 3.319, SqrtFloat<VYX_SLOT_HA>), (H8, EP, 1.156, SqrtFloat<VYX_SLOT_EP>))
QOX_VYX_FUNCTION(d, Sqrt, UNARY, (H8, LA, 10.389, SqrtDoubleLow), (H8, HA, 13.113, SqrtDoubleHigh),
                 (H8, EP, 8.721, SqrtDoubleFast))
