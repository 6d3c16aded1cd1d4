// The larger or the smaller of two operands, by value or by magnitude.
#include <qox/vector_math/arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct PrefersNumbers {
  static constexpr int kGroupsPerBlock = 4;

  static Mask<T> special(Vec<T> a, Vec<T> b) { return unordered(a, b); }
  // The product quiets a second NaN, and flushes a subnormal if the mode asks for that.
  static T rare(T a, T b) { return (is_nan(a) ? b : a) * opaque(T{1}); }
};

template <class T>
struct Fmax : PrefersNumbers<T> {
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return max(a, b); }
};

template <class T>
struct Fmin : PrefersNumbers<T> {
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return min(a, b); }
};

// Equal magnitudes are settled by value, and two zeros give a.

template <class T>
struct MaxMag : PrefersNumbers<T> {
  static Vec<T> lanes(Vec<T> a, Vec<T> b) {
    return select(magnitude(a) == magnitude(b), max(b, a), select(magnitude(b) < magnitude(a), a, b));
  }
};

template <class T>
struct MinMag : PrefersNumbers<T> {
  static Vec<T> lanes(Vec<T> a, Vec<T> b) {
    return select(magnitude(a) == magnitude(b), min(b, a), select(magnitude(a) < magnitude(b), a, b));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Fmax, BINARY, (EX, HA, 1.451, Fmax<float>))
QOX_VYX_FUNCTION(d, Fmax, BINARY, (EX, HA, 2.96, Fmax<double>))
QOX_VYX_FUNCTION(s, Fmin, BINARY, (EX, HA, 1.451, Fmin<float>))
QOX_VYX_FUNCTION(d, Fmin, BINARY, (EX, HA, 2.96, Fmin<double>))
QOX_VYX_FUNCTION(s, MaxMag, BINARY, (EX, HA, 3.066, MaxMag<float>))
QOX_VYX_FUNCTION(d, MaxMag, BINARY, (EX, HA, 6.015, MaxMag<double>))
QOX_VYX_FUNCTION(s, MinMag, BINARY, (EX, HA, 3.066, MinMag<float>))
QOX_VYX_FUNCTION(d, MinMag, BINARY, (EX, HA, 6.035, MinMag<double>))
