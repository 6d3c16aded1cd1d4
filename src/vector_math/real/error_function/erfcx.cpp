// erfcx(x) = exp(x^2) erfc(x). For x >= 0 it is a polynomial in x or 1/x on each of four intervals, and for
// x < 0 it is 2 exp(x^2) - erfcx(-x). Worst errors found: 0.97 and 0.93 ulp.
#include <numbers>

#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/erfcx_coefficients.hpp"
#include "vector_math/real/error_function/generated/erfcx_powers.hpp"
#include "vector_math/real/error_function/truncated_products.hpp"
#include "vector_math/real/exp_log/table_free.hpp"

namespace qox::vm {
namespace {

// ---- Positive arguments ----

template <class T>
constexpr T kInverseRootPi = std::numbers::inv_sqrtpi_v<T>;

// From here on erfcx(a) is 1 / (sqrt(pi) a).
template <class T>
constexpr T kAsymptotic = by_precision<T>(0x1p64f, 0x1p512);

// That limit, from the rounded quotient. In single precision the errors of the quotient and of the constant
// are taken out.
inline F64x2 asymptote(F64x2, F64x2 quotient) { return quotient; }

inline F32x4 asymptote(F32x4 a, F32x4 quotient) {
  constexpr float kErrorOfConstant = -5.19642533e-08f;
  const F32x4 finite = min(a, splat(kLargestFinite<float>));
  const F32x4 correction = division_remainder(kInverseRootPi<float>, finite, quotient) + kErrorOfConstant;
  // The splits would cut the payload of a NaN.
  return zero_unless(a == finite, correction) * quotient + quotient;
}

// An interval's polynomial at z + z_lo. Its last two steps carry their rounding errors.
template <class V>
inline Pair<V> interval_polynomial(const auto& row, V z, V z_lo) {
  const Pair<V> constant = {row[1], row[2]}, linear = {row[3], row[4]};
  const V from_cubic = horner_chain<1, 6>(z, row);
  const V from_square = from_cubic * z + row[5];

  const auto [product, product_error] = product_with_error(z, from_square);
  const V sum = product + linear.hi;
  const V from_linear = ((product - (sum - linear.hi)) + product_error) + sum;
  const V from_linear_lo = (z_lo * from_cubic * z + linear.lo) + z_lo * from_square;

  const auto [head, error] = multiply_add(z, from_linear, constant.hi);
  return {head, ((from_linear_lo * z + constant.lo) + z_lo * from_linear) + error};
}

// erfcx(a) for a >= 0. It has a low part only below 1, where the reflection cancels enough to need one.
template <class V, class T = Lane<V>>
inline Pair<V> erfcx_of_magnitude(V a) {
  constexpr auto kIntervals = by_precision<T>(kErfcxIntervalsFloat, kErfcxIntervalsDouble);
  const V clamped = min(max(a, splat(T{0.5})), splat(T{4}));
  const auto row = gather(kIntervals, (to_bits(clamped) - to_bits(T{0.5})) >> kFractionBits<T>);
  const V centre = row[0];

  const Mask<V> small = a < T{1}, moderate = a < kAsymptotic<T>;
  const V quotient = select(moderate, splat(T{1}), splat(kInverseRootPi<T>)) / a;
  const V variable = select(small, a, quotient);
  const V z = variable - centre;
  const V z_lo = select(small, a - (centre + z), division_remainder(T{1}, a, variable) * quotient);

  const Pair<V> polynomial = interval_polynomial(row, z, z_lo);
  V beyond_one = rounded_product(Pair{variable, z_lo}, polynomial);
  if (!all(moderate)) [[unlikely]]
    beyond_one = select(moderate, beyond_one, asymptote(a, quotient));
  return {select(small, polynomial.hi, beyond_one), zero_unless(small, polynomial.lo)};
}

// ---- Negative arguments ----

// exp(s) = 2^k exp(r) with |r| <= ln2/2.
inline Pair<F32x4> exp_of_pair(Pair<F32x4> s) {
  constexpr float kShifter = 0x1.8p23f + kExponentBias<float>;  // leaves the exponent field of 2^k
  constexpr float kExpm1OverR[] = {1.0f,           0.5f,         0.166666672f,   0.0416662171f,
                                   0.00833324902f, 0.001394858f, 0.000199241709f};
  constexpr float kExpm1AtZero = -4.04501987e-11f;

  const F32x4 shifted = s.hi * std::numbers::log2e_v<float> + kShifter;
  const F32x4 k = shifted - kShifter;
  const F32x4 scale = from_bits(to_bits(shifted) << kFractionBits<float>);
  const auto [r, r_lo] = fast_two_sum(s.hi - k * kFloatLn2Parts.hi, s.lo - k * kFloatLn2Parts.lo);
  const F32x4 ratio = horner(r, kExpm1OverR);
  const auto [head, error] = multiply_add(r * scale, ratio, scale);
  return {head, (r_lo * ratio + kExpm1AtZero) * scale + error};
}

// exp(s) = 2^k exp(r) with k a multiple of 1/8 and |r| <= ln2/16.
inline Pair<F64x2> exp_of_pair(Pair<F64x2> s) {
  constexpr Pair<double> kLn2 = {0.6931471805601177, -1.7239444525614835e-13};  // k times the head is exact
  // The sum with this ends in the exponent field of 2^k and three bits of eighths.
  constexpr double kShifter = 0x1.8p49 + kExponentBias<double>;
  constexpr double kExpm1OverR[] = {1.0,
                                    0.500000000000041,
                                    0.1666666666666792,
                                    0.041666666557465246,
                                    0.008333333312706328,
                                    0.0013889819853390552,
                                    0.00019842562849466176};

  const F64x2 shifted = s.hi * std::numbers::log2e + kShifter;
  const F64x2 k = shifted - kShifter;
  const auto [fraction, relative_error] = gather(kEighthPowersOfTwo, to_bits(shifted) & 7);
  const F64x2 scale = from_bits(to_bits(shifted) << (kFractionBits<double> - 3) ^ fraction);
  const F64x2 r = (k * -kLn2.lo + s.lo) + (s.hi - k * kLn2.hi);
  return multiply_add(scale, horner(r, kExpm1OverR) * r + from_bits(relative_error), scale);
}

// erfcx(-a) from erfcx(a).
template <class V, class T = Lane<V>>
inline V reflect(V a, Pair<V> positive) {
  constexpr T kLastFinite = by_precision<T>(9.38241386f, 26.62873571375149);
  const Pair<V> power = exp_of_pair(product_with_error(a, a));
  const V doubled = power.hi + power.hi;
  const V half_of_low_parts = power.lo - positive.lo * T{0.5};

  const V head = doubled - positive.hi;
  const V taken = doubled - head;
  const V error = positive.hi - ((doubled - (head + taken)) + taken);
  const V result = ((half_of_low_parts + half_of_low_parts) - error) + head;
  return select(a <= kLastFinite, result, splat(kInfinity<T>));
}

struct Erfcx {
  template <Simd V>
  static V lanes(V x) {
    const Pair<V> positive = erfcx_of_magnitude(magnitude(x));
    const V result = positive.hi + positive.lo;
    const Mask<V> negative = x < Lane<V>{0};
    if (!any(negative)) return result;
    return select(negative, reflect(zero_unless(negative, -x), positive), result);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Erfcx, UNARY, (EX, HA, 1.0, Erfcx))
QOX_VYX_FUNCTION(d, Erfcx, UNARY, (EX, HA, 1.0, Erfcx))
