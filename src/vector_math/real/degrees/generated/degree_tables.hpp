// Written by scripts/tables from tools/tables/pi_and_degrees.py. Do not edit.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// The sines of 0 to 90 degrees.
alignas(16) inline constexpr double kSineOfWholeDegrees[91] = {
    0.0, 0x1.1df0b2b89dd1ep-6, 0x1.1de58c9f7dc27p-5, 0x1.acbc748efc90ep-5, 0x1.1db8f6d6a5128p-4,
    0x1.64fd6b8c28103p-4, 0x1.ac2609b3c576cp-4, 0x1.f32d44c4f62d3p-4, 0x1.1d06c968d9e19p-3,
    0x1.4060b67a85375p-3, 0x1.63a1a7e0b738ap-3, 0x1.86c6ddd76624fp-3, 0x1.a9cd9ac4258f6p-3,
    0x1.ccb3236cdc675p-3, 0x1.ef74bf2e4b91dp-3, 0x1.0907dc193069p-2, 0x1.1a40add328e29p-2,
    0x1.2b637cf83d5c7p-2, 0x1.3c6ef372fe95p-2, 0x1.4d61bd000cddbp-2, 0x1.5e3a8748a0bf5p-2,
    0x1.6ef801fced33cp-2, 0x1.7f98deee59681p-2, 0x1.901bd2298ffabp-2, 0x1.a07f921061ad1p-2,
    0x1.b0c2d77379853p-2, 0x1.c0e45dabe05c8p-2, 0x1.d0e2e2b44de01p-2, 0x1.e0bd274245078p-2,
    0x1.f071eedefa0ecp-2, 0x1p-1, 0x1.07b3120fddf13p-1, 0x1.0f5193eacdd2ap-1, 0x1.16daed770771dp-1,
    0x1.1e4e88411fd12p-1, 0x1.25abcf87c4978p-1, 0x1.2cf2304755a5ep-1, 0x1.342119455beb6p-1,
    0x1.3b37fb1bdc939p-1, 0x1.4236484487abep-1, 0x1.491b7523c161dp-1, 0x1.4fe6f81384fd4p-1,
    0x1.5698496e20bd8p-1, 0x1.5d2ee398c9c2bp-1, 0x1.63aa430e0731p-1, 0x1.6a09e667f3bcdp-1,
    0x1.704d4e6a54d39p-1, 0x1.7673fe0c86982p-1, 0x1.7c7d7a833bec2p-1, 0x1.82694b4a11c37p-1,
    0x1.8836fa2cf5039p-1, 0x1.8de613515a328p-1, 0x1.9376253f463d1p-1, 0x1.98e6c0ea27a14p-1,
    0x1.9e3779b97f4a8p-1, 0x1.a367e59158747p-1, 0x1.a8779cda8eea5p-1, 0x1.ad663a8ae2fdcp-1,
    0x1.b2335c2cda945p-1, 0x1.b6dea1e76eadep-1, 0x1.bb67ae8584caap-1, 0x1.bfce277d339c7p-1,
    0x1.c411b4f6d2708p-1, 0x1.c83201d3d2c6dp-1, 0x1.cc2ebbb5638cap-1, 0x1.d0079302dd767p-1,
    0x1.d3bc3aeff7f95p-1, 0x1.d74c6982c666fp-1, 0x1.dab7d7997cb58p-1, 0x1.ddfe40effb805p-1,
    0x1.e11f642522d1cp-1, 0x1.e41b02bfeb4cbp-1, 0x1.e6f0e134454ffp-1, 0x1.e9a0c6e7bdb1fp-1,
    0x1.ec2a7e35e7b8p-1, 0x1.ee8dd4748bf15p-1, 0x1.f0ca99f79ba25p-1, 0x1.f2e0a214e870fp-1,
    0x1.f4cfc327a008p-1, 0x1.f697d6938b6c2p-1, 0x1.f838b8c811c17p-1, 0x1.f9b24942fe45cp-1,
    0x1.fb046a930947ap-1, 0x1.fc2f025a23e8bp-1, 0x1.fd31f94f867c6p-1, 0x1.fe0d3b41815a2p-1,
    0x1.fec0b7170fff6p-1, 0x1.ff4c5ed12e61dp-1, 0x1.ffb0278bf0567p-1, 0x1.ffec097f5af8ap-1, 0x1p+0,
};

