// The loop that all basic kernels share.
//
// Results are defined by each variable meeting the observations in order, so sums cannot be split
// along the observations. Speed comes from the other direction: a strip of neighbouring variables
// keeps its state in vector registers while a tile of observations goes by.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/simd.hpp"
#include "statistics/summary/basic_kernels.hpp"

// A kernel is one function with its short loops unrolled, so that its arrays dissolve into registers. The
// address sanitiser keeps them in memory regardless, and would only have many more accesses to instrument.
#ifdef __SANITIZE_ADDRESS__
#define QOX_SWEEP_KERNEL
#define QOX_UNROLLED
#else
#define QOX_SWEEP_KERNEL [[gnu::flatten, gnu::noinline]]
#define QOX_UNROLLED _Pragma("GCC unroll 8")
#endif

namespace qox::summary {

// Neighbouring variables, held in kCount values of type V: vectors of T, or T itself.
template <class T, class V, int kCount>
struct Strip {
  using Value = V;
  static constexpr int kValues = kCount;
  static constexpr int64_t kLanes = sizeof(V) / sizeof(T);
  static constexpr int64_t kWidth = kCount * kLanes;

  int64_t first;

  // The variable in the first lane of value k.
  int64_t variable(int k) const { return first + k * kLanes; }

  V load(const T* row, int k) const {
    V value;
    std::memcpy(&value, row + variable(k), sizeof value);
    return value;
  }

  void store(T* row, int k, V value) const { std::memcpy(row + variable(k), &value, sizeof value); }

  template <Layout kLayout>
  V observe(const Observations<const T>& obs, int64_t i, int k) const {
    if constexpr (kLayout == Layout::kColumns) {
      return load(obs.data + i * obs.p, k);
    } else {
      const T* x = obs.data + variable(k) * obs.n + i;
      return [&]<int... lane>(std::integer_sequence<int, lane...>) { return V{x[lane * obs.n]...}; }
      (std::make_integer_sequence<int, kLanes>{});
    }
  }
};

// Covers the variables [0, p) with strips of kVectors vectors, then of one, then with scalars.
template <class T, int kVectors, class Body>
void for_each_strip(int64_t p, const Body& body) {
  int64_t first = 0;
  const auto cover = [&]<class S>(S) {
    for (; first + S::kWidth <= p; first += S::kWidth) body(S{first});
  };
  cover(Strip<T, Vec<T>, kVectors>{});
  if constexpr (kVectors > 1) cover(Strip<T, Vec<T>, 1>{});
  cover(Strip<T, T, 1>{});
}

// Enough vectors in a strip to hide the latency of the sums, and few enough to stay in registers.
constexpr int strip_vectors(Level level) {
  const int slots = level.raw + level.central;
  return slots <= 2 ? 4 : slots <= 4 ? 2 : 1;
}

// What a strip's moments need after a tile, unless the kernel says otherwise: nothing.
struct NothingAfterTheTile {
  void operator()(auto&, auto) const {}
};

// Runs `absorb(moments, x, row, strip, k)` over a tile: x is its observation `row` of the variables in
// value k of the strip, and `moments` are their slots. Then `after(moments, strip)` sees the strip's
// moments while the state still holds them as the tile found them.
template <Level kLevel, Layout kLayout, class T, class Absorb, class After = NothingAfterTheTile>
void sweep(const Block<T>& tile, const Accumulator<T>& state, const Absorb& absorb, const After& after = {}) {
  for_each_strip<T, strip_vectors(kLevel)>(tile.obs.p, [&]<class S>(S strip) {
    std::array<typename S::Value, kSlotCount> moments[S::kValues];
    QOX_UNROLLED for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!kLevel.uses(slot)) continue;
      QOX_UNROLLED for (int k = 0; k < S::kValues; ++k) moments[k][slot] = strip.load(state.slots[slot], k);
    }
    for (int64_t row = 0; row < tile.size(); ++row) {
      QOX_UNROLLED for (int k = 0; k < S::kValues; ++k) {
        absorb(moments[k], strip.template observe<kLayout>(tile.obs, tile.first + row, k), row, strip, k);
      }
    }
    after(moments, strip);
    QOX_UNROLLED for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!kLevel.updates(slot)) continue;
      QOX_UNROLLED for (int k = 0; k < S::kValues; ++k) strip.store(state.slots[slot], k, moments[k][slot]);
    }
  });
}

// Tiles of at most `length` observations, no more than kTileLength.
template <class T, class Body>
void for_each_tile(const Block<T>& block, const Body& body, int64_t length = kTileLength) {
  for (int64_t first = block.first; first < block.end; first += length) {
    body(block.part(first, std::min(first + length, block.end)));
  }
}

// The weights of a tile, from its first observation on, scaled in `room` if they are to be. Multiplying by
// one is exact, so the kernels that serve weighted data serve the others too.
template <class T>
const T* weights_of(const Block<T>& tile, T (&room)[kTileLength]) {
  static constexpr auto kOnes = [] {
    std::array<T, kTileLength> ones{};
    ones.fill(1);
    return ones;
  }();
  if (!tile.weights) return kOnes.data();
  if (tile.weight_scale == 1) return tile.weights + tile.first;
  for (int64_t i = 0; i < tile.size(); ++i) room[i] = tile.weights[tile.first + i] * tile.weight_scale;
  return room;
}

// Calls `kernel<level, layout>()` with the compile-time form of its arguments.
template <Family kFamily, int kIndex = 0, class Kernel>
void specialise(Level level, Layout layout, const Kernel& kernel) {
  constexpr Level kLevel = level_of(kFamily, kIndex);
  if constexpr (kIndex + 1 < kLevelCount) {
    if (level != kLevel) return specialise<kFamily, kIndex + 1>(level, layout, kernel);
  }
  if (layout == Layout::kRows) {
    kernel.template operator()<kLevel, Layout::kRows>();
  } else {
    kernel.template operator()<kLevel, Layout::kColumns>();
  }
}

}  // namespace qox::summary
