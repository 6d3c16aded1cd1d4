// The table that narrows a cell search on an irregular partition to a few breakpoints.
//
// [x[0], x[nx-1]] is cut into equal bins. A site of bin k has x[first] <= site < x[last] with the
// pair at position k. One further pair repeats the last, for a site that rounding puts at the very
// end of the range.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qox::fitting {

// One pair of the table; a table is an array of them.
struct DFSearchBinTable {
  int64_t first;
  int64_t last;
};

constexpr int64_t bin_count_for(int64_t nx) {
  constexpr int64_t kBreakpointsPerBin = 16;
  constexpr int64_t kFewestBins = 16;
  constexpr int64_t kMostBins = 1024;
  return std::clamp(nx / kBreakpointsPerBin, kFewestBins, kMostBins);
}

// The bin of a value, in 0..bin_count whatever the arguments; NaN gives 0. `scale` is in bins per
// unit length. The search forms the same product in the same precision, so that both round alike, and
// holds it within the same count.
template <class T>
int64_t bin_of(T value, T left_end, T scale, int64_t bin_count) {
  const T position = (value - left_end) * scale;
  return static_cast<int64_t>(std::min(std::max(T(0), position), static_cast<T>(bin_count)));
}

}  // namespace qox::fitting
