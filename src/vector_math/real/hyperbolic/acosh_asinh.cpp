// The inverse hyperbolic cosine, and the sine in single precision: ln(x + sqrt(x^2 -+ 1)). A float result is
// the double one, rounded.
#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/hyperbolic/root_and_log.hpp"

namespace qox::vm {
namespace {

using namespace root_and_log;

// Lanes that a formula is not meant for are given this argument, so that they raise no flag but inexact.
template <Simd V>
V harmless_where(Mask<V> mask, V x) {
  return select(mask, broadcast<V>(1.5), x);
}

// ---- Acosh in double precision ----

SeededRoot start_acosh(F64x2 x) {
  const Wide square = square_in_parts(x);
  return seed_root(fast_two_sum(square.hi - 1, square.lo));
}

// acosh(1 + t) = sqrt(2t) (1 + q(t)).
F64x2 acosh_near_one(F64x2 x) {
  constexpr double kSeries[] = {-0.08333333333333333,    0.018749999999998292,   -0.0055803571425533235,
                                0.0018988715016353228,   -0.0006991287255860877, 0.00027110225892521564,
                                -0.00010853766920052042, 4.015927769351041e-05};
  const F64x2 t = x - 1;
  const auto [hi, lo] = refine_root(seed_root({t + t, F64x2{}}));
  return ((hi + lo) * (t * horner(t, kSeries)) + lo) + hi;
}

// All but the finite numbers above 1.
template <Real V>
auto outside_acosh_range(V x) {
  return outside(x, 1 + std::numeric_limits<Lane<V>>::epsilon(), kLargestFinite<V>);
}

template <class T>
Outcome<T> acosh_of_special(T x) {
  if (is_nan(x) || x == kInfinity<T>) return {x + x};
  if (x == 1) return {0};
  return {kQuietNan<T>, kDomain};
}

// Worst error found: 0.51 ulp.
struct DoubleAcosh : InStages<start_acosh, refine_root, add_root, reduce_log, sum_log> {
  static constexpr double kNearOne = 1.0625;

  // The second pass takes both ends of the range.
  static Mask<double> large(F64x2 x) { return outside(x, kNearOne, kLarge * (1 - 0x1p-53)); }
  static Mask<double> special(F64x2 x) { return outside_acosh_range(x); }
  static Outcome<double> rare(double x) { return acosh_of_special(x); }

  static F64x2 lanes(F64x2 x) { return InStages::lanes(harmless_where(large(x), x)); }

  static F64x2 large_lanes(F64x2 x) {
    // Special elements are finished one by one, each with the flags of its own formula, which for most of
    // them are none. A group of them alone skips the formulas here, whose stand-ins would raise inexact.
    const Mask<double> special_lanes = special(x);
    if (all(special_lanes)) return x;
    x = harmless_where(special_lanes, x);
    return select(x >= kNearOne, ln_of_twice(x), acosh_near_one(harmless_where(x >= kNearOne, x)));
  }
};

// ---- Single precision ----
//
// Plain doubles come within 2^13 ulps of what the pairs give. That settles how the result rounds to float, in
// any direction. The pairs are needed only if it lies as close to a float or to the midpoint of two.

// ln(a + sqrt(a^2 + addend)), for a result above 2^-12.
F64x2 plain_logarithm(F64x2 a, double addend) {
  constexpr double kLn2 = kCoarseLnOf2.hi + kCoarseLnOf2.lo;
  constexpr double kTail[] = {-1.0 / 2, 1.0 / 3, -1.0 / 4, 1.0 / 5, -1.0 / 6};
  const F64x2 sum = a + square_root(a * a + addend), v = significand<0>(sum);
  const auto [c, hi, lo] = coarse_log_row(v);
  const F64x2 t = v * c - 1;
  return ((exponent_field(sum) - kExponentBias<double>)*kLn2 + (hi + lo)) + (horner(t, kTail) * (t * t) + t);
}

Mask<float> rounding_in_doubt(F64x2 low, F64x2 high) {
  constexpr uint32_t kMargin = 1 << 15;
  constexpr uint32_t kHalfFloatUlp = 1 << (kFractionBits<double> - kFractionBits<float> - 1);
  const U32x4 last_bits = deinterleave(std::bit_cast<U32x4>(low), std::bit_cast<U32x4>(high))[0];
  return to_signed_bits((last_bits + kMargin) % kHalfFloatUlp) < int32_t{2 * kMargin};
}

// Special lanes of the float formulas are given an argument that they take through every step exactly: 1 to
// acosh and 0 to asinh. So a group of special elements alone raises no flag, and each of them is finished one
// by one with the flags of its own formula, which for most of them are none.
F32x4 exact_where(Mask<float> mask, F32x4 x, float exact) { return select(mask, broadcast<F32x4>(exact), x); }

struct FloatAcosh {
  static constexpr int kGroupsPerBlock = 4;

