// The kernel of the fast and given-mean methods: plain sums of w x^k and of w (x - mean)^k.

#include "statistics/summary/basic_kernels.hpp"
#include "statistics/summary/basic_sweep.hpp"

namespace qox::summary {
namespace {

// Each power is the one before times the base, starting from the weighted base.
template <Level kLevel, class V, class T>
void add_powers(std::array<V, kSlotCount>& sums, V x, T w) {
  V power = w * x;
  QOX_UNROLLED for (int slot = 0; slot < kLevel.raw; ++slot) {
    if (kLevel.updates(slot)) sums[slot] += power;
    power *= x;
  }
  if constexpr (kLevel.central > 0) {
    const V deviation = x - sums[kMean];
    power = w * deviation;
    QOX_UNROLLED for (int k = 0; k < kLevel.central; ++k) {
      power *= deviation;
      sums[kCentral2 + k] += power;
    }
  }
}

template <Level kLevel, Layout kLayout, class T>
QOX_SWEEP_KERNEL void add_block(Block<T> block, const Accumulator<T>& state) {
  for_each_tile(block, [&](const Block<T>& tile) {
    T scaled[kTileLength];
    const T* const weights = weights_of(tile, scaled);
    sweep<kLevel, kLayout>(tile, state, [=](auto& sums, auto x, int64_t row, auto, int) {
      add_powers<kLevel>(sums, x, weights[row]);
    });
  });
}

template <class T>
WeightSums<T> add_weights(WeightSums<T> sums, const Block<T>& block) {
  if (!block.weights) {
    const T count = static_cast<T>(block.size());
    return {sums.total + count, sums.squares + count};
  }
  for (int64_t i = block.first; i < block.end; ++i) {
    const T w = block.weights[i] * block.weight_scale;
    sums.total += w;
    sums.squares += w * w;
  }
  return sums;
}

template <class T>
void scale_raw_slots(const Accumulator<T>& state, Level level, int64_t p, T factor) {
  for (int slot = kMean; slot <= kRaw4; ++slot) {
    if (!level.updates(slot)) continue;
    for (int64_t j = 0; j < p; ++j) state.slots[slot][j] *= factor;
  }
}

}  // namespace

// The raw slots are means between calls and sums within one. While the total weight is not
// positive they stay sums.
template <class T>
void add_power_sums(const Block<T>& block, Level level, Accumulator<T>& state) {
  const int64_t p = block.obs.p;
  if (state.weights.total > 0) scale_raw_slots(state, level, p, state.weights.total);

  const auto kernel = [&]<Level kLevel, Layout kLayout>() { add_block<kLevel, kLayout>(block, state); };
  if (level.family == Family::kFast) {
    specialise<Family::kFast>(level, block.obs.layout, kernel);
  } else {
    specialise<Family::kGivenMean>(level, block.obs.layout, kernel);
  }
  state.weights = add_weights(state.weights, block);

  if (state.weights.total > 0) scale_raw_slots(state, level, p, 1 / state.weights.total);
}

template void add_power_sums(const Block<float>&, Level, Accumulator<float>&);
template void add_power_sums(const Block<double>&, Level, Accumulator<double>&);

}  // namespace qox::summary
