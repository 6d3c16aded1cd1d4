#include <gsl/gsl_randist.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <utility>

#include <qox/scalar_math.h>
#include <qox/vector_math.h>

#include "catalogue.hpp"
#include "scripted_stream.hpp"

namespace qox::test {
namespace {

using Counts = std::vector<int32_t>;

// Field `offset` of the stream's newest chunk.
template <class T>
T stored(const Stream& stream, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(stream->chunks->data) + offset, sizeof value);
  return value;
}

TEST(UniformWords, AreTheGeneratorsOwnOrTheUpperBitsOfMcg59) {
  constexpr int kCount = 2051;
  for (const int id : {0x800000, 0x900003, 0xD00000, 0x1000000, 0x400000, 3}) {
    SCOPED_TRACE(id);
    Words expected = Stream(id, {5}).words(2 * kCount), raw(expected.size());
    EXPECT_EQ(_rudiRngUniformBits(0, Stream(id, {5}), 2 * kCount, raw.data()), 0);
    EXPECT_EQ(raw, expected);
    if (raw.size() > 2 * kCount)
      expected = take(2 * kCount, [&, i = 0]() mutable {
        return i += 2, (uint64_t{raw[i - 1]} << 32 | raw[i - 2]) >> 27;
      });

    EXPECT_EQ(sample(_rudiRngUniformBits32, 0, Stream(id, {5}), 2 * kCount), expected);
    const auto wide = sample(_rudiRngUniformBits64, 0, Stream(id, {5}), kCount);
    EXPECT_EQ(std::memcmp(wide.data(), expected.data(), 8 * kCount), 0);
  }
}

TEST(UniformWords, AreRefusedByOtherGenerators) {
  const auto expect_refusal = [](const Stream& stream) {
    uint32_t word;
    uint64_t wide;
    EXPECT_EQ(_rudiRngUniformBits32(0, stream, 1, &word), QOX_RNG_ERROR_NO_UNIFORM_WORDS);
    EXPECT_EQ(_rudiRngUniformBits64(0, stream, 1, &wide), QOX_RNG_ERROR_NO_UNIFORM_WORDS);
  };
  for (const int id : {0x100000, 0x200000, 0x300000, 0x500000, 0x600000, 0x700000, 7, 277, 278})
    expect_refusal(Stream(id, {1}));
  expect_refusal(ScriptedStream(script_of({})));
}

TEST(Discrete, DegenerateParametersNeedNoUniformNumbers) {
  ScriptedStream stream(script_of({}));
  EXPECT_EQ(sample(_rudiRngBinomial, 0, stream, 2, 0, 0.7), (Counts{0, 0}));
  const int urns[][4] = {{10, 0, 3, 0},  {10, 10, 3, 3}, {10, 4, 0, 0},
                         {10, 4, 10, 4}, {10, 7, 10, 7}, {0, 0, 0, 0}};
  for (const auto [l, s, m, only] : urns)
    EXPECT_EQ(sample(_rudiRngHypergeometric, 0, stream, 1, l, s, m), Counts{only});
  EXPECT_EQ(__rudGetNumChunks(stream), 0);
}

// Bernoulli variates raise their flags in the caller's environment, so an empty call must round nothing, and
// 0.1 is no float.
TEST(Discrete, EmptyBernoulliCallRaisesNoFlag) {
  const Stream stream(0x800000, {1});
  int32_t untouched = 7;
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(_rudiRngBernoulli(0, stream, 0, &untouched, 0.1), 0);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(untouched, 7);
}

TEST(Discrete, PoissonTakesItsTwoMethodsWithOrWithoutTheAccurateFlag) {
  for (const double lambda : {4.5, 400.0}) {
    for (const int method : {0, 1}) {
      EXPECT_EQ(sample(_rudiRngPoisson, method | QOX_RNG_ACCURATE, twister(), 1000, lambda),
                sample(_rudiRngPoisson, method, twister(), 1000, lambda));
    }
  }
  int32_t r;
  for (const int method : {-1, 2, 2 | QOX_RNG_ACCURATE})
    EXPECT_EQ(_rudiRngPoisson(method, twister(), 1, &r, 1), QOX_RNG_ERROR_BAD_ARGUMENT);
}

TEST(Discrete, VariatesTooLargeForTheResultSaturate) {
  EXPECT_EQ(sample(_rudiRngGeometric, 0, twister(), 5, 1e-20), Counts(5, INT32_MAX));
  EXPECT_EQ(sample(_rudiRngGeometric, 0, twister(), 5, 1e-15), Counts(5, INT32_MAX));
  EXPECT_EQ(sample(_rudiRngNegbinomial, 0, twister(), 5, 1e10, 0.5), Counts(5, 2147483520));
  for (const int32_t k : sample(_rudiRngNegbinomial, 0, twister(), 5, 1e40, 0.5)) EXPECT_NEAR(k, 2e9, 1e6);
}

// Far enough above 2^31 - 1 no variate can fall below it, and both methods give it without a draw.
TEST(Discrete, PoissonSaturatesAtOnceForHugeMeans) {
  ScriptedStream stream(script_of({}));
  for (const double lambda : {0x1p31 + 0x1p21, 1e10, 1e33, 1e300, DBL_MAX, HUGE_VAL}) {
    for (const int method : {0, 1}) {
      SCOPED_TRACE(lambda);
      ASSERT_EQ(sample(_rudiRngPoisson, method, stream, 3, lambda), Counts(3, INT32_MAX));
    }
  }
}

TEST(TableInversion, BreaksTiesTowardTheEndsAndStopsWhereTheSumDoes) {
  Stream table = twister();
  sample(_rudiRngPoisson, 0, table, 0, 4.5);
  const auto sum = [&](int k) { return stored<double>(table, 344 + 8 * k); };
  const Cdf exact = poisson_law(4.5).cdf;
  const std::vector<double> uniforms = {0, sum(0), sum(3), sum(4), sum(19), (exact(23) + exact(24)) / 2, 1.5};

  // A long call searches with a guide, a short one without.
  for (const size_t n : {uniforms.size(), size_t{5000}}) {
    std::vector<double> padded = uniforms;
    padded.resize(n);
    const Counts r = sample(_rudiRngPoisson, 0, ScriptedStream(script_of(padded)), n, 4.5);
    EXPECT_EQ(Counts(r.begin(), r.begin() + 6), (Counts{0, 0, 3, 5, 20, 24}));
    EXPECT_NEAR(r[6], 31, 1);  // the masses fall below 2^-53 there
  }
}

// ln((l - m)! (l - s)! / ((l - m - s)! l!)), exactly.
double exact_first_mass(int l, int s, int m) {
  mpfr_t sum, term;
  mpfr_inits2(256, sum, term, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_zero(sum, 1);
  for (const auto& [count, sign] : {std::pair{l - m, 1}, {l - s, 1}, {l - m - s, -1}, {l, -1}}) {
    mpfr_set_si(term, long{count} + 1, MPFR_RNDN);
    mpfr_lngamma(term, term, MPFR_RNDN);
    (sign > 0 ? mpfr_add : mpfr_sub)(sum, sum, term, MPFR_RNDN);
  }
  mpfr_exp(sum, sum, MPFR_RNDN);
  const double mass = mpfr_get_d(sum, MPFR_RNDN);
  mpfr_clears(sum, term, static_cast<mpfr_ptr>(nullptr));
  return mass;
}

// The four log-factorials of the first mass lie near l ln l; their rounding must not reach it.
TEST(TableInversion, HypergeometricFirstMassIsAccurateInLargePopulations) {
  // Each mode is below 40, where the table serves.
  const std::array<int, 3> urns[] = {{4096, 2, 1},
                                     {4096, 2048, 77},
                                     {100000, 1974, 1974},
                                     {1 << 30, 2, 1},
                                     {1 << 30, 1000, 5000},
                                     {2000000000, 300000, 250},
                                     {INT32_MAX, 289000, 289000},
                                     {INT32_MAX, 1073741823, 77}};
  for (const auto [l, s, m] : urns) {
    Stream stream = twister();
    sample(_rudiRngHypergeometric, 0, stream, 0, l, s, m);
    EXPECT_NEAR(stored<double>(stream, 40) / exact_first_mass(l, s, m), 1, 1e-13)
        << l << ' ' << s << ' ' << m;
  }
}

// Drawing one marked item in a sample of 2 from 2^30 or more has a chance of 2 / l, so 2^24 draws should
// show hardly any; a first mass off by 1e-5 shows a hundred.
TEST(TableInversion, HypergeometricRarelyDrawsTheOneMarkedItemOfAHugePopulation) {
  constexpr int kDraws = 1 << 24, kCall = 1 << 20;
  for (const auto [l, s, m, usual] : {std::array{1 << 30, 2, 1, 0},
                                      {2000000000, 2, 1, 0},
                                      {INT32_MAX, 2, INT32_MAX - 1, 2},
                                      {INT32_MAX, INT32_MAX - 2, 1, 1}}) {
    Stream stream = twister();
    int64_t rare = 0;
    for (int drawn = 0; drawn < kDraws; drawn += kCall)
      rare += std::ranges::count_if(sample(_rudiRngHypergeometric, 0, stream, kCall, l, s, m),
                                    [=](int32_t k) { return k != usual; });
    EXPECT_LE(rare, 3) << l << ' ' << s << ' ' << m;
  }
}

// A heavy tail, whose walk past the table the variates of a call share, in whatever order they come.
TEST(TableInversion, GivesEachVariateOfACallAsIfDrawnAlone) {
  const std::vector<double> uniforms = {0.99, 0.2, 1, 0.9999, 0.5, 0.99, 1 - 0x1p-30, 0.75, 0.9, 0.01};
  const auto alone = [](double u) {
    return sample(_rudiRngNegbinomial, 0, ScriptedStream(script_of({u})), 1, 0.5, 1e-3)[0];
  };
  Counts expected;
  for (const double u : uniforms) expected.push_back(alone(u));
  EXPECT_EQ(sample(_rudiRngNegbinomial, 0, ScriptedStream(script_of(uniforms)), uniforms.size(), 0.5, 1e-3),
            expected);
  EXPECT_LT(expected[4], expected[7]);
  EXPECT_LT(expected[7], expected[0]);
  EXPECT_LT(expected[6], expected[2]);
}

// The power's dispatch record is the caller's to fill: the table regime forms its first mass p^a with it on
// every call, whether it builds its table or keeps the one it has.
decltype(+qox_vyx_kernel_dPowx_ttab[0]) original_power;
int powers;
TEST(TableInversion, NegativeBinomialFormsItsFirstMassOnEveryCall) {
  original_power =
      std::exchange(qox_vyx_kernel_dPowx_ttab[VYX_SLOT_HA], [](int n, const double* a, double b, double* r) {
        ++powers;
        original_power(n, a, b, r);
      });
  powers = 0;
  Stream stream = twister();
  for (const int n : {0, 5, 5}) sample(_rudiRngNegbinomial, 0, stream, n, 3, 0.3);
  qox_vyx_kernel_dPowx_ttab[VYX_SLOT_HA] = original_power;
  EXPECT_EQ(powers, 3);
}

TEST(Rejection, TailsHaveNoCandidateForAZero) {
  const auto after_zeros = [](auto distribution, auto... parameters) {
    ScriptedStream stream(script_of({0.9999, 0, 0.97, 0, 0.01, 0.01}));
    EXPECT_EQ(sample(distribution, 0, stream, 1, parameters...),
              sample(distribution, 0, ScriptedStream(script_of({0.01, 0.01})), 1, parameters...));
  };
  after_zeros(_rudiRngPoisson, 30.0);
  after_zeros(_rudiRngBinomial, 100, 0.4);
  after_zeros(_rudiRngHypergeometric, 100000, 10000, 1000);
  after_zeros(_rudiRngNegbinomial, 201.0, 0.5);
}

// Local faults of a hat or a test are too small for the Kolmogorov distance.
TEST(Rejection, GetsEveryMassRight) {
  constexpr int kDraws = 1'000'000;
  for (const std::string name :
       {"Poisson 0 30.1", "Poisson 0 100.5", "Binomial 0 60 0.5", "Binomial 0 1000 0.9",
        "Binomial 0 2000000000 1e-07", "Hypergeometric 0 158 79 79",
        "Hypergeometric 0 2000000000 300000 300000", "Negbinomial 0 101 0.5", "Negbinomial 0 8 0.01"}) {
    const auto entry = std::ranges::find(catalogue(), name, &Entry::name);
    ASSERT_NE(entry, catalogue().end()) << name;
    std::vector<double> variates;
    ASSERT_EQ(entry->draw(twister(), kDraws, variates), 0);
    Counts seen(*std::ranges::max_element(variates) + 1);
    for (const double k : variates) ++seen[k];

    double chi_square = 0, below = 0, cells = 0;
    for (size_t k = 0; k < seen.size(); ++k) {
      const double sum = entry->law.cdf(k), expected = kDraws * (sum - std::exchange(below, sum));
      if (expected < 5) continue;
      chi_square += std::pow(seen[k] - expected, 2) / expected;
      ++cells;
    }
    EXPECT_LT(chi_square, cells + 4 * std::sqrt(2 * cells)) << name;
  }
}

// The hat is kept in float while its variates stay below 2^23. Beyond, float would round candidates that lie
// halfway between two whole numbers to the even one, and from 2^24 on give only even variates.
TEST(Rejection, KeepsTheNegativeBinomialHatInFloatWhileItsVariatesStayBelow2To23) {
  constexpr int kDraws = 1'000'000;
  const struct {
    double a, p;
    bool in_float;
  } hats[] = {{201, 0.5, true},  {4e6, 0.5, true},  {8e6, 0.5, true},
              {50, 6e-6, false}, {1e7, 0.5, false}, {2e7, 0.5, false}};
  for (const auto [a, p, in_float] : hats) {
    SCOPED_TRACE(testing::Message() << a << ' ' << p);
    Stream stream = twister();
    const Counts variates = sample(_rudiRngNegbinomial, 0, stream, kDraws, a, p);
    const double mode = std::trunc((1 - p) * (a - 1) / p);
    EXPECT_NEAR(in_float ? stored<float>(stream, 16) : stored<double>(stream, 16), mode, 1);
    const double odd = std::ranges::count(variates, 1, [](int32_t k) { return k % 2; }) / double{kDraws};
    EXPECT_NEAR(odd, 0.5, 2 / std::sqrt(kDraws));
  }
}

// Poisson rejection keeps to float up to a mean of 2^17. Beyond, float's fit gives way fast: over 32 cells
// 10^7 variates at 2^18 give a chi-square of 75 to 155 for 31 degrees of freedom.
TEST(Rejection, TurnsPoissonToDoubleAbove2To17) {
  constexpr int kDraws = 10'000'000, kCells = 32;
  for (const auto& [lambda, in_float] : {std::pair{0x1p17, true}, {0x1p18, false}}) {
    SCOPED_TRACE(lambda);
    Stream stream = twister();
    const Counts r = sample(_rudiRngPoisson, 0, stream, in_float ? 0 : kDraws, lambda);
    EXPECT_EQ(stored<float>(stream, 0) == static_cast<float>(lambda), in_float);  // the float set-up's stamp
    if (in_float) continue;

    // Cell j ends at the first count where the distribution function reaches (j + 1) / 32.
    const Cdf cdf = poisson_law(lambda).cdf;
    std::vector<int> ends;
    for (int j = 1; j < kCells; ++j) {
      int low = static_cast<int>(lambda - 10 * std::sqrt(lambda)), high = static_cast<int>(2 * lambda);
      while (low < high) {
        const int middle = low + (high - low) / 2;
        if (cdf(middle) >= static_cast<double>(j) / kCells)
          high = middle;
        else
          low = middle + 1;
      }
      ends.push_back(low);
    }
    Counts seen(kCells);
    for (const int32_t k : r) ++seen[std::ranges::lower_bound(ends, k) - ends.begin()];
    double chi_square = 0, below = 0;
    for (int j = 0; j < kCells; ++j) {
      const double sum = j + 1 < kCells ? cdf(ends[j]) : 1,
                   expected = kDraws * (sum - std::exchange(below, sum));
      chi_square += std::pow(seen[j] - expected, 2) / expected;
    }
    EXPECT_LT(chi_square, kCells - 1 + 4 * std::sqrt(2 * (kCells - 1)));
  }
}

// Binomial and hypergeometric rejection keep to float up to 2^17 trials and below a mode of 2^23. Beyond,
// float would be plainly wrong: at 2^24 - 1 trials and p = 1e-4 its mean is 1.2 low, and from a mode of 2^23
// on the hypergeometric squeeze would miss. Within, from 2^14 trials, the last test of the binomial squeeze
// is made in double: in float it would lift the chi-square of the row at 2^17 trials and p = 0.01 to 1.75
// per cell. And
// candidates are made whole in double: in float a rectangle that spans 2^21 would draw 2^21 a sixteenth too
// rarely.
TEST(Rejection, TurnsToDoubleWhereFloatWouldMissBinomialAndHypergeometricMasses) {
  const struct {
    int ntrial;
    double p;
    bool in_float;
    int draws;
  } trials[] = {{1 << 17, 0.4, true, 1'000'000},
                {1 << 17, 0.01, true, 10'000'000},
                {(1 << 17) + 1, 0.4, false, 1'000'000},
                {(1 << 24) - 1, 1e-4, false, 1'000'000}};
  for (const auto [ntrial, p, in_float, draws] : trials) {
    SCOPED_TRACE(testing::Message() << ntrial << ' ' << p);
    Stream stream = twister();
    const Counts r = sample(_rudiRngBinomial, 0, stream, draws, ntrial, p);
    EXPECT_EQ(stored<double>(stream, 0) == ntrial, in_float);  // the float set-up's stamp
    const double mean = std::accumulate(r.begin(), r.end(), 0.0) / draws;
    EXPECT_NEAR(mean, ntrial * p, 5 * std::sqrt(ntrial * p * (1 - p) / draws));

    // Over the counts within 10 standard deviations of the mean, where the rest is negligible.
    const int spread = static_cast<int>(10 * std::sqrt(ntrial * p * (1 - p))) + 1;
    const int low = std::max(static_cast<int>(ntrial * p) - spread, 0);
    Counts seen(2 * spread + 1);
    for (const int32_t k : r) {
      if (k >= low && k - low < std::ssize(seen)) ++seen[k - low];
    }
    double chi_square = 0;
    int cells = 0;
    for (int k = low; k - low < std::ssize(seen) && k <= ntrial; ++k) {
      const double expected = draws * gsl_ran_binomial_pdf(k, p, ntrial);
      if (expected < 5) continue;
      chi_square += std::pow(seen[k - low] - expected, 2) / expected;
      ++cells;
    }
    EXPECT_LT(chi_square, cells + 4 * std::sqrt(2 * cells));
  }

  // A sample and a marked class just under half the population stay as they are; the mode is near l / 4.
  const struct {
    int l, power;  // a power of two in the rectangle, or 0
    bool in_float;
    int draws;
  } urns[] = {{(1 << 23) - 2000, 1 << 21, true, 20'000'000},
              {(1 << 25) - 2000, 1 << 23, true, 4'000'000},
              {(1 << 25) - 8, 0, true, 0},
              {(1 << 25) + 4, 0, false, 0}};
  for (const auto [l, power, in_float, draws] : urns) {
    SCOPED_TRACE(l);
    Stream stream = twister();
    const int half = l / 2 - 1;
    const Counts r = sample(_rudiRngHypergeometric, 0, stream, draws, l, half, half);
    EXPECT_EQ(__rudGetNumChunks(stream), in_float ? 1 : 0);
    if (power) {
      const double expected = draws * gsl_ran_hypergeometric_pdf(power, half, l - half, half);
      EXPECT_NEAR(std::ranges::count(r, power) / expected, 1, 4 / std::sqrt(expected));
    }
  }
}

// Below 2^14 trials the last test of the binomial squeeze is made in float, from there in double. Each stream
// reaches a candidate that the two decide differently, at the first of the three variates.
TEST(Rejection, DecidesTheBinomialSqueezeInFloatBelow2To14Trials) {
  const struct {
    uint32_t seed;
    int ntrial;
    double p;
    int at;
    Counts variates;
  } cases[] = {{3, 500, 0.5, 9531, {240, 275, 261}},     {9, 500, 0.3, 84829, {128, 143, 126}},
               {1, 1000, 0.5, 151312, {500, 491, 534}},  {12, 1000, 0.3, 97893, {307, 295, 323}},
               {1, 16383, 0.5, 976, {8218, 8180, 8144}}, {1, 16384, 0.5, 69, {8304, 8220, 8205}}};
  for (const auto& [seed, ntrial, p, at, variates] : cases) {
    SCOPED_TRACE(testing::Message() << seed << ' ' << ntrial << ' ' << p);
    const Counts r = sample(_rudiRngBinomial, 0, twister(seed), at + 3, ntrial, p);
    EXPECT_EQ(Counts(r.end() - 3, r.end()), variates);
  }
}

// Records how many numbers each request still needs, and serves numbers of a fixed sequence in [0, 1).
std::vector<int> requests;
template <class T>
int record_request(RudStreamState*, int* size, void* buffer, int* minimum, int* maximum, int* index) {
  requests.push_back(*minimum);
  for (int i = 0; i < *maximum; ++i)
    static_cast<T*>(buffer)[(*index + i) % *size] = T((i * 37 % 1000) + 0.5) / 1000;
  return *maximum;
}

using Draw = std::function<int(RudStreamState*, int, int32_t*)>;

// The tables take one double for each variate, the pair methods two numbers for each candidate: floats,
// but doubles in the negative binomial's double hat.
struct Blocked {
  const char* name;
  int per_candidate;
  bool of_doubles;
  int n;      // variates
  int block;  // uniform numbers in a full draw
  Draw draw;
};

// The first request that a call for n variates makes of an abstract stream with a ring of 4096 numbers.
int first_request(const Blocked& draws) {
  requests.clear();
  std::vector<double> doubles(4096);
  std::vector<float> floats(4096);
  Stream stream;
  EXPECT_EQ(draws.of_doubles
                ? __ruddNewAbstractStream(stream.handle(), 4096, doubles.data(), 0, 1, record_request<double>)
                : __rudsNewAbstractStream(stream.handle(), 4096, floats.data(), 0, 1, record_request<float>),
            0);
  std::vector<int32_t> r(draws.n);
  draws.draw(stream, draws.n, r.data());
  return requests.empty() ? 0 : requests[0];
}

// Each draw of uniform numbers serves a whole block: up to 2048 variates of the hypergeometric and negative
// binomial tables and 2024 of the Poisson table, or 1024 hypergeometric and negative binomial and 1012
// Poisson candidate pairs.
const Blocked kBlockedDraws[] = {
    {"hypergeometric table", 1, true, 3000, 2048,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngHypergeometric(0, s, n, r, 100, 30, 40); }},
    {"hypergeometric pairs", 2, false, 1500, 2048,
     [](RudStreamState* s, int n, int32_t* r) {
       return _rudiRngHypergeometric(0, s, n, r, 10000, 3000, 4000);
     }},
    {"negative binomial table", 1, true, 3000, 2048,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngNegbinomial(0, s, n, r, 3, 0.3); }},
    {"negative binomial float hat", 2, false, 3000, 2048,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngNegbinomial(0, s, n, r, 1000, 0.5); }},
    {"negative binomial double hat", 2, true, 3000, 2048,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngNegbinomial(0, s, n, r, 2e7, 0.5); }},
    {"Poisson table", 1, true, 3000, 2024,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngPoisson(0, s, n, r, 4.5); }},
    {"Poisson pairs", 2, false, 3000, 2024,
     [](RudStreamState* s, int n, int32_t* r) { return _rudiRngPoisson(0, s, n, r, 30.5); }},
};

