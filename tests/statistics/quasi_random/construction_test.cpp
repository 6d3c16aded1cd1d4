// The direction numbers, built in and from user blocks.
#include <boost/random/niederreiter_base2.hpp>
#include <gsl/gsl_qrng.h>

#include "statistics/quasi_random/user_blocks.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

std::vector<double> gsl_points(const gsl_qrng_type* type, int dimension, int first, int count) {
  gsl_qrng* generator = gsl_qrng_alloc(type, dimension);
  std::vector<double> values(count * dimension);
  for (int i = -first; i < count; ++i) gsl_qrng_get(generator, &values[std::max(i, 0) * dimension]);
  gsl_qrng_free(generator);
  return values;
}

// Direction number j is the point whose index has the Gray code 2^j.
Words directions_of(const Stream& stream, uint32_t dimension, int j) {
  Stream copy(stream);
  copy.skip(((uint64_t{2} << j) - 2) * dimension);
  return copy.words(dimension);
}

// The first points, and some far enough out to need the higher direction numbers.
Words sample(int id, const Words& seed) {
  Stream stream(id, seed);
  Words values = stream.words(500);
  stream.skip(0xAAAAAAAAull * stream.state()[1]);
  append(values, stream.words(500));
  return values;
}

int seeding_status(int id, const Words& seed) {
  return __rudNewStreamEx(Stream().handle(), id, seed.size(), seed.data());
}

TEST(Sobol, EqualsGsl) {
  EXPECT_EQ(Stream(QOX_BRNG_SOBOL, {40}).uniform<double>(40 * 3000), gsl_points(gsl_qrng_sobol, 40, 0, 3000));
  for (int k = 0; k < 39; ++k) EXPECT_EQ(uSobolIrredPoly[k] >> iSobolIrredPolyDeg[k], 1u);
}

TEST(Niederreiter, EqualsGslAndBoost) {
  EXPECT_EQ(Stream(QOX_BRNG_NIEDERREITER, {12}).uniform<double>(12 * 3000),
            gsl_points(gsl_qrng_niederreiter_2, 12, 1, 3000));
  using Table = boost::random::default_niederreiter_base2_table;
  boost::random::niederreiter_base2_engine<uint32_t, 32, Table> engine(318);
  Stream stream(QOX_BRNG_NIEDERREITER, {318});
  EXPECT_EQ(stream.words(318 * 600), take(318 * 600, engine));

  const Words state = stream.state();
  constexpr size_t kRows = (1344 - 16) / 4, kPlanes = (43328 - 16) / 4;
  EXPECT_EQ(state[kRows + 33 * 317 + 31], 0x6BD577CEu);
  EXPECT_EQ(state[kPlanes + 320 * 31 + 317], 0x6BD577CEu);
}

TEST(Niederreiter, TakesUserPolynomials) {
  Words polynomials(uNiederrIrredPoly, uNiederrIrredPoly + 318);
  EXPECT_EQ(Stream(QOX_BRNG_NIEDERREITER, user_block(318, 1, polynomials)).image(),
            Stream(QOX_BRNG_NIEDERREITER, {318}).image());

  // The powers of 3083 are cut to 32 bits from direction number 24 on.
  append(polynomials, {0x80000009, 3083});
  const Stream wide(QOX_BRNG_NIEDERREITER, user_block(320, 1, polynomials));
  EXPECT_EQ(take(4, [&, j = 22]() mutable { return directions_of(wide, 320, j++).back(); }),
            (Words{0x9D9F3FFF, 0x3B1E7BFF, 0x763CF3FE, 0xEC79E7FD}));
}

