/*
 * Checks the BLAS and LAPACK wrappers on matrices small enough to verify by hand, in float and
 * double, then hammers them from many threads. Matrices are column-major, so {1, 2, 3, 4} has the
 * rows (1, 3) and (2, 4). Within a test, later calls often work on what earlier ones left in the
 * same array.
 */
#include "common/linear_algebra.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <latch>
#include <thread>
#include <vector>

namespace qox::linear_algebra {
namespace {

template <class T>
class LinearAlgebra : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(LinearAlgebra, Precisions);

TYPED_TEST(LinearAlgebra, ProductsOfSmallIntegersAreExact) {
  using Matrix = std::array<TypeParam, 4>;
  const Matrix a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
  Matrix c = {};
  gemm('T', 'n', 2, 2, 2, 1, a.data(), 2, b.data(), 2, 0, c.data(), 2);
  EXPECT_EQ(c, (Matrix{17, 39, 23, 53}));
  // Only the upper triangle is read, so a stands for the rows (1, 3) and (3, 4), and its 2 is
  // ignored.
  symm('L', 'U', 2, 2, 1, a.data(), 2, b.data(), 2, 0, c.data(), 2);
  EXPECT_EQ(c, (Matrix{23, 39, 31, 53}));
  // Overwrites just the first column of c, with (23, 34). The update then subtracts (1, 2)(1, 2)^T
  // from the lower triangle, so the 31 above the diagonal survives.
  gemv('N', 2, 2, 1, a.data(), 2, b.data(), 1, 0, c.data(), 1);
  syr('L', 2, -1, a.data(), 1, c.data(), 2);
  EXPECT_EQ(c, (Matrix{22, 32, 31, 49}));
  c = b;
  trmm('L', 'L', 'N', 'N', 2, 2, 1, a.data(), 2, c.data(), 2);
  EXPECT_EQ(c, (Matrix{5, 34, 7, 46}));
}

TYPED_TEST(LinearAlgebra, FactorisationsReportFailedPivots) {
  using Matrix = std::array<TypeParam, 4>;
  Matrix a = {4, 2, 0, 5};
  ASSERT_EQ(potrf('L', 2, a.data(), 2), 0);
  Matrix factor = a;
  EXPECT_EQ(trtri('L', 'N', 2, factor.data(), 2), 0);
  EXPECT_EQ(factor, (Matrix{0.5, -0.25, 0, 0.5}));
  EXPECT_EQ(potri('L', 2, a.data(), 2), 0);
  EXPECT_EQ(a, (Matrix{0.3125, -0.125, 0, 0.25}));

  // The result is the 1-based index of the failed pivot: 1 - 2 * 2 = -3 in the first matrix, NaN
  // in the second.
  for (Matrix bad : {Matrix{1, 2, 0, 1}, Matrix{1, 0, 0, NAN}}) EXPECT_EQ(potrf('L', 2, bad.data(), 2), 2);
}

TYPED_TEST(LinearAlgebra, FullAndPackedEigenvaluesAgree) {
  TypeParam full[] = {2, 1, 1, 2}, packed[] = {2, 1, 2}, values[2][2], vectors[4], work[32];
  int64_t iwork[16] = {};
  EXPECT_EQ(syev('V', 'U', 2, full, 2, values[0], work, 32), 0);
  EXPECT_EQ(spevd('V', 'U', 2, packed, values[1], vectors, 2, work, 32, iwork, 16), 0);
  for (const auto& pair : values) {
    EXPECT_NEAR(pair[0], 1, 1e-6);
    EXPECT_NEAR(pair[1], 3, 1e-6);
  }
}

TEST(OpenBlas, ConcurrentCallsDoNotDisturbEachOther) {
  std::vector<std::jthread> team;
  for (int member = 1; member <= 8; ++member) {
    team.emplace_back([member] {
      constexpr int n = 16;
      std::vector<double> a(n * n, member), c(n * n);
      for (int round = 0; round < 2000; ++round) {
        syrk<Caller::kWorker>('U', 'N', n, n, 1, a.data(), n, 0, c.data(), n);
        // The last element lies on the diagonal, which the upper triangle includes. A failed
        // assertion leaves only this thread's lambda.
        ASSERT_EQ(c.back(), n * member * member);
      }
    });
  }
}

// OpenBLAS has work areas for 128 calls at once, and adds more in a way that is not safe between threads;
// callers beyond the limit of the core library must wait their turn.
TEST(OpenBlas, ConcurrentCallsBeyondItsThreadCountWaitTheirTurn) {
  constexpr int kCallers = 1000;
  // Declared before the team, whose destructor joins the threads, so the latch outlives its
  // waiters.
  std::latch ready(kCallers);
  std::vector<std::jthread> team;
  for (int member = 1; member <= kCallers; ++member) {
    team.emplace_back([member, &ready] {
      constexpr int n = 64;
      std::vector<double> a(n * n, member % 7), c(n * n);
      ready.arrive_and_wait();
      for (int round = 0; round < 20; ++round) {
        gemm('N', 'N', n, n, n, 1, a.data(), n, a.data(), n, 0, c.data(), n);
        ASSERT_EQ(c.back(), n * (member % 7) * (member % 7));
      }
    });
  }
}

TEST(OpenBlasDeathTest, AnIntegerThatDoesNotFitStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  double a = 1;
  // Cut to 32 bits, this leading dimension would be 0.
  EXPECT_DEATH(potrf('L', 1, &a, int64_t{1} << 32), "too large");
}

}  // namespace
}  // namespace qox::linear_algebra