TEST(Discrete, DrawUniformNumbersInBlocksOfTheirOwnSize) {
  for (const Blocked& draws : kBlockedDraws) EXPECT_EQ(first_request(draws), draws.block) << draws.name;
}

// A draw that fails halfway through the second block leaves the variates of the first, and writes no others.
// Every hat here accepts the pair (0.05, 0.01): its candidate lies in the middle, where the mass is far above
// the height.
TEST(Discrete, KeepTheBlocksBeforeAFailedDraw) {
  for (const Blocked& draws : kBlockedDraws) {
    const int n = 2 * draws.block + 1;
    std::vector<int32_t> r(n, -1);
    std::vector<double> numbers(draws.block * 3 / 2, 0.01);
    for (size_t i = 0; i < numbers.size(); i += 2) numbers[i] = 0.05;
    EXPECT_EQ(draws.draw(ScriptedStream(script_of(numbers)), n, r.data()), kScriptEnded);
    EXPECT_EQ(std::ranges::count(r, -1), n - draws.block / draws.per_candidate) << draws.name;
  }
}

// Records the sizes of the calls of one slot of a caller's dispatch record, for as long as it lives.
template <auto& kRecord, int kSlot>
class CountedKernel {
 public:
  CountedKernel() {
    original_ = kRecord[kSlot];
    kRecord[kSlot] = count;
    sizes_.clear();
  }
  ~CountedKernel() { kRecord[kSlot] = original_; }
  const std::vector<int>& sizes() const { return sizes_; }