TEST(Sobol, UserBlocksCanRestateTheBuiltInTables) {
  constexpr uint32_t kDimension = 40, kRowLength = 9;
  const Words polynomials(uSobolIrredPoly, uSobolIrredPoly + kDimension - 1);
  Words values = {kRowLength}, both = polynomials;
  for (const auto& row : uSobolMInit) {
    values.insert(values.end(), row, row + 8);
    values.push_back(0xBAD);
  }
  append(both, values);

  const Words expected = sample(QOX_BRNG_SOBOL, {kDimension});
  EXPECT_EQ(sample(QOX_BRNG_SOBOL, user_block(kDimension, 1, polynomials)), expected);
  EXPECT_EQ(sample(QOX_BRNG_SOBOL, user_block(kDimension, 2, values)), expected);
  EXPECT_EQ(sample(QOX_BRNG_SOBOL, user_block(kDimension, 3, both)), expected);
}

TEST(Sobol, UserBlocksAreReallyUsed) {
  const struct {
    Words seed;
    Words second_directions;
  } cases[] = {
      {user_block(3, 1, {3, 3}), {0x40000000, 0xC0000000, 0xC0000000}},
      {user_block(3, 2, {2, 1, 0, 1, 3}), {0x40000000, 0xC0000000, 0xC0000000}},
      {user_block(2, 3, {7, 2, 1, 1}), {0x40000000, 0x40000000}},
      {user_block(2, 11, {3, 7, 2, 1, 0, 1, 1}), {0xC0000000, 0x40000000}},
  };
  for (const auto& [seed, second_directions] : cases)
    EXPECT_EQ(directions_of(Stream(QOX_BRNG_SOBOL, seed), seed[0], 1), second_directions) << seed[2];
}

TEST(SetUp, FallsBackToTheBuiltInTables) {
  const struct {
    int id;
    Words seed;
    uint32_t dimension;
  } cases[] = {
      {QOX_BRNG_SOBOL, {}, 1},
      {QOX_BRNG_SOBOL, {41}, 1},
      {QOX_BRNG_SOBOL, user_block(-5u, 1, {3}), 1},
      {QOX_BRNG_SOBOL, user_block(41, 1, Words(40, 3)), 1},
      {QOX_BRNG_SOBOL, user_block(3, 1, {3}), 3},
      {QOX_BRNG_SOBOL, user_block(3, 2, {2, 1, 1, 1}), 3},
      {QOX_BRNG_SOBOL, user_block(3, 2, {0x80000000, 1, 1, 1}), 3},
      {QOX_BRNG_SOBOL, user_block(2, 11, {3, 3}), 2},
      {QOX_BRNG_SOBOL, user_block(2, 3, {3, 0xFFFFFFFF, 1}), 2},
      {QOX_BRNG_SOBOL, user_block(2, 5, Words(64, 1)), 2},
      {QOX_BRNG_SOBOL, user_block(2, 4, Words(63, 1)), 2},
      {QOX_BRNG_SOBOL, user_block(1 << 27, 4, {1}), 1},
      {QOX_BRNG_NIEDERREITER, {319}, 1},
      {QOX_BRNG_NIEDERREITER, {0, 1, 1}, 1},
      {QOX_BRNG_NIEDERREITER, user_block(2, 1, {7}), 2},
      {QOX_BRNG_NIEDERREITER, user_block(2, 4, Words(63, 1)), 2},
      {QOX_BRNG_NIEDERREITER, user_block(1 << 27, 4, {1}), 1},
  };
  for (const auto& [id, seed, dimension] : cases)
    EXPECT_TRUE(Stream(id, seed).image() == Stream(id, {dimension}).image()) << testing::PrintToString(seed);
}

TEST(SetUp, RefusesPolynomialsThatCannotWork) {
  for (const Words& seed : {user_block(2, 1, {1}), user_block(2, 1, {0x201}), user_block(3, 2, {1, 1, 1}),
                            user_block(2, 3, {0, 1, 1}), user_block(1, 11, {7, 1, 1})})
    EXPECT_EQ(seeding_status(QOX_BRNG_SOBOL, seed), -3) << testing::PrintToString(seed);
  EXPECT_EQ(seeding_status(QOX_BRNG_NIEDERREITER, user_block(2, 1, {7, 1})), -3);
}

