// The observations, grouped by which of their values are missing.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <span>

#include "common/floating_point.hpp"
#include "common/scratch.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// The mark is a quiet NaN with the sign bit set. Any other NaN counts as observed.
template <class T>
bool is_missing(T value) {
  return to_bits(value) >= (kSignMask<T> | to_bits(kQuietNan<T>));
}

struct Member {
  int64_t observation;
  int64_t missing_before;  // in all earlier observations, of any pattern
};

struct Pattern {
  const bool* observed;             // for each variable
  std::span<const Member> members;  // in ascending order
};

// In order of first appearance. False if there is no memory.
class Patterns {
 public:
  template <class T>
  explicit Patterns(const Observations<T>& x) : p_(x.p) {
    const Scratch<int64_t> pattern_of(x.n), firsts(x.n);
    if (!pattern_of || !firsts || !classify(x, pattern_of, firsts)) return;
    observed_ = Scratch<bool>(size_, p_);
    starts_ = Scratch<int64_t>(size_ + 1);
    if (!observed_ || !starts_) return;
    for (int64_t k = 0; k < size_; ++k) {
      for (int64_t j = 0; j < p_; ++j) observed_[k * p_ + j] = !is_missing(x(j, firsts[k]));
    }
    members_ = Scratch<Member>(x.n);
    if (members_) list_members(pattern_of);
  }

  explicit operator bool() const { return static_cast<bool>(members_); }
  int64_t size() const { return size_; }
  Pattern operator[](int64_t k) const {
    return {&observed_[k * p_], {&members_[starts_[k]], &members_[starts_[k + 1]]}};
  }

 private:
  // Numbers the patterns through a hash table, and notes the first observation of each.
  template <class T>
  bool classify(const Observations<T>& x, const Scratch<int64_t>& pattern_of,
                const Scratch<int64_t>& firsts) {
    constexpr int64_t kFree = -1;
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;  // 2^64 / phi, which spreads the bits upwards
    const int bits = std::bit_width(static_cast<uint64_t>(x.n)) + 1;
    const Scratch<int64_t> table(int64_t{1} << bits);
    if (!table) return false;
    std::ranges::fill(table, kFree);

    const auto alike = [&](int64_t a, int64_t b) {
      int64_t j = 0;
      while (j < x.p && is_missing(x(j, a)) == is_missing(x(j, b))) ++j;
      return j == x.p;
    };
    for (int64_t i = 0; i < x.n; ++i) {
      uint64_t hash = 0;
      for (int64_t j = 0; j < x.p; ++j) hash = (std::rotl(hash, 5) + is_missing(x(j, i))) * kGoldenRatio;
      size_t at = hash >> (64 - bits);
      while (table[at] != kFree && !alike(firsts[table[at]], i)) at = (at + 1) % table.size();
      if (table[at] == kFree) {
        firsts[size_] = i;
        table[at] = size_++;
      }
      pattern_of[i] = table[at];
    }
    return true;
  }

  // A counting sort. Entry k + 1 of `starts_` runs from the start of pattern k to its end.
  void list_members(const Scratch<int64_t>& pattern_of) {
    std::ranges::fill(starts_, 0);
    int64_t* const next = starts_.data() + 1;
    for (const int64_t k : pattern_of) ++next[k];
    std::exclusive_scan(next, next + size_, next, int64_t{0});
    int64_t missing = 0;
    for (int64_t i = 0; i < std::ssize(pattern_of); ++i) {
      members_[next[pattern_of[i]]++] = {i, missing};
      missing += std::count(&observed_[pattern_of[i] * p_], &observed_[(pattern_of[i] + 1) * p_], false);
    }
  }

  int64_t p_;
  int64_t size_ = 0;
  Scratch<bool> observed_;
  Scratch<int64_t> starts_;
  Scratch<Member> members_;
};

}  // namespace qox::summary
