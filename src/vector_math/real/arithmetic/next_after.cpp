// The adjacent number. Magnitudes are ordered as their bit patterns are, so a step is an integer addition.
#include <qox/vector_math/arithmetic.h>

#include "common/approximation.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

// The neighbour of a non-zero a in the direction of a different b.
template <Real V>
V step_toward(V a, V b) {
  // The sign bit is set if the signs differ or, when they do not, if |b| < |a|.
  const Bits<V> inward = (to_bits(a) ^ to_bits(b)) | (to_bits(b) - to_bits(a));
  return from_bits(to_bits(a) + 1 - (inward >> (8 * sizeof(Lane<V>) - 1) << 1));
}

// Blocks of 8 floats or 4 doubles, and of 4 elements in the strided kernels.
template <class T>
struct NextAfter {
  using V = Vec<T>;
  static constexpr int kStridedBlock = 4;

  static Marked<V, Mask<T>> lanes(V a, V b) {
    const V next = select(to_bits(a) == to_bits(b), a, step_toward(a, b));
    return {next, any_magnitude_outside(kSmallestNormal<T>, kInfinity<T>, a, next) |
                      magnitude_exceeds(b, kInfinity<T>)};
  }

  // With denormals flushed, a subnormal a starts from zero in float but is stepped in double.
  static Outcome<T> rare(T a, T b) {
    if (is_nan(a) || is_nan(b)) return {first_nan(a, b)};
    if (a == b) return {b};
    if (std::is_same_v<T, float> ? a == 0 : is_zero(a)) {
      return {with_sign_of(std::numeric_limits<T>::denorm_min(), b), kUnderflow};
    }
    const T next = step_toward(a, b);
    return {next, is_infinite(next) ? kOverflow : biased_exponent(next) == 0 ? kUnderflow : kNoError};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, NextAfter, BINARY, (EX, HA, 3.542, NextAfter<float>))
QOX_VYX_FUNCTION(d, NextAfter, BINARY, (EX, HA, 7.302, NextAfter<double>))
