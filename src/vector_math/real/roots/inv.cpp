// The reciprocal.
#include <qox/vector_math/roots.h>

#include "common/reciprocal.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {
namespace {

// The comparison takes a subnormal for zero exactly when the division does.
template <class T>
Outcome<T> divide_one_by(T x) {
  return {1 / x, x == 0 ? kSingularity : kNoError};
}

// Double blocks of 16 elements, and pairs in the strided kernel.
template <class T>
struct InvByDivision {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16, kStridedBlock = 2;

  static auto special(Vec<T> x) { return x == 0; }
  static Vec<T> lanes(Vec<T> x) { return 1 / x; }
  static Outcome<T> rare(T x) { return divide_one_by(x); }
};

struct InvFloatStrided : InvByDivision<float> {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kStridedBlock = 4;
};

// Reports true zeros only, even if the caller has subnormals read as zeros.
struct InvFloatHigh : InvByDivision<float> {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr bool kRepeatsInTail = true;
  // Each element is stored before the next is reported.
  static constexpr int kBlock = 1, kTailBlock = 1;

  static auto special(F32x4 x) { return to_signed_bits(magnitude(x)) == 0; }
  static Outcome<float> rare(float x) { return {1 / x, kSingularity}; }
};

// Beyond this the estimate could fall below the normal range, where the processor gives zero.
constexpr float kLargestEstimated = 0x1.ffdp125f;

// Blocks of 16 elements, and of 4 in the strided kernels.
struct InvFloatFast {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kStridedBlock = 4;

  static auto special(F32x4 x) { return outside(magnitude(x), kSmallestNormal<float>, kLargestEstimated); }
  static F32x4 lanes(F32x4 x) { return reciprocal_estimate(x); }
  static Outcome<float> rare(float x) { return divide_one_by(x); }
};

// One Newton step on the estimate. Up to the same bound no operand or result of the step is subnormal, so
// flushing changes nothing.
struct InvFloatLow : InvFloatFast {
  static F32x4 lanes(F32x4 x) { return refined_reciprocal(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Inv, UNARY, (H8, LA, 1.443, InvFloatLow), (EX, HA, 13.4, InvFloatHigh, InvFloatStrided),
                 (H8, EP, 0.966, InvFloatFast))
QOX_VYX_FUNCTION(d, Inv, UNARY, (H8, HA, 3.036, InvByDivision<double>))
