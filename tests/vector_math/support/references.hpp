// Double-precision references for float functions, with which the long survey screens every float, and a
// check of them against the oracle. A reference must be good to far better than a float unit everywhere.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "vector_math/support/harness.hpp"

namespace qox::test {

// The sine, cosine and tangent of angles in a unit of which a quarter turn is `quarter`. A float is exact in
// double, and so are its remainder by a full turn and the reflections below, which bring it into the first
// quarter turn; there the library's functions are good to a unit or so of a double, relative, even where the
// result is tiny.
class AngleUnit {
 public:
  constexpr AngleUnit(double quarter, double radians) : quarter_(quarter), radians_(radians) {}

  // The zeros are +0 on the positive half line.
  double sin(double x) const {
    double a = std::fmod(std::abs(x), 4 * quarter_);
    double sign = 1;
    if (a >= 2 * quarter_) {
      a -= 2 * quarter_;
      sign = -1;
    }
    if (a > quarter_) a = 2 * quarter_ - a;
    const double s = sign * sine_of(a) + 0.0;
    return std::signbit(x) ? -s : s;
  }

  // The zeros are +0.
  double cos(double x) const {
    double a = std::fmod(std::abs(x), 4 * quarter_);
    if (a > 2 * quarter_) a = 4 * quarter_ - a;
    return a > quarter_ ? -cosine_of(2 * quarter_ - a) : cosine_of(a);
  }

  // After an odd number of half turns the zeros and poles change sign: tan(180°) is -0 and tan(270°) is -inf.
  double tan(double x) const {
    double a = std::fmod(std::abs(x), 4 * quarter_);
    const bool odd = a >= 2 * quarter_;
    if (odd) a -= 2 * quarter_;
    double t = a > quarter_ ? -tangent_of(2 * quarter_ - a) : tangent_of(a);
    if (odd && (t == 0 || std::isinf(t))) t = -t;
    return std::signbit(x) ? -t : t;
  }

 private:
  // For a in [0, quarter]. Where a result is tiny it comes from the complement of a, which is exact.
  double sine_of(double a) const { return std::sin(radians_ * a); }
  double cosine_of(double a) const {
    return a <= quarter_ / 2 ? std::cos(radians_ * a) : std::sin(radians_ * (quarter_ - a));
  }
  double tangent_of(double a) const {
    if (a == quarter_ / 2) return 1;
    return a < quarter_ / 2 ? std::tan(radians_ * a) : 1 / std::tan(radians_ * (quarter_ - a));
  }

  double quarter_, radians_;  // the radians in one unit
};

inline constexpr AngleUnit kHalfTurns = {0.5, std::numbers::pi};
inline constexpr AngleUnit kDegrees = {90, std::numbers::pi / 180};

inline double sinpi_in_double(double x) { return kHalfTurns.sin(x); }
inline double cospi_in_double(double x) { return kHalfTurns.cos(x); }
inline double tanpi_in_double(double x) { return kHalfTurns.tan(x); }
inline double sind_in_double(double x) { return kDegrees.sin(x); }
inline double cosd_in_double(double x) { return kDegrees.cos(x); }
inline double tand_in_double(double x) { return kDegrees.tan(x); }

// Floats at every distance, down to none, from multiples of `step` of any size.
inline Sampler near_multiples(double step) {
  return either_sign([=](Random& random) {
    const auto multiple = static_cast<double>(random() >> (random() % 64));
    const int64_t centre = std::bit_cast<int32_t>(static_cast<float>(step * multiple));
    const auto offset = static_cast<int64_t>(random() >> (40 + random() % 24));
    // Past the largest finite float the patterns would be NaNs; infinity stands for them.
    const int64_t pattern =
        std::min<int64_t>(std::abs(centre + (random() & 1 ? offset : -offset)), 0x7F800000);
    return static_cast<double>(std::bit_cast<float>(static_cast<int32_t>(pattern)));
  });
}

// Holds a reference to a relative 1e-13 of the oracle on floats from `ranges`, and to the bit where the true
// value is 0, 1 or infinite.
inline void expect_close_to_oracle(const char* name, double (*reference)(double), const Oracle& oracle,
                                   const std::vector<Sampler>& ranges, int samples_per_range = 40'000) {
  Random random;
  for (const Sampler& range : ranges) {
    for (int i = 0; i < samples_per_range; ++i) {
      const double x = static_cast<float>(range(random)[0]);
      const double value = reference(x);
      const long double exact = oracle(x)[0];
      const bool is_exact = exact == 0 || std::abs(exact) == 1 || std::isinf(exact) || std::isnan(exact);
      const bool close = is_exact ? identical(value, static_cast<double>(exact))
                                  : std::abs(value - exact) <= 1e-13 * std::abs(exact);
      ASSERT_TRUE(close) << name << " at " << to_string(x) << ": " << to_string(value) << ", exactly "
                         << to_string(static_cast<double>(exact));
    }
  }
}

}  // namespace qox::test
