#include "vector_math/real/exp_log/exp.hpp"

#include <numbers>

#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/table_free.hpp"

namespace qox::vm {
namespace {

// The special cases of all accuracies: arguments whose result might not be normal.
template <class T>
struct Exp {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = 4;

  static Mask<T> special(V x) { return magnitude_exceeds(x, kNormalResultBound<T>); }
  static Outcome<T> rare(T x) { return exp_of_special(x); }

  static Marked<V, Mask<T>> without_reports(Marked<V, Mask<T>> group, V x) {
    const Mask<T> overflows = x > kExpLimits<T>.last_finite;
    const Mask<T> settled = overflows | (x < kExpLimits<T>.first_nonzero);
    return {select(settled, zero_unless(overflows, splat(kInfinity<T>)), group.results),
            group.special & ~settled};
  }
};

// Blocks of 16 elements, and of 8 in the strided double kernel.
template <class T>
struct ExpHigh : Exp<T> {
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(16, 8);
  static Vec<T> lanes(Vec<T> x) { return exp_high(x); }
};

// ---- Double precision ----

// e^x = 2^(k/1024) e^r, with a table in one part. Worst error found: 3.1 ulp.
struct DoubleExpLow : Exp<double> {
  static F64x2 lanes(F64x2 x) {
    constexpr double kExp[] = {1, 1, 0.50000000357965391, 0.16666666666666669};
    const auto [k, r] = reduce_by_steps(x, k1024OverLn2, kLn2Over1024);
    return scale_by_steps<1024>(gather(kExp2Values1024, k & 1023) * horner(r, kExp), k);
  }
};

// e^x = 2^(k/128) e^r, with the step in one part too. Worst relative error found: 2^-28.
struct DoubleExpFast : Exp<double> {
  static F64x2 lanes(F64x2 x) {
    constexpr double k128OverLn2 = 2 * k64OverLn2, kLn2Over128 = 0.0054152123481245725;
    constexpr double kExp[] = {1, 1, 0.49999908361121337};
    const auto [k, k_bits] = round_with_shifter(x * k128OverLn2);
    const F64x2 power = gather(kExp2Pairs128, k_bits & 127).hi;
    return scale_by_steps<128>(power * horner(x - k * kLn2Over128, kExp), k_bits);
  }
};

// ---- Single precision without a table: e^x = 2^k e^r with |r| <= ln2/2 ----

constexpr float kLog2E = std::numbers::log2e_v<float>;

struct TableFreeExp : Exp<float> {
  static Outcome<float> rare(float x) {
    if (const auto settled = kExpLimits<float>.settle(x)) return *settled;
    constexpr float kExp[] = {1.00000012f,  1.00000012f,   0.499988705f,
                              0.166663259f, 0.0419175252f, 0.00838111248f};
    const auto [k_bits, r] = reduce_by_steps(x, kLog2E, kFloatLn2Parts);
    const int k = static_cast<int16_t>(k_bits);
    const float p = horner(r, kExp);
    // 2^k itself is out of range at both ends, so it comes in two factors of which only the last can round.
    if (x >= kExpLimits<float>.first_normal) return {p * power_of_two<float>(k - 1) * 2};
    return {p * power_of_two<float>(k + 60) * power_of_two<float>(-60), kUnderflow};
  }
};

// Worst error found: 2.9 ulp. Blocks of 32 elements.
struct FloatExpLow : TableFreeExp {
  static constexpr int kBlock = 32;
  static F32x4 lanes(F32x4 x) {
    const auto [k, r] = reduce_by_steps(x, kLog2E, kFloatLn2Parts);
    return add_to_exponent(horner(r, kLowExpFit), k);
  }
};

// The reduction is done on x log2(e), so the polynomial is that of 2^f. Worst relative error found: 2^-12.4.
// Blocks of 16 elements, and of 32 in the strided kernel.
struct FloatExpFast : TableFreeExp {
  static constexpr int kStridedBlock = 32;
  static F32x4 lanes(F32x4 x) {
    constexpr float kExp2[] = {1, 0.693178296f, 0.242028862f, 0.0555040054f};
    const F32x4 exponent = x * kLog2E;
    const auto [k, k_bits] = round_with_shifter(exponent);
    return add_to_exponent(horner(exponent - k, kExp2), k_bits);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Exp, UNARY, (H8, LA, 4.222, FloatExpLow), (EX, HA, 5.826, ExpHigh<float>),
                 (H8, EP, 2.715, FloatExpFast))
QOX_VYX_FUNCTION(d, Exp, UNARY, (H8, LA, 8.727, DoubleExpLow), (EX, HA, 12.409, ExpHigh<double>),
                 (H8, EP, 6.902, DoubleExpFast))
