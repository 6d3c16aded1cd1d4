// Powx: one exponent for all elements.
#include <type_traits>

#include <qox/vector_math/power.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/power/estimate_path.hpp"
#include "vector_math/real/power/float_paths.hpp"
#include "vector_math/real/power/powx_exponents.hpp"
#include "vector_math/real/power/scalar_power.hpp"
#include "vector_math/real/power/table_path.hpp"

namespace qox::vm {
namespace {

// `slot` must match the accuracy each alias is listed under below, because it selects the
// shortcuts and the delegate's record.
template <class T, int slot, auto vector_path, auto flushing_path = nullptr>
struct Powx {
  static constexpr int kGroupsPerBlock = 4;
  // 32 floats or 16 doubles in EP, otherwise 16 or 8.
  static constexpr int kBlock = (slot == VYX_SLOT_EP ? 8 : 4) * kLanes<T>;

  T b;
  bool flush_denormals = false;

  // True means the results are already written. With b = 3, LA multiplies twice, while HA, which
  // allows one rounding, returns false and leaves the call to `lanes`.
  bool takes_over(int n, Strided<T> r, Strided<const T> a) const {
    return powx::try_shortcut<T>({slot, n, r, a}, b);
  }
  auto lanes(Vec<T> x) const {
    // Tested at compile time, since a null path cannot be called.
    if constexpr (!std::is_null_pointer_v<decltype(flushing_path)>) {
      if (flush_denormals) return flushing_path(x, splat(b));
    }
    return vector_path(x, splat(b));
  }
  // Even floats are raised in double precision here, and an overflow comes back as infinity
  // without a report.
  Outcome<T> rare(T x) const { return scalar_powx(x, b); }
};

// The 2^-11 exceeds what the smaller partial products can add, so a head just above -kLimit,
// rounded to -1022, leaves r positive and the result at least 2^-1022, still normal.
constexpr double kLimit = 1022 - 0x1p-11;

using PowxFloatLow = Powx<float, VYX_SLOT_LA, float_paths::power_on_grid>;
using PowxFloatHigh = Powx<float, VYX_SLOT_HA, estimate_path::power_float>;
using PowxFloatFast = Powx<float, VYX_SLOT_EP, float_paths::power_fast<float_paths::kShortLnTail>>;
// Low accuracy scales the table value first, except for the least results where denormals are flushed and
// its correction with them.
using PowxDoubleLow = Powx<double, VYX_SLOT_LA, table_path::power<table_path::finish_low, kLimit, true>,
                           table_path::power<table_path::finish_low, kLimit, true, true>>;
using PowxDoubleHigh = Powx<double, VYX_SLOT_HA, table_path::power<table_path::finish_high, kLimit>>;
using PowxDoubleFast = Powx<double, VYX_SLOT_EP, estimate_path::power_double>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Powx, WITH_SCALAR, (H8, LA, 19.241, PowxFloatLow), (H8, HA, 20.418, PowxFloatHigh),
                 (H8, EP, 8.336, PowxFloatFast))
QOX_VYX_FUNCTION(d, Powx, WITH_SCALAR, (H8, LA, 37.563, PowxDoubleLow), (H8, HA, 40.588, PowxDoubleHigh),
                 (H8, EP, 19.067, PowxDoubleFast))
