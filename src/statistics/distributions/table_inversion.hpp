// Discrete variates by inversion of a table of cumulative probabilities.
#pragma once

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

  // Goes on past the table with next_mass(f(k - 1), k) = f(k). Rounding can keep the sum from ever passing u;
  // the variate is then the last value that added to it.
  int walk(double u, auto next_mass) const {
    int k = size - 1;
    double sum = sums[k], mass = k > 0 ? sum - sums[k - 1] : sum;
    while (k < largest && u >= sum) {
      mass = next_mass(mass, k + 1);
      if (!(sum + mass > sum)) break;
      sum += mass;
      ++k;
    }
    while (k > 0 && k < size && sums[k - 1] >= sum) --k;
    return k;
  }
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

int draw_by_inversion(RudStreamState* stream, int n, int32_t* r, const CumulativeTable table,
                      auto next_mass) {
  const SearchGuide guide(table, n);
  return in_blocks(n, kBlock, [&, table](int64_t first, int count) {
    double uniforms[kBlock];
    const int status = draw_uniform(stream, count, uniforms);
    if (status < 0) return status;
    for (int i = 0; i < count; ++i) {
      const double u = uniforms[i];
      const int k = table.search(u, guide.start(u));
      r[first + i] = k < table.size ? k : table.walk(u, next_mass);
    }
    return status;
  });
}

}  // namespace qox::rng
