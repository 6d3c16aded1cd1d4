// Written by scripts/tables from tools/tables/error_function.py. Do not edit.
#pragma once

#include <cstdint>

namespace qox::vm {

// The fraction field of 2^(j/8), its top three bits XORed with j; then the bits of the relative error of that
// rounded power, the error rounded to double and divided by the rounded power in double arithmetic.
alignas(16) inline constexpr uint64_t kEighthPowersOfTwo[8][2] = {
    {0x0000000000000000, 0x0000000000000000},
    {0x000372B83C7D517B, 0xBC801B15EAA59348},
    {0x000706FE0A31B715, 0x3C834D754DB0ABB6},
    {0x0002BFDAD5362A27, 0x3C7690CEBB7AAFB0},
    {0x000EA09E667F3BCD, 0xBC93B3EFBF5E2229},
    {0x0002ACE5422AA0DB, 0x3C8DB72FC1F0EAB5},
    {0x0006E89F995AD3AD, 0x3C8C1A7792CB3386},
    {0x00035818DCFBA487, 0x3C74A385A63D07A8},
};

}  // namespace qox::vm
