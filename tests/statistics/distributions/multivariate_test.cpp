/*
 * Checks the multivariate normal and multinomial generators, and the packed triangular multiply
 * against the full one. The normal test draws plain normals from an equally seeded stream, applies
 * mean and factor by hand and compares; another hides the multiply routine in a child process.
 * Multinomial tests mostly go through multinomial_rows, which checks the status and the row totals
 * before it hands the counts on, while those about statuses and errors call the generator
 * directly. Scripted uniforms decide exact outcomes, and fixed seeds make the statistical ones
 * repeatable.
 */
#include <cmath>
#include <numeric>
#include <random>

#include <qox/core.h>

#include "catalogue.hpp"
#include "scripted_stream.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

// Multiples of 0.25 are exact in float and double. Entry (1, 0) is 1.25 but (0, 1) is 0.5, so a
// transposed factor shows.
double factor_entry(int i, int j) { return 1 + 0.25 * i - 0.5 * j; }

// Full storage runs by rows, packed storage by columns of the lower triangle: for d = 3 the packed
// entries are (0,0), (1,0), (2,0), (1,1), (2,1), (2,2), or 1, 1.25, 1.5, 0.75, 1, 0.5.
template <class T>
std::vector<T> stored_factor(int d, int storage) {
  std::vector<T> t;
  for (int outer = 0; outer < d; ++outer)
    for (int inner = 0; inner < d; ++inner) {
      // The NaNs above the diagonal spoil the result if the generator reads a part of the matrix
      // that it must ignore.
      if (storage == QOX_RNG_FACTOR_FULL)
        t.push_back(inner <= outer ? factor_entry(outer, inner) : NAN);
      else if (inner == outer || (storage == QOX_RNG_FACTOR_PACKED && inner > outer))
        t.push_back(factor_entry(inner, outer));
    }
  return t;
}

template <class T>
void expect_transformed_normals(auto gaussian_mv, auto gaussian, int method, int d, int storage) {
  SCOPED_TRACE(testing::Message() << "dimension " << d << ", storage " << storage);
  constexpr int kVectors = 37;
  std::vector<T> mean(d), r(kVectors * d);
  std::iota(mean.begin(), mean.end(), 5);
  // The same seed and method give the same normals, so vector k of the result must come from z[k *
  // d] to z[k * d + d - 1].
  const std::vector<T> t = stored_factor<T>(d, storage),
                       z = sample(gaussian, method, twister(), kVectors * d, 0, 1);
  // A request for no vectors must succeed even with a null result pointer.
  ASSERT_EQ(gaussian_mv(method, twister(), 0, nullptr, d, storage, mean.data(), t.data()), 0);
  ASSERT_EQ(gaussian_mv(method, twister(), kVectors, r.data(), d, storage, mean.data(), t.data()), 0);
  for (int vector = 0; vector < kVectors; ++vector)
    for (int i = 0; i < d; ++i) {
      double expected = mean[i];
      for (int j = storage == QOX_RNG_FACTOR_DIAGONAL ? i : 0; j <= i; ++j)
        expected += factor_entry(i, j) * z[vector * d + j];
      ASSERT_NEAR(r[vector * d + i], expected, 100 * std::numeric_limits<T>::epsilon());
    }
}

TEST(GaussianMV, AppliesTheFactorInEveryStorage) {
  // d % 3 gives the methods 1, 0, 1 and 2 for these dimensions, so each of the three runs in each
  // storage.
  for (const int d : {1, 3, 10, 11})
    for (const int storage : {0, 1, 2}) {
      expect_transformed_normals<float>(_rudsRngGaussianMV, _rudsRngGaussian, d % 3, d, storage);
      expect_transformed_normals<double>(_ruddRngGaussianMV, _ruddRngGaussian, d % 3, d, storage);
    }
}

bool fails_without_packed_multiply() {
  const HiddenRoutine hidden("qox_blas_dptrmm");
  const double t[] = {2, 3, 4}, mean[] = {0, 0};
  const int32_t two = 2, one = 1;
  double r[] = {1, 1};
  // A multiply that ran would turn r[0] into 2 * 2 * 1 = 4, so a 1 shows that this call left r
  // alone.
  qox_blas4vyx_dptrmm("L", "L", "N", "N", &two, &one, t, t, r, &two);
  return r[0] == 1 && _ruddRngGaussianMV(0, twister(), 1, r, 2, QOX_RNG_FACTOR_PACKED, mean, t) == -2;
}