 private:
  template <class... Arrays>
  static void count(int n, Arrays... arrays) {
    sizes_.push_back(n);
    original_(n, arrays...);
  }
  static inline decltype(+kRecord[0]) original_;
  static inline std::vector<int> sizes_;
};

// A batch of pairs makes one call of each kernel for each region of its hat, over all of the region's
// pairs, and a caller's kernel sees it. Every pair of this batch lies in the tail at the top of the hat, the
// first with a v of 0, and the draw after the batch fails.
TEST(Rejection, CallsEachKernelOnceForARegionOfABatch) {
  using Sizes = std::vector<int>;
  struct Batch {
    const char* name;
    int pairs;
    bool in_double;
    Sizes ln_sizes, inverse_sizes;  // the tail's ln v, then those of a test
    Draw draw;
  };
  const Batch batches[] = {
      {"Poisson, ratio test",
       1012,
       false,
       {1012},
       {},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngPoisson(0, s, n, r, 30.5); }},
      {"Poisson, logarithmic test",
       1012,
       false,
       {1012, 1012, 1012},
       {1012},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngPoisson(0, s, n, r, 1000); }},
      {"Poisson in double",
       1012,
       true,
       {1012, 1012, 1012},
       {1012},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngPoisson(0, s, n, r, 1e6); }},
      {"binomial",
       512,
       false,
       {512},
       {},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngBinomial(0, s, n, r, 100, 0.4); }},
      {"hypergeometric",
       1024,
       false,
       {1024},
       {},
       [](RudStreamState* s, int n, int32_t* r) {
         return _rudiRngHypergeometric(0, s, n, r, 100000, 10000, 1000);
       }},
      {"negative binomial",
       1024,
       false,
       {1024},
       {},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngNegbinomial(0, s, n, r, 1000, 0.5); }},
      {"negative binomial in double",
       1024,
       true,
       {1024},
       {},
       [](RudStreamState* s, int n, int32_t* r) { return _rudiRngNegbinomial(0, s, n, r, 2e7, 0.5); }},
  };
  for (const Batch& batch : batches) {
    SCOPED_TRACE(batch.name);
    const CountedKernel<qox_vyx_kernel_sLn_ttab, VYX_SLOT_LA> float_ln;
    const CountedKernel<qox_vyx_kernel_sInv_ttab, VYX_SLOT_LA> float_inverse;
    const CountedKernel<qox_vyx_kernel_dLn_ttab, VYX_SLOT_HA> double_ln;
    const CountedKernel<qox_vyx_kernel_dInv_ttab, VYX_SLOT_HA> double_inverse;
    const CountedKernel<qox_vyx_kernel_sSqrt_ttab, VYX_SLOT_LA> float_root;
    std::vector<double> numbers;
    for (int i = 0; i < batch.pairs; ++i)
      numbers.insert(numbers.end(), {0.9999, static_cast<double>(i) / batch.pairs});
    std::vector<int32_t> r(batch.pairs);
    EXPECT_EQ(batch.draw(ScriptedStream(script_of(numbers)), batch.pairs, r.data()), kScriptEnded);

    EXPECT_EQ(batch.in_double ? double_ln.sizes() : float_ln.sizes(), batch.ln_sizes);
    EXPECT_EQ(batch.in_double ? double_inverse.sizes() : float_inverse.sizes(), batch.inverse_sizes);
    EXPECT_TRUE(float_root.sizes().empty());
  }
}

