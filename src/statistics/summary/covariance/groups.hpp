// The observations of a task, gathered by group number.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>

#include "common/scratch.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {

struct Group {
  std::span<const int64_t> members;  // in ascending order
  int64_t slot;                      // where its own results go, or -1 if they are not wanted
};

// The groups that have members or whose results are wanted, by ascending number. Time and memory do not grow
// with the unused numbers between them. False if there is no memory.
class Groups {
 public:
  // `flags`, if not null, has one entry for each number up to the largest.
  template <class T>
  Groups(const Task<T>& task, int64_t largest_number, const void* flags) {
    const int64_t n = task.integer(task.nobs);
    const auto number_of = [&](int64_t i) { return task.integer(task.group_indices, i); };
    if (!sort_members(n, largest_number, number_of)) return;
    groups_ = Scratch<Group>(flags ? largest_number + 1 : std::min(largest_number + 1, n));

    for (int64_t number = 0, end = 0, slots = 0; groups_ && end < n; ++number) {
      if (!flags) number = number_of(members_[end]);
      const int64_t first = end;
      while (end < n && number_of(members_[end]) == number) ++end;
      const bool wanted = flags && task.flag(flags, number);
      if (wanted || end > first) {
        groups_[size_++] = {{&members_[first], &members_[end]}, wanted ? slots++ : -1};
      }
    }
  }

  explicit operator bool() const { return static_cast<bool>(groups_); }
  int64_t size() const { return size_; }
  const Group& operator[](int64_t k) const { return groups_[k]; }

 private:
  // A stable counting sort for each byte that the numbers use.
  bool sort_members(int64_t n, int64_t largest_number, const auto& number_of) {
    members_ = Scratch<int64_t>(n);
    Scratch<int64_t> sorted(n);
    if (!members_ || !sorted) return false;
    std::iota(members_.begin(), members_.end(), int64_t{0});
    for (int shift = 0; shift < 64 && largest_number >> shift != 0; shift += 8) {
      const auto byte_of = [&](int64_t i) { return static_cast<uint8_t>(number_of(i) >> shift); };
      int64_t places[256] = {};
      for (const int64_t i : members_) ++places[byte_of(i)];
      std::exclusive_scan(places, places + 256, places, int64_t{0});
      for (const int64_t i : members_) sorted[places[byte_of(i)]++] = i;
      std::swap(members_, sorted);
    }
    return true;
  }

  Scratch<int64_t> members_;
  Scratch<Group> groups_;
  int64_t size_ = 0;
};

}  // namespace qox::summary
