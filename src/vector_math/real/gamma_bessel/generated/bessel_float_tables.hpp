// Written by scripts/tables from tools/tables/bessel.py. Do not edit.
#pragma once

#include "vector_math/real/gamma_bessel/bessel_intervals.hpp"

namespace qox::vm {

// J0 around each zero from 0.25 to 16.47.
alignas(16) inline constexpr Interval<14> kFloatJ0Intervals[5] = {
    {0x1p-2, {0x1.33d152e971b4p+1, 0.0}, {-0x1.19b7921f03c8ep-54, -0x1.09cdb3654fe47p-1, 0x1.ba1deea19ab8fp-4,
     0x1.cfae8641e0cddp-5, -0x1.1bb1cc224cd2p-7, -0x1.1f992581c8e0dp-9, 0x1.153839817aab2p-12,
     0x1.6ed3d49198927p-15, -0x1.232f0a92be3b2p-18, -0x1.1cd8173646f4p-21, 0x1.805ca859de2ebp-25,
     0x1.2bcba53c67ecfp-28, -0x1.5c973b61ab27dp-32, -0x1.1327d218e31b7p-35}},
    {0x1.ea7558p+1, {0x1.6148f5b2c2e45p+2, 0.0}, {-0x1.fbb40985f6e34p-56, 0x1.5c6e60a0533cdp-2,
     -0x1.f8f72e668e0bfp-6, -0x1.b2150c874f7c9p-5, 0x1.2f7ffc4d77fa3p-8, 0x1.27e31600ad079p-9,
     -0x1.6f638d5459456p-13, -0x1.863bff3006677p-15, 0x1.ad59e2d627136p-19, 0x1.32672f70347d3p-21,
     -0x1.2aec10650b46cp-25, -0x1.2feb28ce4fdd4p-28, 0x1.d67837cf8f887p-33, 0.0}},
    {0x1.c0ff6p+2, {0x1.14eb56cccdecap+3, 0.0}, {-0x1.6e8eeb22e5818p-54, -0x1.15f7977a6a38fp-2,
     0x1.00f7fcee82b9cp-6, 0x1.68b984e0b8714p-5, -0x1.48e6351a76e88p-9, -0x1.0e0d5cc9f0a56p-9,
     0x1.d795b8ee7933dp-14, 0x1.77ff3ffd7a234p-15, -0x1.331a3ddb1f9d6p-19, -0x1.309dcf14f968ep-21,
     0x1.cc6127e6ffd93p-26, 0x1.37c19625590fap-28, -0x1.8d7e5ff98207cp-33, 0.0}},
    {0x1.458d0ep+3, {0x1.79544008272b6p+3, 0.0}, {-0x1.2d8ed368e0843p-54, 0x1.dc13e66aa8ffcp-3,
     -0x1.42ff0cd81ad9bp-7, -0x1.38d1dd7dd7194p-5, 0x1.a55e99ecd29d1p-10, 0x1.e2e168ad8e838p-10,
     -0x1.3dfc00ea5ff05p-14, -0x1.5ce6758997f4ap-15, 0x1.bb08b78a2989ap-20, 0x1.22fb91f1a6f96p-21,
     -0x1.5f6119f905c64p-26, -0x1.2fc028c3d9b75p-28, 0x1.3ff70fbaac85ap-33, 0.0}},
    {0x1.aa5bbp+3, {0x1.ddca13ef271d2p+3, 0.0}, {-0x1.50be2ef09843ep-53, -0x1.a701d0f94e182p-3,
     0x1.c54b9309850c1p-8, 0x1.17798a952bc99p-5, -0x1.2a2150479ef5ap-10, -0x1.b541f1680fe2bp-10,
     0x1.cc0b86d3a9c61p-15, 0x1.41f23a1b64296p-15, -0x1.4b17ad6c5e39dp-20, -0x1.11da6ac240e6p-21,
     0x1.103202300d011p-26, 0x1.229ddbed4813fp-28, -0x1.010a183c12fffp-33, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatJ0HankelStart = 0x1.0787b4p+4;

// J1(x)/x from 1/4 to the first zero of J0.
alignas(16) inline constexpr double kFloatJ1Quotient[12] = {
    0x1.ffffffffe9aefp-2, 0x1.0aae6f89bec85p-33, -0x1.0000004e5439p-4, 0x1.800239e07d692p-28,
    0x1.5554c92f87987p-9, 0x1.075237971b94p-25, -0x1.c76fc3d37fb4p-15, 0x1.23165212fcda4p-25,
    0x1.610ca4d6a53a5p-21, 0x1.26b395cc72412p-27, -0x1.13d196a78f679p-27, 0x1.bba2268546c34p-32,
};

// J1 around each zero from 2.405 to 18.07.
alignas(16) inline constexpr Interval<14> kFloatJ1Intervals[5] = {
    {0x1.33d152p+1, {0x1.ea75575af6f09p+1, 0.0}, {-0x1.1b9c1c3fb286fp-54, -0x1.9c6cf582a644ep-2,
     0x1.ae8a39fcd615p-5, 0x1.b589d1bdeb74dp-5, -0x1.53754680c0ee5p-8, -0x1.24b3398d6a958p-9,
     0x1.6e4c9b9bc2d98p-13, 0x1.839dce1d44827p-15, -0x1.97af33674575dp-19, -0x1.3310fa05da122p-21,
     0x1.18aba2897ac12p-25, 0x1.340fae01d8083p-28, -0x1.13b2da036226ap-32, 0.0}},
    {0x1.6148f6p+2, {0x1.c0ff5f3b4725p+2, 0.0}, {0x1.049770ce74c2ep-55, 0x1.33518b386a69fp-2,
     -0x1.5e70dc633d6ffp-6, -0x1.80c83bd532f3p-5, 0x1.9a4b2a10d41bp-9, 0x1.13fbc4e2a5e7bp-9,
     -0x1.0735b0006d848p-13, -0x1.7969226638cp-15, 0x1.425eeb58ec20dp-19, 0x1.2fe19d256f8e3p-21,
     -0x1.d683e4081867cp-26, -0x1.37308580ea72fp-28, 0x1.e61a1d8f9ed43p-33, 0.0}},
    {0x1.14eb56p+3, {0x1.458d0d0bdfc29p+3, 0.0}, {0x1.0212f4e592523p-53, -0x1.ff654544d472cp-3,
     0x1.9223ff3062621p-7, 0x1.4b0c5d52e96dp-5, -0x1.f91aa02315f04p-10, -0x1.f51c1e1b57e6dp-10,
     0x1.6b4ccf7a2d8b1p-14, 0x1.63c3dcfce3f9fp-15, -0x1.e37f0f5385853p-20, -0x1.2578a93b90cd7p-21,
     0x1.75d4d2d7bbc3ep-26, 0x1.30c5fe7bdd326p-28, -0x1.8b9a89449a785p-33, 0.0}},
    {0x1.79544p+3, {0x1.aa5baf310e5a2p+3, 0.0}, {-0x1.05dcc62d0d222p-54, 0x1.bf33378722ad2p-3,
     -0x1.0c83a2dafd636p-7, -0x1.251857f62decdp-5, 0x1.59eb16ff975fcp-10, 0x1.c5bcdcb9e8b1ep-10,
     -0x1.04140930f250dp-14, -0x1.4a6598ce9cfep-15, 0x1.6c4d5c89d9e94p-20, 0x1.1663a166d4062p-21,
     -0x1.267248949104dp-26, -0x1.25930d478d846p-28, 0x1.406d745976d1p-33, 0.0}},
    {0x1.ddca14p+3, {0x1.0787b360508c5p+4, 0.0}, {-0x1.6eb905ba2abfap-52, -0x1.925c6fc9f1763p-3,
     0x1.86dd32e59319fp-8, 0x1.09463bb2431c8p-5, -0x1.fda02b0bafc09p-11, -0x1.9f4bdfa34e1ccp-10,
     0x1.8779cd747be79p-15, 0x1.32c99c6dd7c86p-15, -0x1.19e024c0d2b85p-20, -0x1.0659d2a578a4ap-21,
     0x1.d51c6b5292563p-27, 0x1.182b95b19754bp-28, -0x1.05204cfd23d24p-33, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatJ1HankelStart = 0x1.212314p+4;

// Y0 around each zero from 0.6 to 5.43.
alignas(16) inline constexpr Interval<22> kFloatY0EarlyIntervals[2] = {
    {0x1.333334p-1, {0x1.c982eb8d417eap-1, 0.0}, {-0x1.af74bfa0f1304p-56, 0x1.c243718421e33p-1,
     -0x1.f7e38a4706df2p-2, 0x1.c3b133a3a2dp-3, -0x1.cf18e61ea6153p-3, 0x1.c067f82b43a78p-3,
     -0x1.a396ad932d44bp-3, 0x1.9427bb0ceeac3p-3, -0x1.8d3c1f4ec9772p-3, 0x1.8bd7eea8e39c3p-3,
     -0x1.8ea21250ec6d5p-3, 0x1.96f9a670be154p-3, -0x1.a9c65209d216dp-3, 0x1.c3a717a57e228p-3,
     -0x1.c71a642364c72p-3, 0x1.8b5cc322b4cddp-3, -0x1.0f602545c2b16p-3, 0x1.12088e42e5e07p-4,
     -0x1.795547240bf3bp-6, 0x1.3a674ac60c118p-8, -0x1.dce86d78404ep-12, 0.0}},
    {0x1.193beep+1, {0x1.fa9534d98569cp+1, 0.0}, {-0x1.8fa8956b4b481p-55, -0x1.9c34256a0cf77p-2,
     0x1.a09c92903731ep-5, 0x1.df6d59bf1fc05p-5, -0x1.c116fdc658189p-8, -0x1.1e32bc1c825dcp-9,
     0x1.998276e91a4bp-13, 0x1.ab2be41677618p-15, -0x1.4863abb9dc619p-18, -0x1.3ae298387258bp-22,
     -0x1.7702616d6bda3p-26, 0x1.40e9614abdf3bp-26, -0x1.fa8e78adc0e57p-29, 0x1.f69f698286e0fp-31,
     -0x1.703323e819d47p-33, -0x1.84aec0bf29f66p-40, -0x1.227f73041a676p-36, 0x1.38a6d5d7de04dp-37, 0.0, 0.0,
     0.0, 0.0}},
};

// Y0 around each zero from 5.43 to 18.04.
alignas(16) inline constexpr Interval<14> kFloatY0Intervals[4] = {
    {0x1.5b7fe4p+2, {0x1.c581dc4e72103p+2, 0.0}, {0x1.e91b198d39ce2p-56, 0x1.334cca069942bp-2,
     -0x1.5aef611fbc484p-6, -0x1.8969c64cd2f93p-5, 0x1.b2f14a8d7c621p-9, 0x1.1d35e86adff2p-9,
     -0x1.26dd6f8a4442bp-13, -0x1.8177ebabb3baep-15, 0x1.6a911d298f5e9p-19, 0x1.34ac08b5aec4fp-21,
     -0x1.09f266b0826f3p-25, -0x1.4473dcee839d5p-28, 0x1.e64323f8d7447p-33, 0x1.f51fd74571c69p-36}},
    {0x1.13127ap+3, {0x1.471d735a47d58p+3, 0.0}, {-0x1.cabd7c823bf21p-53, -0x1.ff635cc72cd0bp-3,
     0x1.9036451fe75acp-7, 0x1.4e667a715fabap-5, -0x1.0325ee3b67e2bp-9, -0x1.fe23915aa36dcp-10,
     0x1.7f84d3dff6fap-14, 0x1.6afdd88f5bd84p-15, -0x1.04045f68ec243p-19, -0x1.2aeb3f64928d8p-21,
     0x1.9393f3fae693dp-26, 0x1.429bccb5061f5p-28, -0x1.8996b1d4c0c4dp-33, -0x1.e6a837b6d17a5p-36}},
    {0x1.77f914p+3, {0x1.ab8e1c4a1e74ap+3, 0.0}, {0x1.4d9fe48a91cefp-53, 0x1.bf32a274f20a9p-3,
     -0x1.0bc2d84dd7193p-7, -0x1.26cab386f692dp-5, 0x1.5f03e4027869dp-10, 0x1.caaa7345e12a4p-10,
     -0x1.0c5efdaf2428cp-14, -0x1.4f09f16343bddp-15, 0x1.7d14f58b74347p-20, 0x1.1a9375f86e7p-21,
     -0x1.34b505005b17cp-26, -0x1.2aa1fe53d3777p-28, 0x1.21d259c5561ecp-33, 0.0}},
    {0x1.dcb7d8p+3, {0x1.0803c74003214p+4, 0.0}, {0x1.cd827f6c074a2p-53, -0x1.925c3597f14e1p-3,
     0x1.8625493599ed1p-8, 0x1.0a45120027a3bp-5, -0x1.013b3879ac1bbp-10, -0x1.a24a0e967f355p-10,
     0x1.8f9117eac7035p-15, 0x1.35d07ed5f0853p-15, -0x1.227c79d81e561p-20, -0x1.0963696bfb70ep-21,
     0x1.e3d2ebc4944b5p-27, 0x1.1c7660af6389p-28, -0x1.d3b992bee171cp-34, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatY0HankelStart = 0x1.20b1c6p+4;

// Y1 around each zero from 1.77 to 19.64.
alignas(16) inline constexpr Interval<16> kFloatY1Intervals[6] = {
    {0x1.c51eb8p+0, {0x1.193bed4dff243p+1, 0.0}, {0x1.cf9f8d5e1a475p-56, 0x1.0aa48442a3801p-1,
     -0x1.e56f822051d03p-4, -0x1.0d2af4f3cb63dp-5, -0x1.3a6df567cf871p-8, 0x1.e671e12b784d6p-8,
     -0x1.542894e2560a3p-9, 0x1.17a29d8c3203ap-10, -0x1.0b3d58b8ba638p-11, 0x1.f08e26560d574p-13,
     -0x1.c80b91ab9726p-14, 0x1.9447ab36390aap-15, -0x1.395f98bab6b5dp-16, 0x1.70c5890d67f5ap-18,
     -0x1.1462ec42903a1p-20, 0x1.7fb569e8d5cccp-24}},
    {0x1.fa9534p+1, {0x1.5b7fe4e87b02ep+2, 0.0}, {0x1.46a40b234169cp-53, -0x1.5c7c556f114edp-2,
     0x1.00b9f8572993ap-5, 0x1.a15d92e035977p-5, -0x1.10a329ef6fa5cp-8, -0x1.1be6dbc5b176cp-9,
     0x1.337c862bd0d88p-13, 0x1.85b95a815bf7dp-15, -0x1.80655bdc7d55p-19, -0x1.2563a583e05acp-21,
     0x1.b7c6138682df2p-26, 0x1.8130940c24d8dp-28, -0x1.cec69c2a4eecfp-32, 0x1.a9923f254112cp-38, 0.0, 0.0}},
    {0x1.c581dcp+2, {0x1.13127ae6169b4p+3, 0.0}, {-0x1.63bc010b45f46p-54, 0x1.15f993fca1178p-2,
     -0x1.02b3933d57fcfp-6, -0x1.6395dfe163189p-5, 0x1.3ced2a7a1e42ap-9, 0x1.07a6772bf3cbdp-9,
     -0x1.b50da108d957dp-14, -0x1.6f7ab4241cd93p-15, 0x1.1773e6b7aaee1p-19, 0x1.2bb1e23973591p-21,
     -0x1.a4d4b3478aaefp-26, -0x1.358af79d9ad04p-28, 0x1.b469bc467807bp-33, 0.0, 0.0, 0.0}},
    {0x1.471d74p+3, {0x1.77f9138d43206p+3, 0.0}, {0x1.f96d32c02f147p-58, -0x1.dc14ea14e5f41p-3,
     0x1.4429fef5a8b17p-7, 0x1.367d7d6085499p-5, -0x1.9d6eb2b04429bp-10, -0x1.dc4f990f7d343p-10,
     0x1.315ebcc3ed1e6p-14, 0x1.571810606c72ep-15, -0x1.a295f86c4de77p-20, -0x1.1e84fa64306c9p-21,
     0x1.4a2ec4afe77f2p-26, 0x1.38aa056a6a827p-28, -0x1.46a71fa6544dap-33, -0x1.cb76678208d5p-36, 0.0, 0.0}},
    {0x1.ab8e1cp+3, {0x1.dcb7d88de848bp+3, 0.0}, {0x1.213201464272bp-53, 0x1.a7022bdfeb05dp-3,
     -0x1.c650b6b91ae9p-8, -0x1.163191bfb2f25p-5, 0x1.26b0457e56c34p-10, 0x1.b175ff1c31cdcp-10,
     -0x1.c0a9f5e4efccbp-15, -0x1.3e389355ca48bp-15, 0x1.3f3bd111b6e3fp-20, 0x1.0e60f303bd67fp-21,
     -0x1.061c096e68172p-26, -0x1.20104bfb07f67p-28, 0x1.200bff77682f5p-33, 0.0, 0.0, 0.0}},
    {0x1.0803c8p+4, {0x1.20b1c695f1e3bp+4, 0.0}, {-0x1.39d4c41d5839fp-52, -0x1.80781c3240794p-3,
     0x1.54eda6978cd14p-8, 0x1.fbe6df83ff831p-6, -0x1.be318d4fbdeefp-11, -0x1.8efee40303db2p-10,
     0x1.5914563288a1p-15, 0x1.282d2433f378fp-15, -0x1.f569f6c803208p-21, -0x1.fdce9705cb3ebp-22,
     0x1.a3dca8029a1e4p-27, 0x1.1db68b0d5fb35p-28, -0x1.b59833cc65cadp-34, -0x1.b0a1977c721ddp-36, 0.0, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatY1HankelStart = 0x1.3a42cep+4;

}  // namespace qox::vm
