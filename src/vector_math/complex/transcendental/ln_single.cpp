// ln|z| + i arg z for complex floats. The real part is half the logarithm of |z|^2, which is formed in
// double, where the squares are exact. Each method has `far` for that logarithm, `near` for ln(1 + d) and
// `angle`.
#include <algorithm>

#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/arg_core.hpp"
#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/transcendental/generated/tables.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/power/generated/float_log_table.hpp"

namespace qox::vm {
namespace {

// One double for each of four float lanes.
struct WideLanes {
  F64x2 low, high;

  U32x4 high_words() const { return deinterleave(std::bit_cast<U32x4>(low), std::bit_cast<U32x4>(high))[1]; }
  WideLanes apply(auto f) const { return {f(low), f(high)}; }
  F32x4 narrowed() const { return narrow(low, high); }
};

template <Real V>
struct Squares {
  V re, im;

  explicit Squares(Complex<V> z) : re(z.re * z.re), im(z.im * z.im) {}

  V sum() const { return re + im; }
  auto is_near_one() const { return magnitude(sum() - 1) <= 0.03; }

  // The first difference is exact, so only the result is rounded.
  V sum_minus_one() const {
    using qox::max, qox::min, std::max, std::min;
    return (max(re, im) - 1) + min(re, im);
  }
};

template <class Method>
inline Complex<F32x4> log_lanes(Complex<F32x4> z) {
  const Squares low(on_each_part(z, widen_low)), high(on_each_part(z, widen_high));
  const I32x4 near =
      deinterleave(std::bit_cast<I32x4>(low.is_near_one()), std::bit_cast<I32x4>(high.is_near_one()))[0];
  F32x4 log = Method::far({low.sum(), high.sum()});
  if (any(near)) log = select(near, Method::near({low.sum_minus_one(), high.sum_minus_one()}), log);
  return {0.5f * log, Method::angle(z)};
}

// ln(1 + d) for |d| <= 0.03.
template <Real V>
inline V log_near_one(V d) {
  constexpr double kFit[] = {0.9999999796527875, -0.4999999626908279, 0.3335138018553527,
                             -0.25018048664119646};
  return d * horner(d, kFit);
}

// `atan_of_quotient` gets the smaller part and the larger one. The diagonal counts as flat.
inline F32x4 angle_by_octants(Complex<F32x4> z, auto atan_of_quotient) {
  const F32x4 x = magnitude(z.re), y = magnitude(z.im);
  const Mask<float> steep = y > x;
  const F32x4 acute =
      atan_of_quotient(select(steep, -x, y), max(x, y)) + zero_unless(steep, splat(kRightAngle<float>.hi));
  return unfold_quadrant(acute, z.im, z.re, kStraightAngle<float>.hi);
}

// The high word of a double holds 20 bits of its fraction, three fewer than a float.
constexpr int kWordFractionBits = 20, kWordToFloat = kFractionBits<float> - kWordFractionBits;
constexpr uint32_t kWordFraction = (1 << kWordFractionBits) - 1;

// The row of a table of 2^bits + 1 that is nearest to the mantissa.
template <int bits>
inline U32x4 nearest_row(U32x4 words) {
  return ((words & kWordFraction) + (1 << (kWordFractionBits - bits - 1))) >> (kWordFractionBits - bits);
}

inline F32x4 exponent_in(U32x4 words) {
  return to_float(to_signed_bits(words >> kWordFractionBits) - kExponentBias<double>);
}

// ---- The methods ----
//
// With |z|^2 = 2^e m and c a short reciprocal of m, the tables leave ln(1 + r), where r = m c - 1.

// Worst error found: 0.84 ulp, or 1 where flushing takes the tail of a tiny angle.
struct High {
  static F32x4 far(WideLanes square) {
    constexpr Pair<float> kLn2 = {0.692382812f, 0.000764368044f};
    constexpr float kTail[] = {-1.f / 2, 1.f / 3, -1.f / 4};
    const U32x4 words = square.high_words();
    const F32x4 e = exponent_in(words);
    const auto [c, log_hi, log_lo] = gather(kPowLnRows, nearest_row<6>(words));

    const F32x4 m_head = leading_bits<9>(significand<0>(from_bits(words << kWordToFloat)));
    const F32x4 m_tail =
        square.apply([](F64x2 s) { return truncating_split<9>(significand<0>(s)).lo; }).narrowed();
    const F32x4 r_hi = m_head * c - 1, r_lo = c * m_tail, r = r_hi + r_lo;
    return (((e * kLn2.lo + log_lo) + r * r * horner(r, kTail)) + r_lo) + (e * kLn2.hi + (log_hi + r_hi));
  }

  static F32x4 near(WideLanes d) { return d.apply(log_near_one<F64x2>).narrowed(); }

