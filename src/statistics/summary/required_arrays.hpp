// Which of a task's arrays a request for basic statistics reads and writes. It touches no others.
#pragma once

#include <array>
#include <cstdint>

#include "statistics/summary/basic_state.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {

// Each way of obtaining the estimates needs its own arrays beside those asked for.
enum class Road { kFast, kCentralSums, kConversion };

// The caller's arrays that a request requires. All others are null, whatever the task holds.
template <class T>
struct RequiredArrays {
  std::array<T*, kSlotCount> moments;
  std::array<T*, kSlotCount> sums;
  T* kurtosis;
  T* skewness;
  T* variation;
  SymmetricMatrix<T> cov;
  SymmetricMatrix<T> cor;
  SymmetricMatrix<T> cross_prod;

  bool has_slot(int slot) const { return moments[slot] || sums[slot]; }
  bool has_matrix() const { return cov.data || cor.data || cross_prod.data; }
};

// Fills `arrays`, all but the shapes of its matrices, or returns the status of the first array
// that the task lacks.
template <class T>
int find_required_arrays(const Task<T>& task, uint64_t estimates, Road road, RequiredArrays<T>& arrays);

// Gives the required matrices their order and storage, or reports a missing storage code.
template <class T>
int read_matrix_shapes(const Task<T>& task, int64_t p, RequiredArrays<T>& arrays);

}  // namespace qox::summary
