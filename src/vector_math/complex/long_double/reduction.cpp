#include "vector_math/complex/long_double/reduction.hpp"

#include <array>

#include "vector_math/complex/long_double/generated/tables.hpp"

namespace qox::vm::extended {
namespace {

using Uint128 = unsigned __int128;

// x 4/pi modulo 8, as 256 bits with the point after the third. Only a window of the bits of 4/pi takes part:
// those before it give multiples of 8, and those after it less than 2^-189.
std::array<uint64_t, 4> octants_in(Extended x) {
  const int first_bit = exponent_of(x) - 2;
  const uint64_t* words = kFourOverPiWords + first_bit / 64;
  std::array<uint64_t, 4> product;
  Uint128 sum = 0;
  for (int i = 3; i >= 0; --i) {
    const auto window =
        static_cast<uint64_t>((Uint128{words[i]} << 64 | words[i + 1]) << first_bit % 64 >> 64);
    sum = Uint128{window} * significand_of(x) + (sum >> 64);
    product[i] = static_cast<uint64_t>(sum);
  }
  return product;
}

}  // namespace

OctantReduction reduce_large(Extended x, int offset) {
  const std::array<uint64_t, 4> bits = octants_in(x);
  const int octant = static_cast<int>((bits[0] >> 61) + static_cast<unsigned>(offset));

  // An odd octant is measured back from its end, and the complement of a fraction is 1 minus it.
  const bool backwards = (octant & 1) != 0;
  const auto word = [&](int i) -> Extended {
    const uint64_t fraction = bits[i] << 3 | bits[i + 1] >> 61;
    return backwards ? ~fraction : fraction;
  };
  const auto [sum, error] = fast_two_sum(word(0) * 0x1p-64, word(1) * 0x1p-128);
  const Split distance = split<32>(Split{sum, error + word(2) * 0x1p-192});
  const Split remainder = product(distance, widened(kQuarterPi));
  return {octant, backwards ? -remainder : remainder};
}

}  // namespace qox::vm::extended
