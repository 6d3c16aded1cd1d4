#include "statistics/quasi_random/sequence.hpp"

#include <qox/random.h>

namespace qox::rng {

void Sequence::set_directions(uint32_t component, const Directions& directions) const {
  for (int digit = 0; digit < kDigits; ++digit)
    rows[component * row_stride + digit] = planes[digit * plane_width + component] = directions[digit];
  point[component] = directions[0];
}

uint32_t Sequence::coordinate(uint32_t index, uint32_t component) const {
  uint32_t sum = 0;
  for (uint32_t gray = index ^ index >> 1; gray != 0; gray &= gray - 1)
    sum ^= rows[component * row_stride + std::countr_zero(gray)];
  return sum;
}

int Sequence::select(uint32_t component) const {
  auto& [index, dimension, selected, owed] = position;
  if (component >= dimension) return QOX_RNG_ERROR_NO_LEAPFROG;
  if (component == selected) return QOX_RNG_OK;
  // The current point is spent if it gave this component already, or belonged to another selection.
  if (selected != kAllComponents || (owed > 0 && component < dimension - owed)) {
    // Past the last index the count would wrap to 0 and the component take point 0, which is never
    // delivered (a step from the last index would want a 33rd direction number): the sequence would start
    // over, and the stream read as one whose set-up stopped.
    if (index == kLastIndex) return QOX_RNG_ERROR_NO_LEAPFROG;
    point[component] = coordinate(++index, component);
  }
  owed = 0;
  selected = component;
  return QOX_RNG_OK;
}

// The count is of the values of whole points, also when one component is selected.
int Sequence::skip(uint64_t count) const {
  auto& [index, dimension, selected, owed] = position;
  if (count / dimension >= kLastIndex - index) return QOX_RNG_ERROR_NO_SKIP_AHEAD;
  const uint64_t passed = (owed > 0 ? dimension - owed : 0) + count;  // from the start of the current point
  if (passed >= dimension) {
    index += static_cast<uint32_t>(passed / dimension);
    for (uint32_t k = 0; k < dimension; ++k) point[k] = coordinate(index, k);
  }
  owed = (dimension - passed % dimension) % dimension;
  return QOX_RNG_OK;
}

// Each step flips one bit of the index's Gray code and the direction number of that bit in the point. So the
// point goes back by the directions of the bits in which the two codes differ, whatever it held.
void Sequence::go_back(Position earlier) const {
  const auto [index, dimension, selected, owed] = position;
  const uint32_t begin = selected == kAllComponents ? 0 : selected;
  const uint32_t end = selected == kAllComponents ? dimension : selected + 1;
  for (uint32_t flipped = (index ^ index >> 1) ^ (earlier.index ^ earlier.index >> 1); flipped != 0;
       flipped &= flipped - 1) {
    const uint32_t* plane = planes + std::countr_zero(flipped) * plane_width;
    for (uint32_t k = begin; k < end; ++k) point[k] ^= plane[k];
  }
  position = earlier;
}

}  // namespace qox::rng
