#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "data_fitting/search/cell_rules.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// Breakpoint i of a uniform partition from `first` by half its step, where the span overflows, and with it
// i * step.
template <class T>
T breakpoint_from_halves(T first, T half_step, int64_t i) {
  return (static_cast<T>(i) * half_step + first / 2) * 2;
}

// Half the step of a uniform partition, formed from the halves of its ends, which is finite for any
// finite ends.
template <class T>
T uniform_half_step(const T* ends, int64_t nx) {
  return (ends[1] / 2 - ends[0] / 2) / static_cast<T>(nx - 1);
}

// (ends[1] - ends[0]) / (nx - 1), also where the step fits and the span does not.
template <class T>
T uniform_step(const T* ends, int64_t nx) {
  if (span_overflows(ends[0], ends[1])) [[unlikely]]
    return uniform_half_step(ends, nx) * 2;
  return (ends[1] - ends[0]) / static_cast<T>(nx - 1);
}

// The breakpoints as search and evaluation see them, whether stored or generated from the two ends.
template <class T>
struct Partition {
  int64_t nx;
  const T* x;
  bool uniform;
  T step;  // of a uniform partition, else 0
  bool overflows = uniform && span_overflows(x[0], x[1]);
  // Where the span overflows the breakpoints are measured in halves, and half the step is formed from the
  // ends: where the step is finite it is that half doubled, exactly, but of two breakpoints the step is the
  // span itself and overflows too, to an infinity or, rounding toward zero or away from it, to the largest
  // number, whose half would put every site past half the span in the cell beyond the last. Elsewhere it is
  // not used, and not formed, so that a subnormal step raises no flag of its half.
  T half_step = overflows ? uniform_half_step(x, nx) : T(0);

  T first() const { return x[0]; }
  T last() const { return x[uniform ? 1 : nx - 1]; }

  // On a uniform partition breakpoint nx - 1 may miss `last()` by rounding.
  T generated_breakpoint(int64_t i) const { return static_cast<T>(i) * step + x[0]; }
  T breakpoint_from_halves(int64_t i) const { return fitting::breakpoint_from_halves(x[0], half_step, i); }

  T breakpoint(int64_t i) const {
    if (!uniform) return x[i];
    return overflows ? breakpoint_from_halves(i) : generated_breakpoint(i);
  }

  // Cells per unit length, 1 / step. Where the span overflows, 0.5 / half_step is the same quotient and
  // the same number wherever the step is finite, and it is not 0 where the step is infinite. There it is
  // subnormal where the step passes the reciprocal of the least normal number, and the caller's FTZ forms
  // it as 0, which the search could not tell from the 0 that the plain 1 / step of such a span gives: it is
  // then formed again with subnormals kept.
  T inverse_step() const {
    if (overflows) [[unlikely]] {
      const T inverse = T(0.5) / half_step;
      if (!is_zero(inverse)) return inverse;
      return keeping_subnormals([&] { return opaque(T(0.5) / opaque(half_step)); });
    }
    return 1 / step;
  }
};

template <class T>
Partition<T> partition_of(const DFTask1D& task) {
  const T* x = breakpoints<T>(task);
  const bool uniform = is_uniform(task.xhint);
  return {task.nx, x, uniform, uniform ? uniform_step(x, task.nx) : T(0)};
}

// Whether the caller's integers can hold every cell, 0 to nx.
inline bool cells_fit_caller(const DFTask1D& task) { return task.int64_flag != 0 || task.nx <= INT32_MAX; }

// Evenly spaced sites between two finite ends lie between them, but their plain form, a multiple of
// the step added to the first end, passes the largest number wherever the distance between the ends
// does: the step is then infinite and every site infinite or NaN. With a distance in range it may still
// do so for the last sites, through the rounding of the step and of its multiples, once an end lies
// within a few units in the last place of the largest number. Only such sites are formed again, from
// `in_halves(i)`: the same form on the halves of the ends, which rounds as the whole numbers would in a
// range one binade wider. Doubled, a site that even that rounds past the largest number is the largest
// number of its sign. Below a quarter of the largest number no site can overflow, and nothing is looked at.
//
// Rounded toward zero, or away from the infinity of its sign, a distance past the largest number stops at
// the largest number instead, and every site but the first comes out finite and wrong, up to half the
// distance short. Wherever rounding to nearest makes the distance infinite, and so every plain site
// infinite or NaN, all of them are therefore formed from the halves, whatever the caller's rounding. Short
// of that, the distance in the caller's rounding is within a unit of the true one.
template <class T>
void mend_overflowing_sites(T start, T end, int64_t n, T* sites, auto in_halves) {
  constexpr T kMost = std::numeric_limits<T>::max();
  if (std::abs(start) < kMost / 4 && std::abs(end) < kMost / 4) [[likely]]
    return;
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  const bool apart =
      sign_bit(start) != sign_bit(end) && rounds_past_largest(magnitude(start), magnitude(end));
  for (int64_t i = 0; i < n; ++i) {
    if (!apart && std::isfinite(sites[i])) continue;
    const T site = in_halves(i) * 2;
    sites[i] = std::isfinite(site) ? site : std::copysign(kMost, site);
  }
}

}  // namespace qox::fitting
