// Written by scripts/tables from tools/tables/scalar_ln.py. Do not edit.
#pragma once

namespace qox::scalar {

struct LnEntry {
  double reciprocal;
  double hi;
  double lo;
};

// Entry j holds B, which is 64 / (64 + j) rounded to a multiple of 2^-12, and -ln B as hi + lo. hi is a
// multiple of 2^-42, so adding k times the hi of ln 2 is exact for every exponent k.
alignas(16) inline constexpr LnEntry kLnTable[65] = {
    {0x1p+0, 0.0, 0.0},
    {0x1.f82p-1, 0x1.fbea8b13cp-7, 0x1.ec927b17e4e13p-50},
    {0x1.f08p-1, 0x1.f7a9b1678p-6, 0x1.42ad9271be7d7p-45},
    {0x1.e92p-1, 0x1.766d923c2p-5, 0x1.ff0a82f1c24c1p-46},
    {0x1.e1ep-1, 0x1.f0c30c111p-5, 0x1.8d44329dd20ap-43},
    {0x1.daep-1, 0x1.345179b63cp-4, 0x1.d4203d36150dp-44},
    {0x1.d42p-1, 0x1.6ef528c054p-4, 0x1.515ce944c1a91p-43},
    {0x1.cd8p-1, 0x1.a956d3ecacp-4, 0x1.e63794c02c4afp-44},
    {0x1.c72p-1, 0x1.e2507702acp-4, 0x1.81da19feb776ep-43},
    {0x1.c0ep-1, 0x1.0d79e7cd48p-3, 0x1.cb422847849e4p-44},
    {0x1.bacp-1, 0x1.299d30c606p-3, 0x1.d4d0079dc08d9p-44},
    {0x1.b4ep-1, 0x1.44f8b726f8p-3, 0x1.df6a4432b9bb4p-44},
    {0x1.af2p-1, 0x1.601b076e7ap-3, 0x1.152d7d4dfc8e5p-44},
    {0x1.a98p-1, 0x1.7b00916514p-3, 0x1.28c501a7cc0d4p-43},
    {0x1.a42p-1, 0x1.9509aa0044p-3, 0x1.f1e675b4d35c6p-44},
    {0x1.9ecp-1, 0x1.af6895610cp-3, 0x1.badf5dd0215b2p-43},
    {0x1.99ap-1, 0x1.c8df7cb9a8p-3, 0x1.eee42f58e1e6ep-44},
    {0x1.948p-1, 0x1.e2a877a6b2p-3, 0x1.823817787081ap-44},
    {0x1.8fap-1, 0x1.fb7d86eee2p-3, 0x1.b8fe78c91fda1p-43},
    {0x1.8acp-1, 0x1.0a504e97bbp-2, 0x1.03094e6690c44p-44},
    {0x1.862p-1, 0x1.1661caecb9p-2, 0x1.747000301daa3p-43},
    {0x1.818p-1, 0x1.22981fbef7p-2, 0x1.2f5ef4fb53f93p-43},
    {0x1.7dp-1, 0x1.2e9e2bce12p-2, 0x1.4300c128d1dc2p-45},
    {0x1.78ap-1, 0x1.3a71c56bb4p-2, 0x1.18c46fb5a8848p-43},
    {0x1.746p-1, 0x1.4610bc29c5p-2, 0x1.c2fa6c19de6e3p-43},
    {0x1.702p-1, 0x1.51d1d93104p-2, 0x1.5b0faa20d9c8ep-44},
    {0x1.6c2p-1, 0x1.5d01dc49ffp-2, 0x1.740ab8cfa5ed3p-45},
    {0x1.682p-1, 0x1.68518244cfp-2, 0x1.61c8bfe22fc46p-43},
    {0x1.642p-1, 0x1.73c1800dcp-2, 0x1.9906dfbaa3b6p-43},
    {0x1.606p-1, 0x1.7e9883fa49p-2, 0x1.fd7fcb3a1f944p-43},
    {0x1.5cap-1, 0x1.898d38a893p-2, 0x1.1f666071e2f57p-44},
    {0x1.58ep-1, 0x1.94a0428036p-2, 0x1.0e7bcb08c6b44p-44},
    {0x1.556p-1, 0x1.9f123f4bf6p-2, 0x1.b44900af9200fp-43},
    {0x1.51ep-1, 0x1.a99fcabdb8p-2, 0x1.1e89c5f87a311p-46},
    {0x1.4e6p-1, 0x1.b44977c148p-2, 0x1.e351a1fda936ep-43},
    {0x1.4bp-1, 0x1.beacd9e271p-2, 0x1.5a29bb6e1e6d4p-43},
    {0x1.47ap-1, 0x1.c92b7d6bbp-2, 0x1.21fd3fff0ed98p-43},
    {0x1.446p-1, 0x1.d360e90c38p-2, 0x1.42cdb58440fd6p-44},
    {0x1.414p-1, 0x1.dd4aa04e1cp-2, 0x1.2d8512df01afdp-44},
    {0x1.3e2p-1, 0x1.e74d262788p-2, 0x1.0f5ca2f6ca2bep-43},
    {0x1.3b2p-1, 0x1.f100f6c2ebp-2, 0x1.cce779d37f3d8p-45},
    {0x1.382p-1, 0x1.facc89c9a9p-2, 0x1.2c7c1a201d8edp-43},
    {0x1.352p-1, 0x1.02582a5c9dp-1, 0x1.22c6c4e98e18cp-45},
    {0x1.324p-1, 0x1.0720e5c40d8p-1, 0x1.c713a00581fdfp-43},
    {0x1.2f6p-1, 0x1.0bf52e73538p-1, 0x1.9b5899cd387d3p-46},
    {0x1.2cap-1, 0x1.109eb9e2e48p-1, 0x1.25b4ce527c17dp-43},
    {0x1.29ep-1, 0x1.15533d3b8dp-1, 0x1.ecc0e545869e2p-43},
    {0x1.274p-1, 0x1.19db6ba0bap-1, 0x1.6d9d62169289ap-43},
    {0x1.24ap-1, 0x1.1e6df676ff8p-1, 0x1.a58ba81b983aap-46},
    {0x1.22p-1, 0x1.230b0d8beb8p-1, 0x1.25f80cdc90ccfp-43},
    {0x1.1f8p-1, 0x1.2779e1ec938p-1, 0x1.b2919b99acdbcp-43},
    {0x1.1dp-1, 0x1.2bf29f98418p-1, 0x1.0ec51c30e9dbfp-43},
    {0x1.1a8p-1, 0x1.30757344f08p-1, 0x1.84df42b31781ap-43},
    {0x1.182p-1, 0x1.34c80a8958p-1, 0x1.d4093fcac34bdp-46},
    {0x1.15cp-1, 0x1.39240dde5c8p-1, 0x1.a49edf55bac5ap-43},
    {0x1.136p-1, 0x1.3d89a6b1a5p-1, 0x1.631f357ea079p-43},
    {0x1.112p-1, 0x1.41bcff486p-1, 0x1.76fd6b90e2a84p-47},
    {0x1.0ecp-1, 0x1.4635bcf40d8p-1, 0x1.73a357504b2abp-43},
    {0x1.0cap-1, 0x1.4a3e862342p-1, 0x1.493ea64fde119p-43},
    {0x1.0a6p-1, 0x1.4e8d0157868p-1, 0x1.c58e068181b11p-43},
    {0x1.084p-1, 0x1.52a6d269bcp-1, 0x1.80111347b44e5p-43},
    {0x1.062p-1, 0x1.56c91d71cf8p-1, 0x1.07bafd1366e9ep-49},
    {0x1.042p-1, 0x1.5ab505b39p-1, 0x1.02ac4f5eccac8p-43},
    {0x1.02p-1, 0x1.5ee82aa2418p-1, 0x1.202380cda46bep-45},
    {0x1p-1, 0x1.62e42fefa38p-1, 0x1.ef35793c7673p-45},
};

}  // namespace qox::scalar
