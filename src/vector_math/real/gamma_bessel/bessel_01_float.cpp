// J0, J1, Y0 and Y1 in single precision: shorter fits, evaluated in double and rounded once. The worst error
// found is 0.53 ulp; in Hankel's form 1e-12 of the amplitude comes on top.
#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/bessel_01.hpp"
#include "vector_math/real/gamma_bessel/bessel_log.hpp"
#include "vector_math/real/gamma_bessel/float_shortcut.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_float_tables.hpp"

namespace qox::vm {
namespace {

using enum BesselKind;

constexpr HankelFit<6> kHankel0 = {
    .order = 0,
    .scale = 16,
    .p = {0.9999999999998881, -0.00027465820176677267, 1.7112983319973116e-06, -3.4104901153437065e-08,
          1.3847899772641295e-09, -7.450135147547205e-11},
    .q = {-0.007812499999960542, 1.7881392953001908e-05, -2.1658462610108504e-07, 6.429590713448567e-09,
          -3.4425576930823866e-10, 2.2076545826753104e-11}};

constexpr HankelFit<6> kHankel1 = {
    .order = 1,
    .scale = 16,
    .p = {1.0000000000001223, 0.0004577636703918829, -2.2002420507310627e-06, 4.030749538890429e-08,
          -1.5706775931170401e-09, 8.273800496268804e-11},
    .q = {0.023437499999957187, -2.5033950285320474e-05, 2.6471487882977884e-07, -7.4192234933751264e-09,
          3.8511201935321665e-10, -2.4294211374980044e-11}};

// Below the first of these, float arithmetic is enough for J; below the others, two terms and one.
constexpr float kSmall = 0.25f, kVerySmall = 0x1p-8f, kTiny = 0x1p-27f;

// For kVerySmall <= a < kSmall.
template <class V>
V short_series_j0(V a) {
  const V q = a * a, w = q * q;
  return ((6.773212e-6f * w + 0.015625f) * w + (-0.00043402746f * w - 0.25f) * q) + 1;
}

float small_j0(float a) {
  if (a < kTiny) return 1 - a;
  const float q = a * a;
  if (a < kVerySmall) return (0.0156249935f * q - 0.25f) * q + 1;
  return short_series_j0(a);
}

float small_j1(float a) {
  const float h = a * 0.5f;
  if (a < kTiny) {
    if (a != 0) raise_flags_of(underflow<float>().value);
    return h;
  }
  const float q = h * h;
  if (a < kVerySmall) return ((0.083333336f * q - 0.5f) * q) * h + h;
  const float w = q * q;
  return ((0.00034577856f * w + 0.083333336f) * w + (-0.006944388f * w - 0.5f) * q) * h + h;
}

double j1_of_magnitude(float a) {
  if (a < kSmall) return small_j1(a);
  if (a < kFloatJ1Intervals[0].start) return horner(double{a}, kFloatJ1Quotient) * a;
  if (a < kFloatJ1HankelStart) return horner_in(kFloatJ1Intervals, a);
  return is_infinite(a) ? 0 : hankel_form_of_float<kJ>(kHankel1, a);
}

// Y0 = (2/pi) J0 ln x + an even entire function.
double logarithmic_y0(double x, double ln_x) {
  constexpr double kJ0Tail[] = {-0.24999999999115652, 0.015624999213421071, -0.00043401684486678744,
                                6.73303097314218e-6};
  constexpr double kRegular[] = {-0.07380429510731996, 0.17760601669477516, -0.016073964219800417,
                                 0.0005385732687691895, -9.40193815478286e-6};
  const double w = x * x, log = ln_x * kTwoOverPi<double>;
  return ((horner(w, kJ0Tail) * w) * log + horner(w, kRegular)) + log;
}

// Y1 = (2/pi) (J1 ln x - 1/x) + an odd entire function.
double logarithmic_y1(double x, double ln_x) {
  constexpr double kJ1Quotient[] = {0.4999999999852117,    -0.06249999965933886, 0.0026041653948350296,
                                    -5.425173449359729e-5, 6.770934269676113e-7, -5.3435704443106204e-9};
  constexpr double kRegular[] = {-0.19605709040082156, 0.054348686497547226, -0.002955301475859463,
                                 7.163859954677882e-5, -9.90513691836708e-7, 8.375388093175815e-9};
  const double w = x * x, log = ln_x * kTwoOverPi<double>;
  return ((horner(w, kJ1Quotient) * x) * log - kTwoOverPi<double> / x) + horner(w, kRegular) * x;
}

// Neither form comes near a zero, so the library's quicker logarithm nearly always settles the float.
template <double (*form)(double x, double ln_x)>
float with_logarithm(double x) {
  return round_estimate(form(x, ln_of_positive(x)), [x] { return form(x, bessel_log(x)); });
}

// The roads of fits, where the lanes of a group run side by side. A group of J0 on both of its roads, the
// short series and the fits about the zeros, takes both.
F32x4 j0_by_fits(F32x4 x) {
  const F32x4 a = magnitude(x);
  const Mask<float> short_series = a < kSmall;
  const auto fits = [a] {
    return narrow(horner_in(kFloatJ0Intervals, widen_low(a)), horner_in(kFloatJ0Intervals, widen_high(a)));
  };
  if (!any(short_series)) return fits();
  return all(short_series) ? short_series_j0(a) : select(short_series, short_series_j0(a), fits());
}

F32x4 y0_by_early_fits(F32x4 x) {
  return narrow(horner_in(kFloatY0EarlyIntervals, widen_low(x)),
                horner_in(kFloatY0EarlyIntervals, widen_high(x)));
}

}  // namespace

float bessel_j0(float x) {
  if (!is_finite(x)) return is_nan(x) ? x : 0;
  const float a = magnitude(x);
  if (a < kSmall) return small_j0(a);
  return static_cast<float>(a < kFloatJ0HankelStart ? horner_in(kFloatJ0Intervals, a)
                                                    : hankel_form_of_float<kJ>(kHankel0, a));
}

float bessel_j1(float x) {
  return is_nan(x) ? x : bit_xor(static_cast<float>(j1_of_magnitude(magnitude(x))), sign_of(x));
}

float bessel_y0(float x) {
  if (const auto settled = settle_y(x)) return *settled;
  if (x >= kFloatY0HankelStart) return static_cast<float>(hankel_form_of_float<kY>(kHankel0, x));
  if (x >= kFloatY0Intervals[0].start) return static_cast<float>(horner_in(kFloatY0Intervals, x));
  if (x >= kFloatY0EarlyIntervals[0].start) return static_cast<float>(horner_in(kFloatY0EarlyIntervals, x));
  return with_logarithm<logarithmic_y0>(x);
}

float bessel_y1(float x) {
  if (const auto settled = settle_y(x)) return *settled;
  if (x >= kFloatY1HankelStart) return static_cast<float>(hankel_form_of_float<kY>(kHankel1, x));
  if (x >= kFloatY1Intervals[0].start) return static_cast<float>(horner_in(kFloatY1Intervals, x));
  return with_logarithm<logarithmic_y1>(x);
}

}  // namespace qox::vm

using namespace qox::vm;

using FloatJ0 = AlongRoad<float, bessel_j0, kVerySmall, static_cast<float>(kFloatJ0HankelStart), j0_by_fits>;
using FloatY0 = AlongRoad<float, bessel_y0, static_cast<float>(kFloatY0EarlyIntervals[0].start),
                          static_cast<float>(kFloatY0Intervals[0].start), y0_by_early_fits, false>;

QOX_VYX_FUNCTION(s, J0, UNARY, (EX, HA, 40.0, FloatJ0))
QOX_VYX_FUNCTION(s, J1, UNARY, (EX, HA, 1.0, EachElement<float, bessel_j1>))
QOX_VYX_FUNCTION(s, Y0, UNARY, (EX, HA, 1.0, FloatY0))
QOX_VYX_FUNCTION(s, Y1, UNARY, (EX, HA, 1.0, EachElement<float, bessel_y1>))
