#include "vector_math/complex/arithmetic/products.hpp"

#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {
namespace {

// Multiplying by 2^kLift makes every subnormal number normal.
constexpr int kLift = 53;
constexpr int kLeastNormalExponent = 1 - kExponentBias<double>;

int exponent_of(double x) { return biased_exponent(x) - kExponentBias<double>; }

// x * 2^exponent for an exponent just below the normal range, rounded once.
double onto_subnormal_grid(double x, int exponent) {
  return (x * power_of_two<double>(exponent + kLift)) * power_of_two<double>(-kLift);
}

}  // namespace

Scaled<double> separate_exponent(double x) {
  constexpr int kExponentOfZero = -10000;
  if (x == 0) return {0, kExponentOfZero};
  const int lift = biased_exponent(x) == 0 ? kLift : 0;
  const double normal = x * power_of_two<double>(lift);
  return {with_sign_of(mantissa_of(normal), x), exponent_of(normal) - lift};
}

Scaled<Pair<double>> scaled_sum_of_products(double u, double v, double w, double x) {
  const auto su = separate_exponent(u), sv = separate_exponent(v);
  const auto sw = separate_exponent(w), sx = separate_exponent(x);
  const int first = su.exponent + sv.exponent, second = sw.exponent + sx.exponent;
  if (first > second + kNegligibleBinades) return {two_product(su.value, sv.value), first};
  if (second > first + kNegligibleBinades) return {two_product(sw.value, sx.value), second};
  const double aligned = sx.value * power_of_two<double>(second - first);
  return {paired_sum_of_products(su.value, sv.value, sw.value, aligned), first};
}

double nearest_double(Scaled<Pair<double>> x) {
  if (x.value.hi == 0) return x.value.hi;
  const auto [head, rest] = veltkamp_split(x.value.hi);
  const double tail = x.value.lo + rest, sum = head + tail;
  const double to_unit = power_of_two<double>(-exponent_of(sum)), mantissa = sum * to_unit;
  const int exponent = x.exponent + exponent_of(sum);

  if (exponent > kExponentBias<double>) return opaque(mantissa * 0x1p1023) * 0x1p1023;
  if (exponent >= kLeastNormalExponent) return mantissa * power_of_two<double>(exponent);
  // So close to the normal range, rounding the rounded sum again would show. The short head lies on the
  // subnormal grid, which leaves the tail's rounding the only one.
  if (exponent >= kLeastNormalExponent - 13) {
    return onto_subnormal_grid(head * to_unit, exponent) + onto_subnormal_grid(tail * to_unit, exponent);
  }
  if (exponent >= kLeastNormalExponent - kLift) return onto_subnormal_grid(mantissa, exponent);
  return opaque(mantissa * kSmallestNormal<double>) * kSmallestNormal<double>;
}

}  // namespace qox::vm
