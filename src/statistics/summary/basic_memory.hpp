// The memory of one pass over the observations. Its size depends on p and the threads, never on n.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "common/scratch.hpp"
#include "statistics/summary/basic_worker.hpp"

namespace qox::summary {

// The caller's arrays that the first thread works in, where it needs no copy of its own.
template <class T>
struct CallersArrays {
  std::array<T*, kSlotCount> slots;  // Null where the first thread takes a zeroed array of its own.
  T* given_mean;                     // Shared by every thread, or null.
  T* matrix;                         // Null where the first thread takes a zeroed matrix of its own.
  bool with_matrix;
};

template <class T>
class PassMemory {
 public:
  // Gives each thread of `pass` its accumulator, or returns false. The requests come in this order: the
  // accumulators, when there are several threads; the first thread's matrix, when it cannot use the
  // caller's; one block that holds the slots and matrices of all the other threads; a slot of the first
  // thread's wherever the caller has no array for it, one request each. A single thread on the caller's
  // arrays asks for nothing here; the weighted copies of a block are each thread's own, taken in the parallel
  // region.
  bool provide(Pass<T>& pass, const CallersArrays<T>& callers) {
    const int64_t p = pass.all.obs.p;
    const int64_t others = pass.threads - 1;
    if (others > 0) {
      if (!(accumulators_ = Scratch<Accumulator<T>>(pass.threads))) return false;
      pass.accumulators = accumulators_.data();
    } else {
      pass.accumulators = &single_;
    }
    std::fill_n(pass.accumulators, pass.threads, Accumulator<T>{});
    for (int64_t t = 0; t < pass.threads; ++t) pass.accumulators[t].slots[kMean] = callers.given_mean;
    Accumulator<T>& first = pass.accumulators[0];

    if (callers.with_matrix) {
      first.cross_products = callers.matrix;
      if (!first.cross_products) {
        if (!(own_matrix_ = Scratch<T>(p, p))) return false;
        first.cross_products = zeroed(own_matrix_);
      }
    }
    if (others > 0 && !provide_others(pass, callers.with_matrix && !pass.defer_cross_products)) return false;

    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!pass.level.updates(slot)) continue;
      first.slots[slot] = callers.slots[slot];
      if (first.slots[slot]) continue;
      if (!(own_slots_[slot] = Scratch<T>(p))) return false;
      first.slots[slot] = zeroed(own_slots_[slot]);
    }

    return true;
  }

 private:
  // Slots are padded to this many values, so that no two threads write to one cache line.
  static constexpr int64_t kLine = kAlignment / sizeof(T);

  static T* zeroed(const Scratch<T>& scratch) {
    std::fill(scratch.begin(), scratch.end(), T{0});
    return scratch.data();
  }

  // The zeroed slots of threads 1 and up, each followed by the thread's matrix if it has one.
  bool provide_others(Pass<T>& pass, bool with_matrices) {
    const int64_t p = pass.all.obs.p;
    const int64_t lines = (p - 1) / kLine + 1;
    int slots = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) slots += pass.level.updates(slot);
    // Matrices are padded too, so that every array starts on a line of its own. A size that overflows gets no
    // memory.
    int64_t matrix = 0, per_thread = -1;
    if (!__builtin_mul_overflow(p, with_matrices ? p : 0, &matrix) && matrix <= INT64_MAX - kLine) {
      matrix = (matrix + kLine - 1) / kLine * kLine;
      if (__builtin_add_overflow(matrix, slots * lines * kLine, &per_thread)) per_thread = -1;
    }
    if (!(others_ = Scratch<T>(pass.threads - 1, per_thread))) return false;

    T* next = zeroed(others_);
    for (int64_t t = 1; t < pass.threads; ++t) {
      Accumulator<T>& state = pass.accumulators[t];
      for (int slot = 0; slot < kSlotCount; ++slot) {
        if (pass.level.updates(slot)) state.slots[slot] = std::exchange(next, next + lines * kLine);
      }
      if (with_matrices) state.cross_products = std::exchange(next, next + matrix);
    }
    return true;
  }

  Accumulator<T> single_;
  Scratch<Accumulator<T>> accumulators_;
  Scratch<T> own_matrix_;
  Scratch<T> others_;
  std::array<Scratch<T>, kSlotCount> own_slots_;
};

}  // namespace qox::summary
