// The normal distribution function is the upper tail at -x, by the scheme of tail_nodes.hpp. The step is the
// integral of exp(-c t - t^2/2) from 0 to d, that is d (1 - u/2 + u^2/6 - ... - d^2/6 + u d^2/8 - ...); the
// coefficients below are tuned to its few terms.
#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/generated/cdf_norm_nodes.hpp"
#include "vector_math/real/error_function/normal_cdf_rare.hpp"
#include "vector_math/real/error_function/tail_nodes.hpp"

namespace qox::vm {
namespace {

// Worst relative errors found: 1.2e-5 and 3.4e-10.
struct FastSeries {
  // Reads every second table row, which doubles the grid spacing to 1/32 in float and 1/64 in
  // double. The offset d can then be twice as large, so the terms a series drops weigh more; the
  // step and the coefficients below belong together.
  static constexpr int kRowStep = 2;

  // Keeps only the powers of u, where u stands for c d. The dropped term d^2/6 is small on this
  // grid: at d = 1/64, half the float spacing, it is 1/24576, about 4e-5 of the step.
  static F32x4 decrement(F32x4 u, F32x4 d, F32x4 density) {
    constexpr float kTimesU[] = {-0.499996513f, 0.167293593f, -0.0418408178f};
    return (horner(u, kTimesU) * u * density + density) * d;
  }

  static F64x2 decrement(F64x2 u, F64x2 d, F64x2 density) {
    constexpr double kTimesU = -0.49999999999533284;
    constexpr double kTimesU2[] = {0.166666668468198,      -0.04166666731012225,   0.008333253861751773,
                                   -0.0013888741291414501, 0.00019928882331276897, -2.4914234950031343e-05};
    constexpr double kTimesD2[] = {-0.16665437033398192, 0.12499139258046472, -0.05054190707199492,
                                   0.014031116148495016};
    // The correction to 1 is summed alone and the 1 enters only in the last line, as the separate
    // addend `linear`. Adding 1 here would round away low bits of the correction.
    const F64x2 series = horner(u, kTimesU2) * (u * u) + (u * kTimesU + horner(u, kTimesD2) * (d * d));
    const F64x2 linear = density * d;
    return series * linear + linear;
  }
};

// Worst errors found: 1.60 and 1.67 ulp.
struct LowSeries {
  static constexpr int kRowStep = 1;

  static F32x4 decrement(F32x4 u, F32x4 d, F32x4 density) {
    constexpr float kTimesU[] = {-0.499999881f, 0.166666597f, -0.0417014435f, 0.00834078528f};
    constexpr float kTimesD2[] = {-0.167292997f, 0.125347942f};
    // The first product holds the pure powers of u, the second the d^2 terms, close to -1/6 + u/8.
    const F32x4 series = horner(u, kTimesU) * u + (d * d) * horner(u, kTimesD2);
    return (series * density + density) * d;
  }

  static F64x2 decrement(F64x2 u, F64x2 d, F64x2 density) {
    constexpr double kTimesU2[] = {0.16666666666666294,    -0.041666666666665256,  0.008333333334427321,
                                   -0.0013888888891016096, 0.00019841261152255243, -2.4801575769844717e-05,
                                   2.7582877546535433e-06, -2.7583350893914007e-07};
    constexpr double kTimesD2 = -0.16666666666659227;
    constexpr double kTimesUD2[] = {0.12500000010111867,   -0.050000000041038495, 0.013888871042027833,
                                    -0.002976186709829456, 0.000521620710050534,  -7.727553169448965e-05};
    constexpr double kTimesD4[] = {0.024999851187922896, -0.020833226189996747, 0.008954829711497357,
                                   -0.0026112560247965886};
    const F64x2 d2 = d * d;
    // Everything that carries d^2, with one d^2 taken out: close to -1/6 + u/8 - ... + d^2 (1/40 -
    // u/48 + ...). The next line multiplies it back in.
    const F64x2 times_d2 = horner(u, kTimesUD2) * u + (horner(u, kTimesD4) * d2 + kTimesD2);
    const F64x2 series = horner(u, kTimesU2) * (u * u) + (times_d2 * d2 - 0.5 * u);
    const F64x2 linear = density * d;
    return series * linear + linear;
  }
};

// Worst errors found: 0.84 and 0.78 ulp.
struct HighSeries {
  // Returns the step divided by the density in two parts, without its leading term d, which
  // neither part contains. The first part has the pure powers of u, the second those with d^2. For
  // u = 0 the first is 0 and the second about -d^3/6, as in d - d^3/6 for the integral of
  // exp(-t^2/2).
  static Pair<F32x4> terms(F32x4 u, F32x4 d) {
    constexpr float kTimesU2[] = {0.166666627f, -0.041666653f, 0.0083395429f, -0.00138997554f};
    constexpr float kTimesD2[] = {-0.166666195f, 0.125260904f, -0.0500931777f};
    return {((u * u) * horner(u, kTimesU2) - 0.5f * u) * d, horner(u, kTimesD2) * d * d * d};
  }

