// Where to test or time a function: distributions over its arguments.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

namespace qox::test {

// The arguments or the results of one element, in the kernel's order. A complex value takes two places.
class Values {
 public:
  Values() = default;
  Values(double only) { push_back(only); }
  Values(std::initializer_list<double> values) {
    for (const double value : values) push_back(value);
  }

  void push_back(double value) { values_.at(size_++) = value; }
  int size() const { return size_; }
  double operator[](int i) const { return values_[i]; }
  double* begin() { return values_.data(); }
  double* end() { return begin() + size_; }
  const double* begin() const { return values_.data(); }
  const double* end() const { return begin() + size_; }

 private:
  std::array<double, 6> values_ = {};
  int size_ = 0;
};

using Random = std::mt19937_64;
using Sampler = std::function<Values(Random&)>;

inline Sampler always(double value) {
  return [=](Random&) { return value; };
}

inline Sampler uniform(double low, double high) {
  return [=](Random& random) { return std::lerp(low, high, std::generate_canonical<double, 53>(random)); };
}

// Positive, with every binade from 2^low_exponent up to 2^high_exponent equally likely.
inline Sampler binades(int low_exponent, int high_exponent) {
  return [=](Random& random) {
    const int exponent = std::uniform_int_distribution(low_exponent, high_exponent - 1)(random);
    return std::ldexp(1 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
  };
}

inline Sampler mapped(Sampler sampler, std::function<double(double)> change) {
  return [=](Random& random) {
    Values values = sampler(random);
    for (double& value : values) value = change(value);
    return values;
  };
}

inline Sampler either_sign(Sampler sampler) {
  return [=](Random& random) {
    Values values = sampler(random);
    for (double& value : values) value = random() & 1 ? -value : value;
    return values;
  };
}

// On both sides of `centre`, at a distance from 2^low_exponent to 2^high_exponent.
inline Sampler around(double centre, int low_exponent, int high_exponent) {
  return mapped(either_sign(binades(low_exponent, high_exponent)),
                [=](double offset) { return centre + offset; });
}

// Every positive finite number, subnormal ones included, by binade.
template <class T>
Sampler any_positive() {
  using Limits = std::numeric_limits<T>;
  return binades(Limits::min_exponent - Limits::digits, Limits::max_exponent);
}

// Several arguments, or the parts of complex ones, drawn independently.
inline Sampler jointly(std::vector<Sampler> samplers) {
  return [=](Random& random) {
    Values all;
    for (const Sampler& sampler : samplers) {
      for (const double value : sampler(random)) all.push_back(value);
    }
    return all;
  };
}

}  // namespace qox::test