// A tail's logarithm sees each of its pairs, also one whose v is 0, which then has no candidate. Above a mean
// of 100 the Poisson test takes the logarithms of the zero's region again.
TEST(Rejection, TailsTakeTheLogarithmOfAZeroAndDropIt) {
  const auto after_a_zero = [](std::vector<int> ln_sizes, auto distribution, auto... parameters) {
    const auto expected = sample(distribution, 0, ScriptedStream(script_of({0.01, 0.01})), 1, parameters...);
    const CountedKernel<qox_vyx_kernel_sLn_ttab, VYX_SLOT_LA> float_ln;
    EXPECT_EQ(sample(distribution, 0, ScriptedStream(script_of({0.9999, 0, 0.01, 0.01})), 1, parameters...),
              expected);
    EXPECT_EQ(float_ln.sizes(), ln_sizes);
  };
  after_a_zero({1}, _rudiRngPoisson, 30.5);
  after_a_zero({1, 1, 1}, _rudiRngPoisson, 1e4);
  after_a_zero({1}, _rudiRngHypergeometric, 100000, 10000, 1000);
  after_a_zero({1}, _rudiRngNegbinomial, 1000.0, 0.5);
}

// The logarithm of a binomial tail's zero v reports to the caller's error callback what the kernel reports of
// ln 0, and the pair is rejected, also where the callback makes that logarithm finite: its point would lie at
// one place far out, under every mass. The lost point raises no invalid flag. In float the left tail starts
// at p2/p4 and ends at p3/p4.
struct Report {
  int code, index;
  std::string name;
  bool operator==(const Report&) const = default;
};
std::vector<Report> reports;
template <bool kFinite>
int record_report(VyxErrorContext* context) {
  reports.push_back({context->code, context->index, context->func_name});
  if (kFinite) context->res1 = 0;
  return 0;
}

