// The exported arithmetic behind skipping ahead, on cases that the generators do not reach.
#include "support/core_faults.hpp"
#include "support/streams.hpp"

namespace qox::test {
namespace {

TEST(ModularPowers, KnownValues) {
  constexpr uint64_t kThirteenToThe13 = 302875106592253;
  EXPECT_EQ(__rudiPowMod(5, 0, 1), 1u);
  EXPECT_EQ(__rudiPowMod(0xFFFFFFFF, 1, 1000), 295u);
  EXPECT_EQ(__rudiPowMod(3, uint64_t{1} << 63, 65537), 1u);
  EXPECT_EQ(__rudiPowMod2P31M1(1132489760, 2), 826537482u);
  EXPECT_EQ(__rudiPowMod2P59(kThirteenToThe13, uint64_t{1} << 57), 1u);
  EXPECT_EQ(__rudiPowMod2P59(kThirteenToThe13, uint64_t{1} << 56), (uint64_t{1} << 58) + 1);
}

TEST(MatrixPowers, AgreeHoweverTheCountIsGiven) {
  constexpr uint32_t kModulus = 4294967087, kWeights[] = {0, 1403580, 4294156359};
  const Words start = {kModulus + 7, 2, 3};
  Words one_step = start, none = start;
  __rudiVect3PowMod(one_step.data(), kWeights, kModulus, 1);
  EXPECT_EQ(one_step, (Words{2, 3, (2 * 1403580 + 7 * 4294156359ull) % kModulus}));
  EXPECT_EQ(__rudiVect3PowArrayMod(none.data(), kWeights, kModulus, 0, nullptr), 0);
  EXPECT_EQ(none, (Words{7, 2, 3}));

  const uint64_t every_stored_power[11] = {~0ull, ~0ull, ~0ull};
  Words squared = start, looked_up = start;
  EXPECT_EQ(__rudiVect3PowArrayMod(squared.data(), kWeights, kModulus, 11, every_stored_power), 0);
  __rudiVect3PowArrayMod_M1(looked_up.data(), 3, every_stored_power, _rud_mrg32k3a_skipahead_table[0]);
  EXPECT_EQ(squared, looked_up);
}

// A count of more than ten words is copied to memory of its own, which each component of MRG32k3a asks for
// in turn when a skip goes beyond the stored powers. Without it the skip fails, and the stream stays put.
TEST(MatrixPowers, LongCountsTakeMemory) {
  constexpr uint32_t kModulus = 4294967087, kWeights[] = {0, 1403580, 4294156359};
  for (const int words : {10, 11}) {
    const AllocationWatch watch;
    std::vector<uint64_t> count(words, 0);
    count[0] = 5;
    Words s = {1, 2, 3};
    EXPECT_EQ(__rudiVect3PowArrayMod(s.data(), kWeights, kModulus, words, count.data()), 0);
    EXPECT_EQ(watch.first_requests(2), words > 10 ? std::vector<size_t>{8 * 11} : std::vector<size_t>{});
  }
  {
    const AllocationWatch watch(1);
    const uint64_t count[11] = {5};
    Words s = {1, 2, 3};
    EXPECT_EQ(__rudiVect3PowArrayMod(s.data(), kWeights, kModulus, 11, count), -4);
    EXPECT_EQ(s, (Words{1, 2, 3}));
  }

  std::vector<uint64_t> beyond_stored_powers(11, 0);
  beyond_stored_powers.back() = 1;
  for (int64_t failing = 0; failing <= 2; ++failing) {
    Stream stream(QOX_BRNG_MRG32K3A, {7});
    const Words before = stream.state();
    const AllocationWatch watch(failing);
    EXPECT_EQ(__rudSkipAheadStreamEx(stream, 11, beyond_stored_powers.data()), failing ? -4 : 0);
    EXPECT_EQ(watch.first_requests(3), std::vector<size_t>(failing ? failing : 2, 8 * 11));
    EXPECT_EQ(stream.state() == before, failing > 0) << failing;
  }
}

// A shift register with the primitive polynomial x^31 + x^3 + 1, in a record too large for the stack.
struct Register {
  RudStreamState header;
  uint32_t bits;
  char ballast[5000];
};
constexpr uint32_t kTerms[] = {0, 3, 31};

uint32_t times_x(uint32_t bits) { return bits >> 30 ? (bits << 1 ^ 0x80000009) : bits << 1; }
uint32_t& bits_of(const RudStreamState* state) { return ((Register*)state)->bits; }

int skip_register(RudLinearSkip* scheme, Register& r, uint64_t n) {
  using State = RudStreamState;
  return scheme(
      &r.header, [](State* s) { bits_of(s) = 0; }, [](State* s, const State* t) { bits_of(s) ^= bits_of(t); },
      [](State* s, const State* t) { bits_of(s) = bits_of(t); },
      [](State* s) { bits_of(s) = times_x(bits_of(s)); },
      [](State* s, const State* t, uint32_t) { bits_of(s) = bits_of(t); },
      [](State*, uint64_t*, uint32_t*) { return 1; }, n, 1, 31, sizeof r, 3, kTerms);
}

TEST(LinearSkips, EqualSteppingForAnyPolynomial) {
  constexpr uint64_t kPeriod = 0x7FFFFFFF;
  uint32_t power = 1;
  for (uint64_t n = 0; n < 200; ++n, power = times_x(power)) {
    for (const uint64_t count : {n, n + (kPeriod << 33)}) {
      uint64_t remainder = ~0ull;
      EXPECT_EQ(__rudPolyRem(count, 31, 3, kTerms, 1, &remainder), 0);
      EXPECT_EQ(remainder, power);
      for (RudLinearSkip* scheme : {__rud_SkipAheadHorner, __rud_SkipAheadSWin}) {
        Register r{{}, 1, {}};
        fail_each_allocation(-4, [&] { return skip_register(scheme, r, count); });
        ASSERT_EQ(r.bits, power) << count;
      }
    }
  }
}

// The window's table is filled in a Gray code's order, each entry from the one before and a power of A raised
// afresh from the start: 255 copies and 649 steps, whatever the count.
TEST(LinearSkips, FillTheWindowInTheOrderOfAGrayCode) {
  using State = RudStreamState;
  static int copies, steps;
  copies = steps = 0;
  Register r{{}, 1, {}};
  EXPECT_EQ(__rud_SkipAheadSWin(
                &r.header, [](State* s) { bits_of(s) = 0; },
                [](State* s, const State* t) { bits_of(s) ^= bits_of(t); },
                [](State* s, const State* t) { ++copies, bits_of(s) = bits_of(t); },
                [](State* s) { ++steps, bits_of(s) = times_x(bits_of(s)); },
                [](State* s, const State* t, uint32_t) { bits_of(s) = bits_of(t); },
                [](State*, uint64_t*, uint32_t*) { return 1; }, 100, 1, 31, sizeof r, 3, kTerms),
            0);
  EXPECT_EQ(copies, 255);
  EXPECT_GE(steps, 649);
  EXPECT_LE(steps, 649 + 31);  // and one for each coefficient of the remainder
}

// Below the degree the remainder is x^n itself; from there on it takes a block for the modulus. A skip takes
// room for the register beside the stack, the remainder and the sum, and the window's two blocks between
// those, in that order, and asks for nothing more once a request is refused.
TEST(LinearSkips, TakeTheirMemoryInTurn) {
  uint64_t remainder;
  {
    const AllocationWatch watch;
    EXPECT_EQ(__rudPolyRem(30, 31, 3, kTerms, 1, &remainder), 0);
    EXPECT_EQ(watch.requests(), 0);
  }
  {
    const AllocationWatch watch(1);
    EXPECT_EQ(__rudPolyRem(31, 31, 3, kTerms, 1, &remainder), -4);
  }
  constexpr size_t kState = sizeof(Register), kRemainder = 8, kModulusBlock = 200;
  const struct {
    RudLinearSkip* scheme;
    std::vector<size_t> requests;
  } cases[] = {{__rud_SkipAheadHorner, {kState, kRemainder, kState, kModulusBlock}},
               {__rud_SkipAheadSWin, {kState, kRemainder, kState, 128 * kState, kState, kModulusBlock}}};
  for (const auto& [scheme, requests] : cases) {
    const int64_t count = requests.size();
    for (int64_t failing = 0; failing <= count; ++failing) {
      Register r{{}, 1, {}};
      const AllocationWatch watch(failing);
      EXPECT_EQ(skip_register(scheme, r, 100), failing ? -4 : 0);
      EXPECT_EQ(watch.first_requests(count),
                std::vector(requests.begin(), requests.begin() + (failing ? failing : count)));
    }
  }
}

}  // namespace
}  // namespace qox::test
