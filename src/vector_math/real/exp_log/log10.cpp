/*
 * Computes log10(x) for float and double at several levels of accuracy. Each kernel splits x into
 * a power of two and a factor near 1, then adds the logarithm of the power to a polynomial in what
 * is left of the factor. The kernels by multiplier also add a table entry for the multiplier used.
 * The structs supply lanes() alone and take the rest from Logarithm, which is given a scalar
 * log10_of_positive().
 */
#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {
namespace {

// Scaling the reduced argument r to u = kScale r makes u itself nearly the leading term, log10(e)
// r. Only 0.4342945 / 0.43359375 - 1 = 0.0016161 of u is missing, and that is the first
// coefficient of the kSlope arrays used with this scale.
constexpr float kScale = 111.0f / 256;  // close to log10(e)

// ---- Double precision ----

double log10_of_positive(double x) {
  constexpr double kSlope[] = {0.0016161024074997103, -1.1550167667401798, 1.7758816353485936,
                               -3.0717952611199135,   5.6676005590121257,  -10.89268808217976,
                               21.537397485614264,    -43.399453933319151};
  constexpr Pair<double> kLogOf2 = {0.30102999566406652, -8.5323443170571066e-14};
  return scaled_log_of_positive<double>(x, kCoarseLog10, kScale, kLogOf2, kSlope);
}

struct DoubleLog10 : Logarithm<double, log10_of_positive> {};

// Worst error found: 0.52 ulp.
struct DoubleLog10High : DoubleLog10 {
  static F64x2 lanes(F64x2 x) {
    constexpr double kSlope[] = {0.0016161024074997114, -1.1550167667401798, 1.7758816353349101,
                                 -3.0717952610860499,   5.6676345412504032,  -10.892777143968315};
    const auto [exponent, multiplier, u] = reduce_by_multiplier<10>(x, kScale);
    const auto [hi, lo] = log_of_scale(exponent, kLog10Of2, kLog10OfMultiplier, multiplier.row);
    // fast_two_sum() recovers what rounding hi + u drops, provided hi is zero or not smaller than
    // u in magnitude. The small terms are added together first and sum last, so their roundings
    // hardly count.
    const auto [sum, error] = fast_two_sum(hi, u);
    return ((error + lo) + u * horner_in_pairs(u, kSlope)) + sum;
  }
};

// Unscaled, so the leading term of the series is a rounded product. Worst error found: 2.1 ulp.
struct DoubleLog10Low : DoubleLog10 {
  static F64x2 lanes(F64x2 x) {
    constexpr double kLogOfE = 0.43429448190325182, kLogOf2 = 0.3010299956639812;
    // With scale 1, u is r itself, so these are close to log10(e) times -1/2, 1/3, -1/4 and 1/5.
    constexpr double kTail[] = {-0.21714724095157728, 0.14476482730097556, -0.10857375315018218,
                                0.086859055590810946};
    const auto [exponent, multiplier, u] = reduce_by_multiplier<10>(x, 1);
    const F64x2 series = horner_in_pairs(u, kTail) * (u * u) + kLogOfE * u;
    return (series + gather(kLog10Centred, multiplier.row)) +
           centred_exponent(exponent, multiplier.value) * kLogOf2;
  }
};

// ---- Single precision ----

float log10_of_positive(float x) {
  constexpr float k256LogOfE = 111.1796875f;
  // These fit u = k256LogOfE r, about 256 log10(e) r: in u + u kSlope(u) the leading terms give u
  // - (255/256) u = u/256.
  constexpr float kSlope[] = {-0.99609375f,    -1.75672358e-05f, 1.05338401e-07f, -7.10595638e-10f,
                              5.11313257e-12f, -3.83248493e-14f, 2.95526328e-16f, -2.32244151e-18f};
  constexpr Pair<float> kLogOf2 = {0.30078125f, 0.000248745666f};
  return scaled_log_of_positive(x, kFloatCoarseLog10, k256LogOfE, kLogOf2, kSlope);
}

struct FloatLog10 : Logarithm<float, log10_of_positive> {};

// Worst error found: 0.78 ulp.
struct FloatLog10High : FloatLog10 {
  static F32x4 lanes(F32x4 x) {
    constexpr float kSlope[] = {0.00161610241f, -1.15502596f, 1.77590978f};
    const auto [exponent, multiplier, u] = reduce_by_multiplier<9>(x, kScale);
    const auto [hi, lo] = log_of_scale(exponent, kFloatLog10Of2, kFloatLog10OfMultiplier, multiplier.row);
    const auto [sum, error] = fast_two_sum(hi, u);
    return ((horner(u, kSlope) * u + lo) + error) + sum;
  }
};

// Worst error found: 2.63 ulp, at 0x1.555cb4p+0.
struct FloatLog10Low : FloatLog10 {
  static F32x4 lanes(F32x4 x) {
    constexpr float kLogOfE = 0.434294492f;
    constexpr float kTail[] = {-0.217146948f,  0.144763544f, -0.108608484f,  0.0869361609f,
                               -0.0712798163f, 0.060381975f, -0.0668953881f, 0.0626901686f};
    // x = 2^exponent (1 + f) with 1 + f in [2/3, 4/3): 1.5 becomes 2 * 0.75, so f = -0.25. An x
    // just below 1 keeps exponent 0, so no large terms cancel there.
    const auto [exponent, f] = split_at_two_thirds(x);
    const F32x4 e = to_float(exponent);
    return e * kFloatLog10Of2.hi + ((horner_in_pairs(f, kTail) * f + kLogOfE) * f + e * kFloatLog10Of2.lo);
  }
};

// Worst relative error found: 2^-13.6.
struct FloatLog10Fast : FloatLog10 {
  static F32x4 lanes(F32x4 x) {
    constexpr float kLogOf2 = 0.30103001f;
    constexpr float kSlope[] = {0.43430084f, -0.216831714f, 0.144034356f, -0.119593509f, 0.100466065f};
    const auto [exponent, f] = split_at_two_thirds(x);
    // At x = 1 both terms are zero, so the result is exactly 0.
    return horner(f, kSlope) * f + to_float(exponent) * kLogOf2;
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Log10, UNARY, (H8, LA, 5.65, FloatLog10Low), (EX, HA, 7.574, FloatLog10High),
                 (H8, EP, 3.772, FloatLog10Fast))
QOX_VYX_FUNCTION(d, Log10, UNARY, (H8, LA, 14.322, DoubleLog10Low), (H8, HA, 17.593, DoubleLog10High))
