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

// A given partition whose reciprocal widths were formed once, for a construction that would otherwise
// form them again for every function. Each is the same quotient 1 / width.
template <class T>
struct ReciprocalGrid : GivenGrid<T> {
  const T* reciprocal_widths;

  auto inverse_width(auto k) const { return at(reciprocal_widths, k); }
};

// Writes the nx - 1 reciprocal widths into `storage`.
template <class T>
ReciprocalGrid<T> with_reciprocals(GivenGrid<T> grid, int64_t nx, T* storage) {
  for_each_index<T>(0, nx - 1, [=](auto k) { put(storage, k, grid.inverse_width(k)); });
  return {grid, storage};
}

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

}  // namespace qox::fitting
