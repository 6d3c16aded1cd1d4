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
#include <type_traits>
#include <utility>

#include "common/simd.hpp"
#include "statistics/summary/basic_kernels.hpp"

namespace qox::summary {

// Calls `body` with the compile-time constants 0 to kCount - 1.
template <int kCount, class Body>
void unrolled(const Body& body) {
  [&]<int... k>(std::integer_sequence<int, k...>) { (body(std::integral_constant<int, k>{}), ...); }
  (std::make_integer_sequence<int, kCount>{});
}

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

// Runs `absorb(moments, x, i, strip, k)` over a tile: x is observation i of the variables in value
// k of the strip, and `moments` are their slots.
template <Level kLevel, Layout kLayout, class T, class Absorb>
void sweep(const Block<T>& tile, const Accumulator<T>& state, const Absorb& absorb) {
  for_each_strip<T, strip_vectors(kLevel)>(tile.obs.p, [&]<class S>(S strip) {
    std::array<typename S::Value, kSlotCount> moments[S::kValues];
    const auto for_each_moment = [&](const auto& body) {
      unrolled<S::kValues>([&](int k) { unrolled<kSlotCount>([&](int slot) { body(k, slot); }); });
    };

    for_each_moment([&](int k, int slot) {
      if (kLevel.uses(slot)) moments[k][slot] = strip.load(state.slots[slot], k);
    });
    for (int64_t i = tile.first; i < tile.end; ++i) {
      unrolled<S::kValues>(
          [&](int k) { absorb(moments[k], strip.template observe<kLayout>(tile.obs, i, k), i, strip, k); });
    }
    for_each_moment([&](int k, int slot) {
      if (kLevel.updates(slot)) strip.store(state.slots[slot], k, moments[k][slot]);
    });
  });
}

template <class T, class Body>
void for_each_tile(const Block<T>& block, const Body& body) {
  for (int64_t first = block.first; first < block.end; first += kTileLength) {
    body(block.part(first, std::min(first + kTileLength, block.end)));
  }
}

// The weight of an unweighted observation. Multiplying by it costs nothing.
struct UnitWeight {
  template <class V>
  friend V operator*(UnitWeight, V x) {
    return x;
  }
};

template <bool kWeighted, class T>
auto weight_of(const Block<T>& block, int64_t i) {
  if constexpr (kWeighted) {
    return block.weights[i];
  } else {
    return UnitWeight{};
  }
}

// Observations ahead of the first non-zero weight are never read: a running mean of no weight would
// be 0 / 0.
template <class T>
Block<T> skip_zero_weights(Block<T> block) {
  while (block.weights && block.first < block.end && block.weights[block.first] == 0) ++block.first;
  return block;
}

// Calls `kernel<level, layout, weighted>()` with the compile-time form of its arguments.
template <Family kFamily, class T, class Kernel>
void specialise(const Block<T>& block, Level level, const Kernel& kernel) {
  unrolled<kLevelCount>([&](auto index) {
    constexpr Level kLevel = level_of(kFamily, index);
    if (level != kLevel) return;
    const auto with_layout = [&]<Layout kLayout>() {
      if (block.weights) {
        kernel.template operator()<kLevel, kLayout, true>();
      } else {
        kernel.template operator()<kLevel, kLayout, false>();
      }
    };
    if (block.obs.layout == Layout::kRows) {
      with_layout.template operator()<Layout::kRows>();
    } else {
      with_layout.template operator()<Layout::kColumns>();
    }
  });
}

}  // namespace qox::summary
