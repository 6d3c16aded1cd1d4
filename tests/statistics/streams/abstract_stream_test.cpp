#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "support/core_faults.hpp"
#include "support/streams.hpp"

namespace qox::test {
namespace {

// The source behind the callback: it counts upward, `batch` numbers a call.
struct Source {
  int batch = 4;
  int size = 0, maximum = 0;  // what the callback leaves in place of the ring's, where not 0
  uint32_t next = 0;
  std::vector<int> minimums;
  std::function<int(int& size, int& maximum)> misbehave;
} source;

template <class T>
int refill(RudStreamState*, int* size, void* buffer, int* minimum, int* maximum, int* index) {
  if (source.misbehave) return source.misbehave(*size, *maximum);
  source.minimums.push_back(*minimum);
  if (source.size) *size = source.size;
  if (source.maximum) *maximum = source.maximum;
  for (int i = 0; i < source.batch; ++i) static_cast<T*>(buffer)[(*index + i) % *size] = source.next++;
  return source.batch;
}

// The constructor of a stream of real numbers.
template <class T>
struct RealStream {
  static constexpr auto create = __ruddNewAbstractStream;
};
template <>
struct RealStream<float> {
  static constexpr auto create = __rudsNewAbstractStream;
};

class AbstractStream : public testing::Test {
 protected:
  AbstractStream() { source = {}; }

  void open(int size) {
    buffer.resize(size);
    ASSERT_EQ(__rudiNewAbstractStream(stream.handle(), size, buffer.data(), refill<uint32_t>), 0);
  }