// A polynomial without initial values stops a set-up in the record at its dimension. By then the stream has
// its dimension and the initial values of the dimensions before, and it refuses to run, also if it ran
// before.
TEST(SetUp, StopsAtAPolynomialWithoutInitialValues) {
  constexpr size_t kRows = (256 - 16) / 4, kRowStride = 33;
  const Words seed = user_block(4, 1, {0x3, 0x7, 0x201});
  Stream fresh, seeded_again(QOX_BRNG_SOBOL, {7});
  seeded_again.words(10);
  EXPECT_EQ(__rudNewStreamEx(fresh.handle(), QOX_BRNG_SOBOL, seed.size(), seed.data()), -3);
  EXPECT_EQ(seeded_again.row().InitStream(QOX_RNG_INIT_SEED, seeded_again, seed.size(), seed.data()), -3);
  for (const Stream* stream : {&fresh, &seeded_again}) {
    const Words state = stream->state();
    EXPECT_EQ(Words(state.begin(), state.begin() + 2), (Words{0, 4}));
    EXPECT_EQ(Words(&state[kRows], &state[kRows + 32]), Words(32, 1));
    EXPECT_EQ(state[kRows + kRowStride], 1u);
    EXPECT_EQ(Words(&state[kRows + 2 * kRowStride], &state[kRows + 2 * kRowStride + 2]), (Words{1, 1}));
    uint32_t word;
    EXPECT_EQ(stream->row().iGenerate(*stream, 1, &word), -3);
    EXPECT_EQ(__rudSkipAheadStream(*stream, 1), -3);
    EXPECT_EQ(__rudLeapfrogStream(*stream, 0, QOX_RNG_LEAPFROG_COMPONENT), -3);
  }
}

