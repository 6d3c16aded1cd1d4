// Arguments that reach every row of a table, which random ones need not.
#pragma once

#include <memory>

#include "vector_math/support/samplers.hpp"

namespace qox::test {

inline constexpr int kSamplesPerCell = 3;

// Visits the cells [edge(k), edge(k + 1)] in turn: just inside both ends, and somewhere between.
inline Sampler sweep(int cells, std::function<double(int)> edge) {
  return [=, visit = std::make_shared<int>()](Random& random) {
    const double places[kSamplesPerCell] = {0x1p-8, 1 - 0x1p-8, std::generate_canonical<double, 53>(random)};
    const auto [cell, place] = std::div((*visit)++ % (kSamplesPerCell * cells), kSamplesPerCell);
    return std::lerp(edge(cell), edge(cell + 1), places[place]);
  };
}

}  // namespace qox::test
