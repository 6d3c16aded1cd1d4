#include <qox/vector_math/elementary.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <Style style>
struct ClearSign {
  static constexpr Environment kEnvironment = {style};
  static constexpr int kGroupsPerBlock = 8;
  static auto lanes(Simd auto x) { return magnitude(x); }
};

// x times its own sign. Being arithmetic, it quiets a NaN without changing its sign and obeys the caller's
// flushing of denormals.
struct TimesOwnSign {
  static constexpr Environment kEnvironment = {Style::kCaller};
  static constexpr int kGroupsPerBlock = 8;
  static F64x2 lanes(F64x2 x) { return x * bit_or(sign_of(x), splat(1.0)); }
};

struct Square {
  static constexpr int kGroupsPerBlock = 8;
  static auto lanes(Simd auto x) { return x * x; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Abs, UNARY, (EX, HA, 16.23, ClearSign<Style::kCaller>, ClearSign<Style::kModeDriven>))
QOX_VYX_FUNCTION(d, Abs, UNARY, (H8, HA, 1.41, TimesOwnSign, ClearSign<Style::kModeDriven>))
QOX_VYX_FUNCTION(s, Sqr, UNARY, (H8, HA, 0.49, Square))
QOX_VYX_FUNCTION(d, Sqr, UNARY, (H8, HA, 0.71, Square))
