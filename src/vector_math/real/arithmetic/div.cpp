// The quotient.
#include <qox/vector_math/arithmetic.h>

#include "common/reciprocal.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

// The comparison takes a subnormal for zero exactly when the division does.
template <class T>
Outcome<T> divide(T a, T b) {
  return {a / b, b == 0 ? kSingularity : kNoError};
}

// Blocks of 16 elements, and in the strided kernels of 4 floats or 2 doubles.
template <class T>
struct ExactDiv {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(4, 2);

  static Mask<T> special(Vec<T>, Vec<T> b) { return b == 0; }
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return a / b; }
  static Outcome<T> rare(T a, T b) { return divide(a, b); }
};

struct FloatDivStrided : ExactDiv<float> {
  static constexpr bool kNameEndsInI = true;
};

// Reports only a finite number over a true zero, even if the caller has subnormals read as zeros.
struct FloatDivHigh : ExactDiv<float> {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported

  static Mask<float> special(F32x4, F32x4 b) { return to_signed_bits(magnitude(b)) == 0; }
  static Outcome<float> rare(float a, float b) { return {a / b, is_finite(a) ? kSingularity : kNoError}; }
};

template <bool flush_denormals>
struct FloatDivByRefinedReciprocal : ExactDiv<float> {
  static Mask<float> special(F32x4, F32x4 b) { return outside_refined_range<flush_denormals>(b); }
  static F32x4 lanes(F32x4 a, F32x4 b) { return a * refined_reciprocal(b); }
};

// Worst error found: 3.5 ulp.
struct FloatDivLow : FloatDivByRefinedReciprocal<false> {
  bool flush_denormals = false;

  void choose(auto loop, auto a, auto b) const {
    if (flush_denormals) return loop(FloatDivByRefinedReciprocal<true>{}, a, b);
    loop(FloatDivByRefinedReciprocal<false>{}, a, b);
  }
};

// Worst relative error found: 3.2e-4.
struct FloatDivFast : ExactDiv<float> {
  static Mask<float> special(F32x4, F32x4 b) { return outside_reciprocal_range(b); }
  static F32x4 lanes(F32x4 a, F32x4 b) { return a * reciprocal_estimate(b); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Div, BINARY, (H8, LA, 1.652, FloatDivLow), (EX, HA, 13.44, FloatDivHigh, FloatDivStrided),
                 (H8, EP, 1.159, FloatDivFast))
QOX_VYX_FUNCTION(d, Div, BINARY, (H8, HA, 3.065, ExactDiv<double>))
