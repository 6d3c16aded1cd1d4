// Moving chosen lanes to the front of a vector, to filter an array without a branch.
#pragma once

#include <nmmintrin.h>

#include <array>
#include <cstdint>

#include "common/simd.hpp"

namespace qox {

namespace detail {

// For each choice of lanes, the bytes of those lanes in order.
template <int lanes>
alignas(16) inline constexpr auto kChosenBytes = [] {
  std::array<std::array<uint8_t, 16>, 1 << lanes> table{};
  for (int choice = 0; choice < 1 << lanes; ++choice)
    for (int byte = 0, next = 0; byte < 16; ++byte)
      if (choice >> (byte * lanes / 16) & 1) table[choice][next++] = static_cast<uint8_t>(byte);
  return table;
}();

}  // namespace detail

// The lanes of x whose bits are set in `choice`, in order. The lanes after them mean nothing.
template <Simd V>
inline V compress(unsigned choice, V x) {
  const auto bytes = std::bit_cast<__m128i>(load(detail::kChosenBytes<kLanes<V>>[choice].data()));
  return std::bit_cast<V>(_mm_shuffle_epi8(std::bit_cast<__m128i>(x), bytes));
}

}  // namespace qox
