// What holds for all pseudo-random generators, driven by one table.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "support/core_faults.hpp"
#include "support/streams.hpp"

namespace qox::test {
namespace {

// A result from the words of one integer output.
template <class T>
using Formula = T (*)(const uint32_t* w, T a, T b);

// The span is widened and scaled by unit in double before x comes in, even when T is float.
// Results are compared bit for bit, so this grouping must stay as it is.
template <class T>
T in_double(double x, double unit, T a, T b) {
  return T(x * ((double(b) - double(a)) * unit) + double(a));
}
constexpr auto mcg31 = [](auto* w, auto a, auto b) { return in_double(*w, 1.0 / 2147483647, a, b); };
constexpr auto r250 = [](auto* w, auto a, auto b) { return in_double(*w, 0x1p-32, a, b); };
constexpr auto mrg32k3a = [](auto* w, auto a, auto b) { return in_double(*w, 1.0 / 4294967087, a, b); };
// One number takes two words, the low one first. Widening w[1] before the shift keeps its bits.
constexpr auto mcg59 = [](auto* w, auto a, auto b) {
  return in_double(int64_t{w[1]} << 32 | w[0], 0x1p-59, a, b);
};
constexpr auto mt19937 = []<class T>(auto* w, T a, T b) { return T(*w) * ((b - a) * T(0x1p-32)) + a; };
// Unlike mt19937 above, only b - a is taken in T; the scaling and the sum run in double and are
// rounded to T once, at the end.
constexpr auto mt2203 = []<class T>(auto* w, T a, T b) { return T(*w * (double(b - a) * 0x1p-32) + a); };
// The word counts as signed, so numbers spread around the midpoint: with a = 0 and b = 1, word 0
// gives 0.5 and word 0x80000000 gives 0.
constexpr auto sfmt = []<class T>(auto* w, T a, T b) {
  return T(int32_t(*w)) * T((double(b) - a) * 0x1p-32) + T((double(a) + b) * 0.5);
};
constexpr auto counter = []<class T>(auto* w, T a, T b) {
  return T(int32_t(*w)) * ((b - a) * T(0x1p-32)) + (a + b) * T(0.5);
};

// This is both the offset from the family's first id and the row of its moduli, so the stream and
// the formula must share it.
constexpr int kWhMember = 17;

// Floating-point addition is not associative, so the order in which the four quotients are added
// can change the last bit of a result.
template <bool kInPairs>
constexpr auto wichmann_hill = []<class T>(auto* w, T a, T b) {
  const auto q = [&](int j) { return w[j] * (1.0 / _rud_WH_M[kWhMember][j]); };
  const double sum = kInPairs ? (q(0) + q(1)) + (q(2) + q(3)) : q(0) + q(1) + q(2) + q(3);
  // Each quotient lies below 1, so the sum is small and not negative, and int() cuts off just its
  // whole part: 2.75 leaves 0.75.
  return T((sum - int(sum)) * double(b - a) + a);
};

// Single bits, so that a table entry can combine them and offers() can test one.
enum Offers { kLeapfrog = 1, kSkip = 2, kLongSkip = 4 };

struct Generator {
  const char* name;
  int id;
  int offers;
  Formula<float> to_float;
  Formula<double> to_double;
};

// The formulas are generic lambdas, so one name serves both columns and is instantiated for float
// and for double.
const Generator kGenerators[] = {
    {"Mcg31", QOX_BRNG_MCG31, kLeapfrog | kSkip, mcg31, mcg31},
    {"R250", QOX_BRNG_R250, 0, r250, r250},
    {"Mrg32k3a", QOX_BRNG_MRG32K3A, kSkip | kLongSkip, mrg32k3a, mrg32k3a},
    {"Mcg59", QOX_BRNG_MCG59, kLeapfrog | kSkip, mcg59, mcg59},
    {"WichmannHill", QOX_BRNG_WH + kWhMember, kLeapfrog | kSkip, wichmann_hill<true>, wichmann_hill<true>},
    {"Mt19937", QOX_BRNG_MT19937, kSkip, mt19937, mt19937},
    {"Mt2203", QOX_BRNG_MT2203 + 99, 0, mt2203, mt2203},
    {"Sfmt19937", QOX_BRNG_SFMT19937, kSkip, sfmt, sfmt},
    {"Ars5", QOX_BRNG_ARS5, kSkip | kLongSkip, counter, counter},
    {"Philox", QOX_BRNG_PHILOX4X32X10, kSkip | kLongSkip, counter, counter},
};

// For ARS5 the fifth word is the lowest word of the counter; the long skip test for it lowers that
// word by one to start a block earlier.
const Words kSeed = {2024, 0xCAFEF00D, 3, 4, 5};

class Generators : public testing::TestWithParam<Generator> {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, but the stream member has been created by
    // then, even without AES.
    if (GetParam().id == QOX_BRNG_ARS5 && !__rudCPUisAES()) GTEST_SKIP();
  }
  static bool offers(Offers operation) { return GetParam().offers & operation; }

