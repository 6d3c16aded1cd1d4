// The kernel of the one-pass method. With W the weight so far, W' = W + w, and d the deviation of
// an observation from the mean before it, the central sums grow by
//
//   M2 += d^2 w W / W'
//   M3 += d^3 w W (W - w) / W'^2 - 3 d M2 w / W'
//   M4 += d^4 w W (W^2 - W w + w^2) / W'^3 + 6 d^2 M2 (w / W')^2 - 4 d M3 w / W'
//
// where the right sides use the old sums. The brackets below fix the rounding: callers get the same
// bits in both layouts and however they cut their data into blocks.

#include <algorithm>
#include <array>
#include <bit>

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

// Adds to the central sums the terms of an observation whose deviation from the old mean is d.
template <Level kLevel, class V, class T>
void add_central_terms(std::array<V, kSlotCount>& m, V d, const Factors<T>& f) {
  const V d2 = d * d;
  if constexpr (kLevel.uses(kCentral4)) {
    m[kCentral4] =
        ((m[kCentral4] + (d2 * d2) * f.d4) + (d2 * m[kCentral2]) * f.d2_m2) + (d * m[kCentral3]) * f.d_m3;
    m[kCentral3] = (m[kCentral3] + (d * d2) * f.d3) + (d * m[kCentral2]) * f.d_m2;
  }
  if constexpr (kLevel.uses(kCentral2)) m[kCentral2] += d2 * f.d2;
}

// Updates the moments by one observation and returns its deviation from the old mean.
template <Level kLevel, class V, class T>
V absorb(std::array<V, kSlotCount>& m, V x, T w, const Factors<T>& f) {
  const V d = x - m[kMean];
  add_central_terms<kLevel>(m, d, f);

  V power = w * x;
  QOX_UNROLLED for (int slot = 0; slot < kLevel.raw; ++slot) {
    m[slot] = power * f.reciprocal + m[slot] * f.old_share;
    power *= x;
  }
  return d;
}

// A zero weight makes every factor of the central terms 0, so each term is a signed zero; but on the way d^4,
// d^3, d itself or a product of d with a central sum can overflow, and 0 times their infinity would make the
// sums NaN where the observation adds nothing: {1, 2, 1e155} with weights {1, 1, 0} would lose the 0.5 of
// the first two. Where x and the mean are finite, a sum that such an update takes from finite to infinite or
// NaN is therefore taken again with every |d| > 1 replaced by 1 of the sign of d, which changes the sign of
// no product, and so no term, but overflows nowhere; a deviation that overflows itself goes to the
// cross-products as that 1 too. An infinite or NaN x, or factors that are NaN because the total came to 0,
// still make the sums NaN. The written terms leave the finite numbers where |d| passes 2^256 for d^4, 2^341
// for d^3 or 2^512 for d itself squared (2^32, 2^42.7 and 2^64 in float), or a product of d with a sum passes
// the largest number; rounded towards zero such an overflow stops at the largest number, and downwards it
// does so for a positive product, so that the written terms stay zeros and nothing is taken again.
//
// The kernel's loop does not look for this. A tile with a zero weight has each strip's sums checked after
// it, and only a strip that went from finite to infinite or NaN there is taken through the tile again with
// the zero weights settled, keeping the loop's own results unless that settled something. Wherever no zero
// weight meets an overflow, results and flags are those of the loop.

// The lanes of v that hold an infinity or a NaN, from its bits, which raises no flag: a mask, or a bool.
template <class V>
auto not_finite(V v) {
  return (to_bits(v) & kExponentMask<V>) == kExponentMask<V>;
}

template <class M>
bool any_lane(M mask) {
  if constexpr (std::is_same_v<M, bool>) {
    return mask;
  } else {
    return any(mask);
  }
}

// Whether some lane is infinite or NaN in `now` but finite in `before`.
template <class V>
bool newly_not_finite(V now, V before) {
  if constexpr (Simd<V>) {
    return any(not_finite(now) & ~not_finite(before));
  } else {
    return not_finite(now) && !not_finite(before);
  }
}

template <class T>
bool central_factors_finite(const Factors<T>& f) {
  for (const T factor : {f.d2, f.d3, f.d_m2, f.d4, f.d2_m2, f.d_m3}) {
    if (!is_finite(factor)) return false;
  }
  return true;
}

