// Measuring errors, and keeping the worst of each kernel of an accuracy row.
#pragma once

#include "vector_math/support/harness.hpp"

namespace qox::test {

// The grid of a precision.
struct Format {
  int digits;
  long double smallest_normal, largest;

  template <class T>
  static Format of() {
    return {std::numeric_limits<T>::digits, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
  }
  long double ulp(long double x) const {
    return std::ldexp(1.0L, std::ilogb(std::clamp(std::abs(x), smallest_normal, largest)) + 1 - digits);
  }
  // Infinity stands for the first power of two beyond the range, and so does every larger number.
  long double bounded(long double x) const {
    return std::abs(x) <= largest ? x : std::clamp(x, -largest - ulp(largest), largest + ulp(largest));
  }
  bool is_subnormal(long double x) const { return x != 0 && std::abs(x) < smallest_normal; }
};

struct Kernel {
  int slot;
  bool strided;
};

class Survey {
 public:
  explicit Survey(const AccuracyRow& row);

  // Runs a batch in every slot, layout and flush mode.
  void add(const std::vector<Values>& arguments);

  // Runs every finite float through each distinct kernel, without flushing.
  void add_every_float();

  int64_t arguments_tried() const { return tried_; }
  void expect_within_bounds() const;
  // One line for each distinct kernel: name, class, error, unit (starred if the row has an allowance),
  // arguments tried, worst arguments.
  void print() const;

 private:
  struct Worst {
    double error = 0;
    Values arguments, results;
    long double exact = 0;
    bool flushing = false;
  };

  std::vector<Kernel> distinct_kernels() const;
  std::string name_of(Kernel kernel) const {
    return row_.function.name + std::string(kernel.strided ? "I" : "");
  }
  Bound bound(Kernel kernel) const {
    return (kernel.strided ? *row_.options.strided : row_.bounds)[kernel.slot];
  }
  const char* unit(Kernel kernel) const { return bound(kernel).is_relative ? "relative" : "ulp"; }
  double worst_error(Kernel kernel) const { return worst_[kernel.strided][kernel.slot].error; }

  double error_of(Kernel kernel, const Sample& sample, double result) const;
  void measure(Kernel kernel, Sample sample, const Values& results);
  void screen(Kernel kernel, std::span<const float> arguments, int part, std::span<const double> reference);

  const AccuracyRow& row_;
  Format format_;
  Worst worst_[2][VYX_SLOTS];
  int64_t tried_ = 0;
};

}  // namespace qox::test
