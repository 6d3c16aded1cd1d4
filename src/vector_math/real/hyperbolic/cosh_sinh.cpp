// The hyperbolic cosine and sine. Both are computed on a = |x|, most often at a grid point v near a by
//
//   cosh(v + r) = cosh v cosh r + sinh v sinh r,   sinh(v + r) = sinh v cosh r + cosh v sinh r.
//
// So one body serves both, in terms of the function's own value at v and the other function's.
#include <numbers>

#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp_common.hpp"
#include "vector_math/real/hyperbolic/generated/cosh_sinh_tables.hpp"

namespace qox::vm {
namespace {

enum Function { kCosh, kSinh };

// The function's value at x from that at |x|.
template <Function function, Real V>
V with_symmetry(V value, V x) {
  return function == kSinh ? bit_or(value, sign_of(x)) : value;
}

// Arguments from `bound` on are special. There e^-a is far below the last bit.
template <Function function, class T, T bound>
struct Hyperbolic {
  static Mask<T> special(Vec<T> x) { return magnitude_reaches(x, bound); }

  static Outcome<T> rare(T x) {
    constexpr T kLastFinite = by_precision<T>(89.4159851f, 710.4758600739439);
    if (!is_finite(x)) return {function == kCosh ? x * x : x + x};
    if (magnitude(x) > kLastFinite) {
      return {function == kCosh ? kInfinity<T> : with_sign_of(overflow<T>().value, x), kOverflow};
    }
    ScaledPower half_exp = scaled_exp(magnitude(x));
    --half_exp.exponent;
    return {with_symmetry<function>(static_cast<T>(half_exp.normal()), x)};
  }
};

// Below this the half of e^-a is still normal.
constexpr double kDoubleBound = 708;

// Multiples of the head are exact.
template <class T>
constexpr Pair<T> kShortLn2 = by_precision<T>(Pair{0.693115234375f, 3.19461833e-05f},
                                              Pair{64 * kLn2Over64.hi, 64 * kLn2Over64.lo});

// ---- Without a table: v = k ln2, where the functions are 2^(k-1) + 2^(-k-1) and 2^(k-1) - 2^(-k-1) ----

template <class V>
struct NearGridPoint {
  V own, other;  // the function and its derivative at v
  V r;
};

template <Function function, Simd V>
NearGridPoint<V> reduce_by_ln2(V x) {
  const auto [k, r] = reduce_by_steps(magnitude(x), std::numbers::log2e_v<Lane<V>>, kShortLn2<Lane<V>>);
  const V half = broadcast<V>(0.5), up = add_to_exponent(half, k), down = add_to_exponent(half, -k);
  if (function == kCosh) return {up + down, up - down, r};
  return {up - down, up + down, r};
}

// What the step by r adds to the function's value at v.
template <Simd V>
V increment(NearGridPoint<V> point, const auto& sinh_tail, const auto& cosh_tail) {
  const V r = point.r, z = r * r;
  return ((horner(z, sinh_tail) * z) * r + r) * point.other + (horner(z, cosh_tail) * z) * point.own;
}

template <Function function, class T>
using TableFree =
    Hyperbolic<function, T, by_precision<T>(function == kCosh ? 87.3365326f : 87.3365402f, kDoubleBound)>;

template <Function function, class T, const auto& sinh_tail, const auto& cosh_tail>
struct BySeries : TableFree<function, T> {
  static constexpr int kGroupsPerBlock = 4;

