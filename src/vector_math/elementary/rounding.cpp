// Ceil, Floor, Trunc, Rint and NearbyInt: one instruction each.
#include <qox/vector_math/elementary.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

// Gives the driver a family of algorithms that round a whole group to integral values, with the
// direction and the treatment of the inexact exception fixed at compile time. It supplies neither
// a special mask nor a rare path, so the driver's first pass marks no lane and no element is
// reported.
template <Rounding rounding, Inexact inexact = Inexact::kRaised>
struct ToIntegral {
  // Raises the driver's default of 2: a block is 8 * 4 = 32 floats or 8 * 2 = 16 doubles, all
  // computed before the first is stored.
  static constexpr int kGroupsPerBlock = 8;
  static auto lanes(Simd auto x) { return round_to_integral<rounding, inexact>(x); }
};

using Ceil = ToIntegral<Rounding::kUp>;
using Floor = ToIntegral<Rounding::kDown>;
using Trunc = ToIntegral<Rounding::kTowardZero>;
using Rint = ToIntegral<Rounding::kNearest>;
using NearbyInt = ToIntegral<Rounding::kNearest, Inexact::kSuppressed>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Ceil, UNARY, (H8, HA, 0.578, Ceil))
QOX_VYX_FUNCTION(d, Ceil, UNARY, (H8, HA, 0.993, Ceil))
QOX_VYX_FUNCTION(s, Floor, UNARY, (H8, HA, 0.575, Floor))
QOX_VYX_FUNCTION(d, Floor, UNARY, (H8, HA, 0.993, Floor))
QOX_VYX_FUNCTION(s, Trunc, UNARY, (H8, HA, 0.576, Trunc))
QOX_VYX_FUNCTION(d, Trunc, UNARY, (H8, HA, 0.992, Trunc))
QOX_VYX_FUNCTION(s, Rint, UNARY, (H8, HA, 0.578, Rint))
QOX_VYX_FUNCTION(d, Rint, UNARY, (H8, HA, 0.993, Rint))
QOX_VYX_FUNCTION(s, NearbyInt, UNARY, (H8, HA, 0.576, NearbyInt))
QOX_VYX_FUNCTION(d, NearbyInt, UNARY, (H8, HA, 0.993, NearbyInt))