// x - mean for the cross-products of a zero weight, or 1 of its sign where it overflows from finite values.
template <class T>
T deviation_without_weight(T x, T mean) {
  const T d = x - mean;
  return is_infinite(d) && is_finite(x) && is_finite(mean) ? with_sign_of(T{1}, d) : d;
}

// Takes the central sums of a zero-weight observation again lane by lane, from the sums `old` that it met;
// returns the deviation that its cross-products are to take, and says in `settled` if anything changed.
template <Level kLevel, class V, class T>
V settle_without_weight(std::array<V, kSlotCount>& m, const std::array<V, kSlotCount>& old, V x, V d,
                        const Factors<T>& f, bool& settled) {
  constexpr int kCount = sizeof(V) / sizeof(T);
  using Lanes = std::array<T, kCount>;
  const auto lanes = [](const V& v) { return std::bit_cast<Lanes>(v); };
  Lanes xs = lanes(x), ds = lanes(d);
  std::array<Lanes, kSlotCount> now, before;
  for (int slot = 0; slot < kSlotCount; ++slot) now[slot] = lanes(m[slot]), before[slot] = lanes(old[slot]);
  if (!central_factors_finite(f)) return d;

  for (int k = 0; k < kCount; ++k) {
    if (!is_finite(xs[k]) || !is_finite(before[kMean][k])) continue;
    const T bounded = magnitude(ds[k]) > 1 ? with_sign_of(T{1}, ds[k]) : ds[k];
    std::array<T, kSlotCount> again;
    for (int slot = 0; slot < kSlotCount; ++slot) again[slot] = before[slot][k];
    add_central_terms<kLevel>(again, bounded, f);
    // Each order reads those below it as they were.
    bool inputs_finite = true;
    for (int slot = kCentral2; slot < kSlotCount; ++slot) {
      inputs_finite &= is_finite(before[slot][k]);
      if (kLevel.uses(slot) && inputs_finite && !is_finite(now[slot][k])) {
        now[slot][k] = again[slot];
        settled = true;
      }
    }
    if (is_infinite(ds[k])) {
      ds[k] = bounded;
      settled = true;
    }
  }
  for (int slot = kCentral2; slot < kSlotCount; ++slot) {
    if (kLevel.uses(slot)) m[slot] = std::bit_cast<V>(now[slot]);
  }
  return std::bit_cast<V>(ds);
}

// absorb() for an observation of weight zero.
template <Level kLevel, class V, class T>
V absorb_without_weight(std::array<V, kSlotCount>& m, V x, T w, const Factors<T>& f, bool& settled) {
  const std::array<V, kSlotCount> old = m;
  const V d = absorb<kLevel>(m, x, w, f);
  bool overflowed = newly_not_finite(d, x);
  for (int slot = kCentral2; slot < kSlotCount; ++slot) {
    if (kLevel.uses(slot)) overflowed |= newly_not_finite(m[slot], old[slot]);
  }
  return overflowed ? settle_without_weight<kLevel>(m, old, x, d, f, settled) : d;
}

// The sums of one strip of variables.
template <class S>
struct StripSums {
  std::array<typename S::Value, kSlotCount> values[S::kValues];
};

// Looks at the sums `now` that a tile with a zero weight left in a strip, beside those that the state still
// holds for it from before the tile. If a central sum went from finite to infinite or NaN, or a zero weight
// gave the cross-products such a deviation, the strip is taken through the tile again with the zero weights
// settled. If that settles anything, its sums replace `now`, its deviations those in `plain` and `scaled`,
// and the result is true.
template <Level kLevel, Layout kLayout, class S, class T>
[[gnu::cold, gnu::noinline]] bool settle_strip(const Block<T>& tile, const T* weights,
                                               const Factors<T>* factors, const Accumulator<T>& state,
                                               S strip, StripSums<S>& now, T* plain, T* scaled) {
  using V = typename S::Value;
  const int64_t p = tile.obs.p;
  bool overflowed = false;
  for (int k = 0; k < S::kValues; ++k) {
    for (int slot = kCentral2; slot < kSlotCount; ++slot) {
      if (kLevel.uses(slot))
        overflowed |= newly_not_finite(now.values[k][slot], strip.load(state.slots[slot], k));
    }
    for (int64_t row = 0; plain && row < tile.size(); ++row) {
      if (weights[row] == 0) overflowed |= any_lane(not_finite(strip.load(scaled + row * p, k)));
    }
  }
  if (!overflowed) return false;

  std::array<V, kSlotCount> again[S::kValues];
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (int k = 0; kLevel.uses(slot) && k < S::kValues; ++k)
      again[k][slot] = strip.load(state.slots[slot], k);
  }
  V deviations[kTileLength][S::kValues];
  bool settled = false;
  for (int64_t row = 0; row < tile.size(); ++row) {
    for (int k = 0; k < S::kValues; ++k) {
      const V x = strip.template observe<kLayout>(tile.obs, tile.first + row, k);
      deviations[row][k] =
          weights[row] == 0 ? absorb_without_weight<kLevel>(again[k], x, weights[row], factors[row], settled)
                            : absorb<kLevel>(again[k], x, weights[row], factors[row]);
    }
  }
  if (!settled) return false;
  for (int k = 0; k < S::kValues; ++k) now.values[k] = again[k];
  for (int64_t row = 0; plain && row < tile.size(); ++row) {
    for (int k = 0; k < S::kValues; ++k) {
      strip.store(plain + row * p, k, deviations[row][k]);
      strip.store(scaled + row * p, k, deviations[row][k] * factors[row].d2);
    }
  }
  return true;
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

