// Written by scripts/tables from tools/tables/bessel.py. Do not edit.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// (sin r - r)/r^3 in powers of z = r^2, for |r| <= pi/4, from the term in z^0 up.
alignas(16) inline constexpr double kPhaseSine[5] = {
    -0x1.555555555516dp-3, 0x1.1111110fd4208p-7, -0x1.a019fd9bd0882p-13, 0x1.71d9aa585bfc4p-19,
    -0x1.aa2880297fc43p-26,
};

// (cos r - 1)/r^2 likewise.
alignas(16) inline constexpr double kPhaseCosine[5] = {
    -0x1.fffffffffe6a2p-2, 0x1.5555555150951p-5, -0x1.6c16bae710ff8p-10, 0x1.a01299942abp-16,
    -0x1.247507b5ee59ep-22,
};

// (ln(1 + f) - f)/f for -1/3 <= f < 1/3.
alignas(16) inline constexpr double kBesselLnTail[20] = {
    -0x1.a30cfded694ffp-55, -0x1.ffffffffffffp-2, 0x1.5555555555b0ep-2, -0x1.0000000002697p-2,
    0x1.99999998c68b5p-3, -0x1.55555551fbbd7p-3, 0x1.24924982c2642p-3, -0x1.0000011282baep-3,
    0x1.c71c472fb42fap-4, -0x1.999938abf1731p-4, 0x1.74629a5519f54p-4, -0x1.555fa2356d2fdp-4,
    0x1.3aa521dc16b27p-4, -0x1.23e2ec55d0c55p-4, 0x1.166087381e40cp-4, -0x1.0750f43a01db4p-4,
    0x1.9474cd2401fe2p-5, -0x1.68f0b055472e7p-5, 0x1.6c694b21a9875p-4, -0x1.6e22682c05596p-4,
};

// sin(pi t)/t in powers of t^2, for |t| <= 1/4, from the highest down, in heads and tails.
alignas(16) inline constexpr Pair<float> kHalfTurnSine[6] = {
    {-0x1.dd4e54p-8f, 0x1.6955b4p-35f},
    {0x1.5071bep-4f, 0x1.a76bdep-29f},
    {-0x1.32d2c6p-1f, -0x1.4c5024p-28f},
    {0x1.466bc6p+1f, 0x1.c3f446p-25f},
    {-0x1.4abbcep+2f, -0x1.895deep-24f},
    {0x1.921fb6p+1f, -0x1.777a6p-24f},
};

// cos(pi t) likewise.
alignas(16) inline constexpr Pair<float> kHalfTurnCosine[6] = {
    {-0x1.a0ee4ap-6f, 0x1.0d33fp-31f},
    {0x1.e1e7cep-3f, -0x1.1e503p-30f},
    {-0x1.55d3bap+0f, -0x1.8f3fe2p-27f},
    {0x1.03c1fp+2f, 0x1.d385e4p-24f},
    {-0x1.3bd3ccp+2f, -0x1.37a592p-23f},
    {0x1p+0f, -0x1.f4p-45f},
};

}  // namespace qox::vm
