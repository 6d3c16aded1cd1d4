// e^x - 1. The difficulty is the subtraction: e^x is kept as an exact head and a small tail, so that taking 1
// from the head loses nothing. The two layouts do this in different ways.
#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp_common.hpp"

namespace qox::vm {
namespace {

constexpr double k128OverLn2 = 2 * k64OverLn2;

// ---- Contiguous: in double precision for both types, and in the caller's rounding mode ----

constexpr double kTiny = 0x1p-57;                  // below it the result is x
constexpr double kSmall = 0x1p-8;                  // below it the series needs no reduction
constexpr double kFarFromOne = 36.44183349609375;  // e^|x| is 2^52.6 where 1 starts to join the tail ...
constexpr double kWindowEnd = 37.05426025390625;   // ... and 2^53.5 where it stops
// The same window on the upper word of |x|, whose other bits are zero at both ends.
constexpr uint32_t kFarFromOneWord = 0x4042388E, kWindowEndWord = 0x404286F2;
static_assert(to_bits(kFarFromOne) == uint64_t{kFarFromOneWord} << 32 &&
              to_bits(kWindowEnd) == uint64_t{kWindowEndWord} << 32);
constexpr double kOneIsLost = 40.202545166015625;  // from here on e^x - 1 rounds to e^x
constexpr double kLarge = 86.64337158203125;       // from here on the scale would not fit a float

// e^r - 1 - r for |r| <= 2^-8.
template <class V>
V series_tail(V r) {
  constexpr double kOdd[] = {0.16666666666665733, 0.0083333358788653042};
  constexpr double kEven[] = {0.041666666666664499, 0.0013888892980155269};
  const V square = r * r;
  return (horner(square, kEven) * square + horner(square, kOdd) * r) * square + square * 0.5;
}

template <class V>
struct SplitPower {
  Bits<V> exponent;
  V head, tail;
};

// e^x = 2^exponent (head + tail). The head is a product of 21 bits of e^r and 32 of 2^(j/128), hence exact.
template <class V>
SplitPower<V> split_exp(V x) {
  constexpr Pair<double> kLn2Over128 = {0.005415208637714386, 3.7104101867434942e-09};
  const auto [k, k_bits] = round_with_shifter(x * k128OverLn2);
  const V exact_part = x - k * kLn2Over128.hi, correction = k * kLn2Over128.lo;
  const V r_hi = exact_part - correction, r_lo = (exact_part - r_hi) - correction;

  const V short_exp = (r_hi + (0x1p32 + 1)) - 0x1p32;
  const V rest = series_tail(r_hi + r_lo) + ((r_hi - (short_exp - 1)) + r_lo);

  const Bits<V> centred = k_bits + 64;
  const auto [hi, lo] = gather(kExp2ShortHeads128, centred & 127);
  return {centred >> 7, short_exp * hi, rest * hi + (short_exp + rest) * lo};
}

// For kTiny <= |x| < kLarge.
F64x2 expm1_of_moderate(F64x2 x) {
  const auto [exponent, unscaled_head, unscaled_tail] = split_exp(x);
  const F64x2 scale = add_to_exponent(splat(1.0), exponent);
  const F64x2 head = unscaled_head * scale, tail = unscaled_tail * scale;
  const F64x2 difference = head - 1;
  F64x2 result = (tail - ((difference + 1) - head)) + difference;

  const F64x2 size = magnitude(x);
  if (any(size >= kFarFromOne)) {
    // In the window the head and 1 are too far apart for `difference` to keep both, so 1 joins the tail. Past
    // its end the compensated form takes over again, although `difference + 1` rounds there as well and the 1
    // is lost: its results come within an ulp, and within half an ulp again towards kOneIsLost.
    const U32x4 words = std::bit_cast<U32x4>(size);  // of which the upper ones decide
    result = select(std::bit_cast<Mask<F64x2>>(words - kFarFromOneWord < kWindowEndWord - kFarFromOneWord),
                    (tail - 1) + head, result);
    result = select(x >= kOneIsLost, scale * (unscaled_head + unscaled_tail), result);
  }
  return any(size < kSmall) ? select(size < kSmall, x + series_tail(x), result) : result;
}

F32x4 expm1_of_moderate(F32x4 x) {
  return narrow(expm1_of_moderate(widen_low(x)), expm1_of_moderate(widen_high(x)));
}

// Worst errors found: 0.50 ulp in float; in double 0.52, but 0.9998 between kWindowEnd and kOneIsLost.
template <class T>
struct Expm1 {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr int kGroupsPerBlock = by_precision<T>(1, 2);
  static constexpr bool kRepeatsInTail = true;
  // Each element is stored before the next is reported.
  static constexpr int kBlock = 1, kTailBlock = 1;
  static constexpr bool kIsDouble = std::is_same_v<T, double>;