  Words buffer;
  Stream stream;
};

TEST_F(AbstractStream, CallsBackOnlyForWhatIsMissing) {
  open(4);
  EXPECT_EQ(stream.words(10), (Words{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(stream.words(0), Words{});
  EXPECT_EQ(stream.words(2), (Words{10, 11}));
  EXPECT_EQ(source.minimums, (std::vector{4, 4, 2}));
}

TEST_F(AbstractStream, ServesPartialRefillsAroundTheRing) {
  open(13);
  source.batch = 9;
  Words all;
  for (const int n : {1, 5, 3, 30, 2, 9, 11}) append(all, stream.words(n));
  EXPECT_EQ(all, take(all.size(), [k = 0]() mutable { return k++; }));
}

// A callback may shrink the ring, or lower its maximum, or both, for the rest of a request. The numbers that
// it wrote beyond the request are served next, and never an entry that it did not write. Where a shrunk
// ring's numbers run past its end, those after the end are dropped, as the next request wraps at the buffer's
// own size.
TEST_F(AbstractStream, ServesOnlyWhatACallbackThatNarrowsTheRingWrote) {
  constexpr uint32_t kUnwritten = 99;
  const struct {
    int size, maximum;
    std::vector<std::pair<int, int>> batches_and_requests;
    Words expected;
  } cases[] = {{3, 3, {{3, 2}, {3, 2}, {3, 2}}, {0, 1, 2, 3, 4, 5}},
               {0, 3, {{3, 2}, {3, 2}, {3, 2}}, {0, 1, 2, 3, 4, 5}},
               {3, 3, {{2, 1}, {2, 2}, {2, 2}, {2, 3}}, {0, 1, 2, 3, 4, 5, 6, 7}},
               {3, 3, {{1, 1}, {3, 1}, {3, 3}}, {0, 1, 2, 4, 5}},
               {2, 0, {{2, 1}, {2, 2}, {2, 1}}, {0, 1, 2, 3}}};
  for (const auto& [size, maximum, steps, expected] : cases) {
    source = {};
    source.size = size;
    source.maximum = maximum;
    open(4);
    std::ranges::fill(buffer, kUnwritten);
    Words all;
    for (const auto& [batch, n] : steps) {
      source.batch = batch;
      append(all, stream.words(n));
    }
    EXPECT_EQ(all, expected) << size << " " << maximum;
    __rudDeleteStream(stream.handle());
  }
}

TEST_F(AbstractStream, MapsRealsAndRefusesOtherOutputs) {
  float floats[5];
  double doubles[5];
  Stream of_floats, of_doubles;
  ASSERT_EQ(__rudsNewAbstractStream(of_floats.handle(), 5, floats, -1, 29, refill<float>), 0);
  ASSERT_EQ(__ruddNewAbstractStream(of_doubles.handle(), 5, doubles, -1, 29, refill<double>), 0);
  int u = 0;
  EXPECT_EQ(of_floats.uniform(12, 5.f, 7.f), take<float>(12, [&] { return (u++ + 1) * (2.f / 30) + 5; }));
  EXPECT_EQ(of_doubles.uniform(12, 5., 7.), take<double>(12, [&] { return (u++ + 1) * (2. / 30) + 5; }));

  open(4);
  EXPECT_EQ(stream.row().sGenerate(stream, 1, nullptr, 0, 1), -1122);
  EXPECT_EQ(of_floats.row().dGenerate(of_floats, 1, nullptr, 0, 1), -1122);
  EXPECT_EQ(of_doubles.row().iGenerate(of_doubles, 1, nullptr), -1122);
  EXPECT_EQ(__rudSkipAheadStream(stream, 1), -1003);
}

TEST_F(AbstractStream, SurvivesABadCallback) {
  open(4);
  stream.words(2);
  const struct {
    int size, maximum, count, status;
  } cases[] = {{4, 4, 0, -1121}, {4, 4, -1, -1120}, {4, 4, 5, -1120}, {0, 0, 1, -1120},  {5, 4, 1, -1120},
               {3, 4, 4, -1120}, {4, 0, 0, -1121},  {5, 4, 0, -1121}, {-1, 4, 0, -1121}, {4, -1, 0, -1120}};
  for (const auto& bad : cases) {
    source.misbehave = [&](int& size, int& maximum) {
      size = bad.size;
      maximum = bad.maximum;
      return bad.count;
    };
    uint32_t r[3];
    EXPECT_EQ(__rudiBRngiAbstract(stream, 3, r), bad.status);
  }
  EXPECT_EQ(stream.words(2), (Words{2, 3}));
}

// Hands out the four numbers of `quarters<T>` over and over.
template <class T>
T quarters[4];
template <class T>
int refill_quarters(RudStreamState*, int* size, void* buffer, int*, int* maximum, int* index) {
  for (int k = 0; k < *maximum; ++k) static_cast<T*>(buffer)[(*index + k) % *size] = quarters<T>[k % 4];
  return *maximum;
}

// The caller's numbers lie at the quarters of its range, and each must land at that fraction of [a, b] under
// every rounding and flush mode. Under a directed rounding the width of the first two intervals overflows; a
// flush mode would take every number off the subnormal a = b. The ranges after the first make the scale of
// the map overflow or underflow, its differences subnormal or infinite, or the caller's numbers subnormal.
TEST_F(AbstractStream, MapsRealsInsideEveryIntervalUnderEveryRoundingAndFlush) {
  const auto check = [&]<class T>(T) {
    using Limits = std::numeric_limits<T>;
    constexpr T kMax = Limits::max(), kTiny = Limits::denorm_min(), kLeast = Limits::min();
    const T kNarrow = std::ldexp(T(1), Limits::min_exponent + 20),
            kWide = std::ldexp(T(1), Limits::max_exponent - 20);
    const struct {
      T low, step, high;
    } ranges[] = {{0, 1, 4},
                  {0, kTiny, 4 * kTiny},
                  {256 * kLeast, 256 * kTiny, 256 * kLeast + 1024 * kTiny},
                  {0, T(1) / 16, T(1) / 4},
                  {0, kNarrow, 4 * kNarrow},
                  {0, kWide, 4 * kWide},
                  {0, kMax / 4, kMax},
                  {-kMax, kMax / 2, kMax}};
    const std::pair<T, T> intervals[] = {{-kMax, kLeast}, {-kTiny, kMax}, {3 * kTiny, 3 * kTiny},
                                         {0, 1},          {-kMax, kMax},  {0, 1024 * kLeast}};
    fenv_t normal;
    std::fegetenv(&normal);
    for (const auto& range : ranges) {
      for (int k = 0; k < 4; ++k) quarters<T>[k] = k == 0 ? range.low : quarters<T>[k - 1] + range.step;
      for (const auto& [a, b] : intervals) {
        for (const int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
          for (const unsigned flush : {0u, 0x8000u, 0x40u}) {  // flush to zero, denormals are zero
            SCOPED_TRACE(testing::Message()
                         << "[" << range.low << ", " << range.high << ") onto [" << a << ", " << b
                         << "], rounding " << rounding << ", flush " << flush);
            T buffer[4];
            Stream reals;
            ASSERT_EQ(
                RealStream<T>::create(reals.handle(), 4, buffer, range.low, range.high, refill_quarters<T>),
                0);
            fenv_t mode = normal;
            mode.__mxcsr |= flush;
            std::fesetenv(&mode);
            std::fesetround(rounding);
            const std::vector<T> r = reals.uniform(4, a, b);
            std::fesetenv(&normal);
            for (int k = 0; k < 4; ++k) {
              ASSERT_TRUE(r[k] >= a && r[k] <= b) << k << ": " << r[k];
              if (a == b) continue;
              EXPECT_NEAR((r[k] / 2 - a / 2) / (b / 2 - a / 2), k / 4.0, 1e-6) << k;
            }
          }
        }
      }
    }
  };
  check(0.0f);
  check(0.0);
}

TEST_F(AbstractStream, CreationChecksItsArguments) {
  double data[1];
  const auto create = [](int n, double* values, double a, RudAbstractStreamCallback callback) {
    return __ruddNewAbstractStream(Stream().handle(), n, values, a, 1, callback);
  };
  EXPECT_EQ(create(0, data, 0, refill<double>), -3);
  EXPECT_EQ(create(1, data, 1, refill<double>), -3);
  EXPECT_EQ(create(1, nullptr, 0, refill<double>), -3);
  EXPECT_EQ(create(1, data, 0, nullptr), -3);
  fail_each_allocation(-4, [&] { return create(1, data, 0, refill<double>); });
}

// A negative size is taken, and then every refill fails, as no count lies between 0 and the maximum; a NaN
// end is taken, and gives NaNs.
TEST_F(AbstractStream, TakesANegativeSizeAndANaNEnd) {
  uint32_t words[1];
  ASSERT_EQ(__rudiNewAbstractStream(stream.handle(), -2, words, refill<uint32_t>), 0);
  for (const int count : {1, 0}) {
    source.misbehave = [=](int&, int&) { return count; };
    EXPECT_EQ(__rudiBRngiAbstract(stream, 1, words), -1120);
  }
  EXPECT_EQ(__rudiBRngiAbstract(stream, 0, words), 0);

  double doubles[4];
  Stream of_doubles;
  source = {};
  ASSERT_EQ(__ruddNewAbstractStream(of_doubles.handle(), 4, doubles, std::nan(""), 1, refill<double>), 0);
  for (const double x : of_doubles.uniform(3, 5.0, 7.0)) EXPECT_TRUE(std::isnan(x));
}

}  // namespace
}  // namespace qox::test
