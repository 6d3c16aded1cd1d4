/*
 * Computes 2^x and 10^x for float and double. lanes() splits x into k table steps and a small rest
 * r, then joins a table entry, a polynomial in r and the exponent held in k. It ends by adding to
 * the exponent field, so it needs a normal result; special() marks the arguments outside that
 * range, and rare() takes one element at a time in double precision and adds a status.
 */
#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp_common.hpp"

namespace qox::vm {
namespace {

// A float result is rounded once, from the double.
template <class T>
Outcome<T> outcome_of(T x, const ExpLimits<T>& limits, double power) {
  return {static_cast<T>(power), x < limits.first_normal ? kUnderflow : kNoError};
}

// 2^x = 2^(k/64) 2^r with |r| <= 1/128; the reduction is exact. Worst errors found: 0.62 and 0.53 ulp.
template <class T>
struct Exp2 {
  static constexpr int kGroupsPerBlock = 4;
  // 2^-150 is half the least float subnormal and would round to zero, so first_nonzero is the
  // first float above -150. In double the same happens at -1075.
  static constexpr ExpLimits<T> kLimits =
      by_precision<T>(ExpLimits<float>{-0x1.2bfffep+7f, -126, 0x1.fffffep+6f},
                      ExpLimits<double>{-0x1.0cbffffffffffp+10, -1022, 0x1.fffffffffffffp+9});

  // (2^r - 1)/r
  static constexpr float kFloatSlope[] = {0.693149745f, 0.240226686f};
  static constexpr double kSlope[] = {0.6931471805599453, 0.24022650695884967, 0.05550410866607508,
                                      0.009618142269653759, 0.0013333417185814622};

  static Mask<float> special(F32x4 x) { return magnitude_exceeds(x, 126.0f); }
  static Mask<double> special(F64x2 x) { return magnitude_reaches(x, 1022.0); }

  static F32x4 lanes(F32x4 x) { return from_table(x, kFloatExp2Pairs64, kFloatSlope); }
  static F64x2 lanes(F64x2 x) { return from_table(x, kExp2Pairs64, kSlope); }

  static Vec<T> from_table(Vec<T> x, const auto& table, const auto& slope) {
    // For x = 3.3, k = 211 and steps = 3.296875, which leaves r = 0.003125. As 211 = 3 * 64 + 19,
    // the result is 2^3 * 2^(19/64) * 2^r.
    const auto [steps, k] = round_with_shifter<6>(x);
    const Vec<T> r = x - steps;
    return exp_from_table(table, k, horner(r, slope) * r);
  }

  static Outcome<T> rare(T x) {
    if (const auto settled = kLimits.settle(x)) return *settled;
    const auto [steps, k] = round_with_shifter<6>(double{x});
    const double r = x - steps;
    ScaledPower power = ScaledPower::from_table(k, horner(r, kSlope) * r);
    // The limit is that of double, since the power is formed in double: float arguments, here all
    // above -150, always leave by this line. An x just below 1024 rounds to exponent 1024, which
    // normal() handles by doubling.
    if (x >= Exp2<double>::kLimits.first_normal) return outcome_of(x, kLimits, power.normal());
    constexpr int kLift = 100;
    // The lift keeps the scale factor normal. x = -1030.5 gives k = -65952, so table entry 32 and
    // exponent -1031; the power is formed with 2^-931, and the last product takes it into the
    // subnormal range.
    power.exponent += kLift;
    return outcome_of(x, kLimits, power.normal() * power_of_two<double>(-kLift));
  }
};

// 10^x = 2^(k/128) 10^r with |r| <= log10(2)/256. Worst errors found: 0.56 and 0.53 ulp.
template <class T>
struct Exp10 {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16;
  static constexpr ExpLimits<T> kLimits =
      by_precision<T>(ExpLimits<float>{-45.1544991f, -37.9297791f, 38.5318375f},
                      ExpLimits<double>{-323.60724533877976, -307.6526555685887, 308.2547155599167});

  static Mask<float> special(F32x4 x) { return magnitude_exceeds(x, 37.9297791f); }
  static Mask<double> special(F64x2 x) { return magnitude_reaches(x, 307.652587890625); }

  static F32x4 lanes(F32x4 x) {
    constexpr float kStepsPerUnit = 425.206787f, kSlope[] = {2.30258727f, 2.65094972f};
    constexpr Pair<float> kStep = {0.00235366821f, -1.87137175e-06f};
    const auto [k, r] = reduce_by_steps(x, kStepsPerUnit, kStep);
    return exp_from_table(kFloatExp2Pairs128, k, horner(r, kSlope) * r);
  }

  static F64x2 lanes(F64x2 x) {
    constexpr double kStepsPerUnit = 425.20679614558236;
    constexpr Pair<double> kStep = {0.0023517968411397305, -1.487744411497209e-14};
    constexpr double kSlope[] = {2.302585092994046, 2.650949055239026, 2.0346785917911965, 1.1712555494866221,
                                 0.5396424512945068};
    const auto [k, r] = reduce_by_steps(x, kStepsPerUnit, kStep);
    return exp_from_table(kExp2Pairs128, k, horner(r, kSlope) * r);
  }

  // The same with 64 steps to the octave.
  static Outcome<T> rare(T x) {
    if (const auto settled = kLimits.settle(x)) return *settled;
    // ScaledPower::from_table() reads a table of 64 entries, so the 128 steps of lanes() would not
    // fit it.
    constexpr double kStepsPerUnit = 212.60339807279118;
    constexpr Pair<double> kStep = {0.004703593682222618, 2.7088530630863833e-14};
    constexpr double kSlope[] = {2.3025850929940455, 2.6509490552364285, 2.0346785924261965,
                                 1.1712567517670747, 0.5393660213379269};
    const auto [k, r] = reduce_by_steps(double{x}, kStepsPerUnit, kStep);
    const ScaledPower power = ScaledPower::from_table(k, horner(r, kSlope) * r);
    // For float this is always normal(): x = -40 gives exponent -133, well within double, and the
    // cast in outcome_of() then rounds to a float subnormal.
    return outcome_of(x, kLimits,
                      x < Exp10<double>::kLimits.first_normal ? power.subnormal() : power.normal());
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// Strided, every lane has an address of its own; with two groups to a block they all stay in registers.
QOX_VYX_FUNCTION(s, Exp2, UNARY, (EX, HA, 4.859, Exp2<float>))
QOX_VYX_FUNCTION(d, Exp2, UNARY, (EX, HA, 10.322, Exp2<double>))
QOX_VYX_FUNCTION(s, Exp10, UNARY, (EX, HA, 5.603, Exp10<float>))
QOX_VYX_FUNCTION(d, Exp10, UNARY, (EX, HA, 12.658, Exp10<double>))