TEST(Rejection, BinomialTailsReportTheLogarithmOfAZero) {
  Stream stream = twister();
  sample(_rudiRngBinomial, 0, stream, 0, 1000, 0.3);
  const double left = (stored<float>(stream, 48) + stored<float>(stream, 52)) / 2;
  const auto float_ln = [] {
    float x = 0;
    qox_vyx_kernel_sLn_ttab[VYX_SLOT_LA](1, &x, &x);
  };
  const auto double_ln = [] {
    double x = 0;
    qox_vyx_kernel_dLn_ttab[VYX_SLOT_HA](1, &x, &x);
  };
  const struct {
    int ntrial;
    double u;
    void (*ln_of_zero)();
  } tails[] = {{1000, left, float_ln}, {1000, 0.999, float_ln}, {200000, 0.999, double_ln}};
  const VyxMode mode = qox_vyx_kernel_SetMode(VYX_ERRMODE_CALLBACK);
  for (const auto& [ntrial, u, ln_of_zero] : tails) {
    const Counts expected =
        sample(_rudiRngBinomial, 0, ScriptedStream(script_of({0.01, 0.01, 0.02, 0.02})), 2, ntrial, 0.3);
    for (const VyxErrorCallBack callback : {record_report<false>, record_report<true>}) {
      SCOPED_TRACE(testing::Message() << ntrial << ' ' << u << ' ' << (callback == record_report<true>));
      const VyxErrorCallBack before = qox_vyx_kernel_SetErrorCallBack(callback);
      reports.clear();
      ln_of_zero();
      const std::vector<Report> kernel_reports = reports;
      reports.clear();
      std::feclearexcept(FE_ALL_EXCEPT);
      const Counts r = sample(_rudiRngBinomial, 0, ScriptedStream(script_of({u, 0, 0.01, 0.01, 0.02, 0.02})),
                              2, ntrial, 0.3);
      EXPECT_FALSE(std::fetestexcept(FE_INVALID));
      qox_vyx_kernel_SetErrorCallBack(before);
      EXPECT_EQ(r, expected);
      ASSERT_EQ(kernel_reports.size(), 1u);
      EXPECT_EQ(kernel_reports[0].code, VYX_ERR_SINGULARITY);
      EXPECT_EQ(reports, kernel_reports);
    }
  }
  qox_vyx_kernel_SetMode(mode);
}

