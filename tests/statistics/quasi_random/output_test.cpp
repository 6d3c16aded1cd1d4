// Delivering, skipping and selecting, against the definition of a point by its index.
#include <algorithm>
#include <cfenv>
#include <cfloat>

#include "statistics/quasi_random/user_blocks.hpp"
#include "support/core_faults.hpp"
#include "support/threads.hpp"

namespace qox::test {
namespace {

template <class T>
std::vector<T> scaled(const Words& words, uint32_t kept_bits, T a, T b) {
  const T unit = T((double(b) - double(a)) * 0x1p-32);
  return take<T>(words.size(), [&, i = 0]() mutable { return T(words[i++] & kept_bits) * unit + a; });
}
constexpr uint32_t kTop31Bits = ~1u, kAllBits = ~0u;
constexpr uint32_t kEveryComponent = ~0u;

int select(const Stream& stream, uint32_t component) {
  return __rudLeapfrogStream(stream, component, QOX_RNG_LEAPFROG_COMPONENT);
}

TEST(QuasiRandomOutput, AnySplitAndAnyTypeContinueOneSequence) {
  for (const int id : kQuasiRandomIds) {
    for (const uint32_t dimension :
         {1, 2, 3, 4, 5, 7, 8, 9, 13, 17, 24, 27, 32, 35, 40, 41, 318, 319, 320, 321}) {
      SCOPED_TRACE(dimension);
      const RandomDirections directions{dimension};
      Stream stream(id, directions.seed());
      const AllocationWatch watch;
      uint64_t place = 0;
      const auto next = [&](int n) { return directions.values(std::exchange(place, place + n), n); };
      for (const int n : {1u, dimension - 1, 2u, dimension, 4 * dimension + 1, 101 * dimension + 2, 0u}) {
        ASSERT_EQ(stream.words(n), next(n));
        ASSERT_EQ(stream.uniform(n, -0.3f, 77.7f), scaled(next(n), kTop31Bits, -0.3f, 77.7f));
        for (const auto& [a, b] : {std::pair(-0.3, 77.7), {0, 1}, {-1, 1}})
          ASSERT_EQ(stream.uniform(n, a, b), scaled(next(n), kTop31Bits, a, b));
      }
      EXPECT_EQ(watch.requests(), 0);
    }
  }
}

TEST(QuasiRandomOutput, SkipsByValues) {
  for (const int id : kQuasiRandomIds) {
    for (const uint32_t dimension : {3, 319}) {
      const RandomDirections directions{dimension};
      Stream stream(id, directions.seed());
      uint64_t place = 0;
      for (const uint64_t count :
           {0ull, 1ull, 1ull, 2ull, 0ull, 3ull, 313ull, 1000ull, 0xF0000000ull * dimension}) {
        stream.skip(count);
        place += count;
        ASSERT_EQ(stream.words(1), directions.values(place++, 1));
      }
      EXPECT_EQ(stream.words(700), directions.values(place, 700));
    }
  }
}

TEST(QuasiRandomOutput, SelectsOneComponent) {
  const RandomDirections directions{3};
  const auto column = [&](uint64_t index, uint32_t component, int n) {
    return take(n, [&] { return directions.coordinate(index++, component); });
  };
  for (const int id : kQuasiRandomIds) {
    Stream stream(id, directions.seed());
    stream.words(4);  // all of point 1, and component 0 of point 2
    EXPECT_EQ(select(stream, 3), -1002);
    EXPECT_EQ(__rudLeapfrogStream(stream, 0, 3), -1002);

    Stream delivered(stream);
    ASSERT_EQ(select(delivered, 0), 0);
    EXPECT_EQ(delivered.words(203), column(3, 0, 203));

    ASSERT_EQ(select(stream, 1), 0);
    ASSERT_EQ(select(stream, 1), 0);
    EXPECT_EQ(stream.uniform(10, 2.0, 3.0), scaled(column(2, 1, 10), kTop31Bits, 2.0, 3.0));
    ASSERT_EQ(select(stream, 2), 0);
    EXPECT_EQ(stream.words(5), column(13, 2, 5));
    stream.skip(3 * 10);
    EXPECT_EQ(stream.words(5), column(28, 2, 5));
  }
}

TEST(QuasiRandomOutput, StepsByTheHighestDirectionNumbers) {
  const RandomDirections directions{1};
  for (const uint64_t place : {0x80000000 - 100, 0xFFFFFFFE - 200}) {
    Stream stream(QOX_BRNG_SOBOL, directions.seed());
    stream.skip(place);
    EXPECT_EQ(stream.words(200), directions.values(place, 200));
  }
}

TEST(QuasiRandomOutput, EndsAtTheLastIndex) {
  const RandomDirections directions{4};
  for (const int id : kQuasiRandomIds) {
    Stream stream(id, directions.seed());
    const uint64_t one = 1;
    EXPECT_EQ(__rudSkipAheadStreamEx(stream, 1, &one), -1004);
    EXPECT_EQ(stream.row().InitStream(QOX_RNG_INIT_SKIP_AHEAD, stream, 0, nullptr), -1003);
    EXPECT_EQ(stream.row().iGenerate(stream, -1, nullptr), 0);
    EXPECT_EQ(stream.row().iGenerate(stream, -2, nullptr), -1012);
    EXPECT_EQ(__rudSkipAheadStream(stream, 4 * 0xFFFFFFFEull), -1003);

    constexpr uint64_t kPlace = 4 * (0xFFFFFFF0ull - 1);
    stream.skip(kPlace);
    EXPECT_EQ(stream.row().iGenerate(stream, 16, nullptr), -1012);
    EXPECT_EQ(stream.words(15), directions.values(kPlace, 15));

    stream.skip(4 * 11 + 2);  // into the point with index 2^32 - 1
    const Words last = stream.state();
    EXPECT_EQ(last[0], 0xFFFFFFFF);
    EXPECT_EQ(stream.row().iGenerate(stream, 1, nullptr), -1012);
    EXPECT_EQ(select(stream, 0), -1002);
    EXPECT_EQ(stream.state(), last);
  }
}

// Under upward rounding the width of [-max, 2^-1022] overflows, and the draw is made again on the halves. It
// must leave the stream where one draw leaves it, also where the current point lies in a chunk.
TEST(QuasiRandomOutput, DrawAgainOnTheHalvesLeavesTheStreamWhereOneDrawDoes) {
  const auto on_halves = []<class T>(const Words& words, T a, T b) {
    std::fesetround(FE_UPWARD);
    std::vector<T> values = scaled(words, kTop31Bits, a / 2, b / 2);
    std::fesetround(FE_TONEAREST);
    for (T& x : values) x = std::clamp(2 * x, a, b);
    return values;
  };
  const auto draw = [](Stream& stream, int n, auto a, auto b) {
    std::fesetround(FE_UPWARD);
    const auto values = stream.uniform(n, a, b);
    std::fesetround(FE_TONEAREST);
    return values;
  };
  const struct {
    uint32_t dimension, selected;
  } cases[] = {{1, kEveryComponent}, {3, kEveryComponent}, {319, kEveryComponent}, {3, 1}};
  for (const int id : kQuasiRandomIds) {
    for (const auto [dimension, selected] : cases) {
      SCOPED_TRACE(testing::Message() << id << " " << dimension << " " << selected);
      const RandomDirections directions{dimension};
      Stream stream(id, directions.seed());
      stream.words(2);
      uint64_t place = 2, index = 2;  // the index in the selected component, which gave a value of point 1
      if (selected != kEveryComponent) {
        ASSERT_EQ(select(stream, selected), 0);
      }
      const auto next = [&](int n) {
        if (selected == kEveryComponent) return directions.values(std::exchange(place, place + n), n);
        return take(n, [&] { return directions.coordinate(index++, selected); });
      };
      for (const int n : {5, 1000}) {
        ASSERT_EQ(draw(stream, n, -DBL_MAX, 0x1p-1022), on_halves(next(n), -DBL_MAX, 0x1p-1022));
        ASSERT_EQ(draw(stream, n, -FLT_MAX, 0x1p-126f), on_halves(next(n), -FLT_MAX, 0x1p-126f));
      }
      EXPECT_EQ(stream.words(7), next(7));
    }
  }
}

// Only threads scale the whole word, so the results show which way a batch went.
void expect_batch(int id, uint32_t dimension, int points, uint32_t kept_bits) {
  const RandomDirections directions{dimension};
  Stream stream(id, directions.seed());
  stream.words(dimension - 2);
  Stream for_floats(stream), for_words(stream);
  const int whole = dimension * points, n = 2 + whole + 3;
  const Words words = directions.values(dimension - 2, n);
  const auto expected = [&]<class T>(T a, T b) {
    std::vector<T> values = scaled(words, kTop31Bits, a, b);
    std::copy_n(scaled(words, kept_bits, a, b).begin() + 2, whole, values.begin() + 2);
    return values;
  };
  EXPECT_TRUE(for_words.words(n) == words);
  EXPECT_TRUE(for_floats.uniform(n, 0.0f, 1.0f) == expected(0.0f, 1.0f));
  EXPECT_TRUE(stream.uniform(n, -1.0, 2.5) == expected(-1.0, 2.5));
  EXPECT_EQ(stream.words(dimension), directions.values(dimension - 2 + n, dimension));
}

TEST(QuasiRandomThreads, TakeLargeBatchesOnly) {
  threads(4);
  for (const int id : kQuasiRandomIds) expect_batch(id, 1003, 64, kAllBits);
  expect_batch(QOX_BRNG_SOBOL, 1003, 63, kTop31Bits);
  expect_batch(QOX_BRNG_SOBOL, 999, 64, kTop31Bits);
  expect_batch(QOX_BRNG_SOBOL, 32000, 1, kAllBits);
  threads(1);
  expect_batch(QOX_BRNG_SOBOL, 1003, 64, kTop31Bits);
}

// The workers are made by the first threaded batch, here under a flush mode; each batch then rounds and
// flushes as its caller does. The lower ends are subnormal, the steps normal.
TEST(QuasiRandomThreads, FollowTheCallersRoundingAndFlush) {
  threads(4);
  const RandomDirections directions{1003};
  const int n = 1003 * 64;
  const Words words = directions.values(0, n);
  const struct {
    int rounding;
    unsigned flush;
  } modes[] = {{FE_TONEAREST, 0x8040},
               {FE_TONEAREST, 0},
               {FE_UPWARD, 0},
               {FE_DOWNWARD, 0x8000},
               {FE_TOWARDZERO, 0x40}};
  const auto check = [&]<class T>(T a, T b) {
    fenv_t normal;
    std::fegetenv(&normal);
    for (const auto& [rounding, flush] : modes) {
      SCOPED_TRACE(testing::Message() << a << " " << rounding << " " << flush);
      Stream stream(QOX_BRNG_SOBOL, directions.seed());
      fenv_t mode = normal;
      mode.__mxcsr |= flush;
      std::fesetenv(&mode);
      std::fesetround(rounding);
      const std::vector<T> values = stream.uniform(n, a, b);
      std::vector<T> expected = scaled(words, kAllBits, a, b);
      std::fesetenv(&normal);
      for (T& x : expected) x = std::clamp(x, a, b);
      EXPECT_TRUE(values == expected);
    }
  };
  check(0x1p-1074, 0x1p-980);
  check(0x1p-149f, 0x1p-90f);
  check(-1.0, 2.5);
}

TEST(QuasiRandomThreads, AreNotNeeded) {
  threads(4);
  for (const char* name : {"qox_rud_serv_threader_get_num_threads_limit", "qox_rud_serv_threader_for"}) {
    const HiddenRoutine hidden(name);
    expect_batch(QOX_BRNG_SOBOL, 1003, 64, kTop31Bits);
  }
}

}  // namespace
}  // namespace qox::test