// The size of a saved stream is a signed 32-bit number, so no chunk may reach 2^31 bytes. Each of these
// would need just over that.
TEST(SetUp, RefusesArraysTooLargeToSave) {
  constexpr uint32_t kDimension = 1 << 23;
  const AllocationWatch watch;
  EXPECT_EQ(seeding_status(QOX_BRNG_NIEDERREITER, user_block(kDimension, 1, Words(kDimension, 3))), -4);
  Words recipe(kDimension - 1, 3);  // the polynomial x + 1 for dimensions 2 to d, each with one initial value
  recipe.push_back(1);
  recipe.resize(2 * kDimension - 1, 1);
  EXPECT_EQ(seeding_status(QOX_BRNG_SOBOL, user_block(kDimension, 3, recipe)), -4);
  EXPECT_LT(watch.largest_request(), 100'000u);
}

// Nor is it saved, since no load would take its image: the caller's bytes stay as they were, and no file is
// opened (this name would fail to open). A copy whose chunks are refused has none, so one whose source kept
// its arrays there is left in the same state, also at a dimension that the record holds, where the record's
// own arrays, never filled, would otherwise pass for them.
TEST(SetUp, AStreamLeftByAFailureRefusesToRun) {
  const RandomDirections directions{319};
  Words all_dimensions(40, 0x3);  // x + 1 for all 40 dimensions, each with the initial value 1
  all_dimensions.push_back(1);
  all_dimensions.resize(81, 1);
  const Words from_the_second(all_dimensions.begin() + 1, all_dimensions.end() - 1);
  const auto expect_refusal = [](const Stream& stream, int status) {
    if (status == 0 || stream == nullptr) return status;
    uint32_t word;
    EXPECT_EQ(stream.row().iGenerate(stream, 1, &word), -3);
    EXPECT_EQ(__rudSkipAheadStream(stream, 1), -3);
    EXPECT_EQ(__rudLeapfrogStream(stream, 0, QOX_RNG_LEAPFROG_COMPONENT), -3);
    Image image(__rudGetStreamSize(stream), 0xA5);
    EXPECT_EQ(__rudSaveStreamM(stream, image.data()), -3);
    EXPECT_EQ(image, Image(image.size(), 0xA5));
    EXPECT_EQ(__rudSaveStreamF(stream, "", -1), -3);
    return status;
  };
  const auto expect_copies_to_refuse = [&](const Stream& original) {
    fail_each_allocation(-4, [&] {
      Stream copy;
      return expect_refusal(copy, __rudCopyStream(copy.handle(), original));
    });
    Stream destination(original->brng);
    fail_each_allocation(-4, [&] {
      const int status = expect_refusal(destination, __rudCopyStreamState(destination, original));
      __rudDeleteChunks(destination);
      return status;
    });
  };
  const std::pair<int, Words> cases[] = {{QOX_BRNG_SOBOL, directions.seed()},
                                         {QOX_BRNG_NIEDERREITER, directions.seed()},
                                         {QOX_BRNG_SOBOL, user_block(40, 11, all_dimensions)},
                                         {QOX_BRNG_SOBOL, user_block(40, 3, from_the_second)},
                                         {QOX_BRNG_SOBOL, RandomDirections{40}.seed()},
                                         {QOX_BRNG_SOBOL, RandomDirections{5}.seed()}};
  for (const auto& [id, seed] : cases) {
    SCOPED_TRACE(testing::PrintToString(Words(seed.begin(), seed.begin() + 3)));
    fail_each_allocation(-4, [&] {
      Stream stream;
      return expect_refusal(stream, __rudNewStreamEx(stream.handle(), id, seed.size(), seed.data()));
    });
    expect_copies_to_refuse(Stream(id, seed));
  }

  // The set-up keeps Niederreiter's arrays in a chunk only beyond 318 dimensions, but an image may carry
  // one at 5, on which the loaded stream then runs: here a chunk of zeros, as long as the rows and the point
  // to the next 16 words and 32 planes of 16 words.
  constexpr uint32_t kChunkBytes = 4 * (176 + 32 * 16);
  Image image = Stream(QOX_BRNG_NIEDERREITER, {5}).image();
  image[12] = 1;  // the number of chunks
  const uint32_t chunk_record[] = {10, 0, 0, 0, 0, kChunkBytes};
  const auto* record_bytes = reinterpret_cast<const uint8_t*>(chunk_record);
  image.insert(image.end(), record_bytes, record_bytes + sizeof chunk_record);
  image.resize(image.size() + kChunkBytes);
  Stream loaded;
  ASSERT_EQ(__rudLoadStreamM(loaded.handle(), image.data()), 0);
  EXPECT_EQ(loaded.words(10), Words(10));
  expect_copies_to_refuse(loaded);
}

// A caller's polynomials build their sequences in a buffer of their own, taken once the arrays have their
// place: the record's, or a chunk's beyond 318 dimensions. A stream whose buffer is refused refuses to run,
// though beyond 318 dimensions it has its dimension and its chunk, unfilled.
TEST(Niederreiter, UserPolynomialsTakeABufferForTheirSequences) {
  for (const uint32_t dimension : {3u, 320u}) {
    Words polynomials(uNiederrIrredPoly, uNiederrIrredPoly + std::min(dimension, 318u));
    polynomials.resize(dimension, 0x80000009);
    const Words seed = user_block(dimension, 1, polynomials);
    // The record; beyond 318 dimensions the chunk and its node; the sequences of the highest degree, 2 or 31.
    const std::vector<size_t> requests =
        dimension > 318 ? std::vector<size_t>{84288, 85248, 48, 62} : std::vector<size_t>{84288, 33};
    {
      const AllocationWatch watch;
      EXPECT_EQ(seeding_status(QOX_BRNG_NIEDERREITER, seed), 0);
      EXPECT_EQ(watch.first_requests(5), requests);
    }
    const AllocationWatch watch(requests.size());
    Stream stream;
    EXPECT_EQ(__rudNewStreamEx(stream.handle(), QOX_BRNG_NIEDERREITER, seed.size(), seed.data()), -4);
    EXPECT_EQ(stream.state()[1], dimension > 318 ? dimension : 0);
    EXPECT_EQ(__rudSearchChunk(stream, 10) != nullptr, dimension > 318);
    uint32_t word;
    EXPECT_EQ(stream.row().iGenerate(stream, 1, &word), -3) << dimension;
    EXPECT_EQ(__rudSkipAheadStream(stream, 1), -3);
    EXPECT_EQ(__rudLeapfrogStream(stream, 0, QOX_RNG_LEAPFROG_COMPONENT), -3);
  }
}

// Seeding a stream again through its row, from direction numbers in chunks or in the record to either.
TEST(SetUp, SeedingAgainStartsAfresh) {
  const RandomDirections five{5}, seven{7}, wide{319}, wider{321};
  const struct {
    int id;
    Words first, second;
  } cases[] = {
      {QOX_BRNG_SOBOL, five.seed(), {3}},
      {QOX_BRNG_SOBOL, five.seed(), seven.seed()},
      {QOX_BRNG_SOBOL, user_block(2, 3, {7, 2, 1, 1}), user_block(3, 1, {3, 3})},
      {QOX_BRNG_SOBOL, {3}, five.seed()},
      {QOX_BRNG_NIEDERREITER, wide.seed(), {5}},
      {QOX_BRNG_NIEDERREITER, wide.seed(), wider.seed()},
      {QOX_BRNG_NIEDERREITER, five.seed(), wide.seed()},
  };
  for (const auto& [id, first, second] : cases) {
    Stream stream(id, first), fresh(id, second);
    stream.words(100);
    ASSERT_EQ(stream.row().InitStream(QOX_RNG_INIT_SEED, stream, second.size(), second.data()), 0);
    EXPECT_EQ(__rudGetNumChunks(stream), __rudGetNumChunks(fresh));
    EXPECT_EQ(stream.words(1000), fresh.words(1000));
    stream.skip(0xAAAAAAAAull * second[0]);
    fresh.skip(0xAAAAAAAAull * second[0]);
    EXPECT_EQ(Stream(stream).words(500), fresh.words(500)) << testing::PrintToString(second);
  }
}

// What a stream delivers from where it stands, near and far out, where the higher direction numbers are
// used; nothing if it refuses to run, and then it refuses to skip or to select a component too.
Words what_follows(Stream& stream) {
  uint32_t first;
  if (const int status = stream.row().iGenerate(stream, 1, &first); status < 0) {
    EXPECT_EQ(status, -3);
    EXPECT_EQ(__rudSkipAheadStream(stream, 1), -3);
    EXPECT_EQ(__rudLeapfrogStream(stream, 0, QOX_RNG_LEAPFROG_COMPONENT), -3);
    return {};
  }
  Words values = {first};
  append(values, stream.words(499));
  stream.skip(0xAAAAAAAAull * stream.state()[1]);
  append(values, stream.words(500));
  return values;
}

// A stream that ran and is seeded again, with one allocation after another refused, is left as one stream:
// the one before, which runs on, or a set-up that stopped, which refuses to run or to be saved; and its copy
// and its saved image are the same stream. Never the point of the one before on the new set-up's arrays.
TEST(SetUp, SeedingAgainThatFailsLeavesOneWholeStream) {
  const auto recipe = [](uint32_t dimension, uint32_t option) {
    // x + 1 for each dimension that the option reads, rows of one initial value, and each value 1
    const uint32_t rows = option == 11 ? dimension : dimension - 1;
    Words content(rows, 0x3);
    content.resize(2 * rows + 1, 1);
    return user_block(dimension, option, content);
  };
  const auto head = [](const Words& seed) {
    return testing::PrintToString(Words(seed.begin(), seed.begin() + std::min<size_t>(3, seed.size())));
  };
  Words polynomials(uNiederrIrredPoly, uNiederrIrredPoly + 318);
  polynomials.resize(320, 0x80000009);
  const struct {
    int id;
    std::vector<Words> seeds;
  } cases[] = {
      {QOX_BRNG_SOBOL,
       {{40},
        recipe(40, 3),
        recipe(4, 3),
        RandomDirections{40}.seed(),
        RandomDirections{5}.seed(),
        recipe(40, 11),
        recipe(3, 11)}},
      {QOX_BRNG_NIEDERREITER,
       {{318},
        user_block(5, 1, {2, 3, 7, 11, 13}),
        RandomDirections{320}.seed(),
        user_block(320, 1, polynomials)}},
  };
  for (const auto& [id, seeds] : cases) {
    for (const Words& first : seeds) {
      for (const Words& second : seeds) {
        SCOPED_TRACE(head(first) + " seeded again with " + head(second));
        Stream before(id, first), fresh(id, second);
        before.words(77);
        const Words as_before = what_follows(before), as_new = what_follows(fresh);
        for (int failing = 1;; ++failing) {
          ASSERT_LE(failing, 8) << "the set-up never succeeds";
          SCOPED_TRACE("allocation " + std::to_string(failing) + " refused");
          Stream stream(id, first);
          stream.words(77);
          int status;
          {
            const FailingAllocation refusal(failing);
            status = stream.row().InitStream(QOX_RNG_INIT_SEED, stream, second.size(), second.data());
          }
          Stream copy(stream);
          Image image(__rudGetStreamSize(stream));
          const bool saved = __rudSaveStreamM(stream, image.data()) == 0;
          const Words follows = what_follows(stream);
          EXPECT_EQ(what_follows(copy), follows);
          EXPECT_EQ(saved, !follows.empty());
          if (saved) {
            Stream loaded;
            ASSERT_EQ(__rudLoadStreamM(loaded.handle(), image.data()), 0);
            EXPECT_EQ(what_follows(loaded), follows);
          }
          if (status == 0) {
            EXPECT_EQ(follows, as_new);
            break;
          }
          EXPECT_EQ(status, -4);
          EXPECT_TRUE(follows.empty() || follows == as_before);
        }
      }
    }
  }
}

TEST(SavedPoints, HaveTheirStoredSizesAndNoStrayBytes) {
  const Image image = Stream(QOX_BRNG_SOBOL, user_block(40, 4, Words(32 * 40))).image();
  EXPECT_EQ(image.size(), 26260u);
  constexpr size_t kChunk9Bytes = 14336;
  EXPECT_EQ(Image(image.end() - kChunk9Bytes, image.end()), Image(kChunk9Bytes));
  EXPECT_EQ(Image(image.begin() + 36, image.begin() + 11716), Image(11716 - 36));
}

TEST(SavedPoints, ContinueAndMustMatchTheirChunks) {
  const AllocationWatch watch;
  const RandomDirections directions{321};
  for (const int id : kQuasiRandomIds) {
    Stream stream(id, directions.seed()), loaded, doctored;
    stream.words(1000);
    Image image = stream.image();
    ASSERT_EQ(__rudLoadStreamM(loaded.handle(), image.data()), 0);
    Stream copy(loaded);
    EXPECT_EQ(__rudSearchChunk(loaded, 9), __rudSearchChunk(stream, 9));
    for (Stream* each : {&stream, &loaded, &copy})
      EXPECT_EQ(each->words(1000), directions.values(1000, 1000));

    ++image[kImageHeaderBytes + 4];  // the dimension
    EXPECT_EQ(__rudLoadStreamM(doctored.handle(), image.data()), -1200);
    --image[kImageHeaderBytes + 4];
    std::fill_n(&image[kImageHeaderBytes], 4, 0);  // the index of a set-up that stopped
    EXPECT_EQ(__rudLoadStreamM(doctored.handle(), image.data()), -1200);
  }
}

}  // namespace
}  // namespace qox::test