// Advances the weight sums past a tile whose weights, if it has any, are `w`, and says whether one of those
// is zero.
template <Level kLevel, class T>
[[gnu::noinline]] bool find_factors(const Block<T>& tile, const T* w, WeightSums<T>& weights,
                                    Factors<T>* factors) {
  WeightSums<T> sums = weights;
  bool zero = false;
  for (int64_t i = 0; i < tile.size(); ++i) {
    *factors++ = tile.weights ? advance<kLevel>(sums, w[i]) : advance<kLevel>(sums);
    zero |= tile.weights && w[i] == 0;
  }
  weights = sums;
  return zero;
}

// Without room for the deviations of a tile, an observation of its own goes into the matrix before it moves
// the mean, by the same operations.
template <class T>
void add_products_directly(const Block<T>& observation, const T* mean, T factor, T* matrix,
                           bool without_weight) {
  const Observations<const T>& x = observation.obs;
  const int64_t i = observation.first;
  const auto deviation = [&](int64_t v) {
    return without_weight ? deviation_without_weight(x(v, i), mean[v]) : x(v, i) - mean[v];
  };
  for (int64_t v = 0; v < x.p; ++v) {
    const T plain = deviation(v);
    T* const row = matrix + v * x.p;
    for (int64_t u = 0; u <= v; ++u) row[u] += (deviation(u) * factor) * plain;
  }
}

// `room` holds the deviations of the tile, 2 p to an observation, or is null for a tile of one observation.
template <Level kLevel, Layout kLayout, class T>
QOX_SWEEP_KERNEL void add_tile(Block<T> tile, Accumulator<T>& state, T* room, bool before_any_weight) {
  T scaled_weights[kTileLength];
  const T* const weights = weights_of(tile, scaled_weights);
  Factors<T> factors[kTileLength];
  bool zero_weights = before_any_weight;
  if (before_any_weight) {
    std::fill_n(factors, tile.size(), kNoWeightYet<T>);
  } else {
    zero_weights = find_factors<kLevel>(tile, weights, state.weights, factors);
  }

  const int64_t p = tile.obs.p;
  T* const matrix = room ? state.cross_products : nullptr;
  if (state.cross_products && !room) {
    add_products_directly(tile, state.slots[kMean], factors[0].d2, state.cross_products,
                          zero_weights && weights[0] == 0);
  }
  T* const plain = room;
  T* const scaled = matrix ? plain + tile.size() * p : nullptr;
  const auto absorb_row = [&](auto& moments, auto x, int64_t row, auto strip, int k) {
    const auto d = absorb<kLevel>(moments, x, weights[row], factors[row]);
    if (matrix) {
      strip.store(plain + row * p, k, d);
      strip.store(scaled + row * p, k, d * factors[row].d2);
    }
  };
  // The loop's own sums are copied for the look, which would otherwise pin them to memory inside the loop.
  const auto settle_zero_weights = [&]<class S>(auto& moments, S strip) {
    if (!zero_weights) return;
    StripSums<S> now;
    std::copy_n(moments, S::kValues, now.values);
    if (settle_strip<kLevel, kLayout>(tile, weights, factors, state, strip, now, plain, scaled)) {
      std::copy_n(now.values, S::kValues, moments);
    }
  };
  sweep<kLevel, kLayout>(tile, state, absorb_row, settle_zero_weights);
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
