// Each generator's words against another implementation or its plain recurrence.
#include <Random123/ars.h>
#include <Random123/philox.h>
#include <gsl/gsl_rng.h>

#include <array>
#include <deque>
#include <ext/random>
#include <random>
#include <set>
#include <sstream>

#include "support/streams.hpp"

namespace qox::test {
namespace {

// Neither a multiple of 4 nor of 624, so a run crosses several blocks and ends inside one.
constexpr int kCount = 3001;

// An engine that continues from the stream's block of 624 words.
template <class Engine>
Engine engine_at(const Stream& stream) {
  std::stringstream text;
  const Words state = stream.state();
  // The standard text form of these engines is the 624 words followed by the position, which the
  // stream's state also keeps in that order.
  for (int i = 0; i <= 624; ++i) text << state[i] << ' ';
  Engine engine;
  text >> engine;
  return engine;
}

TEST(KnownSequences, Mt19937) {
  Stream stream(QOX_BRNG_MT19937, {0x123, 0x234, 0x345, 0x456}), far(stream);
  auto engine = engine_at<std::mt19937>(stream);
  const Words words = stream.words(kCount);
  // The engine starts from the stream's own state, so it would agree even after wrong seeding.
  // Only fixed values like this one check how the key is used.
  EXPECT_EQ(words[0], 1067595299u);
  EXPECT_EQ(words, take(kCount, engine));
  far.skip(1'000'000'000);
  EXPECT_EQ(far.words(1), Words{567483774});
}

TEST(KnownSequences, Sfmt19937) {
  Stream stream(QOX_BRNG_SFMT19937, {0x1234, 0x5678, 0x9ABC, 0xDEF0}), far(stream);
  auto engine = engine_at<__gnu_cxx::sfmt19937>(stream);
  const Words words = stream.words(kCount);
  EXPECT_EQ(words[0], 2920711183u);
  EXPECT_EQ(words[1], 3885745737u);
  EXPECT_EQ(words, take(kCount, engine));
  // The count is 3 more than a multiple of 4, so the skip ends inside a group of four words.
  far.skip(100'000'003);
  EXPECT_EQ(far.words(1), Words{1622970879});
}

TEST(KnownSequences, TwistersUseEveryWordOfALongKey) {
  for (const int id : {QOX_BRNG_MT19937, QOX_BRNG_MT2203, QOX_BRNG_SFMT19937}) {
    // The key is longer than the state of 624 words, and only its last word differs between the
    // two streams.
    Words key(700, 5);
    Stream first(id, key);
    key.back() = 6;
    EXPECT_NE(first.words(8), Stream(id, key).words(8));
  }
}

// Saved streams hold the block as it stands, so its form matters beyond the output.
TEST(KnownSequences, LongRequestsLeaveTheNewestWords) {
  Stream sfmt(QOX_BRNG_SFMT19937), twin(sfmt);
  sfmt.words(1001);
  const Words words = twin.words(1004);
  // 1001 is not a multiple of 4, so 1004 words are computed. The block keeps the last 624 of them,
  // and the three not yet drawn wait in a buffer with their count.
  Words expected(words.end() - 624, words.end());
  append(expected, {624, words[1001], words[1002], words[1003], 0, 3});
  EXPECT_EQ(sfmt.state(), expected);

  Stream twister(QOX_BRNG_MT19937);
  // One call for 724 words leaves a block of the newest 624, all used, hence position 624 and not
  // 100. The next call must compute a new block and stands at 100 in it.
  twister.words(624 + 100);
  EXPECT_EQ(twister.state()[624], 624u);
  twister.words(100);
  EXPECT_EQ(twister.state()[624], 100u);
}

TEST(KnownSequences, Mt2203) {
  for (const int member : {0, 4, 3000, 6023}) {
    Stream stream(QOX_BRNG_MT2203 + member, {7, 8});
    const Words state = stream.state();
    std::deque<uint32_t> x(state.begin(), state.begin() + 69);
    const uint32_t* row = _rud_mt2203_table[member];
    EXPECT_EQ(stream.words(kCount), take(kCount, [&] {
                // The register has 69 * 32 - 5 = 2203 effective bits: the low five bits of the
                // oldest word are replaced by those of the next.
                uint32_t y = (x[0] & 0xFFFFFFE0) | (x[1] & 0x1F);
                y = x[34] ^ y >> 1 ^ (y % 2 ? row[0] : 0);
                x.pop_front();
                // The word goes back before it is tempered; the steps below shape only the output,
                // and feeding them back would change the sequence.
                x.push_back(y);
                y ^= y >> 12;
                y ^= y << 7 & row[1];
                y ^= y << 15 & row[2];
                return y ^ y >> 18;
              }));
  }
}

TEST(KnownSequences, R250) {
  gsl_rng* reference = gsl_rng_alloc(gsl_rng_r250);
  for (const uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    gsl_rng_set(reference, seed);
    EXPECT_EQ(Stream(QOX_BRNG_R250, {seed}).words(kCount),
              take(kCount, [&] { return gsl_rng_get(reference); }));
  }
  gsl_rng_free(reference);

  Words ring = take(250, std::mt19937());
  // Exactly 250 words are taken as the register itself, so the first output is the plain
  // recurrence on them. With one word fewer, only the first word serves as a seed.
  EXPECT_EQ(Stream(QOX_BRNG_R250, ring).words(1), Words{ring[0] ^ ring[103]});
  ring.pop_back();
  EXPECT_EQ(Stream(QOX_BRNG_R250, ring).state(), Stream(QOX_BRNG_R250, {ring[0]}).state());
}

template <class Cipher>
void expect_counter_mode(int id, typename Cipher::key_type key) {
  using Counter = typename Cipher::ctr_type;
  constexpr uint32_t kTop = 0xFFFFFFFF;
  // Carries out of one, two and all four words, at different places within a batch.
  for (Counter counter : {Counter{{1, 2, 3, 4}}, Counter{{kTop - 40, 2, 3, 4}},
                          Counter{{kTop - 3, kTop, 3, 4}}, Counter{{kTop - 23, kTop, kTop, kTop}}}) {
    // The key words come first and the counter follows, least significant word first.
    Words seed(key.begin(), key.end()), expected;
    seed.insert(seed.end(), counter.begin(), counter.end());
    for (; expected.size() < kCount; counter.incr())
      for (const uint32_t word : Cipher()(counter, key)) expected.push_back(word);
    // Blocks add four words at a time, so the loop ends with 3004.
    expected.resize(kCount);
    EXPECT_EQ(Stream(id, seed).words(kCount), expected);
  }
}

TEST(KnownSequences, Philox) {
  EXPECT_EQ(Stream(QOX_BRNG_PHILOX4X32X10).words(1), Words{0x6627E8D5});
  expect_counter_mode<r123::Philox4x32>(QOX_BRNG_PHILOX4X32X10, {{0xA4093822, 0x299F31D0}});

  Stream stream(QOX_BRNG_PHILOX4X32X10);
  const Words block = stream.words(4);
  // The state is two key words, four counter words, the number of words still pending, and the
  // buffered block. The counter already points to the next block.
  EXPECT_EQ(stream.state(), (Words{0, 0, 1, 0, 0, 0, 0, block[0], block[1], block[2], block[3], 0}));

  // A skip to the end of a block computes that block again, but a long one leaves the buffer as it was.
  Stream skipped(QOX_BRNG_PHILOX4X32X10), skipped_long(QOX_BRNG_PHILOX4X32X10);
  skipped.skip(4);
  skipped_long.skip_long({4});
  EXPECT_EQ(skipped.state(), stream.state());
  EXPECT_EQ(skipped_long.state(), (Words{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Stream partly_used(QOX_BRNG_PHILOX4X32X10);
  partly_used.words(3);
  // The first of the five words is the pending one and the other four are a whole block, so the
  // counter goes from 1 to 2 while the buffer keeps the old block with nothing pending.
  partly_used.skip_long({5});
  EXPECT_EQ(partly_used.state(), (Words{0, 0, 2, 0, 0, 0, 0, block[0], block[1], block[2], block[3], 0}));
  const Words next = stream.words(9);
  // This stream stands at word 8 and the plain one drew from word 4, so the first four of its
  // words are left out.
  EXPECT_EQ(partly_used.words(5), Words(next.begin() + 4, next.end()));
  EXPECT_EQ(skipped_long.words(9), next);
}

TEST(KnownSequences, Ars5) {
  if (!__rudCPUisAES()) GTEST_SKIP();
  EXPECT_EQ(Stream(QOX_BRNG_ARS5).words(1), Words{0x7ECCE06F});
  expect_counter_mode<r123::ARS4x32_R<5>>(QOX_BRNG_ARS5, {{0xFFFFFFFF, 0x299F31D0, 0xFFFFFFF0, 9}});

  Stream stream(QOX_BRNG_ARS5);
  stream.words(4);
  const Words state = stream.state(), next = stream.words(4);
  // Unlike Philox, drawing up to the end of a block computes the next one at once: the counter is
  // 2 and four words are pending.
  EXPECT_EQ(state, (Words{0, 0, 0, 0, 2, 0, 0, 0, 4, next[0], next[1], next[2], next[3], 0}));
}

TEST(KnownSequences, Mcg31) {
  std::linear_congruential_engine<uint64_t, 1132489760, 0, 0x7FFFFFFF> engine(0xF0000001);
  Stream stream(QOX_BRNG_MCG31, {0xF0000001});
  // The stream gives its seed first, reduced by the modulus: 0xF0000001 - 0x7FFFFFFF = 0x70000002.
  // The standard engine steps before its first output, so this word is taken off before the two
  // are compared.
  EXPECT_EQ(stream.words(1), Words{0x70000002});
  EXPECT_EQ(stream.words(kCount), take(kCount, engine));
}

TEST(KnownSequences, Mcg59) {
  std::linear_congruential_engine<uint64_t, 302875106592253, 0, uint64_t{1} << 59> engine(0x0123456789ABCDEF);
  // Only 59 bits of the seed count, so the high word 0xF9234567 becomes 0x01234567.
  Stream stream(QOX_BRNG_MCG59, {0x89ABCDEF, 0xF9234567});
  EXPECT_EQ(stream.words(1), (Words{0x89ABCDEF, 0x01234567}));
  Words expected;
  for (const uint64_t x : take<uint64_t>(kCount, engine)) append(expected, {uint32_t(x), uint32_t(x >> 32)});
  EXPECT_EQ(stream.words(kCount), expected);
}

TEST(KnownSequences, WichmannHill) {
  for (const int member : {0, 2, 272}) {
    Words x = {5, 6000000, 7, 16000000}, expected;
    Stream stream(QOX_BRNG_WH + member, x);
    for (int i = 0; i < kCount; ++i) {
      // The output is the state itself, taken before the step, so the seed comes first. Each
      // number contributes four words.
      append(expected, x);
      // Widened to 64 bits, since the product does not fit 32.
      for (int j = 0; j < 4; ++j) x[j] = uint64_t{x[j]} * _rud_WH_A[member][j] % _rud_WH_M[member][j];
    }
    EXPECT_EQ(stream.words(kCount), expected);
  }
}

TEST(KnownSequences, Mrg32k3a) {
  constexpr int64_t m1 = 4294967087, m2 = 4294944443;
  // The remainder of a negative value is negative in C++, so m is added to bring it into 0 to m -
  // 1.
  const auto residue = [](int64_t value, int64_t m) { return (value % m + m) % m; };
  // The last two put the residues 0 and m - 1 into the vector path's first results, by starting 19 steps
  // before them.
  std::vector<Words> seeds = {Words(6, 12345), {m1 - 1, m1 - 1, m1 - 1, m2 - 1, m2 - 1, m2 - 1}};
  for (Words seed : {Words{0, m1 - 1, 1, 0, m2 - 1, 1}, Words{m1 - 1, 0, 208, m2 - 1, 0, 22852}}) {
    // m^3 - 1 steps bring a component back to where it was, so m^3 - 20 steps go 19 back. The low
    // half is far above 20, so subtracting there borrows nothing from the high half.
    const uint64_t x_back[] = {uint64_t(m1 * __int128(m1) * m1 - 20), uint64_t(m1 * __int128(m1) * m1 >> 64)};
    const uint64_t y_back[] = {uint64_t(m2 * __int128(m2) * m2 - 20), uint64_t(m2 * __int128(m2) * m2 >> 64)};
    __rudiVect3PowArrayMod_M1(&seed[0], 2, x_back, _rud_mrg32k3a_skipahead_table[0]);
    __rudiVect3PowArrayMod_M2(&seed[3], 2, y_back, _rud_mrg32k3a_skipahead_table[1]);
    seeds.push_back(seed);
  }
  for (const Words& s : seeds) {
    std::array<int64_t, 3> x = {s[0], s[1], s[2]}, y = {s[3], s[4], s[5]};
    EXPECT_EQ(Stream(QOX_BRNG_MRG32K3A, s).words(100 * kCount), take(100 * kCount, [&] {
                // Signed 64-bit values hold these products and their difference, which may be
                // negative.
                x = {x[1], x[2], residue(1403580 * x[1] - 810728 * x[0], m1)};
                y = {y[1], y[2], residue(527612 * y[2] - 1370589 * y[0], m2)};
                return residue(x[2] - y[2], m1);
              }));
  }
}

TEST(KnownSequences, DegenerateSeedsAreMended) {
  const struct {
    int id;
    // Seeds that reduce to zero are replaced: 0x08000000 as the high word of MCG59 is 2^59, which
    // is 0, so the state starts at 1. Words that are not given also get defaults.
    Words seed, state;
  } cases[] = {
      {QOX_BRNG_MCG31, {}, {1, 1132489760}},
      {QOX_BRNG_MCG31, {0x7FFFFFFF}, {1, 1132489760}},
      {QOX_BRNG_MCG59, {0, 0x08000000}, {1, 0, 0x9B23C5FD, 0x11376}},
      {QOX_BRNG_MRG32K3A, {0}, {0, 1, 1, 1, 1, 1}},
      {QOX_BRNG_MRG32K3A, {0, 4294967087, 0, 0, 0, 4294944443 + 5}, {1, 0, 0, 0, 0, 5}},
      {QOX_BRNG_WH, {16770647, 16770643 + 9}, {1, 9, 1, 1, 125, 117, 127, 126}},
      {QOX_BRNG_NONDETERM, {4, 0}, {0, 10}},
      {QOX_BRNG_NONDETERM, {4, 3}, {0, 3}},
  };
  for (const auto& [id, seed, state] : cases) EXPECT_EQ(Stream(id, seed).state(), state) << std::hex << id;
  for (const int id : {QOX_BRNG_MT19937, QOX_BRNG_MT2203, QOX_BRNG_SFMT19937, QOX_BRNG_R250}) {
    Stream negative_count;
    // A negative count means that no seed words are read, so null will do, and the stream equals
    // one seeded with 1.
    EXPECT_EQ(__rudNewStreamEx(negative_count.handle(), id, -1, nullptr), 0);
    EXPECT_EQ(negative_count.state(), Stream(id, {1}).state());
  }
}

TEST(Nondeterministic, FillsExactlyTheRequestWithFreshNumbers) {
  if (!__rudCPUisRDRAND()) GTEST_SKIP();
  Stream stream(QOX_BRNG_NONDETERM, {0, 1000});
  Words r(102);
  ASSERT_EQ(__rudiBRngTRNG(stream, 101, r.data()), 0);
  // One word more than requested was set aside, and it must still be zero.
  EXPECT_EQ(r[101], 0u);
  // Of the 102 values, the untouched zero included, one repetition by chance is allowed.
  EXPECT_GE(std::set(r.begin(), r.end()).size(), 101u);
  const auto expect_spread = [](const auto& values) {
    const auto [least, most] = std::ranges::minmax(values);
    // Each tenth at the ends is a thirtieth of the interval, so 1001 numbers practically cannot
    // miss it. The upper end is included because rounding may reach it.
    EXPECT_TRUE(least >= 2 && least < 2.1 && most > 4.9 && most <= 5);
  };
  expect_spread(stream.uniform(1001, 2.0f, 5.0f));
  expect_spread(stream.uniform(1001, 2.0, 5.0));

  // A loaded stream can allow no attempt at all, which is the one way to make a draw fail.
  Image image = stream.image();
  // The last four bytes hold the number of attempts. Seeding with 0 would not give this state,
  // since creation turns 0 into 10.
  std::fill(image.end() - 4, image.end(), 0);
  Stream impatient;
  ASSERT_EQ(__rudLoadStreamM(impatient.handle(), image.data()), 0);
  EXPECT_EQ(__rudiBRngTRNG(impatient, 2, r.data()), QOX_RNG_ERROR_RDRAND_FAILED);
}

}  // namespace
}  // namespace qox::test
