// Jumps of a three-term linear recurrence, by powers of its 3x3 one-step matrix.
#pragma once

#include <cstdint>

#include "statistics/streams/generator.hpp"

namespace qox::rng {

// The moduli of the two components of MRG32k3a.
inline constexpr uint32_t kMrgModulusX = 4294967087;
inline constexpr uint32_t kMrgModulusY = 4294944443;

// Counts of up to this many bits can use the stored powers.
inline constexpr int kStoredPowers = 192;

// q[0] weighs the newest value of s, and s[0] is the oldest.
void jump_by_squaring(uint32_t s[3], const uint32_t q[3], uint32_t modulus, LongCount count);

// The same, or QOX_RNG_ERROR_NO_MEMORY with s unchanged: a count of more than ten words takes memory.
int jump_by_squaring_with_copy(uint32_t s[3], const uint32_t q[3], uint32_t modulus, LongCount count);

// `powers` holds the one-step matrix to the powers 1, 2, 4, ...
void jump_by_stored_powers(uint32_t s[3], const uint32_t* powers, uint32_t modulus, LongCount count);

}  // namespace qox::rng
