#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/long_double/series.hpp"

namespace qox::vm::extended {
namespace {

constexpr Split kHalfPi = {1.5707963267341256, 6.07710050650619260147e-11L};

// A multiple of pi, with the inexact flag.
Extended inexact(Extended angle) { return angle - opaque(kTiny); }

// ---- Arc tangent ----

constexpr ShortSeries kShortAtan = {{-18, -12},
                                    -0.333333333329695354535L,
                                    {-0.333333333333332792109L, 0.199999984034471144019L},
                                    {-0.333333333333333332611L, 0.199999999999956354658L,
                                     -0.142857141593942056805L, 0.111093773327547280224L}};

// An eighth of the circle: the table's row on its axis, and the direction in which its angles run from there.
struct Octant {
  int axis, direction;
};
constexpr Octant kOctants[2][2] = {{{0, 1}, {256, -1}}, {{512, -1}, {256, 1}}};  // by x < 0 and |y| >= |x|

// The angle at the slope p/q <= 1 from the octant's axis. With c the nearest multiple of 1/128,
// atan(p/q) = atan c + atan u, where u = (p - c q)/(q + c p).
inline Extended angle_in(Octant octant, Extended p, Extended q) {
  auto [steps, count] = nearest_integer(p / q * 128);
  // At 64 bits the shifter rounds to an integer and the quotient cannot pass 1, so in any rounding there are
  // at most 128 steps, and the count, the low bits of the same sum, equals them. A caller's shorter x87
  // precision rounds to a multiple of 2^11 (of 2^40 at 24 bits), and upward that is 2048 steps or more for
  // every slope, a row far outside the table. There the steps are taken by truncation instead, which no
  // rounding mode moves, and which stays within 0 to 128.
  if (steps > 128) [[unlikely]] {
    count = static_cast<int>(p / q * 128 + 0.5f);
    steps = count;
  }
  const Extended c = steps / 128;
  const auto [p_hi, p_lo] = split<16>(p);
  const auto [q_hi, q_lo] = split<16>(q);
  const Split u = quotient({p_hi - c * q_hi, p_lo - c * q_lo}, {q_hi + c * p_hi, q_lo + c * p_lo});
  const Extended tail = u.lo + odd_correction(sum_of(u), kShortAtan.four_terms);
  const Split base = widened(qox_vyx_core_atanl_table_128[octant.axis + octant.direction * count]);
  return rounded_sum(base, {u.hi * octant.direction, tail * octant.direction});
}

// The angle of (x, |y|) if either is zero or infinite.
[[gnu::cold]] Extended limiting_angle(Extended y, Extended x) {
  constexpr Extended kThreeQuartersPi = 2.35619449019234492894L;
  if (magnitude(y) == kInf && magnitude(x) == kInf) return inexact(x > 0 ? kPi / 4 : kThreeQuartersPi);
  if (y == 0 || magnitude(x) == kInf) return is_negative(x) ? inexact(kPi) : 0;
  return inexact(kPi / 2);
}

// The angle of (x, |y|) for finite parts other than zero.
inline Extended upper_angle(Extended y, Extended x) {
  const Extended sides[] = {magnitude(y), magnitude(x)};
  const bool steep = sides[0] >= sides[1];
  const Octant octant = kOctants[is_negative(x)][steep];
  Extended p = sides[steep], q = sides[!steep];

  // Scaling keeps the splits from overflowing and their products from underflowing.
  constexpr int kSafeExponent = 8192;
  if (exponent_of(q) <= -kSafeExponent || exponent_of(p) >= kSafeExponent) [[unlikely]] {
    const Extended scale = two_to(q < 1 ? kSafeExponent : -kSafeExponent);
    p *= scale;
    q *= scale;
  }

  const int gap = exponent_of(q) - exponent_of(p);
  if (gap > -kNegligibleExponent) return octant.axis == 0 ? p / q : inexact(kPi * (octant.axis / 512.0f));
  if (gap <= 12 || octant.axis == 0) return angle_in(octant, p, q);

  // Beside pi/2 or pi the rounding of so small a slope does not show.
  const Extended slope = p / q * octant.direction;
  const Split axis = widened(qox_vyx_core_atanl_table_128[octant.axis]);
  return axis.hi + (axis.lo + (slope + odd_correction(slope, kShortAtan.four_terms)));
}

// ---- Arc sine ----

constexpr ShortSeries kShortAsin = {{-18, -12},
                                    0.166666666667775113339L,
                                    {0.166666666666666572779L, 0.0750000040537480133079L},
                                    {0.166666666666666666631L, 0.0750000000000043151883L,
                                     0.0446428569531548110096L, 0.0303854117818605537015L}};

constexpr HeadedSeries<12> kAsinToQuarter = {
    {0.1666259765625f, 0},
    {4.06901041666666663303e-5L, 0.0750000000000000002873L, 0.0446428571428570438917L,
     0.0303819444444622638110L, 0.0223721590889941938293L, 0.0173527645552622019631L,
     0.0139648376392693513199L, 0.0115519938873575384299L, 0.00975743993374799332308L,
     0.00845075712751872998491L, 0.00675513405422782645141L, 0.00934234897347084646755L}};

constexpr HeadedSeries<18> kAsinToHalf = {
    {0.1666259765625f, 0.07501220703125f},
    {4.06901041666666633590e-5L, -1.22070312499984423198e-5L, 0.0446428571428568509986L,
     0.0303819444444733467781L, 0.0223721590891640486584L, 0.0173527644929867327578L,
     0.0139648417875750845445L, 0.0115518409316051527185L, 0.00976100111810491479191L,
     0.00839733360299764668462L, 0.00725107094985918747724L, 0.00686021854846700979537L,
     0.00362588768748366428122L, 0.0132884612089907617238L, -0.0182817369576324915235L,
     0.0495216777044424776031L, -0.0533170541072065971587L, 0.0407807069621005140489L}};

// For |x| <= 1/2.
Split asin_series(Split x) {
  return magnitude(sum_of(x)) < 0.25f ? kAsinToQuarter.odd(x) : kAsinToHalf.odd(x);
}

// acos a = 2 asin(sqrt((1 - a)/2)) for 1/2 <= a < 1.
Split acos_near_one(Extended a) {
  const auto [head, tail] = asin_series(refined_root(split<32>((1 - a) * 0.5f)));
  return {2 * head, 2 * tail};
}

}  // namespace

Extended atan(Extended x) {
  const int exponent = exponent_of(x);
  if (exponent < -7) return kShortAtan.odd(x);
  if (is_nan_pattern(x) || is_unordered(x)) return x;

  const Extended a = magnitude(x);
  if (exponent < 0) return negated_if(is_negative(x), angle_in(kOctants[0][0], a, 1));
  if (exponent < 11) return negated_if(is_negative(x), angle_in(kOctants[0][1], 1, a));
  if (exponent >= 65) return negated_if(is_negative(x), inexact(kPi / 2));
  // Here pi/2 is the table's row, whose tail is a double: a few results lie a unit from those with kHalfPi.
  const Extended slope = -1 / a;
  const Split half_pi = widened(qox_vyx_core_atanl_table_128[256]);
  return negated_if(is_negative(x),
                    (half_pi.lo + (slope + odd_correction(slope, kShortAtan.two_terms))) + half_pi.hi);
}

[[gnu::flatten]] Extended atan2(Extended y, Extended x) {
  if (is_unordered(y) || is_unordered(x)) return y * x;
  const bool limiting =
      y == 0 || x == 0 || exponent_of(y) == kNonFiniteExponent || exponent_of(x) == kNonFiniteExponent;
  return times_sign_of(y, limiting ? limiting_angle(y, x) : upper_angle(y, x));
}

[[gnu::flatten]] Extended asin(Extended x) {
  if (exponent_of(x) < -7) return kShortAsin.odd(x);
  if (exponent_of(x) < -1) return sum_of(asin_series(split<12>(x)));
  if (is_nan_pattern(x) || is_unordered(x)) return x;
  const Extended a = magnitude(x);
  if (a > 1) return kNan;
  return negated_if(is_negative(x), a == 1 ? inexact(kPi / 2) : rounded_sum(kHalfPi, -acos_near_one(a)));
}

[[gnu::flatten]] Extended acos(Extended x) {
  if (exponent_of(x) < kNegligibleExponent) return (kHalfPi.lo - x) + kHalfPi.hi;
  if (exponent_of(x) < -7) return (kHalfPi.lo - kShortAsin.odd(x)) + kHalfPi.hi;
  if (exponent_of(x) < -1) return rounded_sum(kHalfPi, -asin_series(split<12>(x)));
  if (is_nan_pattern(x) || is_unordered(x)) return x;
  if (magnitude(x) >= 1) return x == 1 ? 0 : x == -1 ? inexact(kPi) : kNan;
  const Split angle = acos_near_one(magnitude(x));
  return x > 0 ? sum_of(angle) : rounded_sum({2 * kHalfPi.hi, 2 * kHalfPi.lo}, -angle);
}

}  // namespace qox::vm::extended