  Stream stream{GetParam().id, kSeed};
};

// Draws n numbers from the stream and compares them with the formula applied to the words that a
// copy yields. The stream moves on by n, so successive calls check successive stretches. n must be
// positive, as it divides below.
template <class T>
void expect_formula(Stream& stream, int n, Formula<T> formula, T a, T b) {
  const Words words = Stream(stream).words(n);
  const uint32_t* next = words.data();
  // The quotient is the number of words per number, such as 2 for Mcg59 and 4 for WichmannHill,
  // and next advances by that much each time.
  EXPECT_EQ(stream.uniform(n, a, b),
            take<T>(n, [&] { return formula(std::exchange(next, next + words.size() / n), a, b); }));
}

TEST_P(Generators, ScaleTheirWordsToTheBit) {
  // All six calls continue one stream, so later ones start in the middle of a block: the second
  // begins after 9 numbers, the third after 18.
  for (const int n : {9, 1501, 34}) {
    expect_formula(stream, n, GetParam().to_float, -0.3f, 1234.567f);
    expect_formula(stream, n, GetParam().to_double, -0.3, 1234.567);
  }
}

// Seven numbers are summed from left to right but eight in pairs. Alternating the two lengths on
// one stream shows that the length of the call decides, not the position.
TEST(WichmannHill, ShortCallsAddFromLeftToRight) {
  Stream stream(QOX_BRNG_WH + kWhMember, kSeed);
  for (int call = 0; call < 20; ++call) {
    expect_formula<double>(stream, 7, wichmann_hill<false>, 0, 1);
    expect_formula<double>(stream, 8, wichmann_hill<true>, 0, 1);
  }
}

TEST_P(Generators, GiveTheSameWordsHoweverSplitAndAllocateNothing) {
  // The copy is made before the watch starts, so that creating it does not count as a request.
  Stream whole(stream);
  const AllocationWatch watch;
  Words words;
  int total = 0;
  // Two calls of 624 use up whole blocks of the twisters, then lengths just around one and two
  // such blocks, around small powers of two, and of zero follow. 69 and 250 are the lengths of the
  // Mt2203 and R250 registers.
  for (const int n : {624, 624, 1,  2,  3,  0,  625, 4,   5,   7, 8,    9, 15,
                      16,  17,  31, 32, 33, 69, 250, 623, 628, 1, 1249, 3, 1248}) {
    append(words, stream.words(n));
    total += n;
  }
  EXPECT_EQ(words, whole.words(total));
  EXPECT_EQ(watch.requests(), 0);
}

TEST_P(Generators, ContinueAlikeWhenCopiedOrSaved) {
  // 701 is one block of 624 and 77 more, so what is copied or saved includes a partly used block.
  stream.words(701);
  Stream copy(stream), overwritten(GetParam().id), loaded;
  EXPECT_EQ(__rudCopyStreamState(overwritten, stream), 0);
  EXPECT_EQ(__rudLoadStreamM(loaded.handle(), stream.image().data()), 0);
  // Drawn only after all three duplicates exist, since it moves the original on.
  const Words expected = stream.words(700);
  for (Stream* other : {&copy, &overwritten, &loaded}) EXPECT_EQ(other->words(700), expected);
}

TEST_P(Generators, AreUnchangedByRefusalsAndEmptyRequests) {
  stream.words(3);
  const Words before = stream.state();
  const RudBrngProperties row = stream.row();
  // No output is written for these counts, so null is acceptable as the destination.
  for (const int n : {0, -1, -7}) {
    EXPECT_EQ(row.iGenerate(stream, n, nullptr), 0);
    EXPECT_EQ(row.sGenerate(stream, n, nullptr, 0, 1), 0);
    EXPECT_EQ(row.dGenerate(stream, n, nullptr, 0, 1), 0);
  }
  // Those that are offered change nothing with these arguments.
  const uint64_t zero = 0;
  EXPECT_EQ(__rudLeapfrogStream(stream, 0, 1), offers(kLeapfrog) ? 0 : -1002);
  EXPECT_EQ(__rudSkipAheadStream(stream, 0), offers(kSkip) ? 0 : -1003);
  EXPECT_EQ(__rudSkipAheadStreamEx(stream, 1, &zero), offers(kLongSkip) ? 0 : -1004);
  // A bad stride is reported even by generators that do not offer leapfrogging, so the argument is
  // checked before the offer.
  EXPECT_EQ(__rudLeapfrogStream(stream, 0, -1), -1013);
  for (const int method : {4, -1}) EXPECT_EQ(row.InitStream(method, stream, 0, nullptr), -2);
  EXPECT_EQ(stream.state(), before);
}

TEST_P(Generators, SkipAsIfDiscarding) {
  if (!offers(kSkip)) return;
  // Four numbers are a whole block of the counter generators, and 622 leave two words of a
  // 624-word block. A skip of 2 then ends exactly at the block's end, and one of 3 goes beyond it.
  for (const int drawn : {0, 1, 4, 622}) {
    for (const int count : {1, 2, 3, 4, 5, 17, 623, 624, 626, 19967, 19970}) {
      Stream skipping(stream), discarding(stream);
      skipping.words(drawn);
      skipping.skip(count);
      discarding.words(drawn + count);
      // Comparing 630 words reaches past the current block of 624, so a wrong state behind correct
      // buffered words would show too.
      ASSERT_EQ(skipping.words(630), discarding.words(630)) << drawn << " drawn, " << count << " skipped";
    }
  }
  Stream discarding(stream);
  // These are 2^21 - 1 and 2^21. The streams are not reset in between, so the second skip starts 7
  // numbers after the end of the first.
  for (const int count : {2097151, 2097152}) {
    stream.skip(count);
    discarding.words(count);
    EXPECT_EQ(stream.words(7), discarding.words(7));
  }
}

TEST_P(Generators, AddUpLargeSkips) {
  if (!offers(kSkip)) return;
  // The second count has its top bit set, so it must not be taken as negative. The sum,
  // 0xF123456789ABCDF1, still fits 64 bits.
  constexpr uint64_t kFirst = 0x7123456789ABCDEF, kSecond = 0x8000000000000002;
  stream.words(1);
  Stream at_once(stream);
  stream.skip(kFirst);
  stream.skip(kSecond);
  at_once.skip(kFirst + kSecond);
  EXPECT_EQ(stream.words(9), at_once.words(9));
  if (!offers(kLongSkip)) return;
  // Twice 2^63 + 2 is 2^64 + 4, which is {4, 1} with the least significant word first.
  stream.skip(kSecond);
  stream.skip(kSecond);
  at_once.skip_long({4, 1});
  EXPECT_EQ(stream.words(9), at_once.words(9));
  // Adding the two counts carries twice: 1 + 2 = 3, then 2^63 + 2^63 gives 0 and a carry, the next
  // word gives 1 and a carry, and the last is 1. Leading zero words must not matter.
  stream.skip_long({1, uint64_t{1} << 63, uint64_t{1} << 63});
  stream.skip_long({2, uint64_t{1} << 63, uint64_t{1} << 63, 0, 0});
  at_once.skip_long({3, 0, 1, 1});
  EXPECT_EQ(stream.words(9), at_once.words(9));
}

TEST_P(Generators, AreUnchangedByASkipThatFails) {
  if (!offers(kSkip)) return;
  stream.words(5);
  for (const uint64_t count : {1000, 3'000'000}) {
    const Words before = stream.state();
    fail_each_allocation(-4, [&] {
      const int status = __rudSkipAheadStream(stream, count);
      // This checks both directions: a failed skip leaves the state alone, so the next attempt
      // starts from the same place, and a successful one must change it.
      EXPECT_EQ(stream.state() == before, status < 0);
      return status;
    });
  }
}

TEST_P(Generators, LeapfrogToEveryThirdNumber) {
  if (!offers(kLeapfrog)) return;
  Stream plain(stream);
  ASSERT_EQ(__rudLeapfrogStream(stream, 1, 3), 0);
  // The leapfrogged stream holds numbers 1, 4, 7, 10 and so on. Skipping two of its own leaves 7
  // next, which is 1 + 2 * 3 in the plain stream.
  stream.skip(2);
  plain.skip(1 + 2 * 3);
  Words expected;
  for (int i = 0; i < 50; ++i, plain.words(2)) append(expected, plain.words(1));
  EXPECT_EQ(stream.words(50), expected);
}

// The names become part of the test names, so GoogleTest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, Generators, testing::ValuesIn(kGenerators),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Periods, SkippingOneChangesNothing) {
  const struct {
    int id;
    // Least significant word first. The entry with nine leading zeros is the period times 2^576,
    // still a whole number of periods but a far longer count.
    std::vector<uint64_t> period;
  } cases[] = {
      {QOX_BRNG_MCG31, {0x7FFFFFFE}},
      {QOX_BRNG_MCG59, {uint64_t{1} << 57}},
      {QOX_BRNG_MRG32K3A,
       {0xA99E8FE8044FC6CE, 0xA67899FA918BEF18, 0x7FFF78DF2FFA82F4}},  // (m1^3 - 1) (m2^3 - 1) / 2
      {QOX_BRNG_MRG32K3A,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA99E8FE8044FC6CE, 0xA67899FA918BEF18, 0x7FFF78DF2FFA82F4}},
      {QOX_BRNG_PHILOX4X32X10, {0, 0, 4}},
  };
  for (const auto& [id, period] : cases) {
    Stream stream(id, kSeed);
    stream.words(1);
    Stream unmoved(stream);
    // The multiplicative generators offer no long skip, so a count of one word goes through the
    // plain one.
    period.size() == 1 ? stream.skip(period[0]) : stream.skip_long(period);
    EXPECT_EQ(stream.words(9), unmoved.words(9)) << std::hex << id;
  }
}