  static Vec<T> lanes(Vec<T> x) {
    const auto point = reduce_by_ln2<function>(x);
    return with_symmetry<function>(increment(point, sinh_tail, cosh_tail) + point.own, x);
  }
};

constexpr float kFloatSinhTail[] = {0.16666542f, 0.00836667512f};
constexpr float kFloatCoshTail[] = {0.5f, 0.0416664556f, 0.00139357557f};

// Worst errors found: 2.0 ulp in float, 2.1 in double.
template <Function function>
using FloatLow = BySeries<function, float, kFloatSinhTail, kFloatCoshTail>;
template <Function function>
using DoubleLow = BySeries<function, double, kLowSinhTail, kLowCoshTail>;

// Worst relative error found: 6.5e-11.
using DoubleCoshFast = BySeries<kCosh, double, kFastSinhTail, kFastCoshTail>;

// Worst relative errors found: 3.3e-5 for cosh, 8.1e-5 for sinh.
// Blocks of 16 elements, and of 32 in the strided kernel of sinh.
template <Function function>
struct FloatFast : TableFree<function, float> {
  static constexpr int kBlock = 16, kStridedBlock = function == kSinh ? 32 : 16;
  static F32x4 lanes(F32x4 x) {
    constexpr float kSinhOverR[] = {0.999935687f, 0.168751448f}, kCoshTail[] = {0.499963254f, 0.0421481915f};
    const auto [own, other, r] = reduce_by_ln2<function>(x);
    const F32x4 z = r * r;
    return with_symmetry<function>(
        ((horner(z, kCoshTail) * own) * r + horner(z, kSinhOverR) * other) * r + own, x);
  }
};

// ---- High accuracy ----

// A cubic at each multiple of ln2/16. Beyond the table both functions double with every ln2, so its last 16
// rows serve again. Worst errors found: 0.57 ulp for cosh, 0.72 for sinh.
template <Function function>
struct FloatHigh : Hyperbolic<function, float, 88.7011795f> {
  static constexpr int kBlock = 16;
  static F32x4 lanes(F32x4 x) {
    constexpr uint32_t kRows = 256, kRepeatedFrom = kRows - 16, kRowsWithoutArgument = 32;
    constexpr int32_t kShifterSteps = 1 << 22;  // the shifter 1.5 * 2^19 leaves its sixteenths in 22 bits
    const F32x4 a = magnitude(x);
    const auto [binades, bits] = round_with_shifter<4>(a * std::numbers::log2e_v<float>);
    // The row and its test come from the low bits of the rounded multiple, which count its sixteenths, by
    // integer operations alone: a NaN raises no flag here.
    const I32x4 steps = to_signed_bits(bits) & (kShifterSteps - 1);
    const U32x4 row = bits % kRows | zero_unless(steps >= static_cast<int>(kRows), splat(kRepeatedFrom));
    const F32x4 r = (a - binades * kShortLn2<float>.hi) - binades * kShortLn2<float>.lo;

    const auto c = gather(function == kCosh ? kCoshCubics : kSinhCubics, row);
    F32x4 left_out = c[2] + c[2];
    if (function == kSinh) left_out = select(steps < static_cast<int>(kRowsWithoutArgument), a, left_out);
    return with_symmetry<function>(scale_by_steps<16>(horner(r, c) + left_out, bits - row), x);
  }
};

// 2^(k/64) / 2.
Pair<F64x2> half_power(U64x2 k) {
  const F64x2 scale = scale_by_steps<64>(splat(0.5), k);
  const auto [hi, lo] = gather(kExp2Pairs64, k & 63);
  return {hi * scale, lo * scale};
}

// v is a multiple of ln2/64, and the function's value there is carried in two parts. Worst error found:
// 0.53 ulp.
template <Function function>
struct DoubleHigh : Hyperbolic<function, double, kDoubleBound> {
  static F64x2 lanes(F64x2 x) {
    constexpr double kFarthestStep = 64 * 64;  // e^-v stops here: it no longer counts, and would underflow
    const F64x2 a = magnitude(x);
    const auto [k, r] = reduce_by_steps(a, k64OverLn2, kLn2Over64);
    const Pair<F64x2> up = half_power(k);
    Pair<F64x2> down = half_power(round_with_shifter(-min(a * k64OverLn2, splat(kFarthestStep))).bits);
    if (function == kSinh) down = -down;

    const auto [own, error] = fast_two_sum(up.hi, down.hi);
    const F64x2 step = increment<F64x2>({own, up.hi - down.hi, r}, kStepSinhTail, kStepCoshTail);
    const F64x2 value = own + (step + (error + (up.lo + down.lo)));
    if (function == kCosh) return value;

    // Near zero the step is not small beside the value.
    const F64x2 small = min(a, splat(0.25)), z = small * small;
    return bit_or(select(a < 0.25, (horner(z, kLowSinhTail) * z) * small + small, value), sign_of(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Cosh, UNARY, (H8, LA, 5.918, FloatLow<kCosh>), (H8, HA, 8.566, FloatHigh<kCosh>),
                 (H8, EP, 4.931, FloatFast<kCosh>))
QOX_VYX_FUNCTION(s, Sinh, UNARY, (H8, LA, 5.863, FloatLow<kSinh>), (H8, HA, 9.817, FloatHigh<kSinh>),
                 (H8, EP, 5.185, FloatFast<kSinh>))
QOX_VYX_FUNCTION(d, Cosh, UNARY, (H8, LA, 15.0, DoubleLow<kCosh>), (H8, HA, 22.0, DoubleHigh<kCosh>),
                 (H8, EP, 12.0, DoubleCoshFast))
QOX_VYX_FUNCTION(d, Sinh, UNARY, (H8, LA, 17.0, DoubleLow<kSinh>), (H8, HA, 26.0, DoubleHigh<kSinh>))
