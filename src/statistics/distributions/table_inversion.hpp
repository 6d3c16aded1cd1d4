// Discrete variates by inversion of a table of cumulative probabilities.
#pragma once

#include <algorithm>
#include <bit>

#include "statistics/distributions/frame.hpp"

namespace qox::rng {

struct CumulativeTable {
  const double* sums;  // P(X <= k)
  int size;
  int pivot;    // a uniform number equal to entry k gives k below the pivot, and k + 1 from it on
  int largest;  // the end of the support

  // The variate for u, known to be at least k; or `size` if it lies past the table.
  int search(double u, int k) const {
    while (k < size && u >= sums[k] && (u > sums[k] || k >= pivot)) ++k;
    return k;
  }
};

// Goes on past a table with next_mass(f(k - 1), k) = f(k). Rounding can keep the sum from ever passing u; the
// variate is then the last value that added to it. The walk only moves forward, so uniform numbers taken in
// ascending order can share one, which goes as far as the largest of them needs.
template <class NextMass>
class TailWalk {
 public:
  TailWalk(const CumulativeTable& table, NextMass next_mass)
      : table_(table),
        next_mass_(next_mass),
        k_(table.size - 1),
        sum_(table.sums[k_]),
        mass_(k_ > 0 ? sum_ - table.sums[k_ - 1] : sum_) {}

  // The variate for u, which is no smaller than any before it.
  int variate(double u) {
    while (!has_settled_ && k_ < table_.largest && u >= sum_) {
      const double mass = next_mass_(mass_, k_ + 1);
      if (!(sum_ + mass > sum_)) {
        has_settled_ = true;
        break;
      }
      mass_ = mass;
      sum_ += mass;
      ++k_;
    }
    int k = k_;
    while (k > 0 && k < table_.size && table_.sums[k - 1] >= sum_) --k;
    return k;
  }

 private:
  const CumulativeTable& table_;
  NextMass next_mass_;
  int k_;
  double sum_, mass_;
  bool has_settled_ = false;
};

// Where to start the search, for each of a number of equal cells of [0, 1). With enough cells nearly every
// search ends where it starts.
class SearchGuide {
 public:
  // The number of cells is what `searches` searches will repay.
  SearchGuide(const CumulativeTable& table, int searches)
      : cells_(std::bit_ceil<unsigned>(std::clamp(searches / 8, 1, kMostCells))) {
    const double width = 1.0 / cells_;
    for (int cell = 0, k = 0; cell < cells_; ++cell) starts_[cell] = k = table.search(cell * width, k);
  }

  int start(double u) const { return starts_[std::min<unsigned>(static_cast<int>(u * cells_), cells_ - 1)]; }

 private:
  static constexpr int kMostCells = 512;
  int cells_;
  int starts_[kMostCells];
};

// A heavy tail can put variates of the same block millions of steps past the table; they share one walk.
// Each block of up to kBlockSize variates takes its uniforms from one draw.
template <int kBlockSize = kBlock>
int draw_by_inversion(RudStreamState* stream, int n, int32_t* r, const CumulativeTable table,
                      auto next_mass) {
  const SearchGuide guide(table, n);
  return in_blocks(n, kBlockSize, [&, table](int64_t first, int count) {
    double uniforms[kBlockSize];
    const int status = draw_uniform(stream, count, uniforms);
    if (status < 0) return status;
    int16_t past_table[kBlockSize];
    int past_count = 0;
    for (int i = 0; i < count; ++i) {
      const double u = uniforms[i];
      const int k = table.search(u, guide.start(u));
      r[first + i] = k;
      if (k == table.size) past_table[past_count++] = static_cast<int16_t>(i);
    }
    std::sort(past_table, past_table + past_count, [&](int i, int j) { return uniforms[i] < uniforms[j]; });
    TailWalk walk(table, next_mass);
    for (int p = 0; p < past_count; ++p) r[first + past_table[p]] = walk.variate(uniforms[past_table[p]]);
    return status;
  });
}

}  // namespace qox::rng