// Short skips discard in pieces of up to 2048 words, each longer than a block keeping the newest 624 words,
// and take the rest from the block in hand; a saved stream carries the state that this leaves.
TEST(Mt19937, SkipsLeaveTheStateOfADiscardInPieces) {
  for (const int drawn : {0, 3, 624}) {
    // 2672 is 2048 + 624, whose rest comes from the block in hand, while 2673 leaves 625 and needs
    // a second piece.
    for (const int count : {624, 625, 2048, 2330, 2672, 2673, 4096, 5000, 2097151}) {
      Stream skipping(QOX_BRNG_MT19937, kSeed), discarding(QOX_BRNG_MT19937, kSeed);
      skipping.words(drawn);
      discarding.words(drawn);
      skipping.skip(count);
      int left = count;
      for (; left > 624; left -= std::min(left, 2048)) discarding.words(std::min(left, 2048));
      discarding.words(left);
      // States are compared because equal output alone would not show which words the block holds.
      EXPECT_EQ(skipping.state(), discarding.state()) << drawn << " drawn, " << count << " skipped";
    }
  }
}

// Only a count that the buffered words cover leaves the buffer alone. One that whole periods bring back to
// the end of the buffered words lands on the next block, computed and wholly pending, as a call that drew up
// to there would leave it. The second stream starts one block earlier.
TEST(Ars5, LongSkipsOfWholePeriodsComputeTheNextBlock) {
  if (!__rudCPUisAES()) GTEST_SKIP();
  const struct {
    int drawn;
    uint64_t buffered;
    // Counted from one block, or four words, earlier: with 2 drawn and 2 buffered the skip lands
    // on word 4, which is word 8 here.
    int drawn_from_earlier;
  } cases[] = {{0, 0, 4}, {2, 2, 8}, {4, 4, 12}};
  for (const auto& [drawn, buffered, drawn_from_earlier] : cases) {
    Stream skipping(QOX_BRNG_ARS5, kSeed), earlier(QOX_BRNG_ARS5, {2024, 0xCAFEF00D, 3, 4, 4});
    skipping.words(drawn);
    skipping.skip_long({buffered, 0, 4});
    earlier.words(drawn_from_earlier);
    EXPECT_EQ(skipping.state(), earlier.state()) << drawn << " drawn";
  }
}

