// The two kinds of partition behind one interface. Cell k runs from breakpoint k to k + 1.
#pragma once

#include "data_fitting/construction/lanes.hpp"

namespace qox::fitting {

template <class T>
struct GivenGrid {
  static constexpr bool kUniform = false;

  const T* x;

  auto width(auto k) const { return at(x, k + 1) - at(x, k); }

  // The width of cells k and k + 1 together.
  auto span(auto k) const { return at(x, k + 2) - at(x, k); }

  auto inverse_width(auto k) const { return T(1) / width(k); }
  auto per_width(auto value, auto k) const { return value / width(k); }
};

// Every division by the step is a product with its reciprocal.
template <class T>
struct UniformGrid {
  static constexpr bool kUniform = true;

  explicit UniformGrid(T width)
      : step(width), inverse_step(1 / width), inverse_square_step(1 / (width * width)) {}

  T step;
  T inverse_step;
  T inverse_square_step;

  T width(auto) const { return step; }
  T span(auto) const { return step + step; }
  T inverse_width(auto) const { return inverse_step; }
  auto per_width(auto value, auto) const { return value * inverse_step; }
};

// Returns construct(grid) for the task's kind of partition.
template <class T>
int with_grid(const DFTask1D& task, auto construct) {
  const T* const x = breakpoints<T>(task);
  if (!is_uniform(task.xhint)) return construct(GivenGrid<T>{x});
  return construct(UniformGrid<T>((x[1] - x[0]) / static_cast<T>(task.nx - 1)));
}

// The indices first .. end - 1, of cells or of functions.
struct Range {
  int64_t first;
  int64_t end;

  int64_t size() const { return end - first; }
};

// Calls body(part) for consecutive parts of at most `length` indices.
inline void for_each_part(Range range, int64_t length, auto body) {
  for (int64_t first = range.first; first < range.end; first += length) {
    body(Range{first, std::min(first + length, range.end)});
  }
}

// Cells handled at a time where intermediate values wait on the stack. With column storage the
// values of such a tile stay in the cache from one function to the next.
inline constexpr int64_t kTileCells = 128;

}  // namespace qox::fitting
