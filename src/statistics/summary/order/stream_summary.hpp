// The summary of a stream, after Zhang and Wang, with the rank bounds of Greenwald and Khanna.
//
// The stream is cut into levels of doubling length. A level gathers observations in a buffer; a full buffer
// is sorted and thinned to every other value. The thinned buffers are held in rows that count like the bits
// of a binary number: two of the same row are merged, thinned again and carried to the next.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numbers>
#include <span>

#include "statistics/distributions/scalar_math.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/sorting/radix_sort.hpp"

namespace qox::summary {

// A value, and the bounds of its rank, from 1, among the observations that its summary stands for.
template <class T>
struct Ranked {
  T value;
  int64_t min_rank;
  int64_t max_rank;
};

template <class T>
using Summary = std::span<const Ranked<T>>;

// Merges two summaries into `merged`. Of equal values, that of `a` comes first.
template <class T>
void merge_summaries(Summary<T> a, Summary<T> b, Ranked<T>* merged) {
  // An entry between other[next - 1] and other[next] has at least as many of the other's observations below
  // it as the rank of the former, and fewer than the rank of the latter.
  const auto placed = [](Ranked<T> entry, Summary<T> other, size_t next) {
    if (next > 0) entry.min_rank += other[next - 1].min_rank;
    if (next < other.size()) {
      entry.max_rank += other[next].max_rank - 1;
    } else if (next > 0) {
      entry.max_rank += other[next - 1].max_rank;
    }
    return entry;
  };
  for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    const bool from_a = j == b.size() || (i < a.size() && !(a[i].value > b[j].value));
    *merged++ = from_a ? placed(a[i++], b, j) : placed(b[j++], a, i);
  }
}

// One level of all the variables of a stream, which advance together.
template <class T>
class StreamLevel {
 public:
  StreamLevel() = default;

  // Level `index` takes about 2^(index + 1) / accuracy observations, through a buffer of about
  // (index + 1) / accuracy. False if there is no memory.
  StreamLevel(int index, T accuracy, int64_t variables) {
    const T inverse = 1 / accuracy;
    const auto start_of = [=](int level) {
      return truncated(static_cast<T>((int64_t{2} << level) - 1) * inverse);
    };
    if (start_of(index + 1) == INT64_MAX) return;
    capacity_ = start_of(index + 1) - start_of(index);
    const auto doublings =
        static_cast<T>(scalar::ln(static_cast<double>(capacity_) * accuracy) * std::numbers::log2e);
    buffer_size_ = std::max<int64_t>(truncated(doublings * inverse), 2);
    row_count_ = std::bit_width(static_cast<uint64_t>(capacity_ / buffer_size_));
    buffers_ = Scratch<T>(variables, buffer_size_);
    rows_ = Scratch<Ranked<T>>(variables, row_count_, row_size());
  }

  explicit operator bool() const { return buffers_ && rows_; }
  int64_t absorbed() const { return absorbed_; }
  int64_t room() const { return capacity_ - absorbed_; }

  // The entries of one variable, in its buffer and all its rows.
  int64_t entry_count() const { return buffered() + std::popcount(flushes()) * row_size(); }

  // Gives one variable `count` observations, at most the room. Call `advance` once all have had theirs.
  int absorb(int64_t variable, Strided<const T> source, int64_t count) const {
    int64_t filled = buffered();
    if (filled + count < buffer_size_) {
      source.copy_to(buffer(variable) + filled, count);
      return SS_OK;
    }
    const Scratch<T> sort_work(buffer_size_);
    const Scratch<Ranked<T>> merge_work(3, row_size());
    if (!sort_work || !merge_work) return SS_ERROR_MEMORY;

    uint64_t flushed = flushes();
    for (int64_t done = 0; done < count; filled = 0) {
      const int64_t taken = std::min(count - done, buffer_size_ - filled);
      Strided<const T>{&source[done], source.stride}.copy_to(buffer(variable) + filled, taken);
      done += taken;
      if (filled + taken < buffer_size_) break;
      sort_ascending(buffer(variable), buffer_size_, sort_work.data());
      flush(variable, std::countr_one(flushed++), merge_work.data());
    }
    return SS_OK;
  }

  void advance(int64_t count) { absorbed_ += count; }

  // Calls take(summary) for the buffer and then for each row in use. The two work arrays hold `entry_count`.
  void for_each_summary(int64_t variable, T* sort_work, Ranked<T>* ranked_work, const auto& take) const {
    T* const values = buffer(variable);
    sort_ascending(values, buffered(), sort_work);
    for (int64_t i = 0; i < buffered(); ++i) ranked_work[i] = {values[i], i + 1, i + 1};
    take(Summary<T>(ranked_work, buffered()));
    for (int r = 0; r < row_count_; ++r) {
      if (flushes() >> r & 1) take(Summary<T>(row(variable, r), row_size()));
    }
  }

 private:
  int64_t buffered() const { return absorbed_ % buffer_size_; }
  uint64_t flushes() const { return absorbed_ / buffer_size_; }
  int64_t row_size() const { return buffer_size_ / 2; }
  T* buffer(int64_t variable) const { return &buffers_[variable * buffer_size_]; }
  Ranked<T>* row(int64_t variable, int r) const { return &rows_[(variable * row_count_ + r) * row_size()]; }

  // Carries the full, sorted buffer through the rows before `free_row`, and leaves it there.
  void flush(int64_t variable, int free_row, Ranked<T>* work) const {
    const int64_t size = row_size();
    const T* const values = buffer(variable);
    Ranked<T>* const carry = work;
    Ranked<T>* const merged = work + size;
    for (int64_t i = 0; i < size; ++i) carry[i] = {values[2 * i], 2 * i + 1, 2 * i + 1};
    for (int r = 0; r < free_row; ++r) {
      merge_summaries(Summary<T>(row(variable, r), size), Summary<T>(carry, size), merged);
      for (int64_t i = 0; i < size; ++i) carry[i] = merged[2 * i];
    }
    std::copy_n(carry, size, row(variable, free_row));
  }

  int64_t capacity_ = 0;
  int64_t buffer_size_ = 0;
  int row_count_ = 0;
  int64_t absorbed_ = 0;
  Scratch<T> buffers_;  // Sorted only when full or when read.
  Scratch<Ranked<T>> rows_;
};

}  // namespace qox::summary
