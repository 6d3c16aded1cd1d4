#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/generated/exp_int_tables.hpp"

namespace qox::vm {
namespace {

// E1 is -ln x plus an entire function, and away from 0 it is e^-x times a function close to 1/x.
[[gnu::flatten]] long double exp_int(double x) {
  if (x < kPiecesStart) return evaluate(kExpIntRegularPart, x) - extended_log(x);
  return extended_exp({-x}) * piecewise(kScaledExpInt, x);
}

// Worst error found: 0.51 ulp.
template <class T>
struct ExpInt1 : InExtendedPrecision {
  static Outcome<T> element(T x) {
    constexpr T kVanishes = 746;
    if (is_nan(x)) return {x + x};
    if (x == 0) return pole_at(T{0});
    if (x < 0) return outside_domain<T>();
    if (x > kVanishes) return is_infinite(x) ? Outcome<T>{0} : underflow<T>();
    return with_range_status(static_cast<T>(exp_int(x)));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, ExpInt1, UNARY, (EX, HA, 50.0, ExpInt1<float>), (EX, EP, 30.0, ExpInt1<float>))
QOX_VYX_FUNCTION(d, ExpInt1, UNARY, (EX, HA, 100.0, ExpInt1<double>), (EX, EP, 60.0, ExpInt1<double>))
