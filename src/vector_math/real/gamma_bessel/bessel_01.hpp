// The Bessel functions J and Y of orders 0 and 1, for any argument. They raise no flag for a zero, negative
// or infinite argument, and hand a NaN back unquieted.
#pragma once

#include <optional>

#include "common/approximation.hpp"
#include "vector_math/real/gamma_bessel/bessel_phase.hpp"

namespace qox::vm {

float bessel_j0(float x);
float bessel_j1(float x);
float bessel_y0(float x);
float bessel_y1(float x);

double bessel_j0(double x);
double bessel_j1(double x);
double bessel_y0(double x);
double bessel_y1(double x);

// The value of Y, of any order from 0 up, unless x is positive and finite.
template <class T>
inline std::optional<T> settle_y(T x) {
  if (is_nan(x)) return x;
  if (x == 0) return -kInfinity<T>;
  if (x < 0) return kQuietNan<T>;
  if (is_infinite(x)) return 0;
  return {};
}

// P and Q/u of Hankel's form as polynomials in u^2, where u = scale/a.
template <int terms>
struct HankelFit {
  int order;
  double scale;
  double p[terms], q[terms];
};

// The amplitude is the root of 2/pi times the reciprocal of a. Above about 2.9e307 that product is
// subnormal and short of bits, and the quotient of two roots serves instead.
template <BesselKind kind, int terms>
inline double hankel_form(const HankelFit<terms>& fit, double a) {
  const double reciprocal = 1 / a, u = fit.scale * reciprocal, w = u * u;
  const double scaled = kTwoOverPi<double> * reciprocal;
  const double amplitude = scaled >= kSmallestNormal<double> ? square_root(scaled) : hankel_amplitude(a);
  return hankel_form<kind>(fit.order, a, horner(w, fit.p), u * horner(w, fit.q), amplitude);
}

// The same for a float a, where 2/(pi a) is a normal double and one root of it serves.
template <BesselKind kind, int terms>
inline double hankel_form_of_float(const HankelFit<terms>& fit, float a) {
  const double reciprocal = 1 / double{a}, u = fit.scale * reciprocal, w = u * u;
  return hankel_form<kind>(fit.order, a, horner(w, fit.p), u * horner(w, fit.q),
                           square_root(reciprocal * kTwoOverPi<double>));
}

// The algorithm of a kernel that only calls one of these.
template <class T, T (*function)(T)>
struct EachElement {
  static T element(T x) { return function(x); }
};

// The algorithm of a kernel that runs the groups whose lanes all lie on one road of `function`, where the
// chains of a polynomial are long, side by side in SIMD arithmetic with the very same operations. `road`
// gives their results. The road runs from `start` up to, but not including, `end`: in |x| if the function
// is even or odd, and otherwise in x, so that no negative x lies on it.
template <class T, T (*function)(T), T start, T end, auto road, bool in_magnitude = true>
struct AlongRoad : EachElement<T, function> {
  // By the bits, since comparisons of NaNs would raise a flag.
  static Mask<T> special(Vec<T> x) {
    return outside(in_magnitude ? magnitude(x) : x, start, from_bits(to_bits(end) - 1));
  }
  static Vec<T> lanes(Vec<T> x) { return road(x); }
};

}  // namespace qox::vm
