// a b and a conj(b). In high accuracy each part is right however much cancels in it; the two layouts get
// there by different algorithms, and in different environments.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/arithmetic/extended_shortcut.hpp"
#include "vector_math/complex/arithmetic/special_values.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {
namespace {

// ---- Any one product, for the elements that a kernel's own method cannot finish ----

template <class V>
Complex<V> widened_product(Complex<V> a, Complex<V> b) {
  return in_double([](auto x, auto y) { return plain_product(x, y); }, a, b);
}

template <class V>
Complex<V> paired_product(Complex<V> a, Complex<V> b) {
  return rounded_parts(product(a, b, paired_sum_of_products<V>));
}

// With a zero among the factors nothing cancels. The zero term is added only to another one, so that a
// product which underflows keeps its sign.
double sum_with_zero_term(double u, double v, double w, double x) {
  if (u != 0 && v != 0) return u * v;
  if (w != 0 && x != 0) return w * x;
  return u * v + w * x;
}

Complex<float> finite_product(Complex<float> a, Complex<float> b) { return widened_product(a, b); }

Complex<double> finite_product(Complex<double> a, Complex<double> b) {
  if (!immoderate_factors(a, b, just_below(0x1p510))) return paired_product(a, b);
  if (lies_on_an_axis(a) || lies_on_an_axis(b)) return product(a, b, sum_with_zero_term);
  return on_each_part(product(a, b, scaled_sum_of_products), nearest_double);
}

template <class T>
Outcome<Complex<T>> any_product(Complex<T> a, Complex<T> b) {
  if (!has_finite_parts(a) || !has_finite_parts(b)) return {non_finite_product(a, b)};
  return overflow_if_infinite(finite_product(a, b));
}

// ---- The kernels. The contiguous high-accuracy ones report overflow only if no part is zero. ----

// A `second_factor` makes of b what a is multiplied by.
constexpr auto kItself = [](auto b) { return b; };
constexpr auto kConjugate = [](auto b) { return conjugate(b); };

template <auto second_factor>
struct FloatMulHigh {
  static constexpr Environment kEnvironment = kDoubleAsCaller;
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported

  // Finite elements with a zero part are widened as they stand, like the others, and not first multiplied
  // by 1 in float: under the caller's flush-to-zero alone that would make a subnormal part a zero, and
  // (0 + 2^-140 i)(2^100 + 2^100 i) would lose its whole value, -2^-40 + 2^-40 i. Denormals-are-zero still
  // reads such a part as zero, in the widening.
  static auto lanes(Complex<F32x4> a, Complex<F32x4> b) {
    const I32x4 special = part_not_finite(a) | part_not_finite(b);
    const auto result = widened_product(zeros_where(special, a), second_factor(zeros_where(special, b)));
    return Marked{result, special | part_not_finite(result)};
  }

  static Outcome<Complex<float>> rare(Complex<float> a, Complex<float> b) {
    return overflow_if_regular(any_product(a, second_factor(b)).value, a, b);
  }
};

// The first NaN of u, v, w and x, quieted, given that there is one. A difference keeps its first operand's
// NaN and cannot be reordered; the other parts count as ones, so that no flag but that of a signalling NaN
// is raised.
inline double first_nan_of(double u, double v, double w, double x) {
  const auto kept = [](double part) { return is_nan(part) ? part : 1.0; };
  return (kept(u) - kept(v)) - (kept(w) - kept(x));
}

template <auto second_factor>
struct DoubleMulHigh : ExtendedWithShortcut<4> {
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported
  static constexpr bool kByConjugate = std::is_same_v<decltype(second_factor), decltype(kConjugate)>;

  // With a NaN argument and no direction to recover from an infinity, each part is the school formula over
  // the NaN parts and ones, so it shows the first NaN that its products meet in their written order: for
  // a b, (re a, re b, im a, im b) in the real part and (re a, im b, im a, re b) in the imaginary one. The
  // second factor is b as given, so its NaN keeps its sign in a conj(b).
  static Complex<double> nan_product(Complex<double> a, Complex<double> b) {
    if constexpr (kByConjugate) {
      return {first_nan_of(a.im, b.im, a.re, b.re), first_nan_of(a.im, b.re, a.re, b.im)};
    } else {
      return {first_nan_of(a.re, b.re, a.im, b.im), first_nan_of(a.re, b.im, a.im, b.re)};
    }
  }

