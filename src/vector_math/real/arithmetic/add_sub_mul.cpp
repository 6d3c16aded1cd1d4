// Sums, differences and products: one correctly rounded operation each.
#include <qox/vector_math/arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

// Each struct supplies just a lane formula and a block constant, which the entries at the end bind
// to float and double; with no special or rare member, zeros, infinities and NaNs go through the
// same operator as other values.
template <class T>
struct Add {
  static constexpr int kGroupsPerBlock = 4;
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return a + b; }
};

template <class T>
struct Sub {
  static constexpr int kGroupsPerBlock = 4;
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return a - b; }
};

template <class T>
struct Mul {
  static constexpr int kGroupsPerBlock = 4;
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return a * b; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// One template serves both precisions, so an edit to its lanes changes the float and the double
// function together.
QOX_VYX_FUNCTION(s, Add, BINARY, (H8, HA, 0.59, Add<float>))
QOX_VYX_FUNCTION(d, Add, BINARY, (H8, HA, 0.98, Add<double>))
QOX_VYX_FUNCTION(s, Sub, BINARY, (H8, HA, 0.59, Sub<float>))
QOX_VYX_FUNCTION(d, Sub, BINARY, (H8, HA, 0.96, Sub<double>))
QOX_VYX_FUNCTION(s, Mul, BINARY, (H8, HA, 0.59, Mul<float>))
QOX_VYX_FUNCTION(d, Mul, BINARY, (H8, HA, 0.94, Mul<double>))