  static Marked<F32x4, Mask<float>> lanes(F32x4 x) {
    const Mask<float> special = outside_acosh_range(x);
    x = exact_where(special, x, 1);
    const F64x2 low = plain_logarithm(widen_low(x), -1), high = plain_logarithm(widen_high(x), -1);
    return {narrow(low, high), special | rounding_in_doubt(low, high)};
  }

  static Outcome<float> rare(float x) {
    if (outside_acosh_range(x)) return acosh_of_special(x);
    const F64x2 wide = splat(double{x});
    const bool large = any(DoubleAcosh::large(wide));
    return {narrow(large ? DoubleAcosh::large_lanes(wide) : DoubleAcosh::lanes(wide))[0]};
  }
};

constexpr float kAsinhTiny = 0x1p-57f, kAsinhSeriesEnd = 0.125f;

F64x2 asinh_series(F64x2 a) {
  constexpr double kTail[] = {-0.16666666666666505, 0.07499999999798046,  -0.04464285630604871,
                              0.030381784899401985, -0.02235675305285503, 0.01661765485938547};
  return (horner(a * a, kTail) * (a * a)) * a + a;
}

F64x2 asinh_in_pairs(F64x2 a) {
  const Wide square = square_in_parts(a);
  const auto [sum, error] = two_sum(square.hi, splat(1.0));
  return sum_log(reduce_log(add_root(refine_root(seed_root(fast_two_sum(sum, error + square.lo))), a)));
}

// Of a finite a >= 0. A tiny one is its own result: both forms raise inexact, and the first underflow too.
double asinh_of_magnitude(float a) {
  const double wide = a;
  if (a < kAsinhTiny) return biased_exponent(a) == 0 ? wide + a * a : (wide + 1) * wide;
  if (a < kAsinhSeriesEnd) return asinh_series(splat(wide))[0];
  return (a < kLarge ? asinh_in_pairs(splat(wide)) : ln_of_twice(splat(wide)))[0];
}

struct FloatAsinh {
  static constexpr int kGroupsPerBlock = 4;

  static Marked<F32x4, Mask<float>> lanes(F32x4 x) {
    const Mask<float> special = any_magnitude_outside(kAsinhTiny, kInfinity<float>, x);
    x = exact_where(special, x, 0);
    const Mask<float> small = magnitude(x) < kAsinhSeriesEnd;
    const auto half = [&](F64x2 wide) {
      const F64x2 a = magnitude(wide), end = splat(double{kAsinhSeriesEnd});
      return bit_or(select(a < end, asinh_series(min(a, end)), plain_logarithm(a, 1)), sign_of(wide));
    };
    const F64x2 low = half(widen_low(x)), high = half(widen_high(x));
    return {narrow(low, high), special | (rounding_in_doubt(low, high) & ~small)};
  }

  static float rare(float x) {
    if (!is_finite(x)) return x + x;
    return static_cast<float>(with_sign_of(asinh_of_magnitude(magnitude(x)), double{x}));
  }
};

// ---- Layouts ----

template <class Algorithm>
struct AsContiguous : Algorithm {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr bool kRepeatsInTail = true;
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported
};

template <class Algorithm>
struct AsStrided : Algorithm {
  static constexpr bool kNameEndsInI = true;
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Acosh, UNARY, (EX, HA, 114.4, AsContiguous<FloatAcosh>, AsStrided<FloatAcosh>))
QOX_VYX_FUNCTION(d, Acosh, UNARY, (EX, HA, 108.69, AsContiguous<DoubleAcosh>, AsStrided<DoubleAcosh>))
QOX_VYX_FUNCTION(s, Asinh, UNARY, (EX, HA, 157.93, AsContiguous<FloatAsinh>, AsStrided<FloatAsinh>))