  auto lanes(Complex<F64x2> a, Complex<F64x2> b) const {
    const auto paired = [](auto x, auto y) {
      return product(x, second_factor(y), paired_sum_of_products<F64x2>);
    };
    return shortcut(paired, a, b);
  }

  static Outcome<Complex<double>> rare(Complex<double> a, Complex<double> given) {
    const Complex<double> b = second_factor(given);
    if (is_regular(a) && is_regular(b))
      return overflow_if_infinite(converted<double>(extended_product(a, b)));
    if (has_finite_parts(a) && has_finite_parts(b)) return {product(a, b, sum_with_zero_term)};
    const bool nan_argument = is_nan(a.re) || is_nan(a.im) || is_nan(given.re) || is_nan(given.im);
    if (nan_argument && !(has_direction(a) && has_direction(b))) return {nan_product(a, given)};
    return {non_finite_product(a, b)};
  }
};

template <class T, auto second_factor>
struct MulStrided {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kGroupsPerBlock = 1;
  static constexpr int kBlock = by_precision<T>(2, 1);  // pairs of floats, doubles one by one

  static auto lanes(Complex<F32x4> a, Complex<F32x4> b) {
    const auto result = widened_product(a, second_factor(b));
    return Marked{result, part_not_finite(result)};
  }

  static auto lanes(Complex<F64x2> a, Complex<F64x2> b) {
    constexpr double kLargestFactor = just_below(0x1.6a09ep510);  // about 2^510.5
    return Marked{paired_product(a, second_factor(b)), immoderate_factors(a, b, kLargestFactor)};
  }

  static Outcome<Complex<T>> rare(Complex<T> a, Complex<T> b) { return any_product(a, second_factor(b)); }
};

// The school formula, unless a part has cancelled too far, is zero or is not finite. Reports nothing.
template <class T, auto second_factor>
struct MulFast {
  using V = Vec<T>;

  // The test of the cancellation alone would pass an infinite part that one overflowing product leaves
  // beside a finite one, and the exact part may well be finite: (2 + 3i)(2^1023 + 1.49 2^996 i) has a real
  // part just below 2^1024, where the school formula gives infinity. So an infinite part is not trusted
  // either.
  static Mask<V> can_be_trusted(V part, V term) {
    constexpr T kToleratedCancellation = by_precision<T>(0x1p-10f, 0x1p-20);
    return (magnitude(term) * kToleratedCancellation < magnitude(part)) & (magnitude(part) < kInfinity<T>);
  }

  static auto lanes(Complex<V> a, Complex<V> given) {
    const Complex<V> b = second_factor(given), result = plain_product(a, b);
    return Marked{result, ~(can_be_trusted(result.re, a.im * b.im) & can_be_trusted(result.im, a.re * b.im))};
  }

  static Complex<T> rare(Complex<T> a, Complex<T> b) { return any_product(a, second_factor(b)).value; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Mul, BINARY, (EX, HA, 1111.0, FloatMulHigh<kItself>, MulStrided<float, kItself>),
                 (H8, EP, 3.979, MulFast<float, kItself>))
QOX_VYX_FUNCTION(z, Mul, BINARY, (EX, HA, 1111.0, DoubleMulHigh<kItself>, MulStrided<double, kItself>),
                 (H8, EP, 8.608, MulFast<double, kItself>))
QOX_VYX_FUNCTION(c, MulByConj, BINARY,
                 (EX, HA, 1111.0, FloatMulHigh<kConjugate>, MulStrided<float, kConjugate>),
                 (H8, EP, 3.979, MulFast<float, kConjugate>))
QOX_VYX_FUNCTION(z, MulByConj, BINARY,
                 (EX, HA, 1111.0, DoubleMulHigh<kConjugate>, MulStrided<double, kConjugate>),
                 (H8, EP, 8.611, MulFast<double, kConjugate>))
