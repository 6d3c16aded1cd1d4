#include "vector_math/real/degrees/degree_special_cases.hpp"

#include <algorithm>

#include "vector_math/real/degrees/degree_reduction.hpp"
#include "vector_math/real/degrees/generated/degree_tables.hpp"

namespace qox::vm {
namespace {

// A number below 2^20 in magnitude that is |x| modulo 360.
double small_residue(double x) { return without_most_turns(splat(magnitude(x)))[0]; }

// The sine of |x| + offset degrees, for an integer x. Its zeros are positive.
double whole_degree_sine(double x, int offset) {
  const int residue = (static_cast<int>(small_residue(x)) + offset) % 360;
  const int degrees = residue < 0 ? residue + 360 : residue;
  const double size = kSineOfWholeDegrees[std::min(degrees % 180, 180 - degrees % 180)];
  return degrees > 180 ? -size : size;
}

// For 0 to 90 degrees: sin(B + z) = sin B cos z + cos B sin z about the nearest even degree B.
double first_quadrant_sine(double degrees) {
  // In powers of z^2, with z in degrees: (sin z / (pi/180) - z) / z^3 and (cos z - 1) / z^2.
  constexpr double kSine[] = {-5.076956996445143e-05, 7.732647703125987e-10, -5.6083314082044215e-15,
                              2.3727714484388734e-20};
  constexpr double kCosine[] = {-0.0001523087098933543, 3.866323851562994e-09, -3.925831985743095e-14,
                                2.135494303594986e-19};
  const int row = (static_cast<int>(degrees) + 1) / 2;
  const auto [sine, slope] = kEvenDegreeNodes[row];
  const double z = degrees - 2 * row, square = z * z;
  const double cos_minus_one = horner_in_pairs(square, kCosine) * square;
  const double sin_minus_z = horner_in_pairs(square, kSine) * (z * square);

  const auto [z_hi, z_lo] = truncating_split<29>(z);
  const auto [leading, error] = fast_two_sum(sine.hi, z_hi * slope.hi);
  const double curved = cos_minus_one * sine.hi + ((slope.hi + slope.lo) * sin_minus_z + sine.lo);
  return ((z * slope.lo + (z_lo * slope.hi + curved)) + error) + leading;
}

}  // namespace

double sine_of_whole_degrees(double x) { return bit_xor(whole_degree_sine(x, 0), sign_of(x)); }

double cosine_of_whole_degrees(double x) { return whole_degree_sine(x, 90); }

double sine_of_many_degrees(double x) {
  const auto [rest, parity] = without_half_turns(splat(small_residue(x)));
  if (rest[0] == 0) return sign_of(x);
  const double sign = bit_xor(bit_xor(rest[0], parity[0]), x);
  return with_sign_of(first_quadrant_sine(magnitude(rest[0])), sign);
}

// x pi/180, scaled so that the low part does not underflow.
double sine_of_tiny_degrees(double x) {
  constexpr double kScale = 0x1p120;
  const double whole = magnitude(x) * kScale, head = leading_bits<21>(magnitude(x)) * kScale;
  const double hi = head * kDegree<double>.head;
  const double lo = whole * kDegree<double>.tail + (whole - head) * kDegree<double>.head;
  const double product = (lo + hi) / kScale;
  return with_sign_of(biased_exponent(product) != 0 ? product : hi / kScale + lo / kScale, x);
}

}  // namespace qox::vm
