// a / b = a conj(b) / |b|^2, with each part right however much cancels in it. Floats are worked in double;
// doubles in extended precision, or in pairs of doubles.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/arithmetic/extended_shortcut.hpp"
#include "vector_math/complex/arithmetic/special_values.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {
namespace {

// ---- In a wider format, where nothing overflows or underflows on the way ----

template <class V>
Complex<V> over_squared_modulus(Complex<V> numerator, Complex<V> b) {
  return times(numerator, 1 / squared_modulus(b));
}

constexpr auto kByReciprocal = [](auto a, auto b) {
  return over_squared_modulus(plain_product(a, conjugate(b)), b);
};

constexpr auto kByTwoDivisions = [](auto a, auto b) {
  return on_each_part(plain_product(a, conjugate(b)), [=](auto part) { return part / squared_modulus(b); });
};

// ---- In pairs of doubles ----

// 1 / |b|^2, with a head of 26 bits.
template <class V>
Pair<V> reciprocal_squared_modulus(Complex<V> b) {
  const Pair<V> re = square_in_parts(b.re), im = square_in_parts(b.im);
  const auto [squares, error] = two_sum(re.hi, im.hi);
  const auto [head, rest] = veltkamp_split(squares);
  const V tail = ((im.lo + re.lo) + error) + rest;

  const V reciprocal = veltkamp_split(1 / head).hi;
  const V defect = (1 - head * reciprocal) - tail * reciprocal;
  return {reciprocal, (defect * (1 + defect)) * reciprocal};
}

// The product of the heads is exact.
template <class V>
Pair<V> times_reciprocal(Pair<V> numerator, Pair<V> reciprocal) {
  const auto [head, rest] = veltkamp_split(numerator.hi);
  const V tail = rest + numerator.lo;
  return {head * reciprocal.hi, tail * reciprocal.hi + (head * reciprocal.lo + tail * reciprocal.lo)};
}

Complex<Pair<F64x2>> paired_quotient(Complex<F64x2> a, Complex<F64x2> b) {
  const auto reciprocal = reciprocal_squared_modulus(b);
  return product(a, conjugate(b), [&](auto... factors) {
    return times_reciprocal(paired_sum_of_products(factors...), reciprocal);
  });
}

// ---- In pairs of doubles with the exponents kept apart ----

// For a divisor with no zero part.
Scaled<Pair<double>> scaled_reciprocal_squared_modulus(Complex<double> b) {
  const auto re = separate_exponent(b.re), im = separate_exponent(b.im);
  const auto reciprocal = [](Complex<double> z, int exponent) {
    return Scaled<Pair<double>>{reciprocal_squared_modulus(z), -2 * exponent};
  };
  const int gap = im.exponent - re.exponent;
  if (2 * gap > kNegligibleBinades) return reciprocal({0, im.value}, im.exponent);
  if (2 * gap < -kNegligibleBinades) return reciprocal({re.value, 0}, re.exponent);
  return reciprocal({re.value, im.value * power_of_two<double>(gap)}, re.exponent);
}

Complex<double> scaled_quotient(Complex<double> a, Complex<double> b) {
  const auto reciprocal = scaled_reciprocal_squared_modulus(b);
  return on_each_part(product(a, conjugate(b), scaled_sum_of_products), [&](auto part) {
    return nearest_double(
        {times_reciprocal(part.value, reciprocal.value), part.exponent + reciprocal.exponent});
  });
}

// ---- Any one quotient, for the elements that a kernel's own method cannot finish ----

// A zero dividend or a divisor on an axis leaves at most one real division for each part. `is_nought` says
// which parts count as zeros there.
bool is_simple_quotient(Complex<double> a, Complex<double> b) { return equals_zero(a) || lies_on_an_axis(b); }

// u / v, where neither is zero by its bits. If both still compare equal to zero, the caller's
// denormals-are-zero reads two subnormals as zeros, and 0/0 would make a NaN of a quotient that has a size.
// Two subnormals are integer multiples of one unit, so their quotient is that of their fraction fields, which
// no flush mode touches, and it rounds as u / v does without the flush.
double part_quotient(double u, double v) {
  if (u == 0 && v == 0) {
    const auto units = [](double x) {
      const auto count = static_cast<int64_t>(to_bits(x) & kFractionMask<double>);
      return static_cast<double>(sign_bit(x) ? -count : count);
    };
    return units(u) / units(v);
  }
  return u / v;
}

Complex<double> simple_quotient(Complex<double> a, Complex<double> b, auto is_nought) {
  return product(a, conjugate(b), [=](double u, double v, double w, double x) {
    if (!is_nought(u) && !is_nought(v)) return part_quotient(u, v);
    if (!is_nought(w) && !is_nought(x)) return part_quotient(w, x);
    return u * v + w * x;  // for the sign of the zero
  });
}

constexpr auto kComparesEqualToZero = [](double part) { return part == 0; };

Complex<float> finite_quotient(Complex<float> a, Complex<float> b) {
  return in_double(kByTwoDivisions, a, b);
}

Complex<double> finite_quotient(Complex<double> a, Complex<double> b) {
  return is_simple_quotient(a, b) ? simple_quotient(a, b, kComparesEqualToZero) : scaled_quotient(a, b);
}

template <class T>
Outcome<Complex<T>> any_quotient(Complex<T> a, Complex<T> b) {
  if (is_special_quotient(a, b)) return {special_quotient(a, b)};
  return overflow_if_infinite(finite_quotient(a, b));
}

// ---- Quotients with a NaN, by the double kernels of the contiguous record ----

// A NaN argument gives NaNs, unless an infinite dividend over a zero divisor, or an infinity on one side and
// finite parts on the other, give the quotient a size and a direction.
bool is_undefined_quotient(Complex<double> a, Complex<double> b) {
  const auto has_nan_part = [](Complex<double> z) { return is_nan(z.re) || is_nan(z.im); };
  if (!has_nan_part(a) && !has_nan_part(b)) return false;
  if (equals_zero(b)) return !has_infinite_part(a);
  if (has_infinite_part(b)) return !has_finite_parts(a);
  return !has_infinite_part(a) || has_nan_part(b);
}

// There each part is the NaN that the school formula a conj(b) meets first in its written order, over the
// given NaN parts and the infinities, zeros and signs of the others; an infinite or a zero factor makes
// a new NaN where it meets the other.
Complex<double> undefined_quotient(Complex<double> a, Complex<double> b) {
  if (equals_zero(b)) return {in_order_product(a.re, a.im), in_order_product(a.re, a.im)};
  const auto boxed = [](double part) {
    return is_nan(part) || is_infinite(part) || is_zero(part) ? part : with_sign_of(1.0, part);
  };
  const auto numerator = [](Complex<double> p, Complex<double> q) {
    return Complex{in_order_sum(in_order_product(p.re, q.re), in_order_product(p.im, q.im)),
                   in_order_product(p.im, q.re) - in_order_product(p.re, q.im)};
  };
  const Complex<double> divisor = on_each_part(b, boxed);
  if (has_infinite_part(b)) {
    // Only the first dividend part that is not finite keeps its value; the other is boxed as well.
    const bool real_part_kept = !is_finite(a.re);
    const Complex<double> dividend = real_part_kept ? Complex{a.re, boxed(a.im)} : Complex{boxed(a.re), a.im};
    return times(numerator(dividend, divisor), 0.0);
  }
  const Complex<double> result = numerator(on_each_part(a, boxed), divisor);
  return has_infinite_part(a) ? times(result, kInfinity<double>) : result;
}

Complex<double> special_quotient_in_order(Complex<double> a, Complex<double> b) {
  return is_undefined_quotient(a, b) ? undefined_quotient(a, b) : special_quotient(a, b);
}

// ---- The kernels. The contiguous high-accuracy ones report overflow only if no part is zero. ----

// A finite z as the caller reads it, given its widened parts: a part that widens to zero becomes that zero,
// and any other keeps its value.
Complex<float> as_read(Complex<float> z, Complex<double> widened) {
  const auto part = [](float given, double wide) { return wide == 0 ? static_cast<float>(wide) : given; };
  return {part(z.re, widened.re), part(z.im, widened.im)};
}

template <class T>
bool same_bits(Complex<T> z, Complex<T> w) {
  return to_bits(z.re) == to_bits(w.re) && to_bits(z.im) == to_bits(w.im);
}

// Part by part the same value, two NaNs counting as one.
template <class T>
bool same_values(Complex<T> z, Complex<T> w) {
  const auto same = [](T u, T v) { return u == v || (is_nan(u) && is_nan(v)); };
  return same(z.re, w.re) && same(z.im, w.im);
}

template <class T>
Complex<T> opaque_parts(Complex<T> z) {
  return on_each_part(z, [](T part) { return opaque(part); });
}

// An element with a zero part and a subnormal one, as the arithmetic reads them. Its rules take the parts
// multiplied by 1, which under flush-to-zero alone makes a zero of the subnormal part, though the arithmetic
// reads it at its value. Each part of such a quotient has a single term, which can then turn from a number
// to a zero, an infinity or a NaN: (2^-140 + 2^-140 i) / 2^-140 would be 0/0, NaN + NaN i, for 1 + i. There
// the quotient of the parts as read stands, with only the flags that it raises. Where the two differ at most
// in the sign of a zero, a part below the normal range either way, the written one stands with its flags.
[[gnu::cold, gnu::noinline]] Complex<float> quotient_of_flushed_parts(Complex<float> a, Complex<float> b) {
  const uint32_t before = mxcsr::read();
  const Complex<float> computed_a = as_computed_with(a), computed_b = as_computed_with(b);
  const Complex<float> written = opaque_parts(any_quotient(computed_a, computed_b).value);
  if (same_bits(computed_a, a) && same_bits(computed_b, b)) return written;
  const uint32_t with_written = mxcsr::read();
  mxcsr::load(before);
  const Complex<float> read = opaque_parts(any_quotient(opaque_parts(a), opaque_parts(b)).value);
  if (!same_values(written, read)) return read;
  mxcsr::load(with_written);
  return written;
}

struct FloatDiv {
  static constexpr Environment kEnvironment = kDoubleAsCaller;
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported

