// erfc by the scheme of tail_nodes.hpp. In the series of the step, the coefficient of d^(2m+1) u^p is
// (-1)^(p+m) 2^p / (m! p! (p + 2m + 1)); those below are tuned to its few terms.
// Worst errors found: 0.94 and 0.81 ulp.
#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/generated/erfc_nodes.hpp"
#include "vector_math/real/error_function/tail_nodes.hpp"

namespace qox::vm {
namespace {

// Here u = c d, with d the offset from the node c. Neither overload returns the leading term d
// itself, so the caller has to add it.
struct ErfcSeries {
  static Pair<F32x4> terms(F32x4 u, F32x4 d) {
    constexpr float kTimesU2[] = {0.666666508f, -0.333333224f, 0.133432686f, -0.0444792174f};
    constexpr float kTimesD2[] = {-0.33333239f, 0.501043618f, -0.400745422f};
    // The first part holds the terms with m = 0, the second those with m = 1. The coefficient of u
    // d is exactly -1 (p = 1: -2 / 2), so it is a plain subtraction and not a table entry.
    return {((u * u) * horner(u, kTimesU2) - u) * d, horner(u, kTimesD2) * d * d * d};
  }

  static Pair<F64x2> terms(F64x2 u, F64x2 d) {
    // u needs far more terms than d^2: with nodes 1/128 apart and d at most half of that, u
    // reaches about 27.2 / 256 = 0.106, but d^2 only 1.5e-5.
    constexpr double kTimesU2[] = {0.66666666666666663,    -0.33333333333332643,    0.13333333333332972,
                                   -0.044444444449306376,  0.012698412699968541,    -0.003174601973211448,
                                   0.00070546709224634098, -0.00014121463583481421, 2.5675727386570868e-05};
    constexpr double kTimesD2 = -0.33333333333325893;
    constexpr double kTimesUD2[] = {0.49999999999987876,   -0.40000000021009396, 0.22222222233991368,
                                    -0.095238002536235863, 0.033333301231169614, -0.009889631094958537,
                                    0.0025430150843496792};
    constexpr double kTimesD4[] = {0.10000000036784655, -0.16666613107665604, 0.14285672088530488,
                                   -0.083522353812937586, 0.037117225161526927};
    constexpr double kTimesD6[] = {-0.024019784703071118, 0.041918933810116472};
    const F64x2 d2 = d * d;
    // The tables for d^4 and d^6 are m = 2 and m = 3. The constant near -1/3 comes last, after the
    // smaller terms are summed.
    const F64x2 in_d2 = (horner(u, kTimesD6) * d2 + horner(u, kTimesD4)) * d2 + kTimesD2;
    return {((u * u) * horner(u, kTimesU2) - u) * d, (horner(u, kTimesUD2) * u + in_d2) * (d2 * d)};
  }
};

template <class T>
struct ErfcTail {
  static constexpr bool kMirrored = false;
  // erfc(x) + erfc(-x) = 2.
  static constexpr T kTotal = 2;
  // Beyond this erfc is less than half the smallest subnormal number and rounds to 0.
  static constexpr T kLastNonZero = by_precision<T>(10.0541945f, 27.226017111108362);
  static constexpr int kSpacingBits = by_precision<T>(6, 7);
  // A multiple of the spacing 2^-kSpacingBits, 643 steps in float and 3487 in double.
  static constexpr T kLastNode = by_precision<T>(643.0f / 64, 3487.0 / 128);
  static constexpr int kScale = by_precision<T>(64, 128);
  static constexpr T kFloor = by_precision<T>(0x1p-32f, 0x1p-128);
  static constexpr int kBlock = by_precision<T>(16, 4), kStridedBlock = 8;

  static Vec<T> scaled(Bits<Vec<T>> row, Vec<T> u, Vec<T> d) {
    constexpr auto kNodes = by_precision<T>(kErfcPackedNodesFloat, kErfcPackedNodesDouble);
    return step_from_packed_node<ErfcSeries, 0>(gather(kNodes, row), u, d);
  }
};

template <class T>
using Erfc = GaussianTail<T, ErfcTail<T>>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Erfc, UNARY, (EX, HA, 11.928, Erfc<float>))
QOX_VYX_FUNCTION(d, Erfc, UNARY, (H8, HA, 36.84, Erfc<double>))
