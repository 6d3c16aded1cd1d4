// The transfer of a sign. It only moves bits, so NaNs and subnormals pass unchanged.
#include <qox/vector_math/arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct CopySign {
  static constexpr int kGroupsPerBlock = 4;
  static Vec<T> lanes(Vec<T> a, Vec<T> b) { return with_sign_of(a, b); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, CopySign, BINARY, (EX, HA, 0.795, CopySign<float>))
QOX_VYX_FUNCTION(d, CopySign, BINARY, (EX, HA, 2.401, CopySign<double>))