// Row j holds the sine of 2j degrees and its slope per degree, the latter with 24 bits in hi.
alignas(16) inline constexpr Pair<double> kEvenDegreeNodes[46][2] = {
    {{0.0, 0.0}, {0x1.1df46ap-6, 0x1.294e9c8ae0ec6p-33}},
    {{0x1.1de58c9f7dc27p-5, 0x1.6a29acafffa4cp-59}, {0x1.1dc7d2p-6, 0x1.5b46107b5d4bbp-35}},
    {{0x1.1db8f6d6a5128p-4, -0x1.eab8ddc6fd5e1p-60}, {0x1.1d4218p-6, -0x1.6dc030df180c4p-32}},
    {{0x1.ac2609b3c576cp-4, 0x1.46278894ee35fp-61}, {0x1.1c6364p-6, 0x1.4fc52a756b9abp-31}},
    {{0x1.1d06c968d9e19p-3, 0x1.ce41cc5da7ce2p-58}, {0x1.1b2bfep-6, 0x1.14b41490893fdp-31}},
    {{0x1.63a1a7e0b738ap-3, -0x1.744603e3937c7p-57}, {0x1.199c46p-6, 0x1.af13194685405p-32}},
    {{0x1.a9cd9ac4258f6p-3, -0x1.93e458481ed0ap-58}, {0x1.17b4b8p-6, 0x1.efd9962e48bbp-31}},
    {{0x1.ef74bf2e4b91dp-3, -0x1.143d8df6f6888p-57}, {0x1.1575eep-6, 0x1.fda9df527f373p-33}},
    {{0x1.1a40add328e29p-2, 0x1.9bc8cbb922504p-56}, {0x1.12e09ap-6, -0x1.d94dae6ac3bap-32}},
    {{0x1.3c6ef372fe95p-2, -0x1.f506319fcfd19p-56}, {0x1.0ff58ap-6, -0x1.cbbb64b8ae91p-31}},
    {{0x1.5e3a8748a0bf5p-2, 0x1.7371a64afcbd6p-56}, {0x1.0cb5a6p-6, -0x1.a5d3ad581d805p-35}},
    {{0x1.7f98deee59681p-2, 0x1.7ce7221fdb4d2p-56}, {0x1.0921f4p-6, -0x1.d730ef37b8aep-32}},
    {{0x1.a07f921061ad1p-2, -0x1.300958f09a077p-61}, {0x1.053b9p-6, -0x1.0ad52f7f21a47p-31}},
    {{0x1.c0e45dabe05c8p-2, 0x1.f64aed2c5990ep-57}, {0x1.0103b2p-6, -0x1.adff9f8ebeb85p-31}},
    {{0x1.e0bd274245078p-2, 0x1.d97f1131c42afp-56}, {0x1.f8f752p-7, 0x1.9071c32cac05cp-32}},
    {{0x1p-1, 0.0}, {0x1.ef49c4p-7, -0x1.36e6c866c4f96p-36}},
    {{0x1.0f5193eacdd2ap-1, 0x1.eb124a84fa5e7p-55}, {0x1.e501bap-7, 0x1.342d3ed47ba7ep-32}},
    {{0x1.1e4e88411fd12p-1, 0x1.4f3aba7a54adcp-55}, {0x1.da226cp-7, -0x1.8023fb5845c4cp-33}},
    {{0x1.2cf2304755a5ep-1, -0x1.24bd9a522ca0dp-57}, {0x1.ceaf3cp-7, -0x1.babcc849dd198p-32}},
    {{0x1.3b37fb1bdc939p-1, -0x1.bbf07ed3a7b9ep-57}, {0x1.c2abbcp-7, -0x1.472228336bb21p-32}},
    {{0x1.491b7523c161dp-1, -0x1.518a0c6797c16p-55}, {0x1.b61bacp-7, -0x1.d7330f17075adp-33}},
    {{0x1.5698496e20bd8p-1, -0x1.b5feef3e4cbc6p-56}, {0x1.a902f6p-7, 0x1.801fa5262b8c7p-32}},
    {{0x1.63aa430e0731p-1, 0x1.2c3d582a33eb5p-55}, {0x1.9b65b2p-7, 0x1.612f32eeccee1p-32}},
    {{0x1.704d4e6a54d39p-1, -0x1.e43e27f2d691ap-55}, {0x1.8d481ep-7, 0x1.9aa37083e2f73p-33}},
    {{0x1.7c7d7a833bec2p-1, -0x1.4fd665c1bfc2cp-57}, {0x1.7eaeap-7, 0x1.e4c39bc926ca9p-32}},
    {{0x1.8836fa2cf5039p-1, 0x1.913ad5051e83cp-56}, {0x1.6f9dc8p-7, 0x1.333389ccd9e34p-36}},
    {{0x1.9376253f463d1p-1, 0x1.eda014796a4e9p-55}, {0x1.601a46p-7, 0x1.38975f9f71d0cp-32}},
    {{0x1.9e3779b97f4a8p-1, -0x1.f506319fcfd19p-56}, {0x1.5028f4p-7, -0x1.4532fd6199807p-32}},
    {{0x1.a8779cda8eea5p-1, -0x1.8e3108597e53dp-55}, {0x1.3fcec8p-7, -0x1.7f19ebf8fe832p-32}},
    {{0x1.b2335c2cda945p-1, 0x1.f650e3542f522p-57}, {0x1.2f10dcp-7, -0x1.372b269680e8fp-35}},
    {{0x1.bb67ae8584caap-1, 0x1.cec95d0b5c1e3p-55}, {0x1.1df46ap-7, 0x1.294e9c8ae0ec6p-34}},
    {{0x1.c411b4f6d2708p-1, -0x1.abc92c5ff4313p-55}, {0x1.0c7ec8p-7, 0x1.49389b88ef1a5p-34}},
    {{0x1.cc2ebbb5638cap-1, -0x1.9d86cf47b63ecp-55}, {0x1.f56adp-8, 0x1.159bb19e676dap-36}},
    {{0x1.d3bc3aeff7f95p-1, 0x1.0a9585526bd01p-55}, {0x1.d13bacp-8, -0x1.b42adb38f4a27p-36}},
    {{0x1.dab7d7997cb58p-1, -0x1.b12f63f5c16f5p-56}, {0x1.ac7b6cp-8, 0x1.e1a19303415dbp-33}},
    {{0x1.e11f642522d1cp-1, -0x1.94741676559d4p-55}, {0x1.87358ap-8, -0x1.90807d592177ap-34}},
    {{0x1.e6f0e134454ffp-1, 0x1.798ddb868c354p-55}, {0x1.6175a2p-8, -0x1.441bdb255526fp-38}},
    {{0x1.ec2a7e35e7b8p-1, -0x1.294d8b709433cp-55}, {0x1.3b477cp-8, 0x1.8c19bb3a71p-35}},
    {{0x1.f0ca99f79ba25p-1, -0x1.77907e4ebb232p-61}, {0x1.14b7p-8, 0x1.8b063d4cdeafdp-33}},
    {{0x1.f4cfc327a008p-1, -0x1.d582906f0e46fp-55}, {0x1.dba06ep-9, -0x1.7966e9788ae67p-36}},
    {{0x1.f838b8c811c17p-1, 0x1.682ec6bde69d5p-55}, {0x1.8d3e82p-9, -0x1.2483b87e000a9p-34}},
    {{0x1.fb046a930947ap-1, -0x1.b0888ea4fc47fp-55}, {0x1.3e60aep-9, 0x1.bfc4e3eecc104p-34}},
    {{0x1.fd31f94f867c6p-1, 0x1.b2107407b26fbp-55}, {0x1.de3f1ep-10, 0x1.28934a5cce858p-35}},
    {{0x1.fec0b7170fff6p-1, 0x1.cccd75c56b11fp-55}, {0x1.3f27b6p-10, -0x1.bed41715a8e42p-36}},
    {{0x1.ffb0278bf0567p-1, -0x1.282e2ce2238c1p-55}, {0x1.3f5982p-11, 0x1.c448458305ddcp-36}},
    {{0x1p+0, 0.0}, {0.0, 0.0}},
};

}  // namespace qox::vm
