// Negative binomial variates by rejection, for modes from 100 on. The hat is a rectangle between the points
// of inflection, a trapezoid on each side of it, and two geometric tails. Chords under the mass function
// accept most candidates at once.
#pragma once

#include "statistics/distributions/mass_ratios.hpp"
#include "statistics/distributions/pair_rejection.hpp"
#include "statistics/distributions/scalar_math.hpp"

namespace qox::rng {

// f(k) = Gamma(k + a) / (Gamma(a) k!) p^a q^k
struct NegativeBinomial {
  double a, p, q = 1 - p;

  double mean() const { return (q * a) / p; }

  // The mode is the integer part of this.
  template <class T = double>
  T real_mode() const {
    return static_cast<T>((static_cast<T>(q) * static_cast<T>(a - 1)) / p);
  }

  // k f(k) / f(k - 1)
  double growth_to(double k) const { return (k + (a - 1)) * q; }
  // (k + 1) f(k + 1) / f(k)
  double growth_from(double k) const { return (k + a) * q; }

  // ln f(k) up to a constant, by Stirling's series: that of ln Gamma(k + a) enters with its sign and that of
  // ln k! against it. The series then errs by 5e-20 in ln f(265) - ln f(200) at a = 201, p = 0.5; with the
  // series of ln k! added and one of all-positive terms taken off at k + a - 1, it would err by 1.5e-4.
  double ln_mass(double k) const {
    if (k == 0) return ln_mass(1) - scalar::ln(a * q);
    const auto series = [](double x) {
      const double inverse = 1 / x, square = inverse * inverse;
      return ((square * (1.0 / 1260) - 1.0 / 360) * square + 1.0 / 12) * inverse;
    };
    const double b = a - 1;
    return (b * scalar::ln(k + b) + (k + 0.5) * scalar::ln((b * q) * (1 / k) + q)) - series(k) +
           series(k + b);
  }
};

// Where the regions of the hat meet.
struct HatOutline {
  struct Side {
    double inflection;  // the integer next to it, on the outside
    double reach;       // of the tangent there, to where it meets the axis; negative on the left
    double tail_start;
  };
  double mode;
  Side right, left;

  HatOutline(const NegativeBinomial& f, double real_mode) : mode(truncated(real_mode)) {
    const double spread = scalar::sqrt(real_mode / f.p + 0.25);
    const double xr = -scalar::floor(-(real_mode - 0.5 + spread)), xl = truncated(real_mode - 0.5 - spread);
    const double right_reach = (xr + 1) / ((xr + 1) - f.growth_from(xr));
    const double left_reach = f.growth_to(xl) / (xl - f.growth_to(xl));
    right = {xr, right_reach, xr + right_reach};
    left = {xl, left_reach, (xl + 1) + left_reach};
  }

  // A skewed distribution has no room for the left regions. With a huge mode the differences above lose all
  // their bits, and with a huge shape so do those of ln_mass.
  bool suits(const NegativeBinomial& f) const {
    constexpr double kHuge = 0x1p40;
    return left.inflection >= 1 && left.tail_start >= 1 && mode < kHuge && f.a < kHuge;
  }
};

// The set-up is computed in double, and kept in T.
template <class T>
struct HatSetup {
  struct Line {
    T slope, intercept;

    template <class V>
    V at(V x) const {
      return slope * x + intercept;
    }
  };

  // For a u in its range, y = sqrt(area.at(u)) is the hat's height over `height`, at x = origin - reach y.
  struct Trapezoid {
    Line area;
    T origin, reach, height;
    Line chord;
  };

  struct Tail {
    T stretch, start, height_per_u;
  };

  T mode;
  T ends[5];  // of the ranges of u: rectangle, right and left trapezoid, right and left tail
  MassRatios<T, 64> ratios;
  // The test needs more bits of it than a float has, and computes its own: rounded to float it is 513328
  // for 513328.015 at a = 45000, p = 0.5, and every mass beyond 64 from the mode is off by that much in its
  // logarithm.
  T ln_mass_at_mode;
  T total_area, rectangle_start;
  Line right_chord, left_chord;
  Trapezoid right_trapezoid, left_trapezoid;
  Tail right_tail, left_tail;

  void build(const NegativeBinomial& f, const HatOutline& outline);
};

template <class T>
class HatMethod {
 public:
  HatMethod(const HatSetup<T>& setup, const NegativeBinomial& f)
      : setup_(setup), f_(f), ln_mass_at_mode_(f.ln_mass(setup.mode)) {}

  void judge(const Pairs<T>& batch, T* candidates) const;

 private:
  void judge_rectangle(Pairs<T> pairs, T* candidates) const;
  void judge_trapezoid(Pairs<T> pairs, typename HatSetup<T>::Trapezoid trapezoid, T* candidates) const;
  void judge_tail(Pairs<T> pairs, typename HatSetup<T>::Tail tail, T range_start, T* candidates) const;
  void squeeze_and_test(const Pairs<T>& points, auto chord, T* candidates) const;
  void test(const Pairs<T>& points, T* candidates) const;

  const HatSetup<T>& setup_;
  NegativeBinomial f_;
  double ln_mass_at_mode_;
};

}  // namespace qox::rng
