// J0, J1, Y0 and Y1 in double precision. Below Hankel's form the worst error found is 5.1 ulp. Within it the
// error is absolute, below 2.3e-13 + 4 * 2^-52 of the amplitude, most of it from the phase's polynomials.
#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/bessel_01.hpp"
#include "vector_math/real/gamma_bessel/bessel_log.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_double_tables.hpp"

namespace qox::vm {
namespace {

using enum BesselKind;

// With u = 36/a, the leading terms are the classical ones rescaled: P0 = 1 - 9/(128 a^2) gives
// -9/(128 * 1296) = -5.425e-5, and Q0 = -1/(8a) gives -1/288 = -0.003472. A change of scale
// therefore means new coefficients throughout. J0 and Y0 share this fit.
constexpr HankelFit<10> kHankel0 = {
    .order = 0,
    .scale = 36,
    .p = {1, -5.425347222222222e-05, 6.677246442602026e-08, -2.630035219887397e-10, 2.153068183413083e-12,
          -3.0090896420128484e-14, 6.411407239057042e-16, -1.9321940265516712e-17, 7.624450912495383e-19,
          -3.019700722749101e-20},
    .q = {-0.003472222222222222, 1.5698342656893005e-06, -3.7559511239635696e-09, 2.2047418261626158e-11,
          -2.4006045619782754e-13, 4.188787596874229e-15, -1.0702541623814571e-16, 3.759274101539574e-18,
          -1.684666069793943e-19, 7.305559297839101e-21}};

// The same form for order 1, shared by J1 and Y1. Here Q1 starts with 3/(8a), and 3/(8 * 36) =
// 0.0104167.
constexpr HankelFit<10> kHankel1 = {
    .order = 1,
    .scale = 36,
    .p = {1, 9.04224537037037e-05, -8.585031140488327e-08, 3.108223441687387e-10, -2.4401439417033946e-12,
          3.32583599936693e-14, -6.968929640724912e-16, 2.075383243411665e-17, -8.1191264586507e-19,
          3.1977179136251825e-20},
    .q = {0.010416666666666666, -2.1977679719650207e-06, 4.590606929288823e-09, -2.5439328763463912e-11,
          2.6830286292200637e-13, -4.5877199313751135e-15, 1.155876538449375e-16, -4.0186853507148254e-18,
          1.7874303805395053e-19, -7.713601611245222e-21}};

// Below this the second term of a power series cannot matter.
constexpr double kTiny = 0x1p-57;

// J0 up to its first minimum, about its first zero.
template <class V>
V early_j0(V a) {
  // The zero is kept in two parts, because near it J0 is almost proportional to the distance, and
  // an error in the zero would swamp the small result.
  constexpr Pair<double> kFirstZero = {2.404825557695773, -1.1774435593192578e-16};
  static constexpr double kCoefficients[22] = {
      3.903510465214694e-20,   -0.5191474972894667,     0.1079387017549201,     0.05660177443794623,
      -0.008657669593304915,   -0.002194200359016154,   0.00026437703675270417, 4.3729192729061694e-05,
      -4.338826288629659e-06,  -5.30491438342997e-07,   4.470055865286943e-08,  4.326565167914867e-09,
      -3.1666127601322694e-10, -2.5338936397570868e-11, 1.6387198771452237e-12, 1.1170068553815234e-13,
      -6.470488930563065e-15,  -3.848004905559932e-16,  2.0078240665739073e-17, 1.156256982778895e-18,
      -2.0444596371808886e-20};
  return even_plus_odd(distance_from(kFirstZero, a), kCoefficients);
}

// J1 up to the first zero of J0, about the origin.
template <class V>
V early_j1_polynomial(V a) {
  // The fit is in a itself, for a >= 0 only: its tiny even coefficients are not those of an odd
  // function, so callers pass a magnitude or a positive x and put the sign back themselves. The
  // zero constant keeps the relative error small near the origin. At a = 1 the odd terms 0.5 -
  // 0.0625 + 0.0026042 - 0.0000543 + 0.0000007 give 0.44005.
  static constexpr double kCoefficients[] = {0,
                                             0.5,
                                             -8.937766284725556e-20,
                                             -0.0625,
                                             -2.2661574050799918e-17,
                                             0.002604166666666827,
                                             -7.550802958536419e-16,
                                             -5.425347221971965e-05,
                                             -6.062294749681565e-15,
                                             6.781684137964809e-07,
                                             -1.52980834950567e-14,
                                             -5.651386946818265e-09,
                                             -1.3677984030887287e-14,
                                             3.364816806284201e-11,
                                             -4.438495754711008e-15,
                                             -1.4847974714239156e-13,
                                             -4.823626266269222e-16,
                                             6.192526747523466e-16,
                                             -1.2975823748200686e-17,
                                             -5.491887804314037e-19};
  return even_plus_odd(a, kCoefficients);
}

// Only the scalar road needs the shortcut for tiny a, since the SIMD road starts at kTiny and
// calls the polynomial directly.
double early_j1(double a) { return a < kTiny ? a * 0.5 : early_j1_polynomial(a); }

// J1 for a >= 0, infinity included. A NaN must be stopped by the caller. Infinity fails both
// comparisons and is settled before Hankel's form, which needs a finite argument.
double j1_of_magnitude(double a) {
  if (a < kJ1Intervals[0].start) return early_j1(a);
  if (a < kJ1HankelStart) return even_plus_odd_in(kJ1Intervals, a);
  return is_infinite(a) ? 0 : hankel_form<kJ>(kHankel1, a);
}

// Y0 = (2/pi) J0 ln x + an even entire function.
template <class V>
V logarithmic_y0(V x) {
  // Coefficients in x^2. The constant is the limit of Y0 - (2/pi) ln x at the origin,
  // (2/pi)(0.577216 - 0.693147) = -0.073804.
  static constexpr double kRegular[] = {
      -0.07380429510868723,   0.17760601686906713,    -0.016073968025938423,  0.000538602666861586,
      -9.495005204478036e-06, 1.0358475596016588e-07, -7.692936878173133e-10, 4.119182851476076e-12};
  return (early_j0(x) * kTwoOverPi<double>)*bessel_log(x) + even_plus_odd(x * x, kRegular);
}

// Y1 = (2/pi) (J1 ln x - 1/x) + an odd entire function.
template <class V>
V logarithmic_y1(V x, V j1) {
  // Coefficients of the odd function divided by x, in powers of x^2. At x = 1 the logarithm
  // vanishes, and their sum -0.144593 less 2/pi = 0.636620 gives Y1(1) = -0.781213.
  constexpr double kRegular[] = {-0.19605709064623894,    0.05434868816051024,    -0.0029553053360798294,
                                 7.164268749972965e-05,   -9.926740619278129e-07, 8.931879607558062e-09,
                                 -5.6480237270452055e-11, 2.6494493725859877e-13, -9.583683335091745e-16,
                                 2.6541280666066318e-18};
  constexpr double kScale = kTwoOverPi<double>;
  // Near the origin -kScale / x outweighs the rest. For subnormal x below about 3.5e-309 that
  // quotient overflows, and the result is minus infinity.
  return x * horner(x * x, kRegular) + (bessel_log(x) * (j1 * kScale) - kScale / x);
}
double logarithmic_y1(double x) { return logarithmic_y1(x, early_j1(x)); }

// Horner's rule with the rounding errors carried alongside. No product outweighs its coefficient by much.
template <class V, size_t terms>
V compensated_horner(Pair<V> t, const double (&c)[terms]) {
  // One value serves every exact_fma of the loop.
  const Rounding rounding = x87_rounding();
  // The sum starts as the highest coefficient with no error, and the loop works down to the
  // constant term.
  Pair<V> sum = {broadcast<V>(c[terms - 1]), V{}};
#pragma GCC unroll 32
  for (int i = terms - 2; i >= 0; --i) {
    const auto [product, product_error] = two_product(sum.hi, t.hi);
    // Gathers what the leading product misses: its own rounding error, the low part of t and the
    // error carried so far. The product of the two low parts is left out as negligible.
    const V low = exact_fma(sum.hi, t.lo, exact_fma(sum.lo, t.hi, product_error, rounding), rounding);
    // The coefficient goes first because fast_two_sum expects the larger operand there.
    const auto [next, sum_error] = fast_two_sum(broadcast<V>(c[i]), product);
    sum = {next, low + sum_error};
  }
  return sum.hi + sum.lo;
}

// Y0 as a quotient of two polynomials in the distance from its first zero. At x = zero.hi the
// distance is just -zero.lo, so the low part alone decides the result there, and plain Horner sums
// could drown it.
template <class V>
V y0_near_first_zero(V x) {
  const auto& [start, zero, numerator, denominator] = kY0FirstZero;
  const Pair<V> t = {x - zero.hi, broadcast<V>(-zero.lo)};  // the difference is exact
  return compensated_horner(t, numerator) / compensated_horner(t, denominator);
}

// Y1 around one of its zeros, with plain Horner sums in place of the compensated ones used for Y0.
double rational_in(const auto& interval, double x) {
  const double t = distance_from(interval.centre, x);
  return horner(t, interval.numerator) / horner(t, interval.denominator);
}

// The roads nearest the origin, where the lanes of a group run side by side.
F64x2 j0_by_series(F64x2 x) { return early_j0(magnitude(x)); }
// J1 is odd, so the sign of x goes back on after the fit. J0 above is even and needs no such step.
F64x2 j1_by_series(F64x2 x) { return bit_xor(early_j1_polynomial(magnitude(x)), sign_of(x)); }
// No magnitude is taken, since Y1 is real only for positive x and its road is tested on x itself.
F64x2 y1_by_series(F64x2 x) { return logarithmic_y1(x, early_j1_polynomial(x)); }

// Y0 by its two forms nearest the singularity. A pair with a lane in each takes both forms in both lanes,
// which costs what taking the lanes one by one would.
struct DoubleY0 : EachElement<double, bessel_y0> {
  // The upper bound is inclusive, so one is taken off the bits of the limit to get the double just
  // below it; for a limit of 1 that is 1 - 2^-53. Subnormal x are left to the scalar function.
  static Mask<double> logarithmic(F64x2 x) {
    return ~outside(x, kSmallestNormal<double>, from_bits(to_bits(kY0FirstZero.start) - 1));
  }
  // Marks the lanes in neither range: zeros, subnormal and negative numbers, infinities, NaNs, and
  // x from the first early interval up.
  static Mask<double> special(F64x2 x) {
    return ~logarithmic(x) &
           outside(x, kY0FirstZero.start, from_bits(to_bits(kY0EarlyIntervals[0].start) - 1));
  }
  static F64x2 lanes(F64x2 x) {
    const Mask<double> near_pole = logarithmic(x);
    if (all(near_pole)) return logarithmic_y0(x);
    // Once special lanes are excluded, a lane that is not near the pole must lie in the range of
    // the first zero.
    if (!any(near_pole)) return y0_near_first_zero(x);
    return select(near_pole, logarithmic_y0(x), y0_near_first_zero(x));
  }
};

}  // namespace

// The tests run outward from the origin, and each relies on the earlier ones having failed.
double bessel_j0(double x) {
  const double a = magnitude(x);
  // One test catches both infinities and NaNs. A NaN comes back without its sign.
  if (!is_finite(a)) return is_nan(a) ? a : 0;
  // For tiny a the difference rounds to 1 in the default rounding mode; for a zero it is exactly 1
  // and raises no flag.
  if (a < kJ0Intervals[0].start) return a < kTiny ? 1 - a : early_j0(a);
  if (a < kJ0HankelStart) return even_plus_odd_in(kJ0Intervals, a);
  return hankel_form<kJ>(kHankel0, a);
}

// Copying the sign also gives -0 for -0 and for minus infinity.
double bessel_j1(double x) { return is_nan(x) ? x : bit_xor(j1_of_magnitude(magnitude(x)), sign_of(x)); }

// The tests run inward from large x. After settle_y only positive finite values remain, and the
// last road takes everything down to the smallest subnormal.
double bessel_y0(double x) {
  if (const auto settled = settle_y(x)) return *settled;
  if (x >= kY0HankelStart) return hankel_form<kY>(kHankel0, x);
  if (x >= kY0Intervals[0].start) return even_plus_odd_in(kY0Intervals, x);
  if (x >= kY0EarlyIntervals[0].start) return even_plus_odd_in(kY0EarlyIntervals, x);
  return x >= kY0FirstZero.start ? y0_near_first_zero(x) : logarithmic_y0(x);
}

double bessel_y1(double x) {
  if (const auto settled = settle_y(x)) return *settled;
  if (x >= kY1HankelStart) return hankel_form<kY>(kHankel1, x);
  if (x >= kY1Intervals[0].start) return horner_in(kY1Intervals, x);
  // Both intervals are rational fits about a zero of Y1; the start of the second decides which one
  // applies.
  if (x >= kY1FirstZero.start) return rational_in(x >= kY1SecondZero.start ? kY1SecondZero : kY1FirstZero, x);
  return logarithmic_y1(x);
}

}  // namespace qox::vm

using namespace qox::vm;

using DoubleJ0 = AlongRoad<double, bessel_j0, kTiny, kJ0Intervals[0].start, j0_by_series>;
using DoubleJ1 = AlongRoad<double, bessel_j1, kTiny, kJ1Intervals[0].start, j1_by_series>;
using DoubleY1 = AlongRoad<double, bessel_y1, kTiny, kY1FirstZero.start, y1_by_series, false>;

// Y0 has a structure of its own because its SIMD road joins two ranges with different formulas,
// while AlongRoad handles one.
QOX_VYX_FUNCTION(d, J0, UNARY, (EX, HA, 1.0, DoubleJ0))
QOX_VYX_FUNCTION(d, J1, UNARY, (EX, HA, 1.0, DoubleJ1))
QOX_VYX_FUNCTION(d, Y0, UNARY, (EX, HA, 1.0, DoubleY0))
QOX_VYX_FUNCTION(d, Y1, UNARY, (EX, HA, 1.0, DoubleY1))