// A right tail's candidate is xr - ln v / rate. Under rounding down that can differ by one from adding the
// negated product; this stream reaches such a candidate.
TEST(Rejection, RightTailsSubtractTheirLogarithmsUnderAnyRounding) {
  Stream stream(QOX_BRNG_PHILOX4X32X10, {1452033498});
  std::fesetround(FE_DOWNWARD);
  const Counts r = sample(_rudiRngBinomial, 0, stream, 3683, 109396, 0x1.ac304ee4p-2);
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(r[2613], 46146);
}

// Under a directed rounding the hypergeometric set-ups round as their formulas are written: the tails' rates
// are negated before they become floats, and the subtracted log-factorials of the first mass are negated part
// by part.
TEST(SetUps, HypergeometricRoundsAsWrittenUnderDirectedRoundings) {
  // The operands are volatile so that the compiler, which assumes rounding to nearest here, can neither fold
  // nor reorder the arithmetic, nor move it past the restored rounding.
  const auto ln_factorial = [](double count, double signed_by) {  // Stirling's form, each part signed
    const volatile double k = count, sign = signed_by;
    const double r = 1 / k;
    return (sign * 0.9189385332 - sign * k) + __ruddLn(k) * (sign * (k + 0.5)) +
           (r * r * (sign * -0.002777777777777778) + sign * 0.08333333333333333) * r;
  };
  const auto rate = [](float ratio) {
    const volatile double negated = -__ruddLn(ratio);
    return static_cast<float>(negated);
  };
  for (const int rounding : {FE_DOWNWARD, FE_UPWARD}) {
    SCOPED_TRACE(rounding);
    Stream stream = twister();
    std::fesetround(rounding);
    sample(_rudiRngHypergeometric, 0, stream, 0, 1000, 300, 400);  // 300 marked of a sample of 400
    const volatile float xl = stored<float>(stream, 36), xr = stored<float>(stream, 40);
    const volatile float left = rate((xl * (xl + 300)) / ((401 - xl) * (301 - xl)));
    const volatile float right = rate(((401 - xr) * (301 - xr)) / ((xr + 300) * xr));
    const float rates[] = {stored<float>(stream, 60), stored<float>(stream, 64)};

    sample(_rudiRngHypergeometric, 0, stream, 0, 50, 10, 20);
    double first =
        ((ln_factorial(30, 1) + ln_factorial(40, 1)) + ln_factorial(20, -1)) + ln_factorial(50, -1);
    qox_vyx_kernel_dExp_ttab[VYX_SLOT_HA](1, &first, &first);
    const volatile double expected_first = first;
    const double stored_first = stored<double>(stream, 40);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(rates[0], left);
    EXPECT_EQ(rates[1], right);
    EXPECT_EQ(stored_first, expected_first);
  }
}

