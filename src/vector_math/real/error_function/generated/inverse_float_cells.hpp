// Written by scripts/tables from tools/tables/inverse_error_function.py. Do not edit.
#pragma once

namespace qox::vm {

// For 16 cells of [1, 2): the reciprocal r of the middle, within one unit, and -ln r.
alignas(16) inline constexpr double kCoarseLogCells[16][2] = {
    {0x1.f07c1f07c1f08p-1, 0x1.f829b0e7832f8p-6},
    {0x1.d41d41d41d41ep-1, 0x1.6f0d28ae56b45p-4},
    {0x1.bacf914c1badp-1, 0x1.29552f81ff521p-3},
    {0x1.a41a41a41a41ap-1, 0x1.9525a9cf456b6p-3},
    {0x1.8f9c18f9c18fap-1, 0x1.fb9186d5e3e29p-3},
    {0x1.7d05f417d05f4p-1, 0x1.2e8e2bae11d31p-2},
    {0x1.6c16c16c16c17p-1, 0x1.5d1bdbf5809cap-2},
    {0x1.5c9882b931057p-1, 0x1.89a3386c1425bp-2},
    {0x1.4e5e0a72f0539p-1, 0x1.b44f77bcc8f64p-2},
    {0x1.4141414141414p-1, 0x1.dd46a04c1c4a1p-2},
    {0x1.3521cfb2b78c1p-1, 0x1.02552a5a5d0ffp-1},
    {0x1.29e4129e4129ep-1, 0x1.154c3d2f4d5eap-1},
    {0x1.1f7047dc11f7p-1, 0x1.2795e1289b11bp-1},
    {0x1.15b1e5f75270dp-1, 0x1.393e0d3562a1ap-1},
    {0x1.0c9714fbcda3bp-1, 0x1.4a4f85db03ebbp-1},
    {0x1.041041041041p-1, 0x1.5ad404c359f2dp-1},
};

// For 16 cells each of [1, 2) and [2, 4): the reciprocal r of the middle and 1/sqrt(r).
alignas(16) inline constexpr double kCoarseRootCells[32][2] = {
    {0x1.f07c1f07c1f08p-1, 0x1.03f81f636b80cp+0},
    {0x1.d41d41d41d41ep-1, 0x1.0bbb307acafdbp+0},
    {0x1.bacf914c1badp-1, 0x1.13463fa37014ep+0},
    {0x1.a41a41a41a41ap-1, 0x1.1a9dc8f6df104p+0},
    {0x1.8f9c18f9c18fap-1, 0x1.21c5b70d9f824p+0},
    {0x1.7d05f417d05f4p-1, 0x1.28c17b9337834p+0},
    {0x1.6c16c16c16c17p-1, 0x1.2f9422c23c47ep+0},
    {0x1.5c9882b931057p-1, 0x1.3640630445306p+0},
    {0x1.4e5e0a72f0539p-1, 0x1.3cc8a99af5453p+0},
    {0x1.4141414141414p-1, 0x1.432f24fb01c7ap+0},
    {0x1.3521cfb2b78c1p-1, 0x1.4975cd5768088p+0},
    {0x1.29e4129e4129ep-1, 0x1.4f9e6bbc4ecb3p+0},
    {0x1.1f7047dc11f7p-1, 0x1.55aaa002a9d5ap+0},
    {0x1.15b1e5f75270dp-1, 0x1.5b9be5d52a9dap+0},
    {0x1.0c9714fbcda3bp-1, 0x1.617398f2aaa48p+0},
    {0x1.041041041041p-1, 0x1.6732f8d0e2f77p+0},
    {0x1.f07c1f07c1f08p-2, 0x1.6fa6ea162d0fp+0},
    {0x1.d41d41d41d41ep-2, 0x1.7aa10d193c22dp+0},
    {0x1.bacf914c1badp-2, 0x1.854bfb363dc39p+0},
    {0x1.a41a41a41a41ap-2, 0x1.8fae0c15ad38ap+0},
    {0x1.8f9c18f9c18fap-2, 0x1.99ccc999fffp+0},
    {0x1.7d05f417d05f4p-2, 0x1.a3ad12a1da16p+0},
    {0x1.6c16c16c16c18p-2, 0x1.ad5336963eefbp+0},
    {0x1.5c9882b931058p-2, 0x1.b6c30b83593e6p+0},
    {0x1.4e5e0a72f053ap-2, 0x1.cp+0},
    {0x1.4141414141414p-2, 0x1.c90d29d2d43cep+0},
    {0x1.3521cfb2b78c2p-2, 0x1.d1ed52076fbe9p+0},
    {0x1.29e4129e4129ep-2, 0x1.daa2fefaae1d8p+0},
    {0x1.1f7047dc11f7p-2, 0x1.e3307cc56cf5cp+0},
    {0x1.15b1e5f75270ep-2, 0x1.eb97e455b9edbp+0},
    {0x1.0c9714fbcda3cp-2, 0x1.f3db2174e7467p+0},
    {0x1.041041041041p-2, 0x1.fbfbf7ebc755fp+0},
};

}  // namespace qox::vm
