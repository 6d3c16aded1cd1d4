/*
 * Checks erf, erfc, the normal distribution function and the scaled erfc in both precisions. The
 * accuracy rows sweep the cells between evenly spaced nodes, add ranges around zero and in the
 * tails, and compare with MPFR or with the scaled function built here. The special rows pin the
 * ends of each function's range, where it saturates, underflows or overflows, and single results
 * to the last bit. A final test looks at the bits of NaNs, which a comparison of values cannot
 * see.
 */
#include "sweep.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// Computes erfc(-x / sqrt(2)) / 2. Working from erfc rather than 1 + erf keeps the lower tail free
// of cancellation.
int mpfr_cdf_norm(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  // `r` holds the root before `x` is read, so the two must be distinct variables. The roundings
  // here are magnified by erfc, by about x^2 in the tail, or some 1500 times at -38.5, so `r`
  // needs precision to spare.
  mpfr_sqrt_ui(r, 2, rounding);
  mpfr_div(r, x, r, rounding);
  mpfr_neg(r, r, rounding);
  mpfr_erfc(r, r, rounding);
  return mpfr_div_2ui(r, r, 1, rounding);
}

// This is exp(x^2) * erfc(x), whose factors grow and shrink without limit while their product
// stays near 1 / (x * sqrt(pi)) for large x.
Exact erfcx(const Values& arguments) {
  const long double x = arguments[0];
  if (x > 4096) {
    // The asymptotic series is cut after 3w^2. Beyond 4096 w is below 2^-25, so the first term
    // dropped, 15w^3, is below 2^-71. In long double the square of even the largest double does
    // not overflow.
    const long double w = 1 / (2 * x * x);
    return {(1 - w * (1 - 3 * w)) / (x * std::sqrt(M_PIl))};
  }
  BigReal growth(x), tail(x);
  // A relative error in the square is multiplied by x^2 in the exponential, up to 2^24 at 4096, so
  // about 24 bits of the working precision are used up here.
  mpfr_sqr(growth, growth, MPFR_RNDN);
  mpfr_exp(growth, growth, MPFR_RNDN);
  mpfr_erfc(tail, tail, MPFR_RNDN);
  mpfr_mul(tail, tail, growth, MPFR_RNDN);
  return {tail.rounded()};
}

// For a float x, whose square is exact.
double wide_erfcx(double x) {
  // The square of a 24-bit float takes at most 48 bits, so the exponential does not magnify a
  // rounding error. Up to 25 both factors stay in the range of double: exp(625) is about 3e271 and
  // erfc(25) about 8e-274.
  if (x < 25) return std::exp(x * x) * std::erfc(x);
  // At 25 w is 1/1250, and the first term left out, 945w^5, is about 3e-13, far below the
  // precision of a float.
  const double w = 1 / (2 * x * x);
  return (1 - w * (1 - 3 * w * (1 - 5 * w * (1 - 7 * w)))) / (x * std::sqrt(M_PI));
}

// Flushing wipes out the correction to float Erfcx's asymptote where that correction is itself subnormal.
long double flushed_correction(const Sample& sample) {
  const long double exact = sample.exact[0];
  // This is half a float ulp of the exact value. Just below the threshold, from 2^-102 on, it is
  // 2^-126, the size under which a float is subnormal and can be flushed.
  return sample.flushing && exact < 0x1p-101 ? std::ldexp(0.5L, std::ilogb(exact) - 23) : 0;
}

// The cells of the first `count` nodes, which lie `spacing` apart.
Sampler nodes(int count, double spacing) {
  // Node k lies at k * spacing, so its cell starts half a spacing lower. A negative spacing makes
  // the sweep run towards minus infinity.
  return sweep(count, [=](int k) { return (k - 0.5) * spacing; });
}
// The number of samples grows with the number of cells, so that a long table is tested as densely
// as a short one. The count must be the one given to `nodes` in the same row.
AccuracyOptions for_nodes(int count, double (*in_double)(double) = nullptr) {
  return {.in_double = in_double, .samples_per_range = kSamplesPerCell * count};
}

