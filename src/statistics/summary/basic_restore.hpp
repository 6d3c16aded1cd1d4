// Turning the results of earlier calls back into a running state, so that this call continues them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "statistics/distributions/scalar_math.hpp"
#include "statistics/summary/basic_state.hpp"
#include "statistics/summary/required_arrays.hpp"

namespace qox::summary {

// One observation has no variance, so the call that met it left NaN where its central sums are 0.
// That does not hold about a given mean.
template <class T>
bool holds_one_observation(WeightSums<T> w, Family family) {
  return family != Family::kGivenMean && w.total * w.total == w.squares;
}

// Whether the one-pass updates of a wanted central sum read the lower one in `slot`, although the
// caller's arrays do not carry it.
template <class T>
bool must_rebuild(const RequiredArrays<T>& arrays, int slot) {
  const bool feeds_another = arrays.has_slot(slot + 1) || arrays.has_slot(kCentral4);
  return feeds_another && !arrays.has_slot(slot);
}

// A continued one-pass call rebuilds such sums from the raw moments, and is refused without those.
template <class T>
int check_rebuildable(const RequiredArrays<T>& arrays) {
  if (must_rebuild(arrays, kCentral2) && !arrays.has_slot(kRaw2)) return SS_ERROR_CENTRAL_SUM2;
  if (must_rebuild(arrays, kCentral3) && !(arrays.has_slot(kRaw2) && arrays.has_slot(kRaw3))) {
    return SS_ERROR_CENTRAL_SUM3;
  }
  return SS_OK;
}

// A total that is not zero gives moments and sums that tell each other apart; a negative one leaves them as
// a positive one does, since it only comes from a call over negative weights.
template <class T>
bool has_moments(WeightSums<T> w) {
  return w.total > 0 || w.total < 0;
}

// What takes a slot from the caller's form, a sum or a moment, to the working one, whose weights are `scale`
// times the caller's. Sums grow with the weights; the raw slots are sums too where `sums_held`.
template <class T>
T restoring_factor(int slot, bool from_sum, WeightSums<T> w, T scale, bool sums_held) {
  const T held = sums_held && !is_central(slot) ? scale : 1;
  // Weights that cancel leave every sum as it stands, in the sums and the raw moments alike. The central
  // moments that divided by W are lost; the central sums are not.
  if (w.total == 0) return is_central(slot) ? scale : held;
  if (!has_moments(w)) return 1;
  if (from_sum == is_central(slot)) return is_central(slot) ? scale : held;
  if (from_sum) return held * scale * (1 / w.total);
  return slot == kCentral2 ? (w.total * w.total - w.squares) * (1 / w.total) : w.total;
}

// Fills the slots of `state`, from the sum where the request has one, else from the moment. A slot may be
// the very array that it is filled from.
template <class T>
void restore_slots(const RequiredArrays<T>& arrays, Level level, int64_t p, const Accumulator<T>& state,
                   T scale) {
  const WeightSums<T> w = state.weights;
  const bool sums_held = level.family != Family::kOnePass && !(w.total > 0);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!level.updates(slot) || !arrays.has_slot(slot)) continue;
    const bool from_sum = arrays.sums[slot] != nullptr;
    if (slot == kCentral2 && !from_sum && holds_one_observation(w, level.family)) {
      std::fill_n(state.slots[slot], p, T{0});
      continue;
    }
    const T* source = from_sum ? arrays.sums[slot] : arrays.moments[slot];
    const T factor = restoring_factor(slot, from_sum, w, scale, sums_held);
    for (int64_t j = 0; j < p; ++j) state.slots[slot][j] = source[j] * factor;
  }

  if (level.family != Family::kOnePass || !has_moments(w)) return;
  for (const int slot : {kCentral2, kCentral3}) {
    if (!must_rebuild(arrays, slot)) continue;
    for (int64_t j = 0; j < p; ++j) {
      state.slots[slot][j] = central_from_raw(state, slot, j) * w.total;
    }
  }
}

// The matrix that carries the cross-products from call to call: the least processed one.
template <class T>
const SymmetricMatrix<T>& carrier_matrix(const RequiredArrays<T>& arrays) {
  return arrays.cross_prod.data ? arrays.cross_prod : arrays.cov.data ? arrays.cov : arrays.cor;
}

// `cor` has the variances on its diagonal, which is therefore changed last. A variable that has been
// constant so far has NaN correlations and no cross-products.
template <class T>
void restore_from_correlation(const SymmetricMatrix<T>& cor, T factor, const SymmetricMatrix<T>& working) {
  working.assign([&](int64_t i, int64_t j) -> T {
    if (i == j) return cor(i, i);
    const double variance_i = cor(i, i);
    const double variance_j = cor(j, j);
    if (!(variance_i > 0 && variance_j > 0)) return 0;
    if constexpr (std::is_same_v<T, float>) {
      // The single routine takes the root of the product of the variances rounded to float. Where that
      // rounding overflows or falls below the normal range, the cross-product would become infinite,
      // vanish or keep only a few bits, so the product is then taken exactly, as double holds it. Rounded
      // towards zero or downwards an overflow stops at the largest float, which is then as far off; it is
      // taken exactly from 2^128 on, which rounding to nearest or upwards never rounds to a finite float.
      const float rounded = cor(i, i) * cor(j, j);
      const bool overflows = rounded == kLargestFinite<float> && variance_i * variance_j >= 0x1p128;
      const double product = std::isnormal(rounded) && !overflows ? double{rounded} : variance_i * variance_j;
      return static_cast<T>(double{cor(i, j)} * factor * scalar::sqrt(product));
    }
    return scalar::sqrt(variance_i * variance_j) * factor * cor(i, j);
  });
  for (int64_t i = 0; i < cor.p; ++i) working.set(i, i, working(i, i) * factor);
}

// Fills the matrix of `state`, which may be the carrier itself, in weights `scale` times the caller's.
template <class T>
void restore_cross_products(const RequiredArrays<T>& arrays, Family family, const Accumulator<T>& state,
                            T scale) {
  const SymmetricMatrix<T>& carrier = carrier_matrix(arrays);
  const SymmetricMatrix<T> working{state.cross_products, carrier.p};
  const WeightSums<T> w = state.weights;
  const bool cancelled = w.total == 0 && w.squares != 0;

  if (arrays.cross_prod.data && (w.total != 0 || cancelled)) {
    if (scale == 1) {
      working.assign(carrier);
    } else {
      working.assign([&](int64_t i, int64_t j) { return carrier(i, j) * scale; });
    }
  } else if ((!has_moments(w) && !cancelled) || holds_one_observation(w, family)) {
    std::fill_n(working.data, working.size(), T{0});
  } else {
    // Without a positive total the matrices were left undivided.
    const T factor = w.total > 0 ? w.degrees_of_freedom() : scale;
    if (arrays.cov.data) {
      working.assign([&](int64_t i, int64_t j) { return carrier(i, j) * factor; });
    } else {
      restore_from_correlation(carrier, factor, working);
    }
  }
}

}  // namespace qox::summary
