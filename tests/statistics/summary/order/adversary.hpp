// McIlroy's adversary for quick sorts: it decides the values only as they are compared. Every value starts as
// gas, larger than any solid. When two gases meet, one is frozen into the next solid value, the one that last
// met a solid while still gas if it is one of the two: that is the likely pivot, and so every pivot is made
// as small as it can be. Once the algorithm is done, its input was the solids, with the gases left frozen
// last; on that input it makes exactly the comparisons it made against the adversary.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "statistics/summary/sorting/quick_sort.hpp"

namespace qox::test {

class Adversary {
 public:
  struct Item {
    Adversary* adversary;
    int64_t id;

    friend bool operator>(Item x, Item y) { return x.adversary->compare(x.id, y.id) > 0; }
    friend bool operator>=(Item x, Item y) { return x.adversary->compare(x.id, y.id) >= 0; }
  };

  explicit Adversary(int64_t n) : values_(n, kGas) {}

  // Sort or select the identities 0, ..., n - 1 with this as the key.
  auto key() {
    return [this](int64_t id) { return Item{this, id}; };
  }

  int64_t comparisons() const { return comparisons_; }

  // Negative, zero or positive as element x is below, equal to or above element y.
  int compare(int64_t x, int64_t y) {
    ++comparisons_;
    if (values_[x] == kGas && values_[y] == kGas) values_[x == candidate_ ? x : y] = solids_++;
    if (values_[x] == kGas) {
      candidate_ = x;
    } else if (values_[y] == kGas) {
      candidate_ = y;
    }
    return (values_[x] > values_[y]) - (values_[x] < values_[y]);
  }

  // The input that the algorithm met: the rank of each element, so all distinct.
  template <class T>
  std::vector<T> input() {
    for (int64_t& value : values_) {
      if (value == kGas) value = solids_++;
    }
    return {values_.begin(), values_.end()};
  }

 private:
  static constexpr int64_t kGas = INT64_MAX;

  std::vector<int64_t> values_;
  int64_t solids_ = 0;
  int64_t candidate_ = 0;
  int64_t comparisons_ = 0;
};

// The adversary after a game of n values against our quick sort, or with a rank from 0 our selection of it.
inline Adversary play_quick_sort(int64_t n, int64_t rank = -1) {
  Adversary adversary(n);
  std::vector<int64_t> identities(n);
  std::iota(identities.begin(), identities.end(), 0);
  if (rank < 0) {
    summary::quick_sort(identities.data(), n, adversary.key());
  } else {
    summary::quick_select(identities.data(), n, rank, adversary.key());
  }
  return adversary;
}

}  // namespace qox::test
