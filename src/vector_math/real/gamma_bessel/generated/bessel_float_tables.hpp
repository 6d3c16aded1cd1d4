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
    {0x1.333334p-1, {0x1.c982eb8d417eap-1, 0.0}, {-0x1.af74bfa0f1304p-56, 0x1.c243718444b2p-1,
     -0x1.f7e38a4a67ec2p-2, 0x1.c3b133cf1a97fp-3, -0x1.cf18e251d354p-3, 0x1.c067e7d7ba9dp-3,
     -0x1.a3973d1777068p-3, 0x1.942a6aaf54716p-3, -0x1.8d35873ebcfe5p-3, 0x1.8ba51c1b137bap-3,
     -0x1.8e88e091cd61bp-3, 0x1.986c1081cb063p-3, -0x1.ad57c94d527f2p-3, 0x1.c3e24ac8849dap-3,
     -0x1.b9c4c721c5faep-3, 0x1.6de217279b0a8p-3, -0x1.db397f77510ebp-4, 0x1.c5a162b60709ap-5,
     -0x1.27e94495a5612p-6, 0x1.d4d4f983b1a6fp-9, -0x1.534e46502cb5ep-12, 0.0}},
    {0x1.193beep+1, {0x1.fa9534d98569cp+1, 0.0}, {-0x1.8fa8956b4b481p-55, -0x1.9c34256a12159p-2,
     0x1.a09c929037cfp-5, 0x1.df6d59be5e271p-5, -0x1.c116fdc58d6f6p-8, -0x1.1e32bbc45e8dep-9,
     0x1.9982761c8ac6p-13, 0x1.ab2ba71085857p-15, -0x1.48636f9080c9p-18, -0x1.3ab93a4946bb5p-22,
     -0x1.773eb376e854cp-26, 0x1.3f04ec4ce082ep-26, -0x1.f9b089d228924p-29, 0x1.0775036fb4c4dp-30,
     -0x1.72ce2f2d73805p-33, -0x1.6f22aeca4493fp-37, -0x1.21b0e9b540de2p-36, 0x1.5248bb6c9ecb7p-37, 0.0, 0.0,
     0.0, 0.0}},
};

