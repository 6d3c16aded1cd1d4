// The arc cosine and the arc sine.
#include <qox/vector_math/inverse_trig.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/inverse_trig/angles.hpp"
#include "vector_math/real/inverse_trig/asin_core.hpp"

namespace qox::vm {
namespace {

// ---- p(y) = asin(sqrt(y))/sqrt(y) - 1, in full precision and in half ----

F32x4 full_polynomial(F32x4 y) {
  constexpr float kSeries[] = {0.166667923f, 0.0749436766f, 0.0455576926f, 0.0238239374f, 0.0426903032f};
  return asin_series(y, kSeries) * y;
}

F64x2 full_polynomial(F64x2 y) {
  constexpr double kSeries[] = {0.1666666666666473,   0.07500000000425497,   0.04464285677580543,
                                0.030381960865917483, 0.022371723076271322,  0.01736016508782006,
                                0.013881175183171264, 0.012193412839768863,  0.006431771759956202,
                                0.01977260036715805,  -0.016582846167623556, 0.03214361600781685};
  return asin_series(y, kSeries) * y;
}

F32x4 short_polynomial(F32x4 y) {
  constexpr float kFit[] = {3.18006023e-05f, 0.164515287f, 0.0960820764f};
  return horner(y, kFit);
}

F64x2 short_polynomial(F64x2 y) {
  constexpr double kSeries[] = {0.16666656768980395,  0.07500612269391885,  0.04450169698102671,
                                0.031911494806822795, 0.014101564261929104, 0.03793606048822283};
  return horner_in_pairs(y, kSeries) * y;
}

// ---- Arc cosine: pi/2 - asin x below 1/2; beyond, acos |x| or pi less that ----

// Blocks of 16 floats or 8 doubles; at high accuracy of 8 floats, but for 16 in the strided kernel.
template <class T>
struct Acos {
  using V = Vec<T>;
  static constexpr int kBlock = by_precision<T>(16, 8);

  static Mask<T> special(V x) { return ~(magnitude(x) <= 1); }
  static Outcome<T> rare(T x) { return outside_unit_interval(x); }

  // Either part of pi/2, 0 or pi, given that part of pi.
  static V base_angle(V x, Mask<T> big, T pi) {
    return select(big, zero_unless(x < 0, splat(pi)), splat(pi / 2));
  }
};

// Worst errors found: 0.80 ulp in float, 0.84 in double.
template <class T>
struct AcosHigh : Acos<T> {
  using V = Vec<T>;
  static constexpr int kBlock = 8, kStridedBlock = by_precision<T>(16, 8);

  static V lanes(V x) {
    const auto [size, z, y, big] = reduce_for_asin(x);
    const auto root = twice_root_in_parts(z);
    const V head = select(big, root.head, -size), excess = zero_unless(big, root.excess);
    const V base_lo = bit_xor(Acos<T>::base_angle(x, big, kStraightAngle<T>.lo), sign_of(x));
    const V sum = ((head - excess) * full_polynomial(y) + (base_lo - excess)) + head;
    return bit_xor(sum, sign_of(x)) + Acos<T>::base_angle(x, big, kStraightAngle<T>.hi);
  }
};

// The same with everything in one part.
template <class T, Vec<T> polynomial(Vec<T>)>
struct AcosPlain : Acos<T> {
  static Vec<T> lanes(Vec<T> x) {
    const auto [size, z, y, big] = reduce_for_asin(x);
    const Vec<T> leading = bit_xor(select(big, twice_root(z), -size), sign_of(x));
    return (leading * polynomial(y) + leading) + Acos<T>::base_angle(x, big, kStraightAngle<T>.hi);
  }
};

using FloatAcosLow = AcosPlain<float, full_polynomial>;      // worst error found: 1.3 ulp
using FloatAcosFast = AcosPlain<float, short_polynomial>;    // a relative 3.2e-5
using DoubleAcosFast = AcosPlain<double, short_polynomial>;  // a relative 1.0e-9

// ---- Arc sine: the series below 1/2, and pi/2 - acos |x| beyond. A NaN passes through the series. ----

template <class T>
struct Asin {
  static constexpr int kGroupsPerBlock = 4;  // the chains of four groups overlap best
  static Mask<T> special(Vec<T> x) { return magnitude(x) > 1; }
  static Outcome<T> rare(T x) { return outside_unit_interval(x); }
};

// Worst errors found: 0.77 ulp in float, 0.87 in double. Blocks of 8 elements, and of 16 floats in the
// strided kernel.
template <class T>
struct AsinHigh : Asin<T> {
  using V = Vec<T>;
  static constexpr int kBlock = 8, kStridedBlock = by_precision<T>(16, 8);

  static V lanes(V x) {
    const auto [size, z, y, big] = reduce_for_asin(x);
    const auto [head, excess] = twice_root_in_parts(z);
    const V hi = kRightAngle<T>.hi - head;
    const V lo = ((kRightAngle<T>.hi - hi) - head) + (excess + kRightAngle<T>.lo);
    const V small_terms = select(big, excess - head, size) * full_polynomial(y) + zero_unless(big, lo);
    return bit_xor(small_terms + select(big, hi, size), sign_of(x));
  }
};

// In the double kernel's written order of operations the NaN of a NaN argument meets the square root's
// estimate first, so that its result carries the estimate's NaN: the argument's, quieted and cut to the
// estimate's 12 fraction bits. The compiler may swap the operands of the lanes' sums and products, and with
// them which NaN comes out, so a NaN lane is finished here instead.
struct DoubleAsinHigh : AsinHigh<double> {
  static Mask<double> special(F64x2 x) { return ~(magnitude(x) <= 1); }
  static Outcome<double> rare(double x) {
    if (is_nan(x)) return {leading_bits<13>(x + x)};
    return outside_unit_interval(x);
  }
};

template <class T, Vec<T> polynomial(Vec<T>)>
struct AsinPlain : Asin<T> {
  static Vec<T> lanes(Vec<T> x) {
    const auto [size, z, y, big] = reduce_for_asin(x);
    const Vec<T> leading = select(big, -twice_root(z), size);
    const Vec<T> angle = (leading * polynomial(y) + leading) + zero_unless(big, splat(kRightAngle<T>.hi));
    return bit_xor(angle, sign_of(x));
  }
};

// Worst error found: 2.3 ulp. This short chain runs fastest two groups at a time, in blocks of 16.
struct FloatAsinLow : AsinPlain<float, full_polynomial> {
  static constexpr int kGroupsPerBlock = 2;
  static constexpr int kBlock = 16;
};
using DoubleAsinFast = AsinPlain<double, short_polynomial>;  // a relative 1.0e-9

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Acos, UNARY, (H8, LA, 5.449, FloatAcosLow), (H8, HA, 10.686, AcosHigh<float>),
                 (H8, EP, 4.459, FloatAcosFast))
QOX_VYX_FUNCTION(d, Acos, UNARY, (H8, HA, 29.011, AcosHigh<double>), (H8, EP, 16.255, DoubleAcosFast))
QOX_VYX_FUNCTION(s, Asin, UNARY, (H8, LA, 5.106, FloatAsinLow), (EX, HA, 10.36, AsinHigh<float>))
QOX_VYX_FUNCTION(d, Asin, UNARY, (H8, HA, 28.559, DoubleAsinHigh), (H8, EP, 15.749, DoubleAsinFast))
