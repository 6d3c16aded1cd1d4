// Merging the accumulators of two sets of observations, by the pairwise formulas of Chan, Golub and
// LeVeque and their extension to orders 3 and 4.
#pragma once

#include <cstdint>

#include "statistics/summary/basic_kernels.hpp"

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
      sum = ((b.cross_products ? b.cross_products[j * p + i] : T{0}) + sum) + factor * shift;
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

// A share whose weights are all zero holds only its 0 x terms, zero unless x was an infinity or a NaN. It
// changes the weight sums by nothing, and each of its other values is added where it is not zero.
template <class T>
void add_zero_weighted(const Accumulator<T>& whole, const Accumulator<T>& part, Level level, int64_t p) {
  const auto add = [](T& to, T value) {
    if (value != 0) to += value;
  };
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!level.updates(slot)) continue;
    for (int64_t j = 0; j < p; ++j) add(whole.slots[slot][j], part.slots[slot][j]);
  }
  for (int64_t k = 0; part.cross_products && k < p * p; ++k)
    add(whole.cross_products[k], part.cross_products[k]);
}

// The fast and given-mean kernels keep the raw slots as sums while a share's total weight is not positive,
// and the pairwise formulas would take those for means; a total of zero has no mean at all. Such shares are
// therefore added as the sums that they stand for: sum(w x^k) of each side, divided by the joint weight if
// that is positive. Between threads, products of no positive weight are kept about the origin, those of
// positive weight about their mean, and the joint ones are moved to the joint mean where there is one. About
// a given mean the central sums and products simply add.
template <class T>
void merge_as_sums(const Accumulator<T>& whole, const Accumulator<T>& part, Level level, int64_t p) {
  const T wa = whole.weights.total;
  const T wb = part.weights.total;
  const T w = wa + wb;
  const T r = 1 / w;
  const auto sum_of = [](T value, T weight) { return weight > 0 ? value * weight : value; };
  const auto about_origin = [](T weight, T ci, T cj) { return weight > 0 ? weight * ci * cj : T{0}; };
  const auto joint = [&](T a, T b) {
    const T sum = sum_of(a, wa) + sum_of(b, wb);
    return w > 0 ? sum * r : sum;
  };
  const T* ma = whole.slots[kMean];
  const T* mb = part.slots[kMean];
  const bool about_given_mean = level.family == Family::kGivenMean;
  for (int64_t j = 0; part.cross_products && j < p; ++j) {
    for (int64_t i = 0; i <= j; ++i) {
      T& sum = whole.cross_products[j * p + i];
      sum += part.cross_products[j * p + i];
      if (!about_given_mean) {
        sum += (about_origin(wa, ma[i], ma[j]) + about_origin(wb, mb[i], mb[j])) -
               about_origin(w, joint(ma[i], mb[i]), joint(ma[j], mb[j]));
      }
    }
  }
  for (int slot = kCentral2; slot < kSlotCount; ++slot) {
    if (!level.uses(slot)) continue;
    for (int64_t j = 0; j < p; ++j) whole.slots[slot][j] += part.slots[slot][j];
  }
  for (int slot = kMean; slot <= kRaw4; ++slot) {
    if (!level.updates(slot)) continue;
    for (int64_t j = 0; j < p; ++j) whole.slots[slot][j] = joint(whole.slots[slot][j], part.slots[slot][j]);
  }
}

// Takes out of `whole` the point of weight `seed` at observation i that a one-pass share began with, by
// adding the same point with the opposite weight; `room` holds kSlotCount p values. The point adds nothing to
// W2.
template <class T>
void remove_point(Accumulator<T>& whole, const Observations<const T>& x, int64_t i, T seed, Level level,
                  T* room) {
  const int64_t p = x.p;
  Accumulator<T> point{{-seed, 0}, {}, nullptr, 0};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    point.slots[slot] = room + slot * p;
    for (int64_t j = 0; j < p; ++j) point.slots[slot][j] = slot <= kRaw4 ? point_power(x, i, j, slot) : 0;
  }
  if (whole.cross_products) merge_cross_products(whole, point, p);
  if (level.uses(kCentral2)) merge_central_sums(whole, point, level, p);
  merge_raw_moments(whole, point, level, p);
  whole.weights.total -= seed;
}

// Adds `part` to `whole`. The means go last, since the central quantities need both old ones. The pairwise
// formulas hold for weights of any sign as long as neither side nor their union has a total of zero, and
// the one-pass states are means throughout; the raw slots of the other kernels are means only where the
// total is positive.
template <class T>
void merge(Accumulator<T>& whole, const Accumulator<T>& part, Level level, int64_t p) {
  const WeightSums<T> a = whole.weights;
  const WeightSums<T> b = part.weights;
  if (holds_no_weight(b)) return add_zero_weighted(whole, part, level, p);
  if (level.family != Family::kOnePass && !((a.total > 0 || holds_no_weight(a)) && b.total > 0)) {
    merge_as_sums(whole, part, level, p);
  } else {
    if (part.cross_products) merge_cross_products(whole, part, p);
    if (level.uses(kCentral2)) merge_central_sums(whole, part, level, p);
    merge_raw_moments(whole, part, level, p);
  }
  whole.weights.total += b.total;
  whole.weights.squares += b.squares;
}

}  // namespace qox::summary
