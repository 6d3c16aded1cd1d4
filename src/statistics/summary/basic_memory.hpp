// The memory of one pass over the observations. Its size depends on p and the threads, never on n.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/scratch.hpp"
#include "statistics/summary/basic_worker.hpp"

namespace qox::summary {

template <class T>
class PassMemory {
 public:
  // Gives each thread of `pass` an accumulator with zeroed slots, or returns false.
  bool provide_slots(Pass<T>& pass, T* given_mean) {
    const int64_t p = pass.all.obs.p;
    const int64_t lines = (p - 1) / kLine + 1;
    accumulators_ = Scratch<Accumulator<T>>(pass.threads);
    slots_ = Scratch<T>(pass.threads, pass.level.raw + pass.level.central, lines, kLine);
    if (!accumulators_ || !slots_) return false;

    std::fill(slots_.begin(), slots_.end(), T{0});
    T* next = slots_.data();
    for (Accumulator<T>& state : accumulators_) {
      state = {};
      state.slots[kMean] = given_mean;
      for (int slot = 0; slot < kSlotCount; ++slot) {
        if (pass.level.updates(slot)) state.slots[slot] = std::exchange(next, next + lines * kLine);
      }
    }
    pass.accumulators = accumulators_.data();
    return true;
  }

  // Adds a zeroed matrix and a workspace for each thread that forms cross-products, or returns false. The
  // first thread works in `callers_matrix` if there is one.
  bool provide_matrices(const Pass<T>& pass, T* callers_matrix) {
    const int64_t p = pass.all.obs.p;
    const int64_t users = pass.defer_cross_products ? 1 : pass.threads;
    const int64_t borrowed = callers_matrix ? 1 : 0;
    const int64_t depth = workspace_per_variable(pass.all, pass.level.family);
    if (users > borrowed && !(matrices_ = Scratch<T>(users - borrowed, p, p))) return false;
    if (depth > 0 && !(workspaces_ = Scratch<T>(users, depth, p))) return false;

    std::fill(matrices_.begin(), matrices_.end(), T{0});
    for (int64_t t = 0; t < users; ++t) {
      accumulators_[t].cross_products = t < borrowed ? callers_matrix : &matrices_[(t - borrowed) * p * p];
      if (depth > 0) accumulators_[t].workspace = &workspaces_[t * depth * p];
    }
    return true;
  }

 private:
  // Slots are padded to this many values, so that no two threads write to one cache line.
  static constexpr int64_t kLine = kAlignment / sizeof(T);

  Scratch<Accumulator<T>> accumulators_;
  Scratch<T> slots_;
  Scratch<T> matrices_;
  Scratch<T> workspaces_;
};

}  // namespace qox::summary
