// Written by scripts/tables from tools/tables/bessel.py. Do not edit.
#pragma once

namespace qox::vm {

// (sin r - r)/r^3 in powers of r^2, for |r| <= pi/4.
alignas(16) inline constexpr double kPhaseSine[7] = {
    -0x1.5555555555555p-3, 0x1.111111111111p-7, -0x1.a01a01a019938p-13, 0x1.71de3a546095bp-19,
    -0x1.ae645412c560cp-26, 0x1.61217f0b800d5p-33, -0x1.ab17d404de5b3p-41,
};

// (cos r - 1)/r^2 likewise.
alignas(16) inline constexpr double kPhaseCosine[7] = {
    -0x1p-1, 0x1.5555555555551p-5, -0x1.6c16c16c15d79p-10, 0x1.a01a019de131fp-16, -0x1.27e4f8e4a2e74p-22,
    0x1.1eea7f259b344p-29, -0x1.8ff9d439a204ap-37,
};

// (ln(1 + f) - f)/f for |f| <= 1/3.
alignas(16) inline constexpr double kBesselLnTail[20] = {
    -0x1.97c500e422ba5p-55, -0x1.fffffffffffffp-2, 0x1.5555555555aeep-2, -0x1.000000000055bp-2,
    0x1.99999998ca58bp-3, -0x1.555555548f16fp-3, 0x1.2492498161ca5p-3, -0x1.00000058c63a3p-3,
    0x1.c71c47af989fdp-4, -0x1.99997156fdfe2p-4, 0x1.74628d4f43596p-4, -0x1.555a8e7a10502p-4,
    0x1.3aa5e932d3628p-4, -0x1.24294aec07d34p-4, 0x1.1659956da410fp-4, -0x1.050d658373864p-4,
    0x1.94b79523b2fbbp-5, -0x1.7d54d4748719ap-5, 0x1.6c26693a7c095p-4, -0x1.5acd867b5934ep-4,
};

}  // namespace qox::vm