// The node counts carry each sweep just past the point where the function settles: 1008 / 2^8 is
// 3.94, and float erf is 1 from about 3.93 on; 645 / 2^6 is 10.08, and the last nonzero float erfc
// is at 10.054. The distribution function has its tail on the negative side, hence the negative
// spacings.
ACCURACY_ROWS(ErrorFunction,
              {FUNCTION(sErf),
               mpfr_erf,
               {nodes(1008, 0x1p-8), around(0, -30, 3), around(0, -149, -30)},
               {ulps(2.5), ulps(1), relative(3e-5)},
               for_nodes(1008, erf)},
              {FUNCTION(dErf),
               mpfr_erf,
               {nodes(769, 0x1p-7), around(0, -30, 3), around(0, -1074, -30)},
               {ulps(3), ulps(1), relative(1e-10)},
               for_nodes(769)},
              {FUNCTION(sErfc),
               mpfr_erfc,
               {nodes(645, 0x1p-6), uniform(-5, 5), around(0, -40, 4)},
               in_every_slot(ulps(1)),
               for_nodes(645, erfc)},
              {FUNCTION(dErfc),
               mpfr_erfc,
               {nodes(3489, 0x1p-7), uniform(-7, 7), around(0, -70, 1)},
               in_every_slot(ulps(1)),
               for_nodes(3489)},
              {FUNCTION(sCdfNorm),
               mpfr_cdf_norm,
               {nodes(909, -0x1p-6), uniform(-6, 6), around(0, -40, 4)},
               {ulps(2), ulps(1), relative(2e-5)},
               for_nodes(909, [](double x) { return erfc(-x * M_SQRT1_2) / 2; })},
              {FUNCTION(dCdfNorm),
               mpfr_cdf_norm,
               {nodes(4929, -0x1p-7), uniform(-9, 9), around(0, -70, 1)},
               {ulps(2), ulps(1), relative(4e-10)},
               for_nodes(4929)},
              {FUNCTION(sErfcx),
               erfcx,
               {uniform(-10, 8), around(0, -30, 2), binades(2, 128)},
               in_every_slot(ulps(1)),
               {.in_double = wide_erfcx, .allowance = flushed_correction}},
              {FUNCTION(dErfcx),
               erfcx,
               {uniform(-27, 8), uniform(-2, 5), around(0, -60, 2), binades(2, 32), binades(32, 1024)},
               in_every_slot(ulps(1))});

// The least subnormal, not the least normal number that `min()` would give, since the cases below
// depend on whether subnormals are flushed.
template <class T>
constexpr T kLeast = std::numeric_limits<T>::denorm_min();
template <class T>
constexpr T kHuge = std::numeric_limits<T>::max();

template <class T>
std::vector<SpecialCase> erf_cases() {
  // Near zero erf(x) is about 1.128x, which for the least subnormal rounds back to that subnormal.
  return {{0.0, 0.0},
          {-0.0, -0.0},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {kInf, 1},
          {-kInf, -1},
          {kHuge<T>, 1},
          {-kLeast<T>, -kLeast<T>, 0, kNotFlushing},
          {-kLeast<T>, -0.0, 0, kFlushing}};
}

// A function that runs from `total` to zero, which it reaches just past `last_nonzero`.
template <class T>
std::vector<SpecialCase> tail_cases(double total, T last_nonzero) {
  // The sign of `last_nonzero` tells on which side the function vanishes: the positive one for
  // erfc, the negative one for the distribution function.
  const T outward = std::copysign(kHuge<T>, last_nonzero);
  // Only finite arguments report an underflow; at infinity zero is the exact limit. At
  // `last_nonzero` itself the result is the least subnormal, and when that is flushed to zero no
  // error is expected.
  return {{0.0, total / 2},
          {-0.0, total / 2},
          {kLeast<T>, total / 2},
          {kNan, kNan},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-outward, total},
          {-outward * kInf, total},
          {outward * kInf, 0.0},
          {last_nonzero, kLeast<T>, 0, kNotFlushing},
          {last_nonzero, 0.0, 0, kFlushing},
          {std::nextafter(last_nonzero, outward), 0.0, VYX_ERR_UNDERFLOW},
          {outward, 0.0, VYX_ERR_UNDERFLOW}};
}

