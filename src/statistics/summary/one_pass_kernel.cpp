// The kernel of the one-pass method. With W the weight so far, W' = W + w, and d the deviation of
// an observation from the mean before it, the central sums grow by
//
//   M2 += d^2 w W / W'
//   M3 += d^3 w W (W - w) / W'^2 - 3 d M2 w / W'
//   M4 += d^4 w W (W^2 - W w + w^2) / W'^3 + 6 d^2 M2 (w / W')^2 - 4 d M3 w / W'
//
// where the right sides use the old sums. The brackets below fix the rounding: callers get the same
// bits in both layouts and however they cut their data into blocks.

#include "statistics/summary/basic_kernels.hpp"
#include "statistics/summary/basic_sweep.hpp"

namespace qox::summary {
namespace {

// The factors of one observation, which all variables share.
template <class T>
struct Factors {
  T reciprocal;  // 1 / W'
  T old_share;   // W / W'
  T d2;          // The others are named after the term that they multiply.
  T d3;
  T d_m2;
  T d4;
  T d2_m2;
  T d_m3;
};

// The factors of the next observation; advances the weight sums past it. Those without a weight are grouped
// otherwise, and round differently from those of weight 1.
template <Level kLevel, class T>
Factors<T> advance(WeightSums<T>& sums) {
  const T old = sums.total;
  sums = {old + 1, sums.squares + 1};
  const T r = 1 / sums.total;
  const T q = r * old;
  if (!kLevel.uses(kCentral4)) return {r, q, q, 0, 0, 0, 0, 0};
  return {.reciprocal = r,
          .old_share = q,
          .d2 = q,
          .d3 = ((old - 1) * old) * (r * r),
          .d_m2 = r * -3,
          .d4 = ((old * old + (1 - old)) * q) * (r * r),
          .d2_m2 = (r * r) * 6,
          .d_m3 = r * -4};
}

// A zero weight before any other has no running mean to move, and W' = 0 would make every factor 0 / 0:
// its observation enters as 0 x, which leaves the state as it is unless x is an infinity or a NaN.
template <class T>
constexpr Factors<T> kNoWeightYet = {1, 1, 0, 0, 0, 0, 0, 0};

template <Level kLevel, class T>
Factors<T> advance(WeightSums<T>& sums, T w) {
  const T old = sums.total;
  sums = {old + w, sums.squares + w * w};
  const T r = 1 / sums.total;
  const T q = r * old;
  if (!kLevel.uses(kCentral4)) return {r, q, q * w, 0, 0, 0, 0, 0};
  const T new_share = r * w;
  return {.reciprocal = r,
          .old_share = q,
          .d2 = new_share * old,
          .d3 = (q * (old - w)) * new_share,
          .d_m2 = new_share * -3,
          .d4 = ((((old - w) * old + w * w) * old) * (r * r)) * new_share,
          .d2_m2 = (new_share * new_share) * 6,
          .d_m3 = new_share * -4};
}

// Updates the moments by one observation and returns its deviation from the old mean.
template <Level kLevel, class V, class T>
V absorb(std::array<V, kSlotCount>& m, V x, T w, const Factors<T>& f) {
  const V d = x - m[kMean];
  const V d2 = d * d;
  if constexpr (kLevel.uses(kCentral4)) {
    m[kCentral4] =
        ((m[kCentral4] + (d2 * d2) * f.d4) + (d2 * m[kCentral2]) * f.d2_m2) + (d * m[kCentral3]) * f.d_m3;
    m[kCentral3] = (m[kCentral3] + (d * d2) * f.d3) + (d * m[kCentral2]) * f.d_m2;
  }
  if constexpr (kLevel.uses(kCentral2)) m[kCentral2] += d2 * f.d2;

  V power = w * x;
  QOX_UNROLLED for (int slot = 0; slot < kLevel.raw; ++slot) {
    m[slot] = power * f.reciprocal + m[slot] * f.old_share;
    power *= x;
  }
  return d;
}

// The deviations of a tile, p to an observation, as they are and times w W / W'.
template <class T>
struct Deviations {
  T* plain;
  T* scaled;
  int64_t p;
  int64_t count;
};

// Adds scaled[u] * plain[v] of every observation in turn to the elements (v, u) of kRows rows. The
// few elements above the diagonal that this covers are never read.
template <int kRows, class T>
void add_to_rows(T* matrix, int64_t first_row, const Deviations<T>& d) {
  for_each_strip<T, 2>(first_row + kRows, [&]<class S>(S strip) {
    typename S::Value sums[kRows][S::kValues];
    const auto for_each_sum = [&](const auto& body) {
      QOX_UNROLLED for (int r = 0; r < kRows; ++r) {
        QOX_UNROLLED for (int k = 0; k < S::kValues; ++k) body(sums[r][k], first_row + r, k);
      }
    };

    for_each_sum([&](auto& sum, int64_t v, int k) { sum = strip.load(matrix + v * d.p, k); });
    for (int64_t i = 0; i < d.count; ++i) {
      for_each_sum([&](auto& sum, int64_t v, int k) {
        sum += strip.load(d.scaled + i * d.p, k) * d.plain[i * d.p + v];
      });
    }
    for_each_sum([&](auto& sum, int64_t v, int k) { strip.store(matrix + v * d.p, k, sum); });
  });
}

template <class T>
QOX_SWEEP_KERNEL void add_cross_products(T* matrix, Deviations<T> d) {
  constexpr int kRowsAtOnce = 4;
  int64_t row = 0;
  for (; row + kRowsAtOnce <= d.p; row += kRowsAtOnce) add_to_rows<kRowsAtOnce>(matrix, row, d);
  for (; row < d.p; ++row) add_to_rows<1>(matrix, row, d);
}

// Advances the weight sums past a tile whose weights, if it has any, are `w`.
template <Level kLevel, class T>
[[gnu::noinline]] void find_factors(const Block<T>& tile, const T* w, WeightSums<T>& weights,
                                    Factors<T>* factors) {
  WeightSums<T> sums = weights;
  for (int64_t i = 0; i < tile.size(); ++i) {
    *factors++ = tile.weights ? advance<kLevel>(sums, w[i]) : advance<kLevel>(sums);
  }
  weights = sums;
}

// Without room for the deviations of a tile, an observation of its own goes into the matrix before it moves
// the mean, by the same operations.
template <class T>
void add_products_directly(const Block<T>& observation, const T* mean, T factor, T* matrix) {
  const Observations<const T>& x = observation.obs;
  const int64_t i = observation.first;
  for (int64_t v = 0; v < x.p; ++v) {
    const T plain = x(v, i) - mean[v];
    T* const row = matrix + v * x.p;
    for (int64_t u = 0; u <= v; ++u) row[u] += ((x(u, i) - mean[u]) * factor) * plain;
  }
}

// `room` holds the deviations of the tile, 2 p to an observation, or is null for a tile of one observation.
template <Level kLevel, Layout kLayout, class T>
QOX_SWEEP_KERNEL void add_tile(Block<T> tile, Accumulator<T>& state, T* room, bool before_any_weight) {
  T scaled_weights[kTileLength];
  const T* const weights = weights_of(tile, scaled_weights);
  Factors<T> factors[kTileLength];
  if (before_any_weight) {
    std::fill_n(factors, tile.size(), kNoWeightYet<T>);
  } else {
    find_factors<kLevel>(tile, weights, state.weights, factors);
  }

  const int64_t p = tile.obs.p;
  T* const matrix = room ? state.cross_products : nullptr;
  if (state.cross_products && !room) {
    add_products_directly(tile, state.slots[kMean], factors[0].d2, state.cross_products);
  }
  T* const plain = room;
  T* const scaled = matrix ? plain + tile.size() * p : nullptr;
  sweep<kLevel, kLayout>(tile, state, [&](auto& moments, auto x, int64_t row, auto strip, int k) {
    const auto d = absorb<kLevel>(moments, x, weights[row], factors[row]);
    if (matrix) {
      strip.store(plain + row * p, k, d);
      strip.store(scaled + row * p, k, d * factors[row].d2);
    }
  });
  if (matrix) add_cross_products<T>(matrix, {plain, scaled, p, tile.size()});
}

}  // namespace

// The deviations of a tile wait on the stack for the matrix, so that a call on the caller's arrays takes no
// memory. 128 KiB keep full tiles up to 128 variables in double and 256 in float (shorter ones cost about a
// tenth of the time at 100), and tiles grow shorter beyond; past 8,192 or 16,384 variables each observation
// goes into the matrix by itself. A sum meets its terms in the same order however the tiles are cut, so their
// length changes no result. The zero weights that come before any other are cut off into tiles of their own.
template <class T>
void add_one_pass(const Block<T>& block, Level level, Accumulator<T>& state) {
  constexpr int64_t kRoom = 131072 / sizeof(T);
  const int64_t length =
      state.cross_products ? std::min(kTileLength, kRoom / (2 * block.obs.p)) : kTileLength;
  int64_t first_weight = block.first;
  while (block.weights && state.weights.total == 0 && first_weight < block.end &&
         block.weights[first_weight] == 0) {
    ++first_weight;
  }
  const auto kernel = [&]<Level kLevel, Layout kLayout>() {
    T room[kRoom];
    T* const deviations = state.cross_products && length > 0 ? room : nullptr;
    for (const bool before_any_weight : {true, false}) {
      const Block<T> part =
          before_any_weight ? block.part(block.first, first_weight) : block.part(first_weight, block.end);
      for_each_tile(
          part,
          [&](const Block<T>& tile) {
            add_tile<kLevel, kLayout>(tile, state, deviations, before_any_weight);
          },
          std::max<int64_t>(length, 1));
    }
  };
  specialise<Family::kOnePass>(level, block.obs.layout, kernel);
}

template void add_one_pass(const Block<float>&, Level, Accumulator<float>&);
template void add_one_pass(const Block<double>&, Level, Accumulator<double>&);

}  // namespace qox::summary
