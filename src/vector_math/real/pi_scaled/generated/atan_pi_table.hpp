// Written by scripts/tables from tools/tables/pi_and_degrees.py. Do not edit.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// The arc tangents of 0, 1/2, 1, 3/2 and infinity, divided by pi.
alignas(16) inline constexpr Pair<double> kAtanpiOfFivePoints[5] = {
    {0.0, 0.0},
    {0x1.2e4051d9df308p-3, 0x1.995a23db6b8d4p-57},
    {0x1p-2, 0.0},
    {0x1.40574872217afp-2, -0x1.03ac36994c04ep-56},
    {0x1p-1, 0.0},
};

}  // namespace qox::vm
