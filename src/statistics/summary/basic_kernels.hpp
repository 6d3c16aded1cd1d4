// The kernels of the basic statistics: each adds a range of observations to an accumulator.
#pragma once

#include <cstdint>

#include "statistics/summary/basic_state.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// The observations [first, end) of a data set.
template <class T>
struct Block {
  Observations<const T> obs;
  const T* weights;  // Null, or one for each observation of the whole data set.
  int64_t first;
  int64_t end;
  T weight_scale = 1;  // A power of two that the weights are taken times.

  int64_t size() const { return end - first; }
  Block part(int64_t from, int64_t to) const { return {obs, weights, from, to, weight_scale}; }
};

// x^(slot + 1) of variable j at observation i by repeated multiplication: a raw slot of that point alone.
template <class T>
T point_power(const Observations<const T>& x, int64_t i, int64_t j, int slot) {
  T power = x(j, i);
  for (int k = 0; k < slot; ++k) power *= x(j, i);
  return power;
}

// The number of observations that a kernel takes through all variables before it moves on.
inline constexpr int64_t kTileLength = 64;

// The fast and given-mean methods. Cross-products are left to the caller.
template <class T>
void add_power_sums(const Block<T>& block, Level level, Accumulator<T>& state);

// The one-pass method, with cross-products if the state has a matrix.
template <class T>
void add_one_pass(const Block<T>& block, Level level, Accumulator<T>& state);

}  // namespace qox::summary
