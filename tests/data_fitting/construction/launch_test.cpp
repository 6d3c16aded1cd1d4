// What the caller's threading table is asked to do.
#include "problem.hpp"

namespace qox::test {
namespace {

int64_t limit;
std::pair<int64_t, int64_t> launch;  // items and threads

// Runs the items backwards and spread over the thread indices, to show any dependence between them.
void record(int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
  launch = {items, threads};
  for (int64_t item = items - 1; item >= 0; --item) worker(item, item % threads, threads, context);
}

constexpr ThreadingOps kRecorder = {record, nullptr, nullptr, nullptr, [] { return limit; }};

TEST(Launch, ThresholdsAndItemCounts) {
  const struct {
    Kind kind;
    int64_t nx, ny, limit, items, threads;  // 0 items: no launch
  } cases[] = {
      {kLinear, 2, 63, 8, 0, 0},
      {kLinear, 4, 32, 3, 8, 3},
      {kLinear, 4097, 1, 8, 0, 0},
      {kLinear, 4098, 1, 8, 5, 5},
      {kLinear, 4098, 1, 0, 5, 1},
      {kNatural, 299, 8, 8, 0, 0},
      {kNatural, 300, 8, 8, 8, 8},
      {kNatural, 599, 9, 7, 0, 0},
      {kNatural, 600, 3, 7, 3, 3},
      {kNatural, 600, 5, 2, 5, 2},
      {kNatural, 600, 1, 8, 0, 0},
      {kNatural, 600, 3, -1, 0, 0},
      {kAkima, 511, 1, 8, 0, 0},
      {kAkima, 512, 1, 8, 1, 1},
      {kAkima, 5, 103, 0, 26, 1},
      {kAkima, 2053, 5, 8, 2, 2},
      {kAkima, 2054, 5, 3, 4, 3},
      {kBessel, 2051, 4, 8, 1, 1},
      {kBessel, 2052, 4, 8, 2, 2},
      {kHyman, 4, 128, 1, 32, 1},
      {kHermite, 3, 171, 2, 43, 2},
      {kHermite, 4099, 5, 8, 4, 4},
      {kDefaultCubic, 4099, 5, 8, 0, 0},
      // The largest limit gives no launch more threads than items.
      {kLinear, 4098, 1, INT32_MAX, 5, 5},
      {kNatural, 600, 3, INT32_MAX, 3, 3},
      {kAkima, 2054, 5, INT32_MAX, 4, 4},
      {kHermite, 3, 171, INT32_MAX, 43, 43},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind.name << " " << c.nx << " x " << c.ny << ", limit " << c.limit);
    Problem<double> recorded(c.kind, QOX_DF_BC_FREE_END, c.nx, c.ny), plain = recorded;
    limit = c.limit;
    launch = {};
    ASSERT_EQ(recorded.construct(&kRecorder), QOX_DF_OK);
    EXPECT_EQ(launch, std::pair(c.items, c.threads));
    plain.construct();
    EXPECT_TRUE(recorded.c == plain.c);
    for (const auto& function : plain.c) EXPECT_EQ(std::ranges::count(function, plain.kUnwritten), 0);
  }
}

}  // namespace
}  // namespace qox::test