  static auto lanes(Complex<F32x4> a, Complex<F32x4> b) {
    const I32x4 special = not_normal(a.re) | not_normal(a.im) | not_normal(b.re) | not_normal(b.im);
    const auto result = in_double(kByReciprocal, ones_where(special, a), ones_where(special, b));
    return Marked{result, special | part_not_finite(result)};
  }

  // The bits of the parts tell the regular elements, which are worked in their widened parts and report an
  // overflow. Those are exact, unless the caller's denormals-are-zero makes a subnormal part a zero. That
  // changes only a value, but where it takes both parts of the divisor: 1 / |b|^2 is then infinite, and its
  // products with the zero parts NaN, where the zero divisor that the caller's arithmetic reads gives the
  // quotient a direction. Such an element takes the rules of a zero divisor, as those with a zero part do:
  // (1 + i) / (2^-149 + 2^-149 i) is then inf + inf i, unreported. The others take their rules on their parts
  // multiplied by 1, which quiets NaNs and makes zeros of the subnormal parts that denormals-are-zero reads
  // as zeros anyway; only a subnormal part that the arithmetic reads at its value can make a difference.
  static Outcome<Complex<float>> rare(Complex<float> dividend, Complex<float> divisor) {
    const Complex<double> a = converted<double>(dividend), b = converted<double>(divisor);
    if (is_regular(dividend) && is_regular(divisor) && !equals_zero(b)) {
      return overflow_if_infinite(converted<float>(kByReciprocal(a, b)));
    }
    if (!has_finite_parts(a) || !has_finite_parts(b)) {
      return {any_quotient(as_computed_with(dividend), as_computed_with(divisor)).value};
    }
    const Complex<float> read_a = as_read(dividend, a), read_b = as_read(divisor, b);
    const auto has_subnormal_part = [](Complex<float> z) {
      const auto subnormal = [](float part) {
        return (to_bits(part) & kExponentMask<float>) == 0 && (to_bits(part) & kFractionMask<float>) != 0;
      };
      return subnormal(z.re) || subnormal(z.im);
    };
    if (has_subnormal_part(read_a) || has_subnormal_part(read_b))
      return {quotient_of_flushed_parts(read_a, read_b)};
    return {any_quotient(read_a, read_b).value};
  }
};

struct FloatDivStrided {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kGroupsPerBlock = 1;
  static constexpr int kBlock = 2;  // pairs

