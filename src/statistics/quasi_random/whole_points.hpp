// Writing consecutive whole points, each one plane of direction numbers away from the last.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "statistics/quasi_random/sequence.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {

// Points of up to this many components stay in registers. Longer ones are cut into strips, each of which is
// also the share of one thread.
inline constexpr uint32_t kMostInRegisters = 40;
inline constexpr uint32_t kStripWidth = 32;

// `count` points from `first_index` on, to be written to r. The current point is stepped past them.
template <class Rule>
struct Batch {
  uint32_t* point;
  const uint32_t* planes;
  size_t plane_width;
  uint32_t dimension;
  uint32_t first_index;
  uint32_t count;
  typename Rule::Result* r;
  Rule rule;

  const uint32_t* step_after(uint32_t i) const {
    return planes + std::countr_one(first_index + i) * plane_width;
  }

  // Splits off the first few points.
  Batch take(uint32_t points) {
    Batch front = *this;
    front.count = points;
    first_index += points;
    count -= points;
    r += size_t{points} * dimension;
    return front;
  }
};

template <class Rule>
void put_column(const Batch<Rule> batch, uint32_t component) {
  uint32_t x = batch.point[component];
  for (uint32_t i = 0; i < batch.count; x ^= batch.step_after(i++)[component])
    Output(batch.r + size_t{i} * batch.dimension + component, batch.rule).put(U32x4{x}, 1);
  batch.point[component] = x;
}

// The last register ends with the strip. Where it overlaps the one before, both hold the same words.
template <int kRegisters, class Rule>
void put_from_registers(const Batch<Rule> batch, size_t begin, size_t end) {
  const auto for_each_register = [=](auto action) {
#pragma GCC unroll 16
    for (int j = 0; j < kRegisters; ++j) action(j, j < kRegisters - 1 ? begin + 4 * j : end - 4);
  };
  U32x4 x[kRegisters];
  for_each_register([&](int j, size_t k) { x[j] = load(batch.point + k); });
  auto* r = batch.r;
  for (uint32_t i = 0; i < batch.count; ++i, r += batch.dimension) {
    const uint32_t* plane = batch.step_after(i);
    for_each_register([&](int j, size_t k) {
      batch.rule.write(r + k, x[j]);
      x[j] ^= load(plane + k);
    });
  }
  for_each_register([&](int j, size_t k) { store(batch.point + k, x[j]); });
}

// The components from `begin` to before `end`, for all points. It touches nothing of the others.
template <class Rule>
void put_components(const Batch<Rule>& batch, uint32_t begin, uint32_t end) {
  static constexpr auto kKernels = []<int... kFewer>(std::integer_sequence<int, kFewer...>) {
    return std::array{&put_from_registers<kFewer + 1, Rule>...};
  }
  (std::make_integer_sequence<int, kMostInRegisters / 4>());
  if (end - begin >= 4) return kKernels[(end - begin - 1) / 4](batch, begin, end);
  for (uint32_t component = begin; component < end; ++component) put_column(batch, component);
}

template <class Rule>
void put_short_points(const Batch<Rule>& batch) {
  put_components(batch, 0, batch.dimension);
}

template <class Rule>
void put_strip(const Batch<Rule>& batch, uint32_t strip) {
  const uint32_t begin = strip * kStripWidth;
  put_components(batch, begin, std::min(begin + kStripWidth, batch.dimension));
}

constexpr uint32_t strip_count(uint32_t dimension) { return (dimension + kStripWidth - 1) / kStripWidth; }

// Points too short to fill a register go in groups of eight, from an index that is a multiple of 8. From
// group m to the next, every Gray code changes in bit 2 and in bit 3 + t, for t trailing ones of m. So the
// groups are themselves the points of a sequence, of eight times the dimension.
inline constexpr int kGroupBits = 3;
inline constexpr uint32_t kGroupPoints = 1 << kGroupBits;
inline constexpr uint32_t kMostGroupedDimensions = 3;

template <class Rule>
void put_groups(const Batch<Rule>& batch) {
  constexpr size_t kWidth = kGroupPoints * kMostGroupedDimensions;
  const uint32_t d = batch.dimension, groups = batch.count / kGroupPoints;
  const uint32_t first_group = batch.first_index / kGroupPoints;

  uint32_t group[kWidth], planes[kDigits][kWidth];
  put_short_points<RawWords>(
      {batch.point, batch.planes, batch.plane_width, d, batch.first_index, kGroupPoints, group, {}});
  const auto direction = [&](int digit, uint32_t k) { return batch.planes[digit * batch.plane_width + k]; };
  for (int t = 0, used = std::bit_width(first_group ^ (first_group + groups)); t < used; ++t)
    for (uint32_t k = 0; k < d; ++k)
      for (uint32_t i = 0; i < kGroupPoints; ++i)
        planes[t][i * d + k] = direction(kGroupBits - 1, k) ^ direction(kGroupBits + t, k);

  put_short_points<Rule>(
      {group, planes[0], kWidth, kGroupPoints * d, first_group, groups, batch.r, batch.rule});
  std::copy_n(group, d, batch.point);
}

template <class Rule>
void put_points(Batch<Rule> batch) {
  constexpr uint32_t kLeastGroupedPoints = 64;
  if (batch.dimension <= kMostGroupedDimensions && batch.count >= kLeastGroupedPoints) {
    put_short_points(batch.take(-batch.first_index % kGroupPoints));
    put_groups(batch.take(batch.count / kGroupPoints * kGroupPoints));
  }
  if (batch.dimension <= kMostInRegisters) return put_short_points(batch);

  // A strip is written across all of its points, so the strips take turns over a few points at a time.
  constexpr uint32_t kTilePoints = 32;
  const uint32_t strips = strip_count(batch.dimension);
  while (batch.count > 0) {
    const Batch<Rule> tile = batch.take(std::min(batch.count, kTilePoints));
    for (uint32_t strip = 0; strip < strips; ++strip) put_strip(tile, strip);
  }
}

}  // namespace qox::rng
