// The positive difference. Of two NaNs it keeps b.
#include <qox/vector_math/arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct Fdim {
  static constexpr int kGroupsPerBlock = 4;
  static Mask<T> special(Vec<T> a, Vec<T> b) { return unordered(a, b); }
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return zero_unless(b < a, a - b); }
  static T rare(T a, T b) { return first_nan(b, a); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Fdim, BINARY, (EX, HA, 2.078, Fdim<float>))
QOX_VYX_FUNCTION(d, Fdim, BINARY, (EX, HA, 4.313, Fdim<double>))
