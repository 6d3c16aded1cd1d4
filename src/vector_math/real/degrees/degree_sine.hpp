// What the sine and the cosine of degrees share: above all, polynomials for the sine of about -90 to 90
// degrees. Each gives +0 for either zero.
#pragma once

#include "vector_math/real/degrees/degree_reduction.hpp"
#include "vector_math/real/degrees/degree_special_cases.hpp"
#include "vector_math/real/trig_common/sine_table_eval.hpp"

namespace qox::vm {

// (sin y - y) / y^3 in powers of y^2, with y in radians.
inline constexpr double kFloatHighSine[] = {-0.16666666626149496, 0.008333331108596777,
                                            -0.0001984086820906706, 2.752538438200725e-06,
                                            -2.3888908529596174e-08};
inline constexpr float kFloatLowSine[] = {-0.166666597f, 0.00833306555f, -0.000198095731f, 2.60575825e-06f};
inline constexpr double kDoubleEnhancedSine[] = {-0.16666658839437162, 0.008333046645248707,
                                                 -0.0001980808536178708, 2.6022725384503947e-06};

template <Simd V>
inline V sine_by_radians(V degrees, const auto& coefficients) {
  const V y = degrees * kDegree<V>.rounded, z = y * y;
  return horner(z, coefficients) * z * y + y;
}

// The polynomial of double low accuracy, in degrees. Where the sine rounds to 1 it could overshoot, so there
// the caller clears `below_peak`: that leaves only the linear term, about pi/2, and cuts it to 1.
inline F64x2 sine_by_degrees(F64x2 degrees, Mask<double> below_peak) {
  constexpr double kOdd[] = {-8.86096155701298e-07,  1.3496016231632278e-11, -9.78838486158418e-17,
                             4.1412674151785006e-22, -1.146820104881528e-27, 2.2393530017516324e-33,
                             -3.246532112681558e-39, 3.520145721942178e-45};
  const F64x2 z = zero_unless(below_peak, degrees * degrees);
  const U64x2 kept = std::bit_cast<U64x2>(below_peak) | ~kFractionMask<double>;
  return horner(z, kOdd) * z * degrees + from_bits(to_bits(degrees * kDegree<double>.rounded) & kept);
}

// For the table of double high accuracy, given a reduced angle.
inline GridAngle<F64x2> degrees_on_grid(F64x2 x) {
  return to_radians(nearest_degree_node(x), kDegree<double>);
}

// Up to here a float's nearest multiple of 180, and of 90, is a float.
inline constexpr float kFloatHalfTurnBound = 0x1p24f + 90;

}  // namespace qox::vm
