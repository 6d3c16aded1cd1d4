#pragma once

#include <cstdint>

namespace qox::summary {

// Rocke's translated biweight gives full weight to distances below `translation`, and lets it fall to zero
// over a further `width`. Without a positive width it is a hard cut.
struct Biweight {
  double translation;
  double width;
};

// The function with this breakdown point that rejects this share of normal data in p dimensions, or the hard
// cut that rejects as much if there is none. Always in double: the search takes difference quotients.
Biweight choose_biweight(int64_t p, double breakdown, double rejection);

}  // namespace qox::summary
