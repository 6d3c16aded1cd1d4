// Written by scripts/tables from tools/tables/summary_log_gamma.py. Do not edit.
#pragma once

namespace qox::summary {

// t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2)): E holds c3, c5, ..., O holds c4, c6, ...
template <int odd, int even>
struct FixedSet {
  long double c1, c2;
  long double odd_part[odd], even_part[even];
};

// ln gamma(1 + t) for -1/8 <= t < 1/4: t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2)).
inline constexpr FixedSet<8, 7> kNearOne = {-0x1.2788cfc6fb618f4ep-1L, 0x1.a51a6625307d3088p-1L,
    {-0x1.9a4d55beab2cfff6p-2L, -0x1.a8b9c17aa8fae108p-3L, -0x1.2703a1d8c171cb5cp-3L,
    -0x1.c80676462013449p-4L, -0x1.748a29e208fbd156p-4L, -0x1.3b6ba93a359de95p-4L, -0x1.0ff25593d24b0fb4p-4L,
    -0x1.96a614113d1dc5fcp-6L}, {0x1.151322ac7d999f74p-2L, 0x1.5b40cb0fc85103d2p-3L, 0x1.010b36d7c476a428p-3L,
    0x1.9a01d688d47db818p-4L, 0x1.55665f4167312c8ep-4L, 0x1.265ed60440f478d2p-4L, 0x1.b2c16b9ca5055c1p-5L}};

// Where ln gamma is least, as the set below takes it.
inline constexpr long double kMinimumAbscissa = 0x1.762d86356be3f8p+0L;

// ln gamma(x0), which the set below adds last.
inline constexpr long double kMinimumValue = -0x1.f19b9bcc38a41c1ep-4L;

// ln gamma(x0 + t) - ln gamma(x0) for 1.25 <= x0 + t < 1.75, in the same form.
inline constexpr FixedSet<8, 7> kNearMinimum = {0x1.1514854803b2f36ep-56L, 0x1.ef72bc8ee38ab932p-2L,
    {-0x1.2e4278dc6bc26302p-3L, -0x1.0c9a8df5120791fap-5L, -0x1.51f9f952ae97712cp-7L,
    -0x1.e2f1a0c06a631122p-9L, -0x1.6f989c9550af01ap-10L, -0x1.2257428318e00394p-11L,
    -0x1.e249c3ef182b4206p-13L, -0x1.1c08f23710c70106p-14L}, {0x1.08b4294d502f8b92p-4L,
    0x1.266e797a2a3a6b2p-6L, 0x1.8fce02846fa76974p-8L, 0x1.28312f54307dd5a2p-9L, 0x1.cc6de191bf227052p-11L,
    0x1.7112808604522996p-12L, 0x1.3b6519123ceb2dd4p-13L}};

// ln gamma(2 + t) for -1/4 <= t < 1/4, in the same form.
inline constexpr FixedSet<8, 7> kNearTwo = {0x1.b0ee6072093ce16cp-2L, 0x1.4a34cc4a60fa646p-2L,
    {-0x1.13e001a557605f64p-4L, -0x1.e404fc218fd8ea88p-8L, -0x1.38ac5c2b38bbe148p-10L,
    -0x1.d3fd4db8ee8ea05ep-13L, -0x1.78ddc227c3aa083p-15L, -0x1.3ce69ff77b66b714p-17L,
    -0x1.0b8067bfbb3a1a2ep-19L, -0x1.572d48119650db14p-21L}, {0x1.51322ac7d8487b4ep-6L,
    0x1.7add6eadb51a713ap-9L, 0x1.0b36af88a3a98924p-11L, 0x1.a127ad20311a7528p-14L, 0x1.580f8ab5e4a2a98p-16L,
    0x1.25241ca4914a3a5ap-18L, 0x1.1059b7ec16ed4514p-20L}};

// ln gamma(x) = (a x + b) times the quadratics below on [2.25, 4), b near -2a for the zero at 2.
inline constexpr long double kProductLeading = -0x1.0744eeebb0df3502p-40L;

// b.
inline constexpr long double kProductConstant = 0x1.0744eeebb0df3504p-39L;

// Their (q, p), each for x^2 + p x + q.
alignas(16) inline constexpr long double kProductQuadratics[11][2] = {
    {0x1.b1116d9e682b36a6p+2L, -0x1.f111d1af124e3142p+2L},
    {0x1.795913df23256514p-1L, 0x1.ec3ffcc346dffd7p-2L},
    {0x1.97009f79d56164c6p+1L, -0x1.5318880849f05e26p-3L},
    {0x1.ca1d8c359cf306f8p+2L, -0x1.69bcf66f8fd44c8ep+0L},
    {0x1.8cc5e7995914a4acp+3L, -0x1.8d6f5b0bdffab3cap+1L},
    {0x1.287fbe24634f45c8p+4L, -0x1.452fe4aab3cf9576p+2L},
    {0x1.915e87823607151ep+4L, -0x1.cab15a7fb93e2838p+2L},
    {0x1.f866b4c928ec8a8cp+4L, -0x1.25e41423f26b5ffcp+3L},
    {0x1.2a50681eda0ceea4p+5L, -0x1.5ec29233a6092416p+3L},
    {0x1.4ecfe91eeb9e6dc2p+5L, -0x1.8b2b14665bf58634p+3L},
    {0x1.663c3949ab6b5e2p+5L, -0x1.a76465fa8525e72cp+3L},
};

// ln gamma(x) on [A, 2A) as leading times eleven quadratics (q, p), each t^2 + p t + q in t = x/A - 1.
struct BinadeProduct {
  long double leading;
  long double quadratics[11][2];
};

// For A = 4, 8, ..., 256.
alignas(16) inline constexpr BinadeProduct kBinadeProducts[7] = {
    {0x1.cfa19969657aaa9cp-17L, {{0x1.8e45b5cf7f9e8ed8p+0L, 0x1.25add57c909e61f2p+1L},
     {0x1.f55f9064de4d5dcp+0L, 0x1.ef048ebe38601d1p+0L}, {0x1.3770f7c141a230a4p+1L, 0x1.3a2ae2ce2ffa0fb4p+0L},
     {0x1.7f4957bd576807d6p+1L, 0x1.18f062eda2d1cfe8p-2L}, {0x1.d059f7a88346fa64p+1L,
     -0x1.a6460c1f24abdb22p-1L}, {0x1.12fb6873e329805p+2L, -0x1.f6a0652f52ad1f54p+0L},
     {0x1.3c9b03b4e0815656p+2L, -0x1.84622c6c01dd3d5ap+1L}, {0x1.60f3108c3318fb9ap+2L,
     -0x1.f809e9352d3ff9bep+1L}, {0x1.7bf550f89505e0bcp+2L, -0x1.25cd5dd25a1a2eb4p+2L},
     {0x1.8a5f11c718a362f4p+2L, -0x1.3bb2cb4cce9af7aap+2L}, {0x1.80814eaac7ff8a5ap-2L,
     0x1.4040b99d6faab5aep+0L}}},
    {0x1.03f2d5e9b553b054p-16L, {{0x1.b78094fae3d1569ep+0L, 0x1.30e92375e84ecefcp+1L},
     {0x1.171afd2e4b217442p+1L, 0x1.01823c083dc452dep+1L}, {0x1.599c40c41d440a28p+1L,
     0x1.47357f9d9c31bc68p+0L}, {0x1.a68346017c701516p+1L, 0x1.27c25798d913d1a4p-2L},
     {0x1.fc32a326dad88258p+1L, -0x1.b3ea45b7ebf640e8p-1L}, {0x1.2af876c578cba8ecp+2L,
     -0x1.04126017d8482634p+1L}, {0x1.5658b5cebe4c3fbep+2L, -0x1.9219c135f27c02d4p+1L},
     {0x1.7c100129b90a361ep+2L, -0x1.04f2ee1ff773bc1ap+2L}, {0x1.980304be45cdabcp+2L,
     -0x1.3037e21b004be042p+2L}, {0x1.a6e6fd9e317bedc8p+2L, -0x1.46e3faa0047a0b84p+2L},
     {0x1.543317b1f066339cp-1L, 0x1.a2d569bcdbfb27d8p+0L}}},
    {0x1.64ecaae855d7ceep-16L, {{0x1.dd805ae56136136cp+0L, 0x1.3ba5372f11730946p+1L},
     {0x1.2dfe3f09997f165ep+1L, 0x1.0a4297a06b8abcb2p+1L}, {0x1.73c8411ec3e64614p+1L,
     0x1.52bf0ca9c442856ep+0L}, {0x1.c3d188e8b8fa70d8p+1L, 0x1.38ec2c188386478p-2L},
     {0x1.0e3fb4a2c9423f98p+2L, -0x1.bb235e12f656286ap-1L}, {0x1.3c7ef456fbd0e582p+2L,
     -0x1.09d568d3852704eap+1L}, {0x1.690f9a11d07f3e98p+2L, -0x1.9b8087f4eff3cc5ep+1L},
     {0x1.8fb8840b761db624p+2L, -0x1.0b29c1f092518adap+2L}, {0x1.ac52ceb029a0a9dep+2L,
     -0x1.3784161c1d36a0e8p+2L}, {0x1.bb8c38cbcec098fep+2L, -0x1.4ec0cbace2f1deacp+2L},
     {0x1.b4106603f7be6b16p-1L, 0x1.d9656a121988fbb2p+0L}}},
    {0x1.20185aa4c9e62ca4p-15L, {{0x1.fab10dfab518acd2p+0L, 0x1.43e5f7763cd61748p+1L},
     {0x1.3e9446a302530746p+1L, 0x1.10a818ca00abc8p+1L}, {0x1.8656ad61740705fep+1L, 0x1.5b143d373ebd3156p+0L},
     {0x1.d85ac81c974f773ap+1L, 0x1.45bc33216261f5c4p-2L}, {0x1.197ba28591907bc6p+2L,
     -0x1.bfacd39374928cfcp-1L}, {0x1.48a069bdaf4bf976p+2L, -0x1.0dad0127cf65ce9ep+1L},
     {0x1.75f89b7ccec1d628p+2L, -0x1.a1d1939ac3b97db6p+1L}, {0x1.9d4073f1a7fc1212p+2L,
     -0x1.0f58906dbdd8918p+2L}, {0x1.ba490303d316247ep+2L, -0x1.3c6e2c5be04b8da2p+2L},
     {0x1.c9bad14babd0b2e2p+2L, -0x1.540c61d9ce30783ep+2L}, {0x1.f2a5206a853bc134p-1L,
     0x1.fa72903630d48198p+0L}}},
    {0x1.00ff78649d2156d8p-14L, {{0x1.083779c598f8d77cp+1L, 0x1.4a0775bd99191154p+1L},
     {0x1.4a897d4ec69d122ap+1L, 0x1.1542af0556e33a2p+1L}, {0x1.9388e80da1434d18p+1L,
     0x1.60ff25bf302bc118p+0L}, {0x1.e6d786adad91089cp+1L, 0x1.4ed3a5905a4f24bep-2L},
     {0x1.215d73dbe3e8c364p+2L, -0x1.c2c422070c22522ep-1L}, {0x1.511abe9853874f32p+2L,
     -0x1.10519ae08a12943ap+1L}, {0x1.7ef7d0d1960ec7dep+2L, -0x1.a628ca3723d88952p+1L},
     {0x1.a6a992b5585f77a2p+2L, -0x1.12375996fe92a2cp+2L}, {0x1.c3fba089a1672a18p+2L,
     -0x1.3fcc8c63356aaf4ep+2L}, {0x1.d39304a75b9c4f8ep+2L, -0x1.57ad14540e98a08p+2L},
     {0x1.0e97f2279f20aa48p+0L, 0x1.080a3434abe778d6p+1L}}},
    {0x1.e45f47ccbc7d8bcap-14L, {{0x1.108ca017d13fe42ap+1L, 0x1.4ebc6e83c425391cp+1L},
     {0x1.538372ad9021ccecp+1L, 0x1.18bace6fb028e6dp+1L}, {0x1.9d58ec4746b78c4ap+1L,
     0x1.656b8a068d215a06p+0L}, {0x1.f18d9384d9dd8aeap+1L, 0x1.55a6c0e69d173fcp-2L},
     {0x1.272b73627f0de442p+2L, -0x1.c4f8d2e41b480018p-1L}, {0x1.575478ac49232234p+2L,
     -0x1.123c1f731fe42dbep+1L}, {0x1.858f8b34691e048ep+2L, -0x1.a94eb8ee865b2068p+1L},
     {0x1.ad8c41ae21cd96bap+2L, -0x1.144be1ddaed941d2p+2L}, {0x1.cb125280ea760238p+2L,
     -0x1.423d200cd967d08ep+2L}, {0x1.dac44efa43a33f82p+2L, -0x1.5a4d7032a6680d2ap+2L},
     {0x1.1dc64518f5e51482p+0L, 0x1.0f9d3ba55605d544p+1L}}},
    {0x1.d5c260ceaf9fe1cap-13L, {{0x1.173a58fee63a3976p+1L, 0x1.5287d4cfea0107a2p+1L},
     {0x1.5a9cf4797a6550d8p+1L, 0x1.1b8142fbf045b286p+1L}, {0x1.a50f5ce10cef4386p+1L,
     0x1.68f50a0d0e7ec314p+0L}, {0x1.f9f0b9f3f1d58c5ep+1L, 0x1.5b37a9fe2165971ep-2L},
     {0x1.2bb419e827cadd86p+2L, -0x1.c6973e07fb607f5ap-1L}, {0x1.5c2f071caa76c2fap+2L,
     -0x1.13b413ef62dca1e8p+1L}, {0x1.8ab1b535c1c761fap+2L, -0x1.abbbbd677cabea08p+1L},
     {0x1.b2e794441c3c626p+2L, -0x1.15e6d28af30ce95cp+2L}, {0x1.d0955476d75cbd5p+2L,
     -0x1.441f4d6f6c3cfcaap+2L}, {0x1.e05b9d3e1af74dacp+2L, -0x1.5c5490483018475ap+2L},
     {0x1.2927830f44904218p+0L, 0x1.153df75531318526p+1L}}},
};

struct ReflectionSeries {
  long double odd_part[7], even_part[7];
};

// -ln(sin(pi d)/(pi d)) = w A(w^2) + w^2 B(w^2) in w = d^2, |d| <= 1/2; A holds a1, a3, ..., B holds a2, a4,
// ...
inline constexpr ReflectionSeries kReflectionSeries = {{0x1.a51a6625307d314p+0L, 0x1.5b40cb0ff59acd16p-2L,
    0x1.9a01df63f80a48ccp-3L, 0x1.248c6e5ff13357c8p-3L, 0x1.bccddf97eff9d7fp-4L, 0x1.2510fd9675656c38p-6L,
    -0x1.4efe516e5cb08f84p-2L}, {0x1.151322ac7d8fd666p-1L, 0x1.010b36b924369046p-2L, 0x1.556b5a268e25802ep-3L,
    0x1.008e7abb02760f5ap-3L, 0x1.dc755081bfbf7568p-4L, 0x1.34cc61deb83988c8p-2L, 0x1.d0bee4911a8e87eap-2L}};

// ln sqrt(2 pi), of Stirling's formula.
inline constexpr long double kLnRootTwoPi = 0x1.d67f1c864beb4a6ap-1L;

// ln gamma(x) in powers of t = x - centre for lower < x < upper, about a zero between two poles.
struct ZeroPiece {
  double lower, centre, upper;
  long double coefficients[17];
};

alignas(16) inline constexpr ZeroPiece kLeftZeroPieces[13] = {
    {-0x1.64f38d8f4ef88p+1, -0x1.5fb410a1bd901p+1, -0x1.5a7493b42c27ap+1, {0x1.8fb8530ba7688a92p-53L,
     -0x1.ea12da904b19415ap+0L, 0x1.3267f3c265a54d04p+3L, -0x1.4185ac30c8c1ff22p+4L, 0x1.f504accc9f17d748p+5L,
     -0x1.85884581f8c8c18cp+7L, 0x1.4373f7cc6d895fb6p+9L, -0x1.12239beef4e3f1dcp+11L,
     0x1.dba65e38fac0cd6cp+12L, -0x1.a2d23c5e5816e65ap+14L, 0x1.75816644a25a355cp+16L,
     -0x1.50728a6a71ad222ap+18L, 0x1.3193b6a442b40188p+20L, -0x1.166b05ea4977f408p+22L,
     0x1.003c92005e9aacfcp+24L, -0x1.053bd57f84ff96c6p+26L, 0x1.e3be9c9835fef4c6p+27L}},
    {-0x1.fb0bb0eda6524p+1, -0x1.fa471547c2fe5p+1, -0x1.f98279a1dfaa6p+1, {-0x1.ddc0336980b584dp-52L,
     -0x1.4b99d966c5643c38p+4L, 0x1.f76deae0436b6734p+7L, -0x1.d25359d4b2f3051cp+11L,
     0x1.e8f829f14102139cp+15L, -0x1.116f7806d175faa6p+20L, 0x1.3e8f3abb7a06080cp+24L,
     -0x1.7dbbe0664bf2fc4cp+28L, 0x1.d2f76ae71c1374p+32L, -0x1.2225fb890a69f2e2p+37L,
     0x1.6d143ac2761b097ep+41L, -0x1.cffeb2fd3ec1ba4p+45L, 0x1.28e0bb963ea8da96p+50L,
     -0x1.7f080c108fe8d036p+54L, 0x1.084d58770064e3fcp+59L, -0x1.5a35e279dd3314fap+63L, 0.0L}},
    {-0x1.3f89f288365dep+2, -0x1.3f7577a6eeafdp+2, -0x1.3f60fcc5a701cp+2, {0x1.3e8f4cd45ea7b37p-46L,
     -0x1.d224a3ef9e4b4cacp+6L, 0x1.b533c678a3a6c1eap+12L, -0x1.0d3f7fee65e3b08p+19L,
     0x1.752a6f5ac0f30a48p+25L, -0x1.13d5d163ba07ca98p+32L, 0x1.a8c5c539a5e0606ep+38L,
     -0x1.5068b3f578944bdp+45L, 0x1.0ffa538802cf674cp+52L, -0x1.bec12431bc1b914p+58L,
     0x1.738530b69ae7073ep+65L, -0x1.3811e2d448f23724p+72L, 0x1.07bd38c9a16e4f7cp+79L,
     -0x1.c1b820efd1aafb66p+85L, 0x1.9fd18efd64da1584p+92L, -0x1.686c5ff5ee5ffab6p+99L, 0.0L}},
    {-0x1.7fec76357ca46p+2, -0x1.7fe92f591f40dp+2, -0x1.7fe5e87cc1dd4p+2, {-0x1.0b134f9ffc147d0ap-42L,
     -0x1.661f6a43a5833f18p+9L, 0x1.f79dcb794e1fa75p+17L, -0x1.d6e8088a188f153p+26L,
     0x1.ef5d308dbc418846p+35L, -0x1.15ea6b0ab15dbbfcp+45L, 0x1.44d54ea2e642ac58p+54L,
     -0x1.8684e413ee8d76a6p+63L, 0x1.df44bc7f6101b982p+72L, -0x1.2ac3002013581a7ap+82L,
     0x1.7924d757224a046p+91L, -0x1.e0e40b7b1ac0ea1cp+100L, 0x1.348b3d1d91d605e2p+110L,
     -0x1.8f568d4527afdb4cp+119L, 0x1.1706edccd2338fc8p+129L, -0x1.6f0d50ce73aa7994p+138L, 0.0L}},
    {-0x1.bffd32ce9edfep+2, -0x1.bffcbf76b86fp+2, -0x1.bffc4c1ed1fe2p+2, {0x1.de8db1b9953d032cp-45L,
     -0x1.3abf7a5ceaa41cccp+12L, 0x1.8349a255045019fcp+23L, -0x1.3d91dadc987a6bc6p+35L,
     0x1.24f3d636f2e4b312p+47L, -0x1.20427df1b20467d8p+59L, 0x1.2775e859e49ae884p+71L,
     -0x1.377e70b8494d92fcp+83L, 0x1.4f3d26234bd487p+95L, -0x1.6e8552650de4c6a6p+107L,
     0x1.95bd2f43d153cfaap+119L, -0x1.c5af265f0cdc7a5ep+131L, 0x1.feab07e3d88045c2p+143L,
     -0x1.21d085abc89cb5b4p+156L, 0x1.615c343760555b7ep+168L, -0x1.977f472dfd4aa85p+180L, 0.0L}},
    {-0x1.ffffa48d4f558p+2, -0x1.ffff97f8159cfp+2, -0x1.ffff8b62dbe46p+2, {-0x1.2a8c24e015bf062ep-39L,
     -0x1.3af76fe4c01bfe16p+15L, 0x1.838e76caa8023df6p+29L, -0x1.3de68b324da1db72p+44L,
     0x1.255c052525f982dcp+59L, -0x1.20c2a84173b0b40ep+74L, 0x1.281393433ac5e918p+89L,
     -0x1.384066c409d0b21ep+104L, 0x1.502bc3ec9568262ep+119L, -0x1.6faade5d86e9d372p+134L,
     0x1.97251ccf0254b3d4p+149L, -0x1.c769a4f0b855fba2p+164L, 0x1.0094334e96d7398p+180L,
     -0x1.235d45dc8a4e5e34p+195L, 0x1.5dbc12b6e879d1c8p+210L, -0x1.9303307ec3681854p+225L, 0.0L}},
    {-0x1.1ffffb0f4451dp+3, -0x1.1ffffa3884bdp+3, -0x1.1ffff961c5283p+3, {-0x1.6211e6b51db525a8p-34L,
     -0x1.625edfc5c32a8a5ap+18L, 0x1.ea8c15032d6b391p+35L, -0x1.c4b30e49efc498c8p+53L,
     0x1.d5fe468b3044848cp+71L, -0x1.043d21ba606ab602p+90L, 0x1.2c334ae5e3592a1ap+108L,
     -0x1.64314b46e1d09ccep+126L, 0x1.af6ed04646771bcep+144L, -0x1.096e3f750002f24p+163L,
     0x1.4ab18e56f2b2bb2ep+181L, -0x1.a0282e842d86e0d4p+199L, 0x1.07802d8effe7a43ap+218L,
     -0x1.5094ed061322566ep+236L, 0x1.d0f158f2a4d2e336p+254L, -0x1.2dd9f85d3fe73ccap+273L, 0.0L}},
    {-0x1.3fffff7c28a73p+3, -0x1.3fffff6c0d7cp+3, -0x1.3fffff5bf250dp+3, {0x1.e71234a0c85f5e4cp-30L,
     -0x1.baf7da6c62caf69p+21L, 0x1.7f3e87a8c367bcdep+42L, -0x1.ba18bf24185e1816p+63L,
     0x1.1ede14987a886614p+85L, -0x1.8d1a9af0abae6e84p+106L, 0x1.1e4d8c690d0fc0d8p+128L,
     -0x1.a8a19233e45a07d6p+149L, 0x1.4174f64b3a2556a6p+171L, -0x1.ee6d90916dc7edecp+192L,
     0x1.80fda98024fef0c4p+214L, -0x1.2ecdc11f7f3f3d6cp+236L, 0x1.dffed36f061cf4e2p+257L,
     -0x1.7f4b5968cc860b12p+279L, 0x1.406c752aae249e88p+301L, -0x1.03766bca0984e5fap+323L, 0.0L}},
    {-0x1.5ffffff46de69p+3, -0x1.5ffffff28cdd4p+3, -0x1.5ffffff0abd3fp+3, {0x1.102aa0e23a2868eap-27L,
     -0x1.308a7db72673849cp+25L, 0x1.6a493866a6856b7ep+49L, -0x1.1f51f6b924a63d5ep+74L,
     0x1.00599439c264be7ap+99L, -0x1.e7ee7f11252bb6b2p+123L, 0x1.e3b5522d2daba98ap+148L,
     -0x1.ed38dc725dfa9f86p+173L, 0x1.00b345825f81e35cp+199L, -0x1.0f718f1c6e0409a8p+224L,
     0x1.22a0b974614f7cbcp+249L, -0x1.3a4e701283dc5908p+274L, 0x1.56277605461aa7a6p+299L,
     -0x1.779c518f27635c4p+324L, 0x1.bb727cbe86da9f3ap+349L, -0x1.eea4a192e2741748p+374L, 0.0L}},
    {-0x1.7ffffffefffefp+3, -0x1.7ffffffee1127p+3, -0x1.7ffffffec225fp+3, {-0x1.9c4f89e039ea6508p-25L,
     -0x1.c8cfbe3f4ce97f5cp+28L, 0x1.97925f737b55251ap+56L, -0x1.e4da50586dd81aaap+84L,
     0x1.44715f991ab45764p+113L, -0x1.cf27629d4900a33p+141L, 0x1.585bd5be6abe5bc8p+170L,
     -0x1.07594c30fd40b2eap+199L, 0x1.9b2f2bbe727d0ba4p+227L, -0x1.4619a4a65f99db6p+256L,
     0x1.05db21cf537a684ep+285L, -0x1.a8c888bbd1cdf858p+313L, 0x1.5b34f80729d62e08p+342L,
     -0x1.1dec64b4540b2ffep+371L, 0x1.ec96c3d7c3de1f9cp+399L, -0x1.9b50b7fda0157218p+428L, 0.0L}},
    {-0x1.9fffffffecad7p+3, -0x1.9fffffffe9edcp+3, -0x1.9fffffffe72e1p+3, {0x1.19f5f53428583fep-18L,
     -0x1.7329322df1be9588p+32L, 0x1.0d10370ce9b7e40cp+64L, -0x1.041132c07b34e0c4p+96L,
     0x1.1acb14b810791d08p+128L, -0x1.480173feafde1a76p+160L, 0x1.8c4c685f01d8c5d8p+192L,
     -0x1.ec7d934f1f6c75acp+224L, 0x1.386409a6fc44d5cp+257L, -0x1.92983779ba097bc2p+289L,
     0x1.06ab089aa39f988p+322L, -0x1.5a3580eb50bfb834p+354L, 0x1.cba0b2d1895498f2p+386L,
     -0x1.338241d3a86b992ep+419L, 0x1.b4476ff447b9515ep+451L, -0x1.284362aad52469f6p+484L, 0.0L}},
    {-0x1.bffffffffe86dp+3, -0x1.bffffffffe6c7p+3, -0x1.bffffffffe521p+3, {0x1.280037eb4492cdeap-14L,
     -0x1.44c99097714cdf0cp+36L, 0x1.9c0ed4b422d83a64p+71L, -0x1.5c84ce63937292fep+107L,
     0x1.4b9fdebfe24b4d1p+143L, -0x1.5095f498db15fa2cp+179L, 0x1.63db008328c597b8p+215L,
     -0x1.82fa4f5d25708d74p+251L, 0x1.ad96cdd881874792p+287L, -0x1.e476507f9a236dcep+323L,
     0x1.1496400be8e1c69ap+360L, -0x1.3f01666956f70edep+396L, 0x1.72f76e264cdd5132p+432L,
     -0x1.b26fc632cc3b800cp+468L, 0x1.038b8691316e026ep+505L, -0x1.339efd7e16884db8p+541L, 0.0L}},
    {-0x1.dfffffffffe6ep+3, -0x1.dfffffffffe52p+3, -0x1.dfffffffffe36p+3, {0x1.2ed7d83e61be2a38p-10L,
     -0x1.30d190130a5b4e24p+40L, 0x1.6af261b9cf4c35dp+79L, -0x1.201b4acbdaed8338p+119L,
     0x1.014930ef336ee134p+159L, -0x1.ea28d90ee8c5f4c6p+198L, 0x1.e65c20cd4e96525p+238L,
     -0x1.f060bf5482fccd6ep+278L, 0x1.0294092be90ae492p+319L, -0x1.11adbf5b15e29912p+359L,
     0x1.254823d136398542p+399L, -0x1.3d76adba857e086ep+439L, 0x1.5a79c56cf6fcd2bap+479L,
     -0x1.7cd0687fb1972b2ap+519L, 0x1.ab0ced85a8f8ee5p+559L, -0x1.da8d54b3b9800d42p+599L, 0.0L}},
};

alignas(16) inline constexpr ZeroPiece kRightZeroPieces[13] = {
    {-0x1.40e62fc675ed2p+1, -0x1.3a7fc9600f86cp+1, -0x1.341962f9a9206p+1, {0x1.0323b6d1fe86cd42p-54L,
     0x1.83fe966af5360706p+0L, 0x1.36eebb002f55ccdp+2L, 0x1.694a6058a785d4d8p+0L, 0x1.1718d7ca09e0219cp+3L,
     0x1.7339fe04b28fa55ap+2L, 0x1.8d32f682d95e6972p+4L, 0x1.809f04ee5bf6cba2p+4L, 0x1.48eaa7be7ce2f78cp+6L,
     0x1.9297ad85599cedfep+6L, 0x1.28700c773abf2214p+8L, 0x1.a92e622b00c21542p+8L, 0x1.1a72b0aae83d6482p+10L,
     0x1.c491854fdd8ae1a8p+10L, 0x1.2375ee370dae27ecp+12L, 0x1.f824f9530f009906p+12L, 0.0L}},
    {-0x1.94f037f2db5d8p+1, -0x1.9260dbc9e59afp+1, -0x1.8fd17fa0efd86p+1, {0x1.e9605e3ae7a61dd8p-50L,
     0x1.f20a65f2fac618d2p+2L, 0x1.9d4d297715104f58p+4L, 0x1.c1137124d5c85baep+6L, 0x1.267203d77614e886p+9L,
     0x1.99a6337da128992cp+11L, 0x1.293c3f7adaeb7f9cp+14L, 0x1.bb97aa1166f87e5cp+16L,
     0x1.51ea3055b84707fp+19L, 0x1.057f623ac2057b8ap+22L, 0x1.99ca93ede29fb472p+24L,
     0x1.445457ad01bbbdd2p+27L, 0x1.026339e65c8b403ap+30L, 0x1.9f2a78188a7171eap+32L,
     0x1.668ee5c020914054p+35L, 0x1.24bea2e789b3a84ep+38L, 0.0L}},
    {-0x1.02d6d30ab8106p+2, -0x1.0284e78599581p+2, -0x1.0232fc007a9fcp+2, {-0x1.982d05a2f456b4bp-48L,
     0x1.aca5cf492161b9bep+4L, 0x1.44415cd813f5141cp+8L, 0x1.559b11b2a9c1c98ep+12L, 0x1.96d18e21ae6ca38ap+16L,
     0x1.0261eb573259e336p+21L, 0x1.55e3dbfa8991b0aep+25L, 0x1.d14fe49ec34ef528p+29L,
     0x1.433dccd3aa7ba884p+34L, 0x1.c839998893d20d86p+38L, 0x1.45fce38c4c997ad4p+43L,
     0x1.d68f5e624eb96deap+47L, 0x1.560e09213791f362p+52L, 0x1.f53e49eb29c5d62ap+56L,
     0x1.8643ac7c3b787d1ap+61L, 0x1.22558a194ff4204ep+66L, 0.0L}},
    {-0x1.409707ccde5f4p+2, -0x1.4086a57f0b6d9p+2, -0x1.40764331387bep+2, {0x1.867827fdc0e929bcp-48L,
     0x1.ed72e0829ae2fa7p+6L, 0x1.cecc32ec22ff2626p+12L, 0x1.253d8563f72b6f9ep+19L, 0x1.a225df2da6c458fcp+25L,
     0x1.3e0177376212f332p+32L, 0x1.f7d8d5beab667652p+38L, 0x1.9a8d00c8dc6224b8p+45L,
     0x1.557fd7c6995c445ep+52L, 0x1.2092205ba59acp+59L, 0x1.edcab450846960e8p+65L, 0x1.aabe78aae14480e8p+72L,
     0x1.73828b38b744a10ep+79L, 0x1.45f3227fbc9e0034p+86L, 0x1.2e794864011f73bcp+93L,
     0x1.0d52ae9ef200847ep+100L, 0.0L}},
    {-0x1.8019f934f52c6p+2, -0x1.8016b25897c8dp+2, -0x1.80136b7c3a654p+2, {-0x1.a23d2367ff1e9726p-45L,
     0x1.69de49e3af184054p+9L, 0x1.fce23484cf9d508p+17L, 0x1.de503a3c377b9d24p+26L, 0x1.f9c7b52556a148fcp+35L,
     0x1.1d3d507141388f32p+45L, 0x1.4f21e2fee7288a06p+54L, 0x1.95009954805af8eep+63L,
     0x1.f3a2bc6beac0ca06p+72L, 0x1.391520bad875d734p+82L, 0x1.8d489b645415c21p+91L,
     0x1.fd36855e3eadb9f2p+100L, 0x1.4867ed77c9c02b32p+110L, 0x1.ab423cc451dd16d8p+119L,
     0x1.2c5288243d1701fep+129L, 0x1.8d260d405c6e721p+138L, 0.0L}},
    {-0x1.c003b336c652dp+2, -0x1.c0033fdedfe1fp+2, -0x1.c002cc86f9711p+2, {-0x1.638f6c2b4fb95152p-40L,
     0x1.3b407aa386079232p+12L, 0x1.83e85daaf7784a58p+23L, 0x1.3e552b5e36f4bcc2p+35L,
     0x1.25e42a45e2105efap+47L, 0x1.216a35606acb869p+59L, 0x1.28e1c710da7af34p+71L, 0x1.393e2bc71171d814p+83L,
     0x1.5164114bcb6252aep+95L, 0x1.712b35c854fe38eap+107L, 0x1.98ff550666052828p+119L,
     0x1.c9b18c17e5f5680cp+131L, 0x1.01cb971c910ea5d2p+144L, 0x1.24d7a711d917876cp+156L,
     0x1.655feedfe8eccebap+168L, 0x1.9c73d44bc85cb5c2p+180L, 0.0L}},
    {-0x1.00003b599795ep+3, -0x1.000034028b3f9p+3, -0x1.00002cab7ee94p+3, {0x1.34e935f3e5a5cd0ep-36L,
     0x1.3b088fed7f332a16p+15L, 0x1.83a389358b65496ep+29L, 0x1.3e0078dbd2cc8a46p+44L,
     0x1.257bec94bbf451f4p+59L, 0x1.20e9ea07c099a75cp+74L, 0x1.2843e13411565f34p+89L,
     0x1.387bd6acd9aaeca8p+104L, 0x1.5074e448b9d7bdbep+119L, 0x1.7004d824599e3ad4p+134L,
     0x1.97954786d6ceea9ap+149L, 0x1.c7f401aef22637c6p+164L, 0x1.00b184640b4c8d52p+180L,
     0x1.237bc23837b8ee28p+195L, 0x1.6476f5d30e68fdb2p+210L, 0x1.9b53925a550df7bep+225L, 0.0L}},
    {-0x1.20000690ca2b4p+3, -0x1.200005c7768fbp+3, -0x1.200004fe22f42p+3, {0x1.2ef5ea4b4dd94378p-35L,
     0x1.626120394db036c4p+18L, 0x1.ea8f32fc107b3754p+35L, 0x1.c4b75ee75714c52ap+53L,
     0x1.d6043fa31509fbdp+71L, 0x1.044144129ad87f1cp+90L, 0x1.2c3903ef4505f684p+108L,
     0x1.64393749ddce0b2ep+126L, 0x1.af79c9c3d79d655ap+144L, 0x1.0975d891097ec3ap+163L,
     0x1.4abb52adbd7bc04ap+181L, 0x1.a0357f332149e01ep+199L, 0x1.07a971c7d5218bb8p+218L,
     0x1.50d1cb6aeb5467cap+236L, 0x1.cd16ac2310496434p+254L, 0x1.2b2a8603e7e888f4p+273L, 0.0L}},
    {-0x1.400000a7cfb53p+3, -0x1.40000093f2777p+3, -0x1.400000801539bp+3, {0x1.5c377c9a79b599e8p-30L,
     0x1.baf825aa305faa86p+21L, 0x1.7f3ec8be50558aa8p+42L, 0x1.ba192fc25a943b28p+63L,
     0x1.1ede7607a600b2b4p+85L, 0x1.8d1b4388ffb0cf7ep+106L, 0x1.1e4e1e4767bc159ap+128L,
     0x1.a8a28e9c7119ec2ap+149L, 0x1.4175cef72a6a9df8p+171L, 0x1.ee6f066b727780ecp+192L,
     0x1.81001ed12269b0c2p+214L, 0x1.2ed014672e4b89ap+236L, 0x1.df9af7bb91ad0c04p+257L,
     0x1.7eedb00c252ebb76p+279L, 0x1.4710370d150b335ep+301L, 0x1.0939fdfbdd07b924p+323L, 0.0L}},
    {-0x1.6000000f542bfp+3, -0x1.6000000d7322ap+3, -0x1.6000000b92195p+3, {0x1.d5cec19a5810c128p-26L,
     0x1.308a82fd0b31ac86p+25L, 0x1.6a493f229265cac2p+49L, 0x1.1f51febbf16e28bcp+74L,
     0x1.00599dc16b18d0acp+99L, 0x1.e7ee95bda5af936cp+123L, 0x1.e3b56d264a4969dap+148L,
     0x1.ed38fc88be755ceap+173L, 0x1.00b35898859993bap+199L, 0x1.0f71a5d3d7b5dc4cp+224L,
     0x1.22a0d463d0af798ep+249L, 0x1.3a4e8f3726d28b16p+274L, 0x1.5627a072896630d6p+299L,
     0x1.779caa5072e2d84ap+324L, 0x1.bb7259a9fdb1c2f6p+349L, 0x1.eea1e5529ac5f4dp+374L, 0.0L}},
    {-0x1.8000000144b94p+3, -0x1.800000011eed9p+3, -0x1.80000000f921ep+3, {-0x1.f6e87484c2c6ccb6p-25L,
     0x1.c8cfbe9021dcfddcp+28L, 0x1.97925f737b552b56p+56L, 0x1.e4da50586dd84784p+84L,
     0x1.44715f991a63addp+113L, 0x1.cf27629d47bf3ed2p+141L, 0x1.585bd5bf935610bap+170L,
     0x1.07594c32b1bcd91cp+199L, 0x1.9b2f29eb8fb6cdfep+227L, 0x1.4619a26e75a4dd24p+256L,
     0x1.05dbd4cb838f607ep+285L, 0x1.a8ca061a824ed176p+313L, 0x1.5af2d0968bdb2ef6p+342L,
     0x1.1dac817a40a3deecp+371L, 0x1.f60cebb44d6c5086p+399L, 0x1.a3c8e27de14fdfdep+428L, 0.0L}},
    {-0x1.a000000018d1fp+3, -0x1.a000000016124p+3, -0x1.a000000013529p+3, {0x1.19e7986b5458bf2p-18L,
     0x1.7329323326704396p+32L, 0x1.0d10370ce9b7e40cp+64L, 0x1.041132c07b34e0c4p+96L,
     0x1.1acb14b810791d08p+128L, 0x1.480173feafde1a74p+160L, 0x1.8c4c685f01d8c5d6p+192L,
     0x1.ec7d934f1f6c7b22p+224L, 0x1.386409a6fc44d768p+257L, 0x1.92983779ba05f282p+289L,
     0x1.06ab089aa39ef4d2p+322L, 0x1.5a3580eb51f97562p+354L, 0x1.cba0b2d189934ceap+386L,
     0x1.338241d3710b1b76p+419L, 0x1.b4476ff442ffcb2p+451L, 0x1.284362aebe0ff544p+484L, 0.0L}},
    {-0x1.c000000001b6cp+3, -0x1.c000000001939p+3, -0x1.c000000001706p+3, {0x1.2800270e342a0a16p-14L,
     0x1.44c99097c6e11e7ep+36L, 0x1.9c0ed4b422d83a68p+71L, 0x1.5c84ce6393729318p+107L,
     0x1.4b9fdebfe24ab396p+143L, 0x1.5095f498db14581cp+179L, 0x1.63db00832dfb1f84p+215L,
     0x1.82fa4f5d30136622p+251L, 0x1.ad96cdc4f72e64dp+287L, 0x1.e476505e54b152eap+323L,
     0x1.14965213209810fcp+360L, 0x1.3f0181758c4b5e16p+396L, 0x1.72e7357fe9f94144p+432L,
     0x1.b2599d9a487523b2p+468L, 0x1.0667cdef312798ccp+505L, 0x1.37415c24b9dcbfc6p+541L, 0.0L}},
};

}  // namespace qox::summary