  // The quotient takes the estimate r of 1/d to about four times its bits as ((q - e) + e^2) q r, where
  // e = d r and q = 2 - e, and its head t is cut off, where the arc tangent rounds it. The series for
  // atan t - t runs in w = t^2 and w^2 side by side.
  // With `kRoundedHead` the head of t is rounded to float rather than cut off.
  template <bool kRoundedHead = false>
  static F32x4 angle(Complex<F32x4> z) {
    const FloatAtanReduction reduction = reduce_for_atan(magnitude(z.im), magnitude(z.re));
    const F32x4 estimate = reciprocal_estimate(reduction.denominator);
    const auto quotient = [&](F64x2 (*widen)(F32x4)) {
      const F64x2 r = widen(estimate), e = widen(reduction.denominator) * r, q = 2 - e;
      return widen(reduction.numerator) * (((q - e) + e * e) * q * r);
    };
    const F64x2 low = quotient(widen_low), high = quotient(widen_high);
    Pair<F32x4> t;
    if constexpr (kRoundedHead) {
      t.hi = narrow(low, high);
      t.lo = narrow(low - widen_low(t.hi), high - widen_high(t.hi));
    } else {
      const Pair<F64x2> a = truncating_split<24>(low), b = truncating_split<24>(high);
      t = {narrow(a.hi, b.hi), narrow(a.lo, b.lo)};
    }
    const auto& c = kFloatAtanTail;
    const F32x4 w = t.hi * t.hi, v = w * w;
    const F32x4 tail = ((v * c[3] + c[1]) * v + (v * c[2] + c[0]) * w) * t.hi;
    return atan2_stages::sum_float_with_tail({reduction.reference_angle(), t}, tail, z.im, z.re);
  }
};

// The angle as the contiguous kernel forms it, but for the head of its quotient, which is rounded. Worst
// error found: 0.85 ulp.
struct StridedHigh : High {
  static F32x4 angle(Complex<F32x4> z) { return High::angle<true>(z); }
};

// The logarithm is in double. Worst error found: 3.6 ulp.
struct Low : High {
  static F64x2 from_table(F64x2 square, U32x4 rows) {
    constexpr double kTail[] = {-0.5, 0.3333333333314265, -0.24999999999753694, 0.20000104385246442,
                                -0.16666771052812432};
    const F64x2 e = exponent_field(square) - kExponentBias<double>;
    const auto [c, log_hi, log_lo] = gather(kFineModulusLogs, rows);
    const auto [m_head, m_tail] = truncating_split<32>(significand<0>(square));
    const F64x2 r_hi = m_head * c - 1, r_lo = c * m_tail, r = r_hi + r_lo;
    return ((r * r * horner_odd_and_even(r, kTail) + (log_lo + e * kCoarseLnOf2.lo)) + r_lo) +
           ((log_hi + e * kCoarseLnOf2.hi) + r_hi);
  }

  // Half the logarithm of |z|^2, rounded to float once: in double until it is halved, so that a real part
  // below the normal range is not rounded twice.
  static F32x4 half_log(const Squares<F64x2>& low, const Squares<F64x2>& high) {
    const U32x4 rows = nearest_row<8>(WideLanes{low.sum(), high.sum()}.high_words());
    const auto half = [](const Squares<F64x2>& squares, U32x4 row_of) {
      const F64x2 far = from_table(squares.sum(), row_of);
      return 0.5 * select(squares.is_near_one(), log_near_one(squares.sum_minus_one()), far);
    };
    return narrow(half(low, rows), half(high, __builtin_shufflevector(rows, rows, 2, 3, 2, 3)));
  }

  // The quotient of the smaller magnitude by the larger is negated afterwards where the angle is steep:
  // under the caller's directed rounding that differs from the quotient of a negated part.
  static F32x4 angle(Complex<F32x4> z) {
    static constexpr float kFit[] = {1,
                                     -0.333330691f,
                                     0.199925512f,
                                     -0.142030478f,
                                     0.106383674f,
                                     -0.0749834552f,
                                     0.0426156372f,
                                     -0.0160185099f,
                                     0.00283650635f};
    const F32x4 x = magnitude(z.re), y = magnitude(z.im);
    const Mask<float> steep = y > x;
    const F32x4 quotient = min(x, y) / max(x, y), t = select(steep, -quotient, quotient);
    const F32x4 acute =
        t * horner_odd_and_even(t * t, kFit) + zero_unless(steep, splat(kRightAngle<float>.hi));
    return unfold_quadrant(acute, z.im, z.re, kStraightAngle<float>.hi);
  }
};

struct StridedLow : High {
  static F32x4 near(WideLanes d) {
    constexpr float kFit[] = {1, -0.49999997f, 0.333513796f, -0.250180483f};
    const F32x4 t = d.narrowed();
    return t * horner(t, kFit);
  }

