// Merging the accumulators of two sets of observations, by the pairwise formulas of Chan, Golub and
// LeVeque and their extension to orders 3 and 4.
#pragma once

#include <cstdint>

#include "statistics/summary/basic_state.hpp"

namespace qox::summary {

template <class T>
void merge_cross_products(const Accumulator<T>& a, const Accumulator<T>& b, int64_t p) {
  const T wa = a.weights.total;
  const T wb = b.weights.total;
  const T factor = wa == 0 ? 0 : (wa * wb) / (wa + wb);
  const T* ma = a.slots[kMean];
  const T* mb = b.slots[kMean];
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = 0; i <= j; ++i) {
      const T shift = ma[i] * (ma[j] - mb[j]) + mb[i] * (mb[j] - ma[j]);
      T& sum = a.cross_products[j * p + i];
      sum = (b.cross_products[j * p + i] + sum) + factor * shift;
    }
  }
}

// Higher orders go first, since they need the lower sums as they were.
template <class T>
void merge_central_sums(const Accumulator<T>& a, const Accumulator<T>& b, Level level, int64_t p) {
  const T wa = a.weights.total;
  const T wb = b.weights.total;
  const T r = 1 / (wa + wb);
  const T quartic = ((wa * wa + wb * wb) - wb * wa) * (wb * wa) * r;
  const auto& [a_mean, a_raw2, a_raw3, a_raw4, a2, a3, a4] = a.slots;
  const auto& [b_mean, b_raw2, b_raw3, b_raw4, b2, b3, b4] = b.slots;

  for (int64_t j = 0; j < p; ++j) {
    const T d = b_mean[j] - a_mean[j];
    if (level.uses(kCentral4)) {
      a4[j] = ((b4[j] + a4[j]) + (d * (4 * r)) * (wa * b3[j] - wb * a3[j])) +
              ((d * d) * (r * r)) * (6 * (wb * wb * a2[j] + wa * wa * b2[j]) + quartic * (d * d));
    }
    if (level.uses(kCentral3)) {
      a3[j] = (b3[j] + a3[j]) +
              d * (((d * r) * (d * r)) * ((wa * wb) * (wa - wb)) + (wa * b2[j] - wb * a2[j]) * (3 * r));
    }
    a2[j] = (b2[j] + a2[j]) + (d * d) * ((wa * wb) * r);
  }
}

template <class T>
void merge_raw_moments(const Accumulator<T>& a, const Accumulator<T>& b, Level level, int64_t p) {
  const T wa = a.weights.total;
  const T wb = b.weights.total;
  const T r = 1 / (wa + wb);
  for (int slot = kMean; slot <= kRaw4; ++slot) {
    if (!level.updates(slot)) continue;
    for (int64_t j = 0; j < p; ++j) {
      a.slots[slot][j] = (a.slots[slot][j] * wa + b.slots[slot][j] * wb) * r;
    }
  }
}

// Adds `part` to `whole`. The means go last, since the central quantities need both old ones.
template <class T>
void merge(Accumulator<T>& whole, const Accumulator<T>& part, Level level, int64_t p) {
  if (part.weights.total == 0) return;
  if (part.cross_products) merge_cross_products(whole, part, p);
  if (level.uses(kCentral2)) merge_central_sums(whole, part, level, p);
  merge_raw_moments(whole, part, level, p);
  whole.weights.total += part.weights.total;
  whole.weights.squares += part.weights.squares;
}

}  // namespace qox::summary
