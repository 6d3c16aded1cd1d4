// One thread's share of a pass over the observations.
//
// The fast and given-mean methods leave the cross-products to BLAS: they move the matrix to the
// origin by adding W c c', add sum(w x x'), and move it to the new centre by subtracting W c c'.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"
#include "statistics/summary/basic_kernels.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {

// What the workers of one call share.
template <class T>
struct Pass {
  Block<T> all;
  Level level;
  int64_t threads;
  Accumulator<T>* accumulators;  // One for each thread; the first carries the earlier calls.
  const T* saved_centre;         // The given mean of the previous call, or null.
  bool defer_cross_products;     // The driver forms them, and the workers do not.
  SharedStatus* status;          // Where a worker that finds no memory says so.
};

// How many observations go through the kernel and then through BLAS while they are in the cache.
template <class T>
int64_t block_length(const Block<T>& all) {
  constexpr int64_t kCacheBytes = 262144;
  constexpr int64_t kShortest = 64;
  const int64_t copies = all.weights ? 2 : 1;
  return std::max(kCacheBytes / (copies * int64_t{sizeof(T)}) / all.obs.p, kShortest);
}

// The matrix is about the centre that it was last left at.
template <linear_algebra::Caller kCaller, class T>
void move_to_origin(const Pass<T>& pass, const Accumulator<T>& state) {
  const int64_t p = pass.all.obs.p;
  const T* centre = pass.saved_centre ? pass.saved_centre : state.slots[kMean];
  linear_algebra::syr<kCaller>('u', p, state.weights.total, centre, 1, state.cross_products, p);
}

template <linear_algebra::Caller kCaller, class T>
void move_to_centre(const Pass<T>& pass, const Accumulator<T>& state) {
  const int64_t p = pass.all.obs.p;
  const T* centre = state.slots[kMean];
  linear_algebra::syr<kCaller>('u', p, -state.weights.total, centre, 1, state.cross_products, p);
}

// Adds sum(x x') over the block.
template <linear_algebra::Caller kCaller, class T>
void add_products(const Block<T>& block, T* matrix) {
  const Observations<const T>& x = block.obs;
  linear_algebra::syrk<kCaller>('u', x.layout == Layout::kRows ? 't' : 'n', x.p, block.size(), T{1},
                                &x(0, block.first), x.leading_dimension(), T{1}, matrix, x.p);
}

// Adds sum(w x x') over the block, as the product of a weighted copy with the original.
template <class T>
void add_weighted_products(const Block<T>& block, T* workspace, T* matrix) {
  const Observations<const T>& x = block.obs;
  const Observations<T> copy{workspace, x.p, block.size(), x.layout};
  const auto weigh = [&](int64_t j, int64_t i) {
    copy(j, i) = (block.weights[block.first + i] * block.weight_scale) * x(j, block.first + i);
  };
  const bool rows = x.layout == Layout::kRows;
  if (rows) {
    for (int64_t j = 0; j < copy.p; ++j) {
      for (int64_t i = 0; i < copy.n; ++i) weigh(j, i);
    }
  } else {
    for (int64_t i = 0; i < copy.n; ++i) {
      for (int64_t j = 0; j < copy.p; ++j) weigh(j, i);
    }
  }
  linear_algebra::gemm<linear_algebra::Caller::kWorker>(
      rows ? 't' : 'n', rows ? 'n' : 't', x.p, x.p, copy.n, T{1}, workspace, copy.leading_dimension(),
      &x(0, block.first), x.leading_dimension(), T{1}, matrix, x.p);
}

template <class T>
void add_with_cross_products(const Pass<T>& pass, const Block<T>& share, Accumulator<T>& state) {
  using enum linear_algebra::Caller;
  const int64_t length = block_length(share);
  move_to_origin<kWorker>(pass, state);
  // Each thread takes its own room for the weighted copy of a block.
  Scratch<T> weighted;
  if (share.weights && !(weighted = Scratch<T>(std::min(length, share.size()), share.obs.p))) {
    pass.status->report(SS_ERROR_MEMORY);
    return;
  }
  for (int64_t first = share.first; first < share.end; first += length) {
    const Block<T> block = share.part(first, std::min(first + length, share.end));
    add_power_sums(block, pass.level, state);
    if (block.weights) {
      add_weighted_products(block, weighted.data(), state.cross_products);
    } else {
      add_products<kWorker>(block, state.cross_products);
    }
  }
  // A share of no positive weight has sums, not a mean, in its first slot. Beside other threads its
  // products stay about the origin, where adding them loses nothing, and the merge centres them.
  if (pass.threads == 1 || pass.level.family == Family::kGivenMean || state.weights.total > 0) {
    move_to_centre<kWorker>(pass, state);
  }
}

template <class T>
bool has_negative_weight(const Block<T>& share) {
  Mask<T> negative{};
  int64_t i = share.first;
  for (; i + kLanes<T> <= share.end; i += kLanes<T>) negative |= load(share.weights + i) < splat(T{0});
  bool found = any(negative);
  for (; i < share.end; ++i) found |= share.weights[i] < 0;
  return found;
}

// Negative weights can take a running total back towards 0. Each mean then divides by a total smaller than
// those that it came from, which magnifies its rounding errors by their ratio, and by 0 where the total
// comes to 0. The first share's running total is that of all the data, but each other one starts at 0. Such
// a share, if its total falls below half of the largest it had, is taken again after a point of weight V at
// its first observation, V twice that largest, so that the total stays within [V / 2, 3 V / 2]; the merge
// takes the point out again.
template <class T>
void add_one_pass_share(const Pass<T>& pass, const Block<T>& share, int64_t thread, Accumulator<T>& state) {
  add_one_pass(share, pass.level, state);
  if (thread == 0 || !share.weights || !has_negative_weight(share)) return;
  T running = 0, largest = 0;
  bool fell = false;
  for (int64_t i = share.first; i < share.end; ++i) {
    running += share.weights[i] * share.weight_scale;
    largest = std::max(largest, magnitude(running));
    fell |= magnitude(running) < largest * T{0.5};
  }
  if (!fell) return;

  const Observations<const T>& x = share.obs;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!pass.level.updates(slot)) continue;
    for (int64_t j = 0; j < x.p; ++j)
      state.slots[slot][j] = slot <= kRaw4 ? point_power(x, share.first, j, slot) : 0;
  }
  if (state.cross_products) std::fill_n(state.cross_products, x.p * x.p, T{0});
  state.seed = 2 * largest;
  state.weights = {state.seed, 0};
  add_one_pass(share, pass.level, state);
}

// The body of the parallel region. The last thread also takes what does not divide evenly.
template <class T>
void accumulate_share(const Pass<T>& pass, int64_t thread) {
  const int64_t length = pass.all.size() / pass.threads;
  const Block<T> share =
      pass.all.part(thread * length, thread + 1 < pass.threads ? (thread + 1) * length : pass.all.end);

  // A private copy keeps the threads' weight sums off one another's cache lines.
  Accumulator<T> state = pass.accumulators[thread];
  if (pass.level.family == Family::kOnePass) {
    add_one_pass_share(pass, share, thread, state);
  } else if (state.cross_products && !pass.defer_cross_products) {
    add_with_cross_products(pass, share, state);
  } else {
    add_power_sums(share, pass.level, state);
  }
  pass.accumulators[thread].weights = state.weights;
  pass.accumulators[thread].seed = state.seed;
}

}  // namespace qox::summary
