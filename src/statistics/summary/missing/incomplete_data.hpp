// The two ways of completing observations under a normal model: with the expectations of what is missing, in
// the EM algorithm, and with draws from its conditional distribution.
#pragma once

#include <cstdint>

#include <qox/summary.h>

#include "statistics/summary/missing/normal_stream.hpp"
#include "statistics/summary/missing/pattern_block.hpp"

namespace qox::summary {

// False if there is no memory.
template <class T>
class IncompleteData {
 public:
  explicit IncompleteData(const Observations<T>& x) : x_(x) {
    if (!*this) return;
    std::ranges::fill(zeros_, 0);
    for (int64_t k = 0; k < patterns_.size(); ++k) {
      for (block_.start(patterns_[k]); block_.load_next();) block_.add_known_products(observed_sums_);
    }
  }

  explicit operator bool() const {
    return patterns_ && block_ && observed_sums_ && completed_ && previous_ && factor_ && zeros_ && noise_;
  }

  // Improves the parameters until none changes by as much as `accuracy`, or the iterations run out.
  void estimate_by_em(Bordered<T>& parameters, int64_t most_iterations, T accuracy) {
    for (int64_t iteration = 0; iteration < most_iterations; ++iteration) {
      previous_.assign(parameters);
      complete(parameters, [&](const Pattern& pattern) { return add_expectations(pattern, parameters); });
      parameters.assign(completed_);

      T change = 0;
      parameters.for_each_packed([&](int64_t i, int64_t j) {
        change = std::max(change, magnitude(parameters(i, j) - previous_(i, j)));
      });
      if (change < accuracy) return;
    }
  }

  // Draws every missing value into the observations and into `simulated`. The parameters are left swept.
  int impute(Bordered<T>& parameters, NormalStream<T>& stream, T* simulated) {
    return complete(parameters, [&](const Pattern&) { return add_draws(parameters, stream, simulated); });
  }

  // The mean and covariance, with divisor n, of the data as last completed.
  const Bordered<T>& completed() const { return completed_; }

 private:
  // Calls add_missing(pattern) for each pattern that lacks something, with the parameters swept to it.
  int complete(Bordered<T>& parameters, const auto& add_missing) {
    completed_.assign(observed_sums_);
    for (int64_t k = 0; k < patterns_.size(); ++k) {
      parameters.sweep_to(patterns_[k].observed);
      block_.start(patterns_[k]);
      if (block_.missing() == 0) continue;
      if (const int status = add_missing(patterns_[k]); status != SS_OK) return status;
    }
    completed_.sums_to_parameters(x_.n);
    return SS_OK;
  }

  // The expected product of two missing values is that of their means plus their covariance.
  int add_expectations(const Pattern& pattern, const Bordered<T>& swept) {
    for (int64_t a = 0; a < block_.missing(); ++a) {
      for (int64_t b = 0; b <= a; ++b) {
        const int64_t i = block_.position(a), j = block_.position(b);
        completed_.add(i, j, static_cast<T>(pattern.members.size()) * swept(i, j));
      }
    }
    while (block_.load_next()) {
      block_.predict(swept);
      block_.add_missing_products(completed_);
    }
    return SS_OK;
  }

  int add_draws(const Bordered<T>& swept, NormalStream<T>& stream, T* simulated) {
    const int64_t missing = block_.missing();
    for (int64_t a = 0; a < missing; ++a) {
      for (int64_t b = 0; b < missing; ++b) {
        factor_[b + a * missing] = swept(block_.position(a), block_.position(b));
      }
    }
    if (linear_algebra::potrf('U', missing, factor_.data(), missing) != 0) {
      return SS_ERROR_MI_CONDITIONAL_FACTOR;
    }

    while (block_.load_next()) {
      block_.predict(swept);
      if (!stream.draw_vectors(block_.members().size(), missing, zeros_.data(), factor_.data(),
                               noise_.data())) {
        return SS_ERROR_MI_CONDITIONAL_DRAW;
      }
      add_noise_and_write(simulated);
      block_.add_missing_products(completed_);
    }
    return SS_OK;
  }

  void add_noise_and_write(T* simulated) {
    const T* noise = noise_.data();
    for (int64_t row = 0; const Member& member : block_.members()) {
      for (int64_t a = 0; a < block_.missing(); ++a) {
        const T drawn = block_.column(a)[row] += *noise++;
        x_(block_.position(a) - 1, member.observation) = simulated[member.missing_before + a] = drawn;
      }
      ++row;
    }
  }

  const Observations<T> x_;
  const Patterns patterns_{x_};
  PatternBlock<T> block_{x_};
  Bordered<T> observed_sums_{x_.p}, completed_{x_.p}, previous_{x_.p};
  const Scratch<T> factor_{x_.p, x_.p}, zeros_{x_.p}, noise_{block_.most_rows(), x_.p};
};

}  // namespace qox::summary