  static Pair<F64x2> terms(F64x2 u, F64x2 d) {
    constexpr double kTimesU2[] = {0.16666666666666666,    -0.041666666666665804,  0.008333333333333108,
                                   -0.0013888888890408243, 0.00019841269843700845, -2.4801577915714438e-05,
                                   2.7557308290872694e-06, -2.758098356148715e-07, 2.5073952525948113e-08};
    constexpr double kTimesD2 = -0.16666666666662946;
    constexpr double kTimesUD2[] = {0.12499999999996969,    -0.050000000026261746, 0.013888888896244605,
                                    -0.0029761875792573707, 0.0005208328317370252, -7.726274292936357e-05,
                                    9.933652673240934e-06};
    constexpr double kTimesD4[] = {0.025000000091961638, -0.020833266384582005, 0.008928545055331555,
                                   -0.0026100735566542996, 0.0005799566431488582};
    constexpr double kTimesD6[] = {-0.0030024730878838897, 0.0026199333631322795};
    const F64x2 d2 = d * d;
    // Even powers of d alone would miss the mixed terms, so the u d^2 series joins in the return,
    // where d^3 multiplies both.
    const F64x2 in_d2 = (horner(u, kTimesD6) * d2 + horner(u, kTimesD4)) * d2 + kTimesD2;
    return {((u * u) * horner(u, kTimesU2) - 0.5 * u) * d, (horner(u, kTimesUD2) * u + in_d2) * (d2 * d)};
  }
};

// The grid takes every `row_step`-th node of the tables.
template <class T, int row_step>
struct NormalTail {
  static constexpr bool kMirrored = true;
  // The upper tails at x and -x add up to 1, so either side of zero follows from the other by
  // subtraction.
  static constexpr T kTotal = 1;
  // Past this argument the tail is below half the smallest subnormal, 2^-150 in float and 2^-1075
  // in double, and rounds to zero.
  static constexpr T kLastNonZero = by_precision<T>(14.1701851f, 38.485408335567335);
  static constexpr int kSpacingBits = by_precision<T>(6, 7) - (row_step - 1);
  // The first grid point not below kLastNonZero. In float 906/64 = 14.15625 falls short and 907/64
  // = 14.171875 does not; with a step of 2 the node must be an even multiple, hence 908/64 =
  // 454/32.
  static constexpr T kLastNode =
      row_step == 1 ? by_precision<T>(907.0f / 64, 4927.0 / 128) : by_precision<T>(908.0f / 64, 4928.0 / 128);

  // The constraint leaves the float version without a usable `rare`.
  static Outcome<T> rare(T x) requires std::same_as<T, double> { return normal_cdf_rare(x); }
};

template <class T, class Series>
struct PlainNormalTail : NormalTail<T, Series::kRowStep> {
  static constexpr int kScale = by_precision<T>(48, 128);
  static constexpr T kFloor = by_precision<T>(0x1p-48f, 0x1p-128);
  static constexpr int kBlock = by_precision<T>(16, 8), kStridedBlock = kBlock;

  // `row` counts nodes of the grid in use, not table rows: with a step of 2, row 3 reads table row
  // 6. The decrement is proportional to the density, so value and density must carry the same
  // scale. A negative d makes it negative and raises the result, as a falling tail requires.
  static Vec<T> scaled(Bits<Vec<T>> row, Vec<T> u, Vec<T> d) {
    constexpr auto kNodes = by_precision<T>(kNormalTailNodesFloat, kNormalTailNodesDouble);
    const auto [value, density] = gather(kNodes, row * Series::kRowStep);
    return value - Series::decrement(u, d, density);
  }
};

// The step is fixed at 1, so `row` indexes the table directly; another step would need the factor
// that PlainNormalTail applies.
template <class T>
struct PackedNormalTail : NormalTail<T, 1> {
  static constexpr int kScale = by_precision<T>(64, 128);
  static constexpr T kFloor = by_precision<T>(0x1p-32f, 0x1p-128);
  static constexpr int kBlock = by_precision<T>(16, 4), kStridedBlock = kBlock;

  // Near 0 the density is smaller than the tail, so the stored exponent is offset by one.
  static Vec<T> scaled(Bits<Vec<T>> row, Vec<T> u, Vec<T> d) {
    // At 0 the density is about 0.399 against a tail of 0.5, while far out it exceeds the tail,
    // about fourteenfold at 14.
    constexpr auto kNodes = by_precision<T>(kNormalTailPackedNodesFloat, kNormalTailPackedNodesDouble);
    return step_from_packed_node<HighSeries, 1>(gather(kNodes, row), u, d);
  }
};

template <class T>
using FastCdfNorm = GaussianTail<T, PlainNormalTail<T, FastSeries>>;
template <class T>
using LowCdfNorm = GaussianTail<T, PlainNormalTail<T, LowSeries>>;
template <class T>
using HighCdfNorm = GaussianTail<T, PackedNormalTail<T>>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// EP takes the fast series on the coarse grid, LA the low one and HA the packed nodes, so the
// entries are not in order of accuracy.
QOX_VYX_FUNCTION(s, CdfNorm, UNARY, (H8, LA, 7.846, LowCdfNorm<float>), (EX, HA, 12.509, HighCdfNorm<float>),
                 (EX, EP, 6.55, FastCdfNorm<float>))
QOX_VYX_FUNCTION(d, CdfNorm, UNARY, (H8, LA, 25.552, LowCdfNorm<double>),
                 (H8, HA, 37.395, HighCdfNorm<double>), (H8, EP, 18.327, FastCdfNorm<double>))