TEST(SetUps, KeepTheirStoredLayouts) {
  Stream stream = twister();
  sample(_rudiRngBinomial, 0, stream, 0, 100, 0.4);
  EXPECT_EQ(stream->chunks->size, 544u);
  EXPECT_EQ(stored<double>(stream, 8), double{0.4f});  // the rejection set-up's stamp is rounded to float
  EXPECT_EQ(stored<float>(stream, 56), 40.5f);
  EXPECT_FLOAT_EQ(stored<float>(stream, 232), 60.0 / 41 * 0.4 / 0.6);

  sample(_rudiRngPoisson, 0, stream, 0, 30.5);
  EXPECT_EQ(stored<float>(stream, 48), 30.5f);
  EXPECT_FLOAT_EQ(stored<float>(stream, 208), 30.5 / 31);

  sample(_rudiRngNegbinomial, 0, stream, 0, 201, 0.5);
  EXPECT_EQ(stored<float>(stream, 16), 200);
  EXPECT_FLOAT_EQ(stored<float>(stream, 296), 200.5 / 201);

  sample(_rudiRngHypergeometric, 0, stream, 0, 158, 79, 79);
  EXPECT_EQ(stored<float>(stream, 44), 40.5f);
  EXPECT_FLOAT_EQ(stored<float>(stream, 344), 39.0 * 39 / (41 * 41));
  sample(_rudiRngHypergeometric, 0, stream, 0, 50, 10, 20);
  EXPECT_EQ(stream->chunks->size, 8 * 10 + 48u);
  EXPECT_EQ(stored<double>(stream, 32), 4);
  EXPECT_EQ(__rudGetNumChunks(stream), 4);
}

