// Tables at equally spaced nodes, from which erf, erfc and the normal distribution function take a short
// Taylor step.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

// The node nearest to a clamped argument a >= 0, and its row in the table.
template <class V>
struct Node {
  V position;
  Bits<V> row;
};

// The nodes are the multiples of 2^-spacing_bits.
template <int spacing_bits, class V>
inline Node<V> nearest_node(V a) {
  constexpr auto kShifter = power_of_two<Lane<V>>(kFractionBits<V> - spacing_bits);
  const V shifted = a + kShifter;
  // A gather reads only the low 32 bits of a row, and in double precision the shifter has none set.
  return {shifted - kShifter, to_bits(shifted) - static_cast<uint32_t>(to_bits(kShifter))};
}

// A packed word holds a number with only three exponent bits. The 6 or 9 bits that this frees at the top
// count what was lost in rounding the node's value toward zero, so a row of two words carries three
// quantities.
template <class V>
inline constexpr int kPackedFieldBits = kFractionBits<V> + 3;

template <class Word>
inline Word packed_field(Word word) {
  constexpr int kFieldBits = kPackedFieldBits<decltype(from_bits(word))>;
  return word & ((Lane<Word>{1} << kFieldBits) - 1);
}

}  // namespace qox::vm
