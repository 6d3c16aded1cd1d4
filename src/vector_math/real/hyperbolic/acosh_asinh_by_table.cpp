// The inverse hyperbolic cosine, and the sine in single precision: ln(x + sqrt(x^2 -+ 1)) in pairs of
// doubles. The square root and the logarithm start from tables, so no result depends on the processor's
// estimates.
#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {
namespace {

using Wide = Pair<F64x2>;

// The square root of a sum of moderate size. The seed y has 11 bits and the head 31, so head y^2 is exact.
Wide root_in_parts(Wide w) {
  constexpr double kBinomial[] = {-1.0 / 2,    3.0 / 8,      -5.0 / 16,    35.0 / 128,
                                  -63.0 / 256, 231.0 / 1024, -429.0 / 2048};
  // The rounded significand counts from 256, which is right for an odd exponent, that is for an even field.
  const U64x2 nearest = round_with_shifter<8>(significand<0>(w.hi)).bits & 1023;
  const U64x2 row = nearest - (to_bits(w.hi) >> (kFractionBits<double> - 8) & 256);
  const F64x2 y = gather(kSquareRootSeeds, row) * inverse_root_scale(w.hi);

  const auto [head, rest] = veltkamp_split<22>(w.hi);
  const F64x2 tail = rest + w.lo;
  const F64x2 d = (y * y) * tail + (head * (y * y) - 1);
  return {head * y, tail * y + ((d * horner(d, kBinomial)) * y) * (w.hi + w.lo)};
}

// ln(2^exponent v) for v.hi in [1, 2).
F64x2 ln_of_scaled(F64x2 exponent, Wide v) {
  const auto [c, hi, lo] = gather(kCoarseLn, (round_with_shifter<6>(v.hi).bits - 64) & 127);
  const F64x2 head = round_with_shifter<31>(v.hi).value;
  const F64x2 t_hi = head * c - 1, t_lo = ((v.hi - head) + v.lo) * c, t = t_hi + t_lo;
  return ((t * t) * horner(t, kCoarseLnTail) + (t_lo + (exponent * kCoarseLnOf2.lo + lo))) +
         (t_hi + (exponent * kCoarseLnOf2.hi + hi));
}

// ln(x + sqrt(radicand)).
F64x2 ln_of_sum_with_root(F64x2 x, Wide radicand) {
  const Wide parts = root_in_parts(radicand), root = fast_two_sum(parts.hi, parts.lo);
  const auto [sum, error] = two_sum(root.hi, x);
  const F64x2 inverse_power = from_bits(2 * to_bits(1.0) - (to_bits(sum) & kExponentMask<double>));
  return ln_of_scaled(exponent_field(sum) - kExponentBias<double>,
                      {significand<0>(sum), (error + root.lo) * inverse_power});
}

// From here on both functions are ln 2x.
constexpr float kLarge = 0x1p28f;

F64x2 ln_of_twice(F64x2 x) {
  return ln_of_scaled(exponent_field(x) - (kExponentBias<double> - 1), {significand<0>(x), F64x2{}});
}

// x^2, with an exact head.
Wide square_in_parts(F64x2 x) {
  const auto [hi, lo] = veltkamp_split(x);
  return {hi * hi, (hi + x) * lo};
}

F64x2 in_double(F64x2 x, auto f) { return f(x); }
F32x4 in_double(F32x4 x, auto f) { return narrow(f(widen_low(x)), f(widen_high(x))); }

// Lanes that a formula is not meant for are given this argument, so that they raise no flag but inexact.
template <Simd V>
V harmless_where(Mask<V> mask, V x) {
  return select(mask, broadcast<V>(1.5), x);
}

// ---- Acosh. Worst error found: 0.51 ulp. ----

constexpr float kNearOne = 1.0625f;

F64x2 acosh_of_moderate(F64x2 x) {
  const Wide square = square_in_parts(x);
  return ln_of_sum_with_root(x, fast_two_sum(square.hi - 1, square.lo));
}

// acosh(1 + t) = sqrt(2t) (1 + q(t)).
F64x2 acosh_near_one(F64x2 x) {
  constexpr double kSeries[] = {-0.08333333333333333,    0.018749999999998292,   -0.0055803571425533235,
                                0.0018988715016353228,   -0.0006991287255860877, 0.00027110225892521564,
                                -0.00010853766920052042, 4.015927769351041e-05};
  const F64x2 t = x - 1;
  const auto [hi, lo] = root_in_parts({t + t, F64x2{}});
  return ((hi + lo) * (t * horner(t, kSeries)) + lo) + hi;
}

template <class T>
struct Acosh {
  using V = Vec<T>;
  static constexpr T kEpsilon = std::numeric_limits<T>::epsilon();

