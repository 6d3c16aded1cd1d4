// The core library's tridiagonal routines, through their forwarders.
#include <limits>

#include "problem.hpp"

namespace qox::test {
namespace {

// An aggregate, so that a test can replace one band or the size by a designated initialiser. The
// bands are handed to factor() and factor_and_solve() as writable, and solve() takes them as
// factor() left them, so tests that need the matrix again work on copies.
template <class T>
struct System {
  // The first row is not diagonally dominant.
  std::vector<T> dl = {1, -2, 0.5, 3};
  std::vector<T> d = {1, 7, -5, 6, 9};
  std::vector<T> du = {3, 1, 2, -1};
  int32_t n = 5;

  int32_t factor() {
    // No test expects 99, so a routine that never sets info is noticed.
    int32_t info = 99;
    pick<T>(sdttrfb_4kel, ddttrfb_4kel)(&n, dl.data(), d.data(), du.data(), &info);
    return info;
  }
  int32_t solve(T* b, int32_t nrhs, int32_t ldb, const char* trans = "N") const {
    int32_t info = 99;
    pick<T>(sdttrsb_4kel, ddttrsb_4kel)(trans, &n, &nrhs, dl.data(), d.data(), du.data(), b, &ldb, &info);
    return info;
  }
  int32_t factor_and_solve(T* b, int32_t nrhs, int32_t ldb) {
    int32_t info = 99;
    pick<T>(sdtsvb_4kel, ddtsvb_4kel)(&n, &nrhs, dl.data(), d.data(), du.data(), b, &ldb, &info);
    return info;
  }
};

template <class T>
using Tridiagonal = InBothPrecisions<T>;
TYPED_TEST_SUITE(Tridiagonal, Precisions);

TYPED_TEST(Tridiagonal, EveryRouteGivesTheSameSolution) {
  using T = TypeParam;
  // The leading dimension exceeds n = 5 by two, which leaves two rows of padding in each column
  // that the routines must not touch.
  constexpr int kColumns = 6, kLeading = 7;
  const System<T> a;
  std::vector<T> b(kColumns * kLeading);
  for (size_t k = 0; k < b.size(); ++k) b[k] = std::sin(T(k));

  System<T> factors = a;
  std::vector<T> x = b, together = b, singly = b;
  ASSERT_EQ(factors.factor(), 0);
  ASSERT_EQ(factors.solve(x.data(), kColumns, kLeading), 0);
  ASSERT_EQ(System<T>(a).factor_and_solve(together.data(), kColumns, kLeading), 0);
  for (int k = 0; k < kColumns * kLeading; ++k) {
    const int i = k % kLeading;
    if (i == 0) System<T>(a).factor_and_solve(&singly[k], 1, kLeading);
    if (i >= a.n) {
      EXPECT_EQ(x[k], b[k]);
      continue;
    }
    // The product of row i with the solution, taken from the unfactored matrix; x[k - 1] and x[k +
    // 1] are its neighbours within the column.
    const T row =
        (i > 0 ? a.dl[i - 1] * x[k - 1] : 0) + a.d[i] * x[k] + (i + 1 < a.n ? a.du[i] * x[k + 1] : 0);
    EXPECT_NEAR(row, b[k], 16 * std::numeric_limits<T>::epsilon());
  }
  // Compared exactly: the number of columns solved at once must not change even the rounding.
  EXPECT_EQ(together, x);
  EXPECT_EQ(singly, x);
}

TYPED_TEST(Tridiagonal, Info) {
  using S = System<TypeParam>;
  TypeParam b[5] = {};
  // Eliminating the first row leaves 3 - 1 * 3 / 1 = 0 as the second pivot, hence 2.
  EXPECT_EQ((S{.d = {1, 3, 1, 1, 1}}).factor(), 2);
  EXPECT_EQ((S{.d = {1, 3, 1, 1, 1}, .n = 2}).factor_and_solve(b, 1, 5), 2);
  // Here the bands go to solve() unfactored, so the zero at d[2] itself is the third pivot.
  EXPECT_EQ((S{.d = {1, 1, 0, 1, 1}}).solve(b, 1, 5), 3);
  EXPECT_EQ((S{.d = {NAN, 1, 1, 1, 1}}).factor(), 0);
  EXPECT_EQ((S{.n = 0}).factor_and_solve(nullptr, 1, 0), 0);
  EXPECT_LT((S{.n = -1}).factor(), 0);
  EXPECT_LT(S().factor_and_solve(b, -1, 5), 0);
  EXPECT_LT(S().factor_and_solve(b, 1, 4), 0);
  EXPECT_LT(S().solve(b, 1, 4), 0);
  EXPECT_LT(S().solve(b, 1, 5, "T"), 0);
}

}  // namespace
}  // namespace qox::test
