// The running state of the basic statistics, in the form that kernels update and threads merge.
#pragma once

#include <array>
#include <cstdint>

namespace qox::summary {

// The state has up to seven slots of one value per variable. The first four hold the weighted
// means of x, x^2, x^3 and x^4; the others hold the sums of w (x - mean)^k, not divided.
enum Slot { kMean, kRaw2, kRaw3, kRaw4, kCentral2, kCentral3, kCentral4, kSlotCount };

constexpr bool is_central(int slot) { return slot >= kCentral2; }

// How a pass over the observations accumulates.
enum class Family { kFast, kOnePass, kGivenMean };

// The slots that a kernel works on.
struct Level {
  Family family;
  int raw;      // Slots from kMean on.
  int central;  // Slots from kCentral2 on.

  constexpr bool uses(int slot) const { return is_central(slot) ? slot < kCentral2 + central : slot < raw; }

  // A given mean is shared by all threads and never written.
  constexpr bool updates(int slot) const {
    return uses(slot) && !(slot == kMean && family == Family::kGivenMean);
  }

  bool operator==(const Level&) const = default;
};

// The four levels of each family, cheapest first; the last serves every request.
inline constexpr int kLevelCount = 4;

constexpr Level level_of(Family family, int index) {
  constexpr int kRaw[][kLevelCount] = {{1, 2, 3, 4}, {1, 1, 2, 4}, {1, 1, 1, 4}};
  constexpr int kCentral[][kLevelCount] = {{0, 0, 0, 0}, {0, 1, 1, 3}, {1, 2, 3, 3}};
  const int row = static_cast<int>(family);
  return {family, kRaw[row][index], kCentral[row][index]};
}

// W and W2. Without weights both count the observations.
template <class T>
struct WeightSums {
  T total;
  T squares;

  // What an unbiased variance divides by: n - 1 without weights.
  T degrees_of_freedom() const { return total - squares / total; }
};

// What a fresh start has. Weights that cancel leave W = 0 with W2 > 0, and the sums they stand for.
template <class T>
bool holds_no_weight(WeightSums<T> w) {
  return w.total == 0 && w.squares == 0;
}

// What one thread has gathered.
template <class T>
struct Accumulator {
  WeightSums<T> weights;
  std::array<T*, kSlotCount> slots;  // Null where the level has no use for them.

  // Null, or a full matrix whose lower triangle holds sum(w x_i x_j) - W mean_i mean_j.
  T* cross_products;

  // The weight of a point at the first observation of a one-pass share that the state includes besides the
  // share, or 0.
  T seed;
};

// Central moments with divisor W, from the raw moments up to the same order.
template <class T>
T central2_from_raw(T mean, T raw2) {
  return raw2 - mean * mean;
}

template <class T>
T central3_from_raw(T mean, T raw2, T raw3) {
  return (mean * mean + mean * mean - 3 * raw2) * mean + raw3;
}

template <class T>
T central4_from_raw(T mean, T raw2, T raw3, T raw4) {
  return (raw4 - 4 * raw3 * mean) + (6 * raw2 - 3 * (mean * mean)) * mean * mean;
}

// The central moment that belongs to `slot`, for variable j of a state with enough raw slots.
template <class T>
T central_from_raw(const Accumulator<T>& state, int slot, int64_t j) {
  const auto& [mean, raw2, raw3, raw4, central2, central3, central4] = state.slots;
  if (slot == kCentral2) return central2_from_raw(mean[j], raw2[j]);
  if (slot == kCentral3) return central3_from_raw(mean[j], raw2[j], raw3[j]);
  return central4_from_raw(mean[j], raw2[j], raw3[j], raw4[j]);
}

}  // namespace qox::summary