TEST(GaussianMV, FailsIfTheCoreLibraryLacksTheMultiply) {
  // In this style the child is a newly executed process, so hiding the routine does not touch the
  // other tests. It exits with 0 if the function returned true.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(!fails_without_packed_multiply()), testing::ExitedWithCode(0), "");
}

template <class T>
void expect_packed_like_full(auto full, auto packed) {
  const int32_t m = 3, n = 2, ldb = 4, lda = 3;
  const T alpha = 2, a[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // With ldb = 4 and three rows, each column ends in a 99 as padding. Whole vectors are compared,
  // so a write there by only one routine shows too.
  const std::vector<T> b = {1, -2, 3, 99, 4, 5, -6, 99};
  for (const std::string use : {"LUNN", "LLTU", "RUTN", "RLNN"}) {
    std::vector<T> triangle, by_full = b, by_packed = b;
    // b is 3 by 2, so the triangle has order 3 from the left and 2 from the right. Packed by
    // columns, the upper one of order 3 is 1, 4, 5, 7, 8, 9 and the lower one of order 2 is 1, 2,
    // 5.
    for (int order = use[0] == 'L' ? m : n, j = 0; j < order; ++j)
      for (int i = 0; i < order; ++i)
        if (use[1] == 'U' ? i <= j : i >= j) triangle.push_back(a[i + lda * j]);
    full(&use[0], &use[1], &use[2], &use[3], &m, &n, &alpha, a, &lda, by_full.data(), &ldb);
    packed(&use[0], &use[1], &use[2], &use[3], &m, &n, &alpha, triangle.data(), by_packed.data(), &ldb);
    // Without this, two routines that both did nothing would pass as equal.
    EXPECT_NE(by_full, b) << use;
    EXPECT_EQ(by_packed, by_full) << use;
  }
}

TEST(TriangularMultiply, PackedAgreesWithFull) {
  expect_packed_like_full<float>(qox_blas4vyx_strmm, qox_blas4vyx_sptrmm);
  expect_packed_like_full<double>(qox_blas4vyx_dtrmm, qox_blas4vyx_dptrmm);
}

using Probabilities = std::vector<double>;

// Rows may fall short of ntrial only where p sums below 1.
std::vector<int32_t> multinomial_rows(RudStreamState* stream, int n, int ntrial, const Probabilities& p) {
  std::vector<int32_t> r(n * p.size(), -1);
  EXPECT_EQ(_rudiRngMultinomial(0, stream, n, r.data(), ntrial, p.size(), p.data()), 0);
  const bool may_fall_short = std::reduce(p.begin(), p.end()) < 1;
  for (auto row = r.begin(); row != r.end(); row += p.size()) {
    // Summed in 64 bits, because wrong counts near INT32_MAX could overflow an int.
    const int64_t total = std::accumulate(row, row + p.size(), int64_t{0});
    EXPECT_TRUE(total == ntrial || (may_fall_short && total < ntrial)) << total;
  }
  return r;
}

TEST(Multinomial, RowsAreCompleteAndColumnsBinomial) {
  constexpr int kRows = 20'000;
  const std::pair<int, Probabilities> cases[] = {{7, {1}},
                                                 {2, {0.2, 0.3, 0.5}},
                                                 {2, Probabilities(32, 1.0 / 32)},
                                                 {100, {0.1, 0, 0.0004, 0.5, 0.399}},
                                                 {100'000'000, {0.2505, 0.7504}}};
  for (const auto& [ntrial, p] : cases) {
    const auto r = multinomial_rows(twister(), kRows, ntrial, p);
    for (size_t j = 0; j < p.size(); ++j) {
      const auto column = take<double>(kRows, [&, i = 0]() mutable { return r[i++ * p.size() + j]; });
      // The last two cases sum to 0.9994 and 1.0009, so the law takes each share of the sum:
      // 0.2505 becomes about 0.2503.
      const Law law = binomial_law(ntrial, p[j] / std::reduce(p.begin(), p.end()));
      // For 20,000 rows the bound is about 0.019.
      EXPECT_LT(distance(column, law.cdf), 2.7 / std::sqrt(kRows)) << ntrial << " trials, category " << j;
    }
  }
  // The checks inside multinomial_rows are the test here: with a sum of at least 1, each row must
  // total exactly INT32_MAX.
  multinomial_rows(twister(), 20, INT32_MAX, {0.5, 0.5005});
  multinomial_rows(twister(), 20, INT32_MAX, {1, 0});
}

// A uniform above the sum of p where that falls short of 1, or there a uniform of 0, adds to no category.
// Each of these rows is one trial, drawn from one uniform.
TEST(Multinomial, TrialsBeyondTheProbabilitiesAddToNoCategory) {
  Probabilities p(16);
  p[3] = 0.4995;
  p[9] = 0.5;
  const auto rows =
      multinomial_rows(ScriptedStream(script_of({0, 0.99951, 0.9995, 0x1p-60, 0.4996})), 5, 1, p);
  const auto count = [&](int row, int j) { return rows[16 * row + j]; };
  // The uniforms 0 and 0.99951 leave the first two rows empty. One equal to the sum, 0.9995, still
  // counts in category 9, as does 0.4996, just above p[3]; 2^-60 counts in category 3.
  EXPECT_EQ(std::reduce(rows.begin(), rows.begin() + 32), 0);
  EXPECT_EQ(count(2, 9), 1);
  EXPECT_EQ(count(3, 3), 1);
  EXPECT_EQ(count(4, 9), 1);

  // Where p sums to 1, 0 counts in the first category that can occur, so that every row is whole.
  p[3] = 0.5;
  EXPECT_EQ(multinomial_rows(ScriptedStream(script_of({0})), 1, 1, p)[3], 1);

  p = Probabilities(16);
  p[0] = 0.9995;
  const auto many = multinomial_rows(Stream(QOX_BRNG_MCG31, {7}), 200'000, 1, p);
  int empty = 0;
  for (size_t row = 0; row < many.size(); row += 16) empty += many[row] == 0;
  // 200,000 trials that miss with probability 0.0005 give 100 empty rows on average, with a
  // standard deviation of about 10, so the margin is four of them.
  EXPECT_NEAR(empty, 100, 40);
}

// The probabilities are taken as given, not scaled to a sum of 1: a uniform just above the first one goes to
// the second category, though the first's share of their sum would reach it.
TEST(Multinomial, TakesTheProbabilitiesAsGiven) {
  Probabilities p(32);
  p[0] = 0.5;
  p[1] = 0.4995;
  // The sum is 0.9995, and 0.5 / 0.9995 is about 0.50025, so scaled probabilities would put 0.5002
  // in the first category.
  const auto row = multinomial_rows(ScriptedStream(script_of({0.5002})), 1, 1, p);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 1);
}

// Rows drawn naively, rows completed by single trials and rows whose Poisson counts come out whole.
TEST(Multinomial, ReturnsTheStatusOfItsLastDraw) {
  const std::pair<int, Probabilities> cases[] = {
      {1, Probabilities(16, 1.0 / 16)}, {100, {0.1, 0, 0.0004, 0.5, 0.4}}, {2, {0.2, 0.3, 0.5}}};
  for (const auto& [ntrial, p] : cases) {
    CountingStream stream([engine = std::mt19937()]() mutable { return engine() * 0x1p-32; });
    std::vector<int32_t> r(200 * p.size());
    const int status = _rudiRngMultinomial(0, stream, 200, r.data(), ntrial, p.size(), p.data());
    // The stream's status grows by one with each draw, so only the status of the last draw equals
    // the total.
    EXPECT_EQ(status, stream.draws()) << ntrial;
  }
}

TEST(Multinomial, ReportsBadProbabilitiesAndFailures) {
  int32_t r[2] = {9, 9};
  Stream stream = twister();
  // In turn: no categories, a negative value, a NaN, and sums of 0.998 and 1.002. Sums of 0.999
  // and 1.0009 are accepted in other tests here.
  for (const Probabilities& p : {Probabilities{}, {-0.1, 1.1}, {NAN, 1}, {0.5, 0.498}, {0.5, 0.502}}) {
    EXPECT_EQ(_rudiRngMultinomial(0, stream, 1, r, 5, p.size(), p.data()), QOX_RNG_ERROR_BAD_PROBABILITIES);
    EXPECT_EQ(r[0], 9);
  }
  // With no trials the probabilities may be null, and the counts are still written as zeros.
  EXPECT_EQ(_rudiRngMultinomial(0, stream, 1, r, 0, 2, nullptr), 0);
  EXPECT_EQ(r[1], 0);

  const double p[] = {0.999, 0};
  fail_each_allocation(QOX_RNG_ERROR_NO_MEMORY,
                       [&] { return _rudiRngMultinomial(0, stream, 1, r, 5, 2, p); });
  // The script has two numbers for five trials, and its negative status must come back unchanged.
  EXPECT_EQ(_rudiRngMultinomial(0, ScriptedStream(script_of({0.1, 0.1})), 1, r, 5, 2, p), kScriptEnded);
}

}  // namespace
}  // namespace qox::test
