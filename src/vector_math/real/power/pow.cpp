// Pow and Powr. Their vector paths take only positive normal bases and finite exponents, where the two agree.
#include <type_traits>

#include <qox/vector_math/power.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/power/estimate_path.hpp"
#include "vector_math/real/power/float_paths.hpp"
#include "vector_math/real/power/scalar_power.hpp"
#include "vector_math/real/power/table_path.hpp"

namespace qox::vm {
namespace {

// Blocks of `block` elements.
template <class T, auto vector_path, auto scalar_routine = scalar_pow<T>, auto flushing_path = nullptr,
          int block = 4 * kLanes<T>>
struct Power {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = block;

  bool flush_denormals = false;

  auto lanes(Vec<T> x, Vec<T> y) const {
    if constexpr (!std::is_null_pointer_v<decltype(flushing_path)>) {
      if (flush_denormals) return flushing_path(x, y);
    }
    return vector_path(x, y);
  }
  static Outcome<T> rare(T x, T y) { return scalar_routine(x, y); }
};

// The float power in high accuracy keeps every result of its vector path, an infinity from narrowing
// included: a product t = b ln a between about 88.72 and 103.97 gives +inf with the overflow flag and no
// report, and only the lanes that the product test sends to the scalar routine, |t| from 103.97 on, report
// their overflow.
constexpr auto float_high = estimate_path::power_float;

constexpr double kLimit = 1000 - 0x1p-11;
constexpr auto double_high = table_path::power<table_path::finish_high, kLimit>;

using PowFloatLow = Power<float, float_paths::power_compensated>;
using PowFloatHigh = Power<float, float_high>;
using PowFloatFast = Power<float, float_paths::power_fast<kLowLnTail>, scalar_pow<float>, nullptr, 32>;
// Low accuracy scales the table value first, except for the least results where denormals are flushed and
// its correction with them.
using PowDoubleLow = Power<double, table_path::power<table_path::finish_low, kLimit, true>,
                           scalar_pow<double>, table_path::power<table_path::finish_low, kLimit, true, true>>;
using PowDoubleHigh = Power<double, double_high>;
using PowDoubleFast = Power<double, estimate_path::power_double, scalar_pow<double>, nullptr, 16>;
using PowrFloat = Power<float, float_high, scalar_powr<float>>;
using PowrDouble = Power<double, double_high, scalar_powr<double>>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Pow, BINARY, (H8, LA, 21.56, PowFloatLow), (EX, HA, 22.357, PowFloatHigh),
                 (H8, EP, 9.867, PowFloatFast))
QOX_VYX_FUNCTION(d, Pow, BINARY, (H8, LA, 38.414, PowDoubleLow), (H8, HA, 41.906, PowDoubleHigh),
                 (H8, EP, 21.034, PowDoubleFast))
QOX_VYX_FUNCTION(s, Powr, BINARY, (EX, HA, 22.428, PowrFloat))
QOX_VYX_FUNCTION(d, Powr, BINARY, (EX, HA, 42.545, PowrDouble))
