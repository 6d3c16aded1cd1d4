// The integral and fractional parts. Both are exact and carry the sign of the argument, zeros included.
#include <qox/vector_math/elementary.h>

#include "common/approximation.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct Modf {
  static constexpr int kGroupsPerBlock = 4;

  static Mask<T> special(Vec<T> x) { return not_finite(x); }
  // An infinity has to come here because inf - inf in lanes would be NaN; its fraction is a zero
  // of its sign. Adding a NaN to itself quiets it.
  static Both<T> rare(T x) { return is_nan(x) ? Both{x + x, x + x} : Both{x, sign_of(x)}; }

  static Both<Vec<T>> lanes(Vec<T> x) {
    const Vec<T> integral = round_to_integral<Rounding::kTowardZero>(x);
    // For -3 the difference is +0, and the sign bit makes it -0. For -2.75 it is -0.75, which
    // already has that bit.
    return {integral, bit_or(x - integral, sign_of(x))};
  }
};

// Inherits the special test, so both functions send the same elements to rare.
template <class T>
struct Frac : Modf<T> {
  static T rare(T x) { return Modf<T>::rare(x).second; }
  static Vec<T> lanes(Vec<T> x) { return Modf<T>::lanes(x).second; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Frac, UNARY, (H8, HA, 1.71, Frac<float>))
QOX_VYX_FUNCTION(d, Frac, UNARY, (H8, HA, 2.94, Frac<double>))
QOX_VYX_FUNCTION(s, Modf, TWO_RESULTS, (H8, HA, 1.655, Modf<float>))
QOX_VYX_FUNCTION(d, Modf, TWO_RESULTS, (H8, HA, 3.02, Modf<double>))