template <class T>
std::vector<SpecialCase> erfcx_cases(T last_finite, T largest_result) {
  // One step below `last_finite` the result overflows to infinity, and no error code is listed for
  // it. At the largest argument 1 / (x * sqrt(pi)) is subnormal, about 1.7e-39 in float, so
  // flushing makes it zero.
  return {{0.0, 1},
          {-0.0, 1},
          {-kLeast<T>, 1},
          {kNan, kNan},
          {kInf, 0.0},
          {-kInf, kInf},
          {-kHuge<T>, kInf},
          {last_finite, largest_result},
          {below(last_finite), kInf},
          {kHuge<T>, 0.0, 0, kFlushing}};
}

// The type of the second argument selects the precision, so the float rows need the suffix f:
// without it the neighbouring argument would be one step away in double.
SPECIAL_ROWS(ErrorFunction, {FUNCTION(sErf), erf_cases<float>()}, {FUNCTION(dErf), erf_cases<double>()},
             {FUNCTION(sErfc), tail_cases(2, 10.0541945f)},
             {FUNCTION(dErfc), tail_cases(2, 27.226017111108362)},
             {FUNCTION(sCdfNorm), tail_cases(1, -14.1701851f)},
             {FUNCTION(dCdfNorm), tail_cases(1, -38.485408335567335)},
             {FUNCTION(sErfcx), erfcx_cases(-9.38241386f, 3.40281677e+38f)},
             {FUNCTION(dErfcx), erfcx_cases(-26.62873571375149, 1.7976931348622484e+308)});

// Values to the last bit, several of them not the nearest ones: they pin the order of the operations.
SPECIAL_ROWS(ErrorFunctionBits,
    {FUNCTION(sErf), {{3.91796875, 1, 0, kLA | kEP}, {below(3.91796875f), below(1.0f)},
                      {3.927734375, 1}, {below(3.927734375f), below(1.0f), 0, kHA}}},
    {FUNCTION(dErf), {{5.91796875, 1, 0, kLA | kEP}, {below(5.91796875), below(1.0)}}},
    {FUNCTION(sErfc), {{-3.8325068950653076, 2}, {-3.8325066566467285, below(2.0f)},
                       {10.0390625, kLeast<float>, 0, kNotFlushing}, {above(10.0390625f), 0.0}}},
    {FUNCTION(dErfc), {{-5.863584748755168, 2}, {above(-5.863584748755168), below(2.0)}}},
    {FUNCTION(sCdfNorm), {{1, 0.841344714f}, {5.41998291015625, below(1.0f), 0, kHA | kLA},
                          {5.41998291015625, 1, 0, kEP}}},
    {FUNCTION(dCdfNorm), {{-37.6, 1.074811249587044e-309, 0, kHA | kLA | kNotFlushing},
                          {-37.6, 1.07481124971744e-309, 0, kEP | kNotFlushing}}},
    {FUNCTION(sErfcx), {{3.54531267e-08f, below(1.0f)}, {3.54531231e-08f, 1}, {-4.47034836e-08f, above(1.0f)},
                        {-4.470348e-08f, 1}, {below(0x1p64f), 3.05847802e-20f}, {0x1p64, 3.05847802e-20f}}},
    {FUNCTION(dErfcx), {{-2, 108.94090438997797}, {below(0x1p512), 4.2079181510931135e-155},
                        {0x1p512, 4.207918151093113e-155}}});