  static Mask<T> large(V x) { return outside(x, kNearOne, kLarge * (1 - kEpsilon / 2)); }
  static Mask<T> special(V x) { return outside(x, 1 + kEpsilon, kLargestFinite<T>); }

  static V lanes(V x) { return in_double(harmless_where(large(x), x), acosh_of_moderate); }

  static V large_lanes(V x) {
    return in_double(harmless_where(special(x), x), [](F64x2 wide) {
      const Mask<double> far = wide >= double{kNearOne};
      return select(far, ln_of_twice(wide), acosh_near_one(harmless_where(far, wide)));
    });
  }

  static Outcome<T> rare(T x) {
    if (is_nan(x) || x == kInfinity<T>) return {x + x};
    if (x == 1) return {0};
    return {kQuietNan<T>, kDomain};
  }
};

// ---- Asinh. Worst error found: 0.50 ulp. ----

F64x2 asinh_of_moderate(F64x2 x) {
  constexpr double kTail[] = {-0.16666666666666505, 0.07499999999798046,  -0.04464285630604871,
                              0.030381784899401985, -0.02235675305285503, 0.01661765485938547};
  const F64x2 a = magnitude(x), z = a * a;
  const Wide square = square_in_parts(a);
  const auto [sum, error] = two_sum(square.hi, splat(1.0));
  const F64x2 logarithm = ln_of_sum_with_root(a, fast_two_sum(sum, error + square.lo));
  return with_sign_of(select(a < 0.125, (horner(z, kTail) * z) * a + a, logarithm), x);
}

struct FloatAsinh {
  static constexpr float kTiny = 0x1p-57f;

  static Mask<float> large(F32x4 x) { return any_magnitude_outside(kTiny, kLarge, x); }
  static Mask<float> special(F32x4 x) { return any_magnitude_outside(kTiny, kInfinity<float>, x); }

  static F32x4 lanes(F32x4 x) { return in_double(harmless_where(large(x), x), asinh_of_moderate); }

  static F32x4 large_lanes(F32x4 x) {
    return in_double(x, [](F64x2 wide) { return with_sign_of(ln_of_twice(magnitude(wide)), wide); });
  }

  // A tiny argument is its own result. Both forms raise inexact, and the first underflow too.
  static float rare(float x) {
    if (!is_finite(x)) return x + x;
    const double a = magnitude(x);
    return static_cast<float>(with_sign_of(biased_exponent(x) == 0 ? a + x * x : (a + 1) * a, double{x}));
  }
};

// ---- Layouts ----

template <class Algorithm>
struct AsContiguous : Algorithm {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr bool kRepeatsInTail = true;
};

template <class Algorithm>
struct AsStrided : Algorithm {
  static constexpr bool kNameEndsInI = true;
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Acosh, UNARY, (EX, HA, 114.4, AsContiguous<Acosh<float>>, AsStrided<Acosh<float>>))
QOX_VYX_FUNCTION(d, Acosh, UNARY, (EX, HA, 108.69, AsContiguous<Acosh<double>>, AsStrided<Acosh<double>>))
QOX_VYX_FUNCTION(s, Asinh, UNARY, (EX, HA, 157.93, AsContiguous<FloatAsinh>, AsStrided<FloatAsinh>))
