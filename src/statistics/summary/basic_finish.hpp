// From accumulated or stored sums to the estimates, for the variables that the caller selected.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/scratch.hpp"
#include "statistics/distributions/scalar_math.hpp"
#include "statistics/summary/basic_state.hpp"
#include "statistics/summary/required_arrays.hpp"
#include "statistics/summary/vector_kernels.hpp"

namespace qox::summary {

// The results that one call owes.
template <class T>
struct Results {
  const Task<T>& task;
  RequiredArrays<T> arrays;
  int64_t p;

  // Stores `value(j)` for each selected variable j, if the array is required.
  template <class Value>
  void write(T* array, const Value& value) const {
    if (!array) return;
    for (int64_t j = 0; j < p; ++j) {
      if (task.selects(j)) array[j] = static_cast<T>(value(j));
    }
  }

  template <class Element>
  void write(const SymmetricMatrix<T>& matrix, const Element& element) const {
    if (matrix.data) matrix.assign(element, [&](int64_t j) { return task.selects(j); });
  }
};

// `sums` may be one of the results. It is then the least processed one, which is written last. The weights
// and sums are `weight_scale` times the caller's.
template <class T>
int write_matrices(const Results<T>& results, const SymmetricMatrix<T>& sums, WeightSums<T> w,
                   T weight_scale = 1) {
  const RequiredArrays<T>& arrays = results.arrays;
  const T unit = 1 / weight_scale;
  const T scale = w.total > 0 ? 1 / w.degrees_of_freedom() : unit;

  if (arrays.cor.data) {
    Scratch<T> inverse_roots(results.p);
    if (!inverse_roots) return SS_ERROR_MEMORY;
    for (int64_t i = 0; i < results.p; ++i) inverse_roots[i] = sums(i, i);
    inverse_sqrt_in_place(inverse_roots.data(), results.p);
    results.write(arrays.cor, [&](int64_t i, int64_t j) {
      return i == j ? sums(i, i) * scale : sums(i, j) * inverse_roots[i] * inverse_roots[j];
    });
  }
  results.write(arrays.cov, [&](int64_t i, int64_t j) { return sums(i, j) * scale; });
  if (unit == 1) {
    results.write(arrays.cross_prod, sums);
  } else {
    results.write(arrays.cross_prod, [&](int64_t i, int64_t j) { return sums(i, j) * unit; });
  }
  return SS_OK;
}

// Order 2 is unbiased; orders 3 and 4 are divided by the total weight.
template <class T>
T central_moment_from_sum(int slot, T sum, WeightSums<T> w) {
  return slot == kCentral2 ? sum * w.total / (w.total * w.total - w.squares) : sum / w.total;
}

template <class T>
void write_central_from_raw(const Results<T>& results, const Accumulator<T>& state, int slot, T unit) {
  const WeightSums<T> w = state.weights;
  results.write(results.arrays.sums[slot],
                [&](int64_t j) { return central_from_raw(state, slot, j) * w.total * unit; });
  results.write(results.arrays.moments[slot], [&](int64_t j) {
    const T moment = central_from_raw(state, slot, j);
    const T total_squared = w.total * w.total;
    return slot == kCentral2 ? moment * total_squared / (total_squared - w.squares) : moment;
  });
}

// The moments and sums of a pass over the observations. A slot's state may be one of its own arrays, and a
// sum of powers leaves that form last: the fast method's central moments are drawn from the raw ones first.
// The weights and sums of the state are `weight_scale` times the caller's, and so are its raw slots where
// they hold sums.
template <class T>
void write_slots(const Results<T>& results, const Accumulator<T>& state, Family family, T weight_scale) {
  const WeightSums<T> w = state.weights;
  const T unit = 1 / weight_scale;
  const T raw_unit = family != Family::kOnePass && !(w.total > 0) ? unit : 1;
  const bool cancelled = family != Family::kOnePass && w.total == 0 && w.squares != 0;
  for (const int slot : {kCentral2, kCentral3, kCentral4, kMean, kRaw2, kRaw3, kRaw4}) {
    T* const moments = results.arrays.moments[slot];
    T* const sums = results.arrays.sums[slot];
    const T* values = state.slots[slot];
    if (!is_central(slot)) {
      // A given mean is no sum, and is never scaled: taken times the unit, it would move the centre of the
      // next call's central sums.
      const bool given_mean = slot == kMean && family == Family::kGivenMean;
      const T slot_unit = given_mean ? 1 : raw_unit;
      if (moments != values || slot_unit != 1)
        results.write(moments, [&](int64_t j) { return values[j] * slot_unit; });
      // A total of 0 would take the sums away; weights that cancel leave them as the sums themselves.
      const bool kept = cancelled && !given_mean;
      results.write(sums, [&](int64_t j) {
        const T sum = values[j] * slot_unit;
        return kept ? sum : sum * w.total * unit;
      });
    } else if (family == Family::kFast) {
      write_central_from_raw(results, state, slot, unit);
    } else {
      results.write(moments, [&](int64_t j) { return central_moment_from_sum(slot, values[j], w); });
      results.write(sums, [&](int64_t j) { return values[j] * unit; });
    }
  }
}

// The cube of a variance, in its own precision. A float cube that overflows, or that falls below the normal
// range for a variance that is not zero, would make the skewness zero or infinite or cost it its digits;
// there the cube is taken in double, whose range holds it. Rounded towards zero or downwards, a cube that
// overflows stops at the largest float instead; it is taken in double where the cube there reaches 2^128,
// below which the largest float is within the unit that those roundings lose anywhere, and which rounding
// to nearest or upwards never reaches with a finite float cube.
template <class T>
double cube_of_variance(T variance) {
  const T cube = variance * variance * variance;
  if constexpr (std::is_same_v<T, float>) {
    const double wide = variance;
    if (!is_finite(cube) || (variance != 0 && magnitude(cube) < power_of_two<float>(-126)) ||
        (magnitude(cube) == kLargestFinite<float> && magnitude(wide * wide * wide) >= 0x1p128)) {
      return wide * wide * wide;
    }
  }
  return cube;
}

// Kurtosis, skewness and variation, from the moments as the caller will see them.
template <class T>
void write_shape_statistics(const Results<T>& results) {
  const RequiredArrays<T>& arrays = results.arrays;
  const T* mean = arrays.moments[kMean];
  const T* variance = arrays.moments[kCentral2];
  results.write(arrays.kurtosis,
                [&](int64_t j) { return arrays.moments[kCentral4][j] / (variance[j] * variance[j]) - 3; });
  results.write(arrays.skewness, [&](int64_t j) {
    return arrays.moments[kCentral3][j] / scalar::sqrt(cube_of_variance(variance[j]));
  });
  results.write(arrays.variation, [&](int64_t j) { return scalar::sqrt(variance[j]) / mean[j]; });
}

// Estimates from the sums and cross-products that the task holds, without reading observations.
template <class T>
int convert_sums(const Results<T>& results, WeightSums<T> w) {
  const RequiredArrays<T>& arrays = results.arrays;

  // Central moments also come with the shape statistics, which do not list their sums.
  const Task<T>& task = results.task;
  const T* const central_sums[] = {task.central_sum2, task.central_sum3, task.central_sum4};
  constexpr int kMissing[] = {SS_ERROR_CENTRAL_SUM2, SS_ERROR_CENTRAL_SUM3, SS_ERROR_CENTRAL_SUM4};
  for (int k = 0; k < 3; ++k) {
    if (arrays.moments[kCentral2 + k] && !central_sums[k]) return kMissing[k];
  }

  // Covariances and correlations read the cross-products unpacked: in the caller's array if it is full, else
  // in a copy taken before anything is written.
  SymmetricMatrix<T> cross_products = arrays.cross_prod;
  Scratch<T> unpacked;
  if ((arrays.cov.data || arrays.cor.data) && cross_products.storage != MatrixStorage::kFull) {
    unpacked = Scratch<T>(results.p, results.p);
    if (!unpacked) return SS_ERROR_MEMORY;
    cross_products = {unpacked.data(), results.p};
    cross_products.assign(arrays.cross_prod);
  }

  const T reciprocal = 1 / w.total;
  for (int slot = kMean; slot <= kRaw4; ++slot) {
    if (const T* sums = arrays.sums[slot]) {
      results.write(arrays.moments[slot], [&](int64_t j) { return sums[j] * reciprocal; });
    }
  }
  // The central moments hold their sums while the matrices are made, whose inverse roots may report to the
  // caller's vector-math callback; they are divided, and the shape statistics drawn from them, afterwards.
  for (int slot = kCentral2; slot <= kCentral4; ++slot) {
    const T* sums = central_sums[slot - kCentral2];
    results.write(arrays.moments[slot], [&](int64_t j) { return sums[j]; });
  }
  if (const int status = write_matrices(results, cross_products, w); status != SS_OK) return status;
  for (int slot = kCentral2; slot <= kCentral4; ++slot) {
    T* const moments = arrays.moments[slot];
    results.write(moments, [&](int64_t j) { return central_moment_from_sum(slot, moments[j], w); });
  }
  write_shape_statistics(results);
  return SS_OK;
}

}  // namespace qox::summary
