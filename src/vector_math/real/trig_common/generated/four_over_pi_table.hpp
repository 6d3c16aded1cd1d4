// Written by scripts/tables from tools/tables/trig.py. Do not edit.
#pragma once

namespace qox::vm {

// A zero, then 2^200 * 4/pi cut into chunks of 25 bits.
alignas(16) inline constexpr double kFourOverPiChunks[50] = {
    0.0, 0x1.45f306p+200, 0x1.b9391p+175, 0x1.529fc2p+149, 0x1.d5f47cp+123, 0x1.4d377p+99, 0x1.b6c528p+72,
    0x1.993c42p+49, 0x1.9041fep+25, 0x1.458eaep-1, 0x1.7aef15p-25, 0x1.0db923p-50, 0x1.c74848p-76,
    0x1.ba5cp-100, 0x1.924bbap-125, 0x1.04e8c9p-150, 0x1.cfe1dp-179, 0x1.d63962p-200, 0x1.4d39f6p-226,
    0x1.4411afp-250, 0x1.52ebb4p-275, 0x1.213a66p-301, 0x1.1c09adp-325, 0x1.7df9p-353, 0x1.3991d6p-375,
    0x1.cc1a98p-402, 0x1.cfa4e4p-426, 0x1.17e2e8p-453, 0x1.df9283p-475, 0x1.63ff12p-500, 0x1.fff781p-525,
    0x1.980feep-551, 0x1.2f118bp-575, 0x1.6829b4p-601, 0x1.f6d364p-627, 0x1.f6793ep-650, 0x1.6136e8p-676,
    0x1.e8c7ecp-700, 0x1.a797fap-725, 0x1.16ba93p-750, 0x1.bac7ebp-775, 0x1.cbe2f6p-800, 0x1.e839cep-826,
    0x1.bc5294p-850, 0x1.2ea6bfp-875, 0x1.6bf623p-900, 0x1.e35742p-925, 0x1.580ccp-953, 0x1.1bf1ecp-977,
    0x1.aeafc2p-1001,
};

}  // namespace qox::vm
