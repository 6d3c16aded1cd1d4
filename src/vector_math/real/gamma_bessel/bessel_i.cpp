/*
 * Computes the modified Bessel functions I0 and I1 for floats and doubles: the sign is stripped,
 * the magnitude is evaluated in long double, and the result is rounded to the element's type.
 */
#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_i_tables.hpp"

namespace qox::vm {
namespace {

// I0 and I1 at a >= 0. Away from 0 each is e^a times a function close to 1/sqrt(2 pi a).
template <int order>
[[gnu::flatten]] long double modified_bessel(double a) {
  if (a >= kPiecesStart) return extended_exp({a}) * piecewise(order == 0 ? kScaledI0 : kScaledI1, a);
  const long double square = static_cast<long double>(a) * a;
  return order == 0 ? evaluate(kSmallI0, square) : a * evaluate(kSmallI1, square);
}

// Worst error found: 0.51 ulp.
template <class T, int order>
struct BesselI : InExtendedPrecision {
  static T element(T x) {
    if (is_nan(x)) return x;
    const T result = of_magnitude(magnitude(x));
    // I0 is even and I1 odd, so only I1 takes back the sign of x, which also makes I1(-0) = -0.
    return order == 0 ? result : with_sign_of(result, x);
  }

  static T of_magnitude(T a) {
    constexpr T kOverflows = 714;
    if (a == 0) return order == 0 ? 1 : 0;
    // The product overflows to infinity, and an infinite a stays infinite. Float results already
    // overflow well below 714, in the cast on the next line.
    if (a > kOverflows) return a * kLargestFinite<T>;
    return with_range_status(static_cast<T>(modified_bessel<order>(a))).value;
  }
};

template <class T>
using I0 = BesselI<T, 0>;
template <class T>
using I1 = BesselI<T, 1>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, I0, UNARY, (EX, HA, 1.0, I0<float>))
QOX_VYX_FUNCTION(d, I0, UNARY, (EX, HA, 1.0, I0<double>))
QOX_VYX_FUNCTION(s, I1, UNARY, (EX, HA, 1.0, I1<float>))
QOX_VYX_FUNCTION(d, I1, UNARY, (EX, HA, 1.0, I1<double>))