  static F32x4 angle(Complex<F32x4> z) {
    return angle_by_octants(z, [](F32x4 n, F32x4 d) { return atan_low(n / d); });
  }
};

// No table: the mantissa is taken between sqrt(1/2) and sqrt 2. Worst relative error found: 2^-12.1.
struct Fast {
  static F32x4 far(WideLanes square) {
    constexpr uint32_t kRootOfHalf = high_word(std::numbers::sqrt2 / 2) + 1;
    constexpr float kFit[] = {0.999962032f, -0.499366522f, 0.336541474f, -0.272591919f, 0.17787075f};
    const I32x4 offset = to_signed_bits(square.high_words() - kRootOfHalf);
    const U32x4 m_word = (to_bits(offset) & kWordFraction) + (kRootOfHalf - high_word(1.0));
    const F32x4 t = from_bits((m_word << kWordToFloat) + to_bits(1.0f)) - 1;
    return t * horner(t, kFit) + to_float(offset >> kWordFractionBits) * std::numbers::ln2_v<float>;
  }

  static F32x4 near(WideLanes d) {
    constexpr float kFit[] = {1.00015032f, -0.500150383f};
    const F32x4 t = d.narrowed();
    return t * horner(t, kFit);
  }

  static F32x4 angle(Complex<F32x4> z) {
    return angle_by_octants(z, [](F32x4 n, F32x4 d) { return atan_fast(n * fast_reciprocal(d)); });
  }
};

// ---- The kernels ----

Complex<float> log_in_long_double(Complex<float> z) { return through_double(complex_log, z); }

Complex<float> log_in_double(Complex<float> given) {
  const auto log_of_modulus = [](Complex<float> z) {
    const Squares squares(converted<double>(z));
    if (squares.sum() == 0) return -kInfinity<double>;
    return 0.5 *
           (squares.is_near_one() ? log_near_one(squares.sum_minus_one()) : ln_of_positive(squares.sum()));
  };
  return log_from_reals(as_computed_with(given), log_of_modulus,
                        [](Complex<float> z) { return scalar_atan2(z.im, z.re); });
}

// Where denormals are flushed, the angle of high accuracy loses a numerator y - c x that cancels below the
// normal range, as the two-argument arc tangent does; that can happen only for a part below 2^-103. The real
// part comes from the squares in double and the float parts of their mantissa, which flushing leaves alone.
// A lost numerator often costs less than an ulp, so a lane that is special only because denormals are
// flushed keeps its vector result unless its angle is more than 1 ulp off. The same check catches a part
// below 2^-124.58, whose product with 0.375 may be flushed and choose the wrong reference point. Of 400,000
// pairs sampled with a part from 2^-125 to 2^-100, dense near the reference points, 19,982 angles are beyond
// 1 ulp as written, the smaller part below 0x1.b4227p-104 in each; with both parts from 2^-103 up none is
// beyond 0.753 ulp, and no real part is beyond 0.502.
template <class Method, Complex<float> log_of_special(Complex<float>), float least_if_flushing = 0x1p-125f>
struct Ln {
  static constexpr Environment kEnvironment = kExtendedByMode;
  static constexpr int kGroupsPerBlock = 1;
  bool flush_denormals = false;

  Mask<float> special(Complex<F32x4> z) const {
    return any_magnitude_outside(flush_denormals ? least_if_flushing : 0x1p-125f, 0x1p123f, z.re, z.im);
  }
  static Complex<F32x4> lanes(Complex<F32x4> z) { return log_lanes<Method>(z); }
  Complex<float> amend(Complex<float> z, Complex<float> vector_result) const {
    const bool kept = least_if_flushing != 0x1p-125f && flush_denormals &&
                      FloatAtan2High::keeps_flushed_result(z.im, z.re, vector_result.im, 0x1p-125f);
    return kept ? vector_result : log_of_special(z);
  }
};

struct ContiguousLnLow {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static constexpr int kGroupsPerBlock = 1;
  static constexpr bool kRepeatsInTail = true;

  static Mask<float> special(Complex<F32x4> z) { return (z.re == 0) | (z.im == 0) | part_not_finite(z); }
  static Complex<F32x4> lanes(Complex<F32x4> given) {
    const Complex<F32x4> z =
        on_each_part(given, [](F32x4 part) { return zero_unless(~not_finite(part), part); });
    const Squares low(on_each_part(z, widen_low)), high(on_each_part(z, widen_high));
    return {Low::half_log(low, high), Low::angle(z)};
  }
  static Complex<float> rare(Complex<float> z) { return log_in_long_double(z); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Ln, UNARY, (EX, LA, 52.81, ContiguousLnLow, Ln<StridedLow, log_in_double>),
                 (EX, HA, 72.49, Ln<High, log_in_long_double, 0x1p-103f>,
                  Ln<StridedHigh, log_in_double, 0x1p-103f>),
                 (EX, EP, 35.19, Ln<Fast, log_in_long_double>, Ln<Fast, log_in_double>))
