#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {
namespace {

// Blocks of 32 floats or 16 doubles, and of 4 floats or 8 doubles in the strided kernels.
template <class T>
struct Logb {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = by_precision<T>(32, 16), kStridedBlock = by_precision<T>(4, 8);

  static Mask<T> special(Vec<T> x) { return not_positive_normal(magnitude(x)); }
  static Vec<T> lanes(Vec<T> x) { return exponent_field(magnitude(x)) - kExponentBias<T>; }

  static Outcome<T> rare(T x) {
    const T size = magnitude(x * opaque(T{1}));  // the product quiets a NaN and flushes a denormal
    if (is_zero(size)) return {-1 / opaque(T{0}), kDomain};
    return {is_finite(size) ? Normalised(size).exponent : size};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Logb, UNARY, (EX, HA, 1.469, Logb<float>))
QOX_VYX_FUNCTION(d, Logb, UNARY, (EX, HA, 2.811, Logb<double>))