// Bit patterns name neighbouring floats without relying on decimal digits. Between the adjacent
// arguments 0x7E106EBB and 0x7E106EBC, for instance, Erfcx passes from the least normal float,
// 0x00800000, to the largest subnormal, 0x007FFFFF, which is checked only where nothing is
// flushed.
float with_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Published values, and the smallest arguments, where one term of the correction is dropped.
SPECIAL_ROWS(ErrorFunctionWorked,
    {FUNCTION(sErf), {{0x1p-8, 0x1p-8f * 1.12837923f, 0, kEP},
                      {0x1p-33, 0x1p-33f * 1.12837923f, 0, kLA},
                      {0x1p-49, (0x1p-43f + 0.128379166f * 0x1p-43f) * 0x1p-6f, 0, kHA}}},
    {FUNCTION(dErf), {{0x1p-257, 0x1p-257 * 1.1283791670955126, 0, kEP | kLA},
                      {0x1p-257, (0x1p-225 + 0.12837916709551259 * 0x1p-225) * 0x1p-32, 0, kHA}}},
    {FUNCTION(sErfc), {{with_bits(0x4120A001), 0.0}, {with_bits(0x4120DDFA), 0.0},
                       {with_bits(0x41131CE0), 0.0, 0, kFlushing}}},
    {FUNCTION(sCdfNorm), {{-1, 0.158655256f}, {-14.1640625, kLeast<float>, 0, kHA | kLA | kNotFlushing},
                          {-14.166f, 0.0, 0, kHA | kLA}, {-14.166f, kLeast<float>, 0, kEP | kNotFlushing},
                          {above(5.41998291015625f), 1}}},
    {FUNCTION(dCdfNorm), {{-1, 0.15865525393145705}, {1, 0.8413447460685429},
                          {-38.48, kLeast<double>, 0, kNotFlushing}, {-38.49, 0.0, VYX_ERR_UNDERFLOW},
                          {8.3, 1}, {38.5, 1}, {1e-300, 0.5},
                          {-2, 0.02275013194817921, 0, kRoughly}, {0.5, 0.6914624612740131, 0, kRoughly},
                          {-20, 2.7536241186062337e-89, 0, kRoughly},
                          {-37.74026543984266, 5.432309224866e-312, 0, kRoughly | kNotFlushing}}},
    {FUNCTION(sErfcx), {{0.5, 0.615690351f}, {1, 0.427583575f}, {0.99999994f, 0.427583575f},
                        {2, 0.255395681f}, {1.99999988f, 0.255395681f}, {4, 0.136999458f},
                        {3.99999976f, 0.136999458f},
                        {-1, 5.00898027f}, {-0.5, 1.95236051f}, {2.98023224e-08f, 1},
                        {with_bits(0x7E106EBB), with_bits(0x00800000)},
                        {with_bits(0x7E106EBC), with_bits(0x007FFFFF), 0, kNotFlushing},
                        {kHuge<float>, with_bits(0x00120DD7), 0, kNotFlushing},
                        {with_bits(0xC1161E5F), kInf}}},
    {FUNCTION(dErfcx), {{0.5, 0.6156903441929259}, {1, 0.427583576155807}, {2, 0.25539567631050575},
                        {4, 0.13699945762506138}, {-1, 5.008980080762283},
                        {1e308, 5.641895835477565e-309, 0, kNotFlushing}, {1e308, 0.0, 0, kFlushing}}});

// These two have no special path, so a NaN has to survive their clamps and splits.
TEST(ErrorFunction, QuietsANanAndKeepsItsPayload) {
  // The kernel runs in place on one element, and the result is returned as bits, because a NaN is
  // unequal even to itself.
  const auto on_bits = [](auto kernel, uint32_t bits) {
    float x = std::bit_cast<float>(bits);
    kernel(1, &x, &x);
    return std::bit_cast<uint32_t>(x);
  };
  // The sign is set, the quiet bit 0x00400000 is clear and the payload is 1.
  constexpr uint32_t kNegativeSignalling = 0xFF800001;
  // Quieting adds 0x00400000 and keeps the sign, which makes 0xFFC00001, and each kernel in the
  // table has to do so.
  for (const auto kernel : qox_vyx_kernel_sErf_ttab)
    EXPECT_EQ(on_bits(kernel, kNegativeSignalling), 0xFFC00001);
  // Erfcx keeps the payload too, but its result has the sign bit cleared.
  EXPECT_EQ(on_bits(_vyxsErfcx, kNegativeSignalling), 0x7FC00001);
}

}  // namespace
}  // namespace qox::test