// A new chunk's stamp is 16 zero bytes, which stand for no set-up. The binomial from 2^17 trials and the
// negative binomial's mixtures keep nothing there, and leave it so.
TEST(SetUps, StartFromAZeroStamp) {
  Stream binomial = twister(), mixture = twister();
  sample(_rudiRngBinomial, 0, binomial, 1, 200000, 0.4);
  sample(_rudiRngNegbinomial, 0, mixture, 1, 1.5, 0.001);
  const std::byte zeros[16] = {};
  for (const auto& [stream, id] : {std::pair{&binomial, 5}, {&mixture, 4}}) {
    const void* stamp = __rudSearchChunk(*stream, id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(std::memcmp(stamp, zeros, sizeof zeros), 0) << id;
  }
}

// A Poisson chunk holds a float set-up and a double one, each with a mean as its stamp, and a saved stream
// shows the stamp of the one not yet built as zero bytes. A mean of 0 equals that stamp, and still builds a
// table of its own, whose first sum is 1.
TEST(SetUps, PoissonStampsStartAtZero) {
  const struct {
    double lambda;
    int other_stamp, stamp_bytes;
  } builds[] = {{4.5, 0, 4}, {30.5, 336, 8}};
  for (const auto [lambda, other_stamp, stamp_bytes] : builds) {
    Stream stream = twister();
    sample(_rudiRngPoisson, 0, stream, 0, lambda);
    const Image image = stream.image();
    const auto stamp = image.end() - 696 + other_stamp;
    EXPECT_EQ(std::count(stamp, stamp + stamp_bytes, 0), stamp_bytes) << lambda;
  }
  for (const double zero : {0.0, -0.0}) {
    Stream stream = twister();
    EXPECT_EQ(sample(_rudiRngPoisson, 0, stream, 5, zero), Counts(5));
    EXPECT_EQ(stored<double>(stream, 344), 1) << zero;
  }
}

TEST(ApproximatePoisson, IsCloseInEveryOctave) {
  constexpr int kGrid = 50'000;
  for (double lambda = 0.02; lambda < 40'000; lambda *= 1.37) {
    SCOPED_TRACE(lambda);
    const auto error = [=](const Counts& r) {
      return distance({r.begin(), r.end()}, poisson_law(lambda).cdf) - 1.0 / kGrid;
    };
    const std::vector<double> means(kGrid, lambda);
    EXPECT_LT(error(sample(_rudiRngPoisson, 1, ScriptedStream(regular_grid(kGrid)), kGrid, lambda)), 2e-4);
    EXPECT_LT(error(sample(_rudiRngPoissonV, 0, ScriptedStream(regular_grid(kGrid)), kGrid, means.data())),
              4e-4);
  }
}

TEST(ApproximatePoisson, VaryingMeansTakeTheirNormalNumbersFromOneDraw) {
  CountingStream stream(regular_grid(2049));
  const std::vector<double> means(2049, 7);
  Counts r(2049);
  EXPECT_EQ(_rudiRngPoissonV(0, stream, r.size(), r.data(), means.data()), 1);
  EXPECT_EQ(stream.draws(), 1);
}

TEST(ApproximatePoisson, EachVariateHasItsOwnMean) {
  const std::vector<double> means = {1000, 0.05, -3, 0.05, 0, 0, 7, NAN, 1e12};
  ScriptedStream stream(script_of({0.5, 0.99, 1, 0.5, 0, 1, 0.5, 1, 0.5}));
  EXPECT_EQ(sample(_rudiRngPoissonV, 0, stream, means.size(), means.data()),
            (Counts{1000, 1, 0, 0, 0, 0, 7, 11, INT32_MAX}));
  // A NaN mean is a small one, and its uniform number passes every partial sum of e^lambda.
  EXPECT_EQ(sample(_rudiRngPoisson, 1, twister(), 3, NAN), (Counts{11, 11, 11}));

  // The fitted polynomials must not turn up again to the left, here 4.5 deviations out.
  for (double lambda = 0.125; lambda < 4; lambda *= 1.1)
    EXPECT_EQ(sample(_rudiRngPoissonV, 0, ScriptedStream(script_of({3.4e-6})), 1, &lambda), Counts{0})
        << lambda;
}

}  // namespace
}  // namespace qox::test