// Y0 around each zero from 5.43 to 18.04.
alignas(16) inline constexpr Interval<14> kFloatY0Intervals[4] = {
    {0x1.5b7fe4p+2, {0x1.c581dc4e72103p+2, 0.0}, {0x1.e91b198d39ce2p-56, 0x1.334cca0697ed2p-2,
     -0x1.5aef611f8ee1ep-6, -0x1.8969c64d07b26p-5, 0x1.b2f14a81feddep-9, 0x1.1d35e8771eed2p-9,
     -0x1.26dd6de562673p-13, -0x1.8177ef9e5cf5p-15, 0x1.6a90b9f38a33ap-19, 0x1.34ac8df8d149dp-21,
     -0x1.09e8154bfaffap-25, -0x1.4480a527eba51p-28, 0x1.e4b0783f73737p-33, 0x1.f55c127c24b2ep-36}},
    {0x1.13127ap+3, {0x1.471d735a47d58p+3, 0.0}, {-0x1.cabd7c823bf21p-53, -0x1.ff635cc72beafp-3,
     0x1.9036451f9aea7p-7, 0x1.4e667a717a908p-5, -0x1.0325ee31abdd5p-9, -0x1.fe2391667e3b9p-10,
     0x1.7f84d116177c8p-14, 0x1.6afdda518a581p-15, -0x1.04040b9b98d55p-19, -0x1.2aeb7161ec504p-21,
     0x1.9382ac0a20916p-26, 0x1.429e3930d0d9dp-28, -0x1.8849c536d17e5p-33, -0x1.e61e0cfbdf92p-36}},
    {0x1.77f914p+3, {0x1.ab8e1c4a1e74ap+3, 0.0}, {0x1.4d9fe48a91cefp-53, 0x1.bf32a2757a635p-3,
     -0x1.0bc2d84abaedap-7, -0x1.26cab37eecffcp-5, 0x1.5f03e3559227fp-10, 0x1.caaa7009330f7p-10,
     -0x1.0c5ee95cb7d99p-14, -0x1.4f097c467e7cbp-15, 0x1.7d113dbfe1af9p-20, 0x1.1a85ea8cfdf64p-21,
     -0x1.346e71347fd38p-26, -0x1.2988973932e53p-28, 0x1.1e8994205acc9p-33, 0.0}},
    {0x1.dcb7d8p+3, {0x1.0803c74003214p+4, 0.0}, {0x1.cd827f6c074a2p-53, -0x1.925c359876204p-3,
     0x1.86254930c9122p-8, 0x1.0a4511f85d53p-5, -0x1.013b37f35bcc8p-10, -0x1.a24a0b71cb34fp-10,
     0x1.8f90f83e362e2p-15, 0x1.35d00cfec98bp-15, -0x1.2279918ef58a5p-20, -0x1.09563e41cb05ap-21,
     0x1.e3640be3d5b04p-27, 0x1.1b64f6cdef55ap-28, -0x1.ce8620496282p-34, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatY0HankelStart = 0x1.20b1c6p+4;

// Y1 around each zero from 1.77 to 19.64.
alignas(16) inline constexpr Interval<16> kFloatY1Intervals[6] = {
    {0x1.c51eb8p+0, {0x1.193bed4dff243p+1, 0.0}, {0x1.cf9f8d5e1a475p-56, 0x1.0aa48442e9753p-1,
     -0x1.e56f821913a48p-4, -0x1.0d2af4ba4df11p-5, -0x1.3a6e082f45584p-8, 0x1.e671c91234b88p-8,
     -0x1.5426b0c4e1b2fp-9, 0x1.17a19f5c00ddep-10, -0x1.0b623c1ec78cap-11, 0x1.f15dd10e99e0ap-13,
     -0x1.c71afe6fa7f81p-14, 0x1.8baeebb605a8dp-15, -0x1.26dfc49b61471p-16, 0x1.4939d507acd5ap-18,
     -0x1.d21a16f5572dcp-21, 0x1.31dbba5c1ed67p-24}},
    {0x1.fa9534p+1, {0x1.5b7fe4e87b02ep+2, 0.0}, {0x1.46a40b234169cp-53, -0x1.5c7c556f0d427p-2,
     0x1.00b9f8576f407p-5, 0x1.a15d92e10e60fp-5, -0x1.10a32a026c0ddp-8, -0x1.1be6dbf6fe413p-9,
     0x1.337c8c0734052p-13, 0x1.85b9699ab3469p-15, -0x1.8066d93750a89p-19, -0x1.25655ef6e8062p-21,
     0x1.b81baf2b9de14p-26, 0x1.81455f1a2d5bep-28, -0x1.d24ba2ed94805p-32, 0x1.c0091f9999ae8p-38, 0.0, 0.0}},
    {0x1.c581dcp+2, {0x1.13127ae6169b4p+3, 0.0}, {-0x1.63bc010b45f46p-54, 0x1.15f993fcdf6b9p-2,
     -0x1.02b3933f7ef2bp-6, -0x1.6395dfda359adp-5, 0x1.3ced2aebf318cp-9, 0x1.07a675b3ca8b9p-9,
     -0x1.b50dba434c1b2p-14, -0x1.6f7a47af0d4bep-15, 0x1.177603f47539p-19, 0x1.2ba50bbad10a4p-21,
     -0x1.a51884048a77cp-26, -0x1.347923e82084dp-28, 0x1.b64b3e29c931ap-33, 0.0, 0.0, 0.0}},
    {0x1.471d74p+3, {0x1.77f9138d43206p+3, 0.0}, {0x1.f96d32c02f147p-58, -0x1.dc14ea14e8629p-3,
     0x1.4429fef560a1cp-7, 0x1.367d7d606afe4p-5, -0x1.9d6eb29e3603fp-10, -0x1.dc4f990139fb8p-10,
     0x1.315eba3954441p-14, 0x1.57180d9edb983p-15, -0x1.a295627079d03p-20, -0x1.1e848289631a8p-21,
     0x1.4a1f97ef228bp-26, 0x1.3897e434f1eadp-28, -0x1.45885ed24d909p-33, -0x1.c980b23926c52p-36, 0.0, 0.0}},
    {0x1.ab8e1cp+3, {0x1.dcb7d88de848bp+3, 0.0}, {0x1.213201464272bp-53, 0x1.a7022be06d21fp-3,
     -0x1.c650b6be0ce16p-8, -0x1.163191b82e7fcp-5, 0x1.26b045ffa6bd4p-10, 0x1.b175fc0db671ep-10,
     -0x1.c0aa1223e3962p-15, -0x1.3e3823c0492f4p-15, 0x1.3f3e2246762bap-20, 0x1.0e53ef2870ad5p-21,
     -0x1.063fbebaeae17p-26, -0x1.1effbddf5cc96p-28, 0x1.20e4439205c61p-33, 0.0, 0.0, 0.0}},
    {0x1.0803c8p+4, {0x1.20b1c695f1e3bp+4, 0.0}, {-0x1.39d4c41d5839fp-52, -0x1.80781c3242124p-3,
     0x1.54eda69723b9ep-8, 0x1.fbe6df83e4b6bp-6, -0x1.be318d3564883p-11, -0x1.8efee3fb2aa1ep-10,
     0x1.5914527e1d8a6p-15, 0x1.282d2292e2824p-15, -0x1.f5691cc70a262p-21, -0x1.fdcdfe2eb1715p-22,
     0x1.a3c6b44d50596p-27, 0x1.1da9e7b9902f8p-28, -0x1.b3fc1ea3decbfp-34, -0x1.af18cda56dbb6p-36, 0.0, 0.0}},
};

// Where the last interval ends.
inline constexpr double kFloatY1HankelStart = 0x1.3a42cep+4;

}  // namespace qox::vm