  static auto lanes(Complex<F32x4> a, Complex<F32x4> b) {
    const auto result = in_double(kByReciprocal, a, b);
    return Marked{result, part_not_finite(result)};
  }
  static Outcome<Complex<float>> rare(Complex<float> a, Complex<float> b) { return any_quotient(a, b); }
};

struct DoubleDivHigh : ExtendedWithShortcut<8> {
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported
  auto lanes(Complex<F64x2> a, Complex<F64x2> b) const { return shortcut(paired_quotient, a, b); }

  // Finite elements are told apart by the bits of their parts, so that the caller's denormals-are-zero, which
  // reads a subnormal part as zero in the arithmetic, does not change which rule an element takes.
  static Outcome<Complex<double>> rare(Complex<double> a, Complex<double> b) {
    const auto wide_b = converted<long double>(b);
    if (is_regular(a) && is_regular(b)) {
      const auto quotient = over_squared_modulus(extended_product(a, conjugate(b)), wide_b);
      return overflow_if_infinite(converted<double>(quotient));
    }
    if (!has_finite_parts(a) || !has_finite_parts(b) || (is_zero(b.re) && is_zero(b.im))) {
      return {special_quotient_in_order(a, b)};
    }
    if ((is_zero(a.re) && is_zero(a.im)) || is_zero(b.re) || is_zero(b.im)) {
      return {simple_quotient(a, b, is_zero<double>)};
    }
    return {converted<double>(kByReciprocal(converted<long double>(a), wide_b))};
  }
};

struct DoubleDivStrided {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kGroupsPerBlock = 1;
  static constexpr int kBlock = 1;  // one element at a time

  static auto lanes(Complex<F64x2> a, Complex<F64x2> b) {
    constexpr double kLargestPart = just_below(0x1.306fep471);  // about 2^471.25
    return Marked{rounded_parts(paired_quotient(a, b)), immoderate_factors(a, b, kLargestPart)};
  }
  static Outcome<Complex<double>> rare(Complex<double> a, Complex<double> b) { return any_quotient(a, b); }
};

// The same values, without reports, but for the NaN that an undefined quotient shows.
// It reports nothing, so that its blocks may be its groups.
struct DoubleDivFast : DoubleDivStrided {
  static constexpr int kBlock = 2;
  static Complex<double> rare(Complex<double> a, Complex<double> b) {
    return is_special_quotient(a, b) ? special_quotient_in_order(a, b) : any_quotient(a, b).value;
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Div, BINARY, (EX, HA, 1111.0, FloatDiv, FloatDivStrided))
QOX_VYX_FUNCTION(z, Div, BINARY, (EX, HA, 1111.0, DoubleDivHigh, DoubleDivStrided),
                 (H8, EP, 12.22, DoubleDivFast))