// A signed word rounded to float to nearest, ties to even, by integer arithmetic, so under any rounding mode.
float nearest_float(int32_t word) {
  // Unsigned negation also handles the smallest word, whose size 2^31 does not fit a signed one.
  const uint32_t size = word < 0 ? 0u - static_cast<uint32_t>(word) : static_cast<uint32_t>(word);
  const int dropped = std::max(static_cast<int>(std::bit_width(size)) - 24, 0);
  uint32_t kept = size >> dropped;
  if (dropped > 0) {
    const uint32_t rest = size - (kept << dropped), half = 1u << (dropped - 1);
    // For 16777219 one bit is dropped, kept is 8388609 and the rest is a tie, so the odd value
    // goes up and gives 16777220. 16777217 is a tie too, but its kept part is even and stays.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  // kept is at most 2^24, which a float holds exactly, so neither the conversion nor the scaling
  // depends on the rounding mode.
  const float magnitude = std::ldexp(static_cast<float>(kept), dropped);
  return word < 0 ? -magnitude : magnitude;
}

// These generators round each word to float to nearest under every rounding mode; the scaling that follows
// rounds as the caller asks.
TEST(FloatWords, RoundToNearestUnderEveryMode) {
  const struct {
    int id;
    bool scales_in_double;
  } cases[] = {{QOX_BRNG_SFMT19937, true}, {QOX_BRNG_ARS5, false}, {QOX_BRNG_PHILOX4X32X10, false}};
  constexpr int kCount = 1000;
  for (const auto& [id, scales_in_double] : cases) {
    if (id == QOX_BRNG_ARS5 && !__rudCPUisAES()) continue;
    for (const int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      Stream stream(id, kSeed);
      const Words words = Stream(stream).words(kCount);
      // Volatile keeps the compiler from working out the expected values in advance, under the
      // default rounding mode.
      volatile float a = -0.3f, b = 1234.567f;
      std::vector<float> expected(kCount);
      std::fesetround(rounding);
      const std::vector<float> drawn = stream.uniform(kCount, float{a}, float{b});
      const float scale =
          scales_in_double ? static_cast<float>((double{b} - a) * 0x1p-32) : (b - a) * 0x1p-32f;
      const float midpoint = scales_in_double ? static_cast<float>((double{a} + b) * 0.5) : (a + b) * 0.5f;
      for (int i = 0; i < kCount; ++i) {
        volatile float number = nearest_float(static_cast<int32_t>(words[i])) * scale + midpoint;
        // Directed rounding can push a number just outside the interval, so the expected value is
        // held to its ends.
        expected[i] = std::clamp(float{number}, float{a}, float{b});
      }
      // Restored before the comparison, so that reporting a failure and later tests run under the
      // default mode.
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(drawn, expected) << std::hex << id << " under rounding " << rounding;
    }
  }
}

TEST(Sfmt19937, SkipsWithinItsBlockWithoutMemory) {
  Stream stream(QOX_BRNG_SFMT19937);
  // One word computes the block and leaves 623, so the skip ends exactly at its end.
  stream.words(1);
  const AllocationWatch watch;
  stream.skip(623);
  EXPECT_EQ(watch.requests(), 0);
}

}  // namespace
}  // namespace qox::test