  // Special lanes compute on zero, so that they raise no flags.
  static auto lanes(Vec<T> x) {
    const Mask<T> special = magnitude_reaches(x, T{kLarge}) | ~magnitude_reaches(x, T{kTiny});
    return Marked{expm1_of_moderate(zero_unless(~special, x)), special};
  }

  static Outcome<T> rare(T x) {
    const double speck = opaque(0x1p-1000);  // makes a double result inexact, in the caller's direction
    if (is_nan(x)) return {x * opaque(T{1})};
    if (is_infinite(x)) return {sign_bit(x) ? -1 : x};
    if (magnitude(x) < 1) return {kIsDouble && !is_zero(x) ? static_cast<T>(x + speck * speck) : x};
    if (x < 0) return {kIsDouble ? static_cast<T>(speck - 1) : -1};
    if (x > kExpLimits<T>.last_finite) return kIsDouble ? overflow<T>() : Outcome<T>{kInfinity<T>, kOverflow};
    // 2^exponent may be out of range, so it comes in two factors.
    const auto [exponent, head, tail] = split_exp(double{x});
    return {static_cast<T>((head + tail) * add_to_exponent(0x1p-512, exponent) * 0x1p512)};
  }
};

// ---- Strided: in the precision of the element. Worst errors found: 0.56 and 0.61 ulp. ----

template <class T>
struct Expm1Method;

template <>
struct Expm1Method<float> {
  static constexpr float kBound = 86.64339447021484f, kStepsPerUnit = 92.33248138427734f;
  static constexpr Pair<float> kStep = {0.010833740234375f, -3.3155381515825866e-06f};
  static constexpr auto& kTable = kFloatExp2HalfHeads64;
  static constexpr int kHeadBits = 12;

  static F32x4 series_tail(F32x4 r) { return (r * r) * (r * 0.16666696965694427f + 0.5000008940696716f); }
};

template <>
struct Expm1Method<double> {
  static constexpr double kBound = 707.7032713517041, kStepsPerUnit = k128OverLn2;
  static constexpr Pair<double> kStep = {0.005415212347998022, 1.2655086083325438e-13};
  static constexpr auto& kTable = kExp2HalfHeads128;
  static constexpr int kHeadBits = 26;

  static F64x2 series_tail(F64x2 r) {
    constexpr double kTail[] = {0.4999999999999767, 0.166666666666658, 0.04166667939432669,
                                0.008333335878830547};
    return horner_in_pairs(r, kTail) * (r * r);
  }
};

template <class T>
struct StridedExpm1 {
  using V = Vec<T>;
  using Method = Expm1Method<T>;
  static constexpr bool kNameEndsInI = true;
  static constexpr int kBlock = by_precision<T>(4, 2);

  static Mask<T> special(V x) { return ~(magnitude(x) <= Method::kBound); }
  static Outcome<T> rare(T x) { return x < 0 ? Outcome<T>{-1} : exp_of_special(x); }

  static V lanes(V x) {
    const auto [k, k_bits] = round_with_shifter(x * Method::kStepsPerUnit);
    const V exact_part = x - k * Method::kStep.hi, correction = k * Method::kStep.lo;
    // The table's heads are as short as r_hi, so their product is exact. With k = 0 the head is 1.
    const V r_hi = select(exact_part == x, exact_part, leading_bits<Method::kHeadBits>(exact_part));
    const V r_lo = (exact_part - r_hi) - correction;
    const V rest = Method::series_tail(exact_part - correction) + r_lo;

    constexpr size_t kSteps = std::size(Method::kTable);
    const V scale = scale_by_steps<kSteps>(splat(T{1}), k_bits);
    const auto [hi, lo] = gather(Method::kTable, k_bits & (kSteps - 1));
    const V head = hi * scale, tail = lo * scale;

    // (head + tail)(1 + r_hi + rest) - 1, keeping the errors of the two large sums.
    const Mask<T> one_leads = head <= 1;
    const V minus_one = splat(T{-1});
    const auto [base, base_error] =
        fast_two_sum(select(one_leads, minus_one, head), select(one_leads, head, minus_one));
    const auto [sum, sum_error] = fast_two_sum(base, r_hi * head);
    const V result = (((rest + r_hi) * tail + (base_error + tail)) + (sum_error + rest * head)) + sum;
    return bit_or(result, sign_of(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Expm1, UNARY, (EX, HA, 63.26, Expm1<float>, StridedExpm1<float>))
QOX_VYX_FUNCTION(d, Expm1, UNARY, (EX, HA, 50.14, Expm1<double>, StridedExpm1<double>))
