// Inverses, distances, and pooled, partial and repaired matrices against their definitions.

#include <mpfr.h>
#include <xmmintrin.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

#include "statistics/summary/samples.hpp"
#include "statistics/summary/task.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class Covariance : public testing::Test {};
TYPED_TEST_SUITE(Covariance, Precisions);

Matrix some_covariance(int p) {
  return Scatter(normal_sample(p, 20 * p), [](int) { return 1.0; }).covariance();
}

// Every rounding, each with the caller's flushing of results, reading of operands as zero, both and neither.
constexpr std::array<unsigned, 16> kControls = {0x0000, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000,
                                                0xC000, 0xE000, 0x0040, 0x2040, 0x4040, 0x6040,
                                                0x8040, 0xA040, 0xC040, 0xE040};

// What `run` gives with MXCSR's rounding and flush bits set to `control`.
auto under(unsigned control, const auto& run) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr((saved & ~0xE040u) | control);
  const auto result = run();
  _mm_setcsr(saved);
  return result;
}

// The inverse of the full symmetric matrix as stored, by Gauss-Jordan with partial pivoting in 600 bits, and
// its condition number in the maximum norm; none for a singular matrix.
template <class T>
std::optional<Matrix> exact_inverse(int p, const std::vector<T>& a, long double* condition = nullptr) {
  std::vector<std::vector<__mpfr_struct>> m(p, std::vector<__mpfr_struct>(2 * p));
  MPFR_DECL_INIT(multiple, 600);
  MPFR_DECL_INIT(product, 600);
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < 2 * p; ++j) {
      mpfr_init2(&m[i][j], 600);
      mpfr_set_ld(&m[i][j], j < p ? a[std::max(i, j) + std::min(i, j) * p] : j - p == i, MPFR_RNDN);
    }
  }
  bool singular = false;
  for (int k = 0; k < p && !singular; ++k) {
    int pivot = k;
    for (int i = k + 1; i < p; ++i) pivot = mpfr_cmpabs(&m[i][k], &m[pivot][k]) > 0 ? i : pivot;
    singular = mpfr_zero_p(&m[pivot][k]);
    std::swap(m[pivot], m[k]);
    for (int i = 0; i < p && !singular; ++i) {
      if (i == k) continue;
      mpfr_div(multiple, &m[i][k], &m[k][k], MPFR_RNDN);
      for (int j = 0; j < 2 * p; ++j) {
        mpfr_mul(product, multiple, &m[k][j], MPFR_RNDN);
        mpfr_sub(&m[i][j], &m[i][j], product, MPFR_RNDN);
      }
    }
  }
  Matrix inverse(p, Vector(p));
  long double norm = 0, inverse_norm = 0;
  for (int i = 0; i < p; ++i) {
    long double row = 0, inverse_row = 0;
    for (int j = 0; j < p && !singular; ++j) {
      mpfr_div(product, &m[i][p + j], &m[i][i], MPFR_RNDN);
      inverse[i][j] = mpfr_get_ld(product, MPFR_RNDN);
      row += std::abs(static_cast<long double>(a[i + j * p]));
      inverse_row += std::abs(inverse[i][j]);
    }
    norm = std::max(norm, row);
    inverse_norm = std::max(inverse_norm, inverse_row);
    for (__mpfr_struct& element : m[i]) mpfr_clear(&element);
  }
  if (singular) return std::nullopt;
  if (condition) *condition = norm * inverse_norm;
  return inverse;
}

// How far the lower triangle of `a` lies from the exact inverse, in units of the condition number times the
// unit of T times its largest element. An element that is subnormal in both counts as right: the caller's
// flushing may take it.
template <class T>
long double error_in_units(int p, const std::vector<T>& a, const Matrix& inverse, long double condition) {
  long double largest = 0, error = 0;
  for (int j = 0; j < p; ++j) {
    for (int i = j; i < p; ++i) {
      largest = std::max(largest, std::abs(inverse[i][j]));
      const bool tiny = std::abs(inverse[i][j]) < std::numeric_limits<T>::min() &&
                        std::abs(a[i + j * p]) < std::numeric_limits<T>::min();
      if (!std::isfinite(a[i + j * p])) return kInf;
      if (!tiny) error = std::max(error, std::abs(a[i + j * p] - inverse[i][j]));
    }
  }
  return error / (condition * std::numeric_limits<T>::epsilon() / 2 * largest);
}

TYPED_TEST(Covariance, InverseFillsOneTriangleOrFails) {
  const auto invert = Job<TypeParam>::pick(__rudsInvCov, __ruddInvCov);
  for (const int p : {1, 2, 3, 4, 9}) {
    const Matrix cov = some_covariance(p), inverse = inverse_of(cov);
    auto a = stored_as<TypeParam>(cov, SS_MATRIX_FULL);
    ASSERT_EQ(invert(p, a.data()), SS_OK);
    const Matrix expected = make_matrix(p, [&](int i, int j) { return i <= j ? inverse[i][j] : cov[i][j]; });
    expect_near(a, stored_as(expected, SS_MATRIX_FULL), kTolerance<TypeParam>);
    for (const double element : {p == 1 ? 0.0 : 1.0, kNan}) {
      a.assign(p * p, element);
      EXPECT_EQ(invert(p, a.data()), -5041) << p;
    }
  }
  std::vector<TypeParam> tiny{0x1p-60, 0, 0, 0, 0x1p-60, 0, 0, 0, 0x1p-60};
  EXPECT_EQ(invert(3, tiny.data()), SS_OK);
  EXPECT_EQ(tiny[8], 0x1p60);
}

// Float matrices of ordinary scale are inverted in float: each element is the float adjugate times the float
// reciprocal of the float determinant, which differs from the same formula in double in the last bits.
TEST(CovarianceInverse, FloatClosedFormsRoundInFloat) {
  const struct {
    int p;
    std::vector<float> matrix, inverse;  // full storage; the inverse's lower triangle, column by column
  } cases[] = {
      {2, {1.1f, 0.3f, 0.3f, 0.8f}, {0x1.033d9p+0f, -0x1.84dc5ap-2f, 0x1.6474a6p+0f}},
      {3,
       {2.3f, 0.9f, -0.6f, 0.9f, 3.7f, 1.3f, -0.6f, 1.3f, 4.1f},
       {0x1.14a82cp-1f, -0x1.6ef5d8p-3f, 0x1.164c7ep-3f, 0x1.744be4p-2f, -0x1.21cabcp-3f, 0x1.3c0fe4p-2f}},
  };
  for (auto [p, a, inverse] : cases) {
    ASSERT_EQ(__rudsInvCov(p, a.data()), SS_OK) << p;
    for (int j = 0, k = 0; j < p; ++j) {
      for (int i = j; i < p; ++i, ++k) EXPECT_EQ(a[i + j * p], inverse[k]) << p << " " << i << j;
    }
  }
}

// Scaling a float matrix by a power of two scales every product in its float inverse alike, and so the
// inverse exactly, as long as that arithmetic stays in the normal range: up to the largest scales the float
// route takes (elements near 2^(+-126 / p), and for three variables a determinant below 2^126), in every
// rounding, with denormals flushed or not.
TEST(CovarianceInverse, FloatClosedFormsKeepTheirScale) {
  const struct {
    int p;
    std::vector<float> matrix;  // full storage
    std::vector<int> scales;    // binary exponents
  } cases[] = {
      {1, {1.1f}, {-125, -100, 100, 125}},
      {2, {1.1f, 0.3f, 0.3f, 0.8f}, {-61, -50, 50, 62}},
      {3, {2.3f, 0.9f, -0.6f, 0.9f, 3.7f, 1.3f, -0.6f, 1.3f, 4.1f}, {-41, 40}},
  };
  for (const auto& [p, matrix, scales] : cases) {
    for (const unsigned control : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u, 0xE040u}) {
      const unsigned saved = _mm_getcsr();
      _mm_setcsr(saved | control);
      std::vector<float> inverse = matrix;
      const int status = __rudsInvCov(p, inverse.data());
      std::vector<std::vector<float>> scaled;
      for (const int scale : scales) {
        scaled.push_back(matrix);
        for (float& element : scaled.back()) element = std::ldexp(element, scale);
        EXPECT_EQ(__rudsInvCov(p, scaled.back().data()), SS_OK);
      }
      _mm_setcsr(saved);
      ASSERT_EQ(status, SS_OK);
      for (size_t s = 0; s < scales.size(); ++s) {
        for (int j = 0; j < p; ++j) {
          for (int i = j; i < p; ++i) {
            EXPECT_EQ(scaled[s][i + j * p], std::ldexp(inverse[i + j * p], -scales[s]))
                << p << " " << i << j << ", scale 2^" << scales[s] << ", control " << std::hex << control;
          }
        }
      }
    }
  }
}

// Matrices of three variables whose float determinant has no certain sign. The first, v v' + w w' for integer
// vectors, is singular; its float determinant is 2^24 in every rounding, and stays positive and normal at
// scales from 2^-50 to 2^25, where the largest element nears 2^42: it must fail. The second is indefinite,
// with a determinant of -0.26 * 2^-126: under flushing, two sums of its terms that cancel into the subnormals
// are read as zero, and the float determinant becomes positive. It must get its own inverse.
TEST(CovarianceInverse, FloatRouteFailsWhereItsDeterminantHasNoCertainSign) {
  const std::vector<float> singular = {94925, 20420, 74585, 20420, 20896, 8460, 74585, 8460, 62089};
  const std::vector<float> cancelling = {0x1.a51238p-42f, 0x1.638acep-42f,  0x1.09c9p-42f,
                                         0x1.638acep-42f, -0x1.15190cp-42f, -0x1.f699f4p-42f,
                                         0x1.09c9p-42f,   -0x1.f699f4p-42f, -0x1.6cd3d6p-41f};
  std::vector<std::vector<float>> matrices;
  for (const int scale : {-50, -40, -20, 0, 25}) {
    matrices.push_back(singular);
    for (float& element : matrices.back()) element = std::ldexp(element, scale);
  }
  const Matrix inverse = *exact_inverse(3, cancelling);
  for (const unsigned control : kControls) {
    for (const auto& matrix : matrices) {
      std::vector<float> a = matrix;
      EXPECT_EQ(under(control, [&] { return __rudsInvCov(3, a.data()); }), -5041)
          << matrix[0] << ", control " << std::hex << control;
    }
    std::vector<float> a = cancelling;
    ASSERT_EQ(under(control, [&] { return __rudsInvCov(3, a.data()); }), SS_OK) << std::hex << control;
    for (int j = 0; j < 3; ++j) {
      for (int i = j; i < 3; ++i) EXPECT_NEAR(a[i + j * 3] / inverse[i][j], 1, 1e-5) << i << j << control;
    }
  }
}

// The closed forms of up to three variables meet determinants beyond the range of doubles, on definite
// and indefinite matrices alike, in every rounding. Rounded towards zero, terms beyond the range stop at the
// largest number, and on the nearly diagonal matrix their difference would fall in range.
TEST(CovarianceInverse, ClosedFormsHoldAtEveryScale) {
  std::vector<std::vector<long double>> scalings;  // of the variables; the matrix has their products
  for (const double s : {1e-150, 1e-80, 1e80, 1e150}) scalings.push_back({s, s});
  for (const double s : {1e-150, 1e-60, 1e-52, 1e52, 1e60, 1e150}) scalings.push_back({s, s, s});
  scalings.push_back({1e80, 1e80, 1e-80});
  // Two negative eigenvalues and one positive: a positive determinant under a negative diagonal.
  const Matrix indefinite = {{-2, 1, 0.5}, {1, -3, 0.25}, {0.5, 0.25, 4}};
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const auto& scale : scalings) {
      const int p = scale.size();
      const Matrix cov = some_covariance(p);
      const Matrix negative = make_matrix(p, [&](int i, int j) { return -cov[i][j]; });
      const Matrix nearly_diagonal = make_matrix(p, [](int i, int j) { return i == j ? 1 : 1.2e-6; });
      for (const Matrix& base : {cov, p == 2 ? negative : indefinite, nearly_diagonal}) {
        const Matrix inverse = inverse_of(base);
        std::vector<double> a = stored_as<double>(
            make_matrix(p, [&](int i, int j) { return base[i][j] * scale[i] * scale[j]; }), SS_MATRIX_FULL);
        std::fesetround(rounding);
        const int status = __ruddInvCov(p, a.data());
        std::fesetround(FE_TONEAREST);
        SCOPED_TRACE(testing::Message()
                     << p << " " << scale[0] << " " << base[0][1] << ", rounding " << rounding);
        ASSERT_EQ(status, SS_OK);
        for (int j = 0; j < p; ++j) {
          for (int i = j; i < p; ++i) {
            const long double expected = inverse[i][j] / scale[i] / scale[j];
            EXPECT_NEAR(a[i + j * p] / expected, 1, 1e-13) << i << j;
          }
        }
      }
    }
  }
}

// Variables scaled by 2^-500 and 2^500, with an element beside the diagonal of 2^-600: scaled back by one
// variable's shift and then the other's, it would pass through the subnormals. In every rounding and flush
// mode each element of the inverse keeps its bits but the last.
TEST(CovarianceInverse, ScalingBackKeepsElementsFarFromTheDiagonal) {
  const std::array<double, 2> diagonals = {0x1p-1000, 0x1p1000};
  for (const bool swapped : {false, true}) {
    const double a = diagonals[swapped], d = diagonals[!swapped], b = -0x1p-600;
    // The determinant is 1 - 2^-1200, so the inverse is (d, -b, a) within 2^-1199.
    const std::array<double, 3> inverse = {d, -b, a};
    for (const unsigned control : kControls) {
      std::vector<double> m = {a, b, b, d};
      ASSERT_EQ(under(control, [&] { return __ruddInvCov(2, m.data()); }), SS_OK)
          << swapped << " " << control;
      const std::array<double, 3> lower = {m[0], m[1], m[3]};
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(std::abs(lower[k] / inverse[k] - 1), 0x1p-52)
            << swapped << " " << k << " " << std::hex << control;
      }
    }
  }
}

// Diagonal matrices whose inverses the closed form gives exactly, zeros and their signs included; and one
// with a zero diagonal, which no scaling of the diagonal can bring near one.
TEST(CovarianceInverse, ClosedFormsKeepEverySignOfTheDiagonal) {
  const double big = 0x1.8p340;
  const struct {
    int p;
    std::vector<double> matrix, inverse;  // full storage; the inverse's lower triangle, column by column
    double tolerance;                     // relative
  } cases[] = {
      {2, {-0x1p512, 0, 0, -0x1p511}, {-0x1p-512, -0.0, -0x1p-511}, 0},
      {3, {-0x1p341, 0, 0, 0, -0x1p341, 0, 0, 0, 0x1p341}, {-0x1p-341, 0, 0, -0x1p-341, 0, 0x1p-341}, 0},
      {3, {0x1p-600, 0, 0, 0, -0x1p-300, 0, 0, 0, -0x1p-200}, {0x1p600, 0, 0, -0x1p300, 0, -0x1p200}, 0},
      {3,
       {0, big, big, big, 0, big, big, big, 0},
       {-0.5 / big, 0.5 / big, 0.5 / big, -0.5 / big, 0.5 / big, -0.5 / big},
       1e-15},
  };
  for (auto [p, a, inverse, tolerance] : cases) {
    ASSERT_EQ(__ruddInvCov(p, a.data()), SS_OK) << p << " " << a[0];
    for (int j = 0, k = 0; j < p; ++j) {
      for (int i = j; i < p; ++i, ++k) {
        const double element = a[i + j * p];
        if (inverse[k] == 0) {
          EXPECT_EQ(element, 0) << p << " " << a[0] << " " << i << j;
          EXPECT_EQ(std::signbit(element), std::signbit(inverse[k])) << p << " " << a[0] << " " << i << j;
        } else {
          EXPECT_LE(std::abs(element / inverse[k] - 1), tolerance) << p << " " << a[0] << " " << i << j;
        }
      }
    }
  }
}

// An indefinite matrix that can be inverted gets the closed form's inverse; a zero determinant fails.
TYPED_TEST(Covariance, InverseOfAnIndefiniteMatrixIsTheClosedForm) {
  using T = TypeParam;
  const auto invert = Job<T>::pick(__rudsInvCov, __ruddInvCov);
  const struct {
    int p;
    std::vector<T> matrix;        // full storage
    std::vector<double> inverse;  // the inverse's lower triangle, column by column
  } cases[] = {
      {1, {-2}, {-0.5}},
      {2, {1, 2, 2, 1}, {-1.0 / 3, 2.0 / 3, -1.0 / 3}},
      {3, {1, 0, 0, 0, -1, 0, 0, 0, 2}, {1, 0, 0, -1, 0, 0.5}},
  };
  for (auto [p, a, inverse] : cases) {
    ASSERT_EQ(invert(p, a.data()), SS_OK) << p;
    for (int j = 0, k = 0; j < p; ++j) {
      for (int i = j; i < p; ++i, ++k) {
        EXPECT_NEAR(a[i + j * p], inverse[k], std::numeric_limits<T>::epsilon()) << p << " " << i << j;
      }
    }
  }
  std::vector<T> singular = {1, 2, 0, 2, 4, 0, 0, 0, 1};
  EXPECT_EQ(invert(3, singular.data()), -5041);
}

// A matrix of three variables with two equal rows is singular as stored, though its determinant, formed with
// roundings, comes out as a few units of them: it fails in every rounding, in both precisions.
TYPED_TEST(Covariance, InverseOfAMatrixSingularAsStoredFails) {
  using T = TypeParam;
  const auto invert = Job<T>::pick(__rudsInvCov, __ruddInvCov);
  std::mt19937 random(11);
  std::uniform_real_distribution<T> uniform(0.1, 2);
  for (int n = 0; n < 200; ++n) {
    const T x = uniform(random), y = uniform(random), z = uniform(random);
    for (const unsigned control : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      std::vector<T> a = {x, x, y, x, x, y, y, y, z};
      EXPECT_EQ(under(control, [&] { return invert(3, a.data()); }), -5041) << x << " " << y << " " << z;
    }
  }
}

// A singular matrix, its first row 2^307 times its last, with a zero on the diagonal, so that no scaling
// of the diagonal serves: e e underflows to zero, and the determinant as it stands is that of the other
// terms.
TEST(CovarianceInverse, ZeroDiagonalWithAnUnderflowedTermFails) {
  const double a = 0x1.373e02471dab2p+378, b = -0x1.c75019a83e1f2p-353, c = 0x1.373e02471dab2p+71,
               e = -0x1.c75019a83e1f2p-660, f = 0x1.373e02471dab2p-236;
  for (const unsigned control : kControls) {
    std::vector<double> m = {a, b, c, b, 0, e, c, e, f};
    EXPECT_EQ(under(control, [&] { return __ruddInvCov(3, m.data()); }), -5041) << std::hex << control;
  }
}

// Matrices whose inverse lies beyond the range fail in every rounding and flush mode: rounded towards zero
// or downwards the reciprocals and products would stop at the largest number.
TEST(CovarianceInverse, InversesBeyondTheRangeFail) {
  const auto diagonal = [](int p, auto... values) {
    using T = std::common_type_t<decltype(values)...>;
    const std::vector<T> given = {values...};
    std::vector<T> a(p * p);
    for (int i = 0; i < p; ++i) a[i * (p + 1)] = given[i % given.size()];
    return a;
  };
  const std::vector<std::vector<double>> doubles = {
      diagonal(1, 0x1p-1030), diagonal(2, 0x1p-1000, 0x1p-1040), diagonal(3, 0x1p-600, 0x1p-600, 0x1p-1030),
      diagonal(4, 0x1p-1030), diagonal(5, 0x1p-1000, 0x1p-1040)};
  const std::vector<std::vector<float>> floats = {diagonal(1, 0x1p-140f), diagonal(2, 0x1p-60f, 0x1p-140f),
                                                  diagonal(4, 0x1p-140f), diagonal(6, 0x1p-120f, 0x1p-140f)};
  for (const unsigned control : kControls) {
    for (std::vector<double> a : doubles) {
      const int p = std::sqrt(a.size());
      EXPECT_EQ(under(control, [&] { return __ruddInvCov(p, a.data()); }), -5041) << p << " " << control;
    }
    for (std::vector<float> a : floats) {
      const int p = std::sqrt(a.size());
      EXPECT_EQ(under(control, [&] { return __rudsInvCov(p, a.data()); }), -5041) << p << " " << control;
    }
  }
}

// Matrices of ordinary condition whose closed form or factorisation meets subnormal products or sums, or
// with a zero diagonal element, or an element beside the diagonal far larger than it, a determinant beyond
// 2^1022, whose reciprocal is subnormal, or with a subnormal diagonal element, an element of the inverse
// near 1 that is subnormal where the diagonal is scaled: the caller's flushing of results or reading of
// operands as zero takes nothing from their inverse.
TEST(CovarianceInverse, FlushingTakesNothingFromTheInverse) {
  std::vector<std::vector<double>> doubles = {
      {0x1.5e49e393c8e87p-511, 0x1.a121d024a7955p-516, 0x1.a121d024a7955p-516, 0x1.5d7b43694bf9ep-511},
      {0, 0x1.fp+511, 0x1.fp+511, 0},
      {-0x1.6a1526c1e0ff2p-343, 0x1.335d92cd931c4p+551, 0x1.335d92cd931c4p+551, 0x1.6282eb3352bbp+424},
      {0x1.00a80277a9206p+2, 0x1.c6c42bf47843dp-1, -0x1.f19882cca3e78p+0, 0x1.c6c42bf47843dp-1,
       0x0.95cdd7cea912dp-1022, -0x1.ee08cd6a4f899p-1, -0x1.f19882cca3e78p+0, -0x1.ee08cd6a4f899p-1,
       0x1.118c9080f344bp+2},
      {0x1.74dd16d54d064p+340, 0x1.2376bd93b9d3p+340, -0x1.347580d3203cbp+340, 0x1.2376bd93b9d3p+340, 0,
       0x1.c5689d3377896p+340, -0x1.347580d3203cbp+340, 0x1.c5689d3377896p+340, -0x1.324178f7a5806p+340}};
  doubles.push_back(stored_as<double>(some_covariance(4), SS_MATRIX_FULL));
  for (double& element : doubles.back()) element = std::ldexp(element, -1020);
  const float a = 0x1.52ca2cp-42f, b = 0x1.6be48ep-42f, c = -0x1.6e77dap-41f, d = -0x1.3bc4a6p-41f,
              e = -0x1.3cb5f2p-42f, f = -0x1.68fc6ep-42f;
  std::vector<std::vector<float>> floats = {{a, b, c, b, d, e, c, e, f}};
  floats.push_back(stored_as<float>(some_covariance(4), SS_MATRIX_FULL));
  for (float& element : floats.back()) element = std::ldexp(element, -120);
  const auto check = [](const auto& matrix, const auto& invert) {
    const int p = std::sqrt(matrix.size());
    long double condition;
    const Matrix inverse = *exact_inverse(p, matrix, &condition);
    for (const unsigned control : kControls) {
      auto a = matrix;
      ASSERT_EQ(under(control, [&] { return invert(p, a.data()); }), SS_OK) << p << " " << control;
      EXPECT_LE(error_in_units(p, a, inverse, condition), 64) << p << ", control " << std::hex << control;
    }
  };
  for (const auto& matrix : doubles) check(matrix, __ruddInvCov);
  for (const auto& matrix : floats) check(matrix, __rudsInvCov);
}

// Matrices whose inverse has subnormal elements, or whose closed forms meet subnormal values of their own: a
// reciprocal (of one variable, or of a determinant beyond 2^1022 on a zero diagonal), an element scaled to
// near one, a tiny element beside the diagonal, a product of the diagonal that underflows; and four variables
// with variances far apart at both ends of the range, whose factorisation meets subnormal products that
// count. A caller that reads subnormal operands as zero but keeps subnormal results gets in every rounding
// the inverse, status and flags of a caller that flushes nothing, less the denormal flag, which its reading
// of operands never raises. Flushing results takes the subnormal reciprocal.
TEST(CovarianceInverse, ReadingOperandsAsZeroKeepsTheSubnormalsOfTheInverse) {
  const std::vector<std::vector<double>> doubles = {
      {0x1.6413c132a0e36p+1023},
      {0, 0x1.fp+511, 0x1.fp+511, 0},
      {0x1.73d2e6fafbcc8p-590, 0x1.c9059e575e10cp+76, 0x1.c9059e575e10cp+76, 0x1.676181c066abcp-901},
      {0x1.3ec5d21d349cbp+65, -0x1.80260d03efdcp-1003, -0x1.80260d03efdcp-1003, 0x1.ff35f2cb094ccp-1},
      {0x1.3888c6fca94aap-4, 0x1.b0435e24167e5p-1013, 0x1.8115065f8c073p-3, 0x1.b0435e24167e5p-1013,
       0x1.6088c2f149fa3p-1, 0x1.342ec5247a5abp-3, 0x1.8115065f8c073p-3, 0x1.342ec5247a5abp-3,
       0x1.586613d7ab223p-1},
      {0x1.d3ff74914879ap+607, -0x1.230637fdc7d15p+636, -0x1.973c77d2082b5p-1004, -0x1.230637fdc7d15p+636,
       0x1.5a75341abec83p+666, -0x1.58db8334d2debp+843, -0x1.973c77d2082b5p-1004, -0x1.58db8334d2debp+843,
       0x1.8170096b637a1p+1023},
      {0x1p-975, 0x1.8c730468a60bcp+17, -0x1.ec88e4b6d6047p-998, -0x1.f5abc0e1d806ep+13,
       0x1.8c730468a60bcp+17, 0x1p+1020, -0x1.4f3cfe5d7e2dep-1, 0x1.10c8bfdbba4p+1008,
       -0x1.ec88e4b6d6047p-998, -0x1.4f3cfe5d7e2dep-1, 0x1p-1012, 0x1.349dd042ea894p-5,
       -0x1.f5abc0e1d806ep+13, 0x1.10c8bfdbba4p+1008, 0x1.349dd042ea894p-5, 0x1p+1011}};
  const std::vector<std::vector<float>> floats = {
      {0, 1, 1, 0x1p-140f},
      {0x1.24918cp-74f, -0x1.0db3fcp+21f, 0x1.ff66a8p-102f, 0x1.7273a8p+5f, -0x1.0db3fcp+21f,
       0x1.b951d2p+121f, -0x1.99f162p-3f, 0x1.cf81f8p+102f, 0x1.ff66a8p-102f, -0x1.99f162p-3f,
       0x1.6ed586p-125f, 0x1.775d4cp-18f, 0x1.7273a8p+5f, 0x1.cf81f8p+102f, 0x1.775d4cp-18f,
       0x1.b6fbaap+93f}};
  const auto check = [](const auto& matrix, const auto& invert) {
    const int p = std::sqrt(matrix.size());
    for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      const auto run = [&](unsigned control) {
        auto a = matrix;
        const unsigned saved = _mm_getcsr();
        _mm_setcsr((saved & ~0xE07Fu) | control);
        const int status = invert(p, a.data());
        const unsigned flags = _mm_getcsr() & 0x3D;
        _mm_setcsr(saved);
        return std::tuple(status, a, flags);
      };
      const auto [status, inverse, flags] = run(rounding);
      ASSERT_EQ(status, SS_OK) << matrix[0];
      EXPECT_EQ(run(rounding | 0x0040), std::tuple(status, inverse, flags)) << matrix[0] << " " << rounding;
    }
  };
  for (const auto& matrix : doubles) check(matrix, __ruddInvCov);
  for (const auto& matrix : floats) check(matrix, __rudsInvCov);
  // 1 / a is 0x0.5c06662ab5bb6cc...p-1022.
  for (const unsigned control : kControls) {
    std::vector<double> a = doubles[0];
    ASSERT_EQ(under(control, [&] { return __ruddInvCov(1, a.data()); }), SS_OK) << std::hex << control;
    const bool lower = (control & 0x6000) == 0x2000 || (control & 0x6000) == 0x6000;
    EXPECT_EQ(a[0], control & 0x8000 ? 0
                    : lower          ? 0x0.5c06662ab5bb6p-1022
                                     : 0x0.5c06662ab5bb7p-1022)
        << std::hex << control;
  }
}

// Indefinite matrices whose elements beside the diagonal, scaled with it to near one, overflow in a term of
// the determinant. Rounded toward zero, or away from the infinity of its sign, the term stopped at the
// largest number instead and left a finite determinant and an inverse far off, with success. They fail in
// every rounding and flush mode, as rounding to nearest.
TEST(CovarianceInverse, ScaledFormsWhoseTermsOverflowFail) {
  const std::vector<std::vector<double>> doubles = {
      {0x1.3fb2a4b7062d2p-196, -0x1.2cc7498e9d8b6p+702, -0x1.2cc7498e9d8b6p+702, 0x1.e1bfc391530dcp+103},
      {0x1.b97c5df8613ecp+137, 0x1.1c25c29b2af36p+583, 0x1.bcd26ace90918p+598, 0x1.1c25c29b2af36p+583,
       0x1.9e0f4d7e239fp+24, -0x1.a190f22e2a806p+488, 0x1.bcd26ace90918p+598, -0x1.a190f22e2a806p+488,
       0x1.3028b9bd14b2ap+56},
      {0x1.8f1f3bdb2daa4p-877, -0x1.8f8773bed52ap-387, -0x1.7a9b0a1dae31ap-368, -0x1.8f8773bed52ap-387,
       0x1.c9a89aa6686cap-751, -0x1.1087cc230286ep-372, -0x1.7a9b0a1dae31ap-368, -0x1.1087cc230286ep-372,
       0x0.000000080b925p-1022}};
  for (const unsigned control : kControls) {
    for (std::vector<double> a : doubles) {
      const int p = std::sqrt(a.size());
      EXPECT_EQ(under(control, [&] { return __ruddInvCov(p, a.data()); }), -5041)
          << p << ", control " << std::hex << control;
    }
  }
}

// From one to six variables, definite and indefinite matrices at scales across the range and beyond, also
// with each variable at a scale of its own: in every rounding and flush mode, an inverse given with status 0
// is right within the accuracy of its method, in units of the condition number.
TYPED_TEST(Covariance, InverseIsRightOrFailsAcrossTheRange) {
  using T = TypeParam;
  const auto invert = Job<T>::pick(__rudsInvCov, __ruddInvCov);
  constexpr bool kDouble = Job<T>::kDouble;
  const std::vector<int> scales =
      kDouble ? std::vector<int>{-1090, -1060, -1040, -1024, -1000, -530, 0, 500, 1000, 1015, 1022}
              : std::vector<int>{-160, -140, -128, -120, -64, 0, 64, 120, 126};
  int inverted = 0, refused = 0;
  for (int p = 1; p <= 6; ++p) {
    const Matrix definite = some_covariance(p);
    const Matrix indefinite = make_matrix(p, [&](int i, int j) { return i == j ? 1.5 - 2 * (i % 2) : 0.5; });
    for (const int scale : scales) {
      for (const bool spread : {false, true}) {
        // Half the scale on one variable, the other half on the next, or the whole on each.
        const auto shift = [&](int i) { return spread ? (i % 2 ? scale : -scale / 4) / 2 : scale / 2; };
        for (const Matrix& base : {definite, indefinite}) {
          const auto matrix = stored_as<T>(
              make_matrix(p, [&](int i, int j) { return std::ldexp(base[i][j], shift(i) + shift(j)); }),
              SS_MATRIX_FULL);
          if (!std::ranges::all_of(matrix, [](T x) { return std::isfinite(x); })) continue;
          long double condition = 0;
          const std::optional<Matrix> inverse = exact_inverse(p, matrix, &condition);
          for (const unsigned control : kControls) {
            auto a = matrix;
            if (under(control, [&] { return invert(p, a.data()); }) != SS_OK) {
              ++refused;
              continue;
            }
            ++inverted;
            ASSERT_TRUE(inverse) << p << " " << scale << " " << spread << " " << control;
            EXPECT_LE(error_in_units(p, a, *inverse, condition), 256 * p)
                << p << ", scale " << scale << (spread ? " spread" : "") << ", control " << std::hex
                << control;
          }
        }
      }
    }
  }
  EXPECT_GT(inverted, refused);
}

// The closed forms give the written result wherever that arithmetic holds, its determinant subnormal or
// elements far apart in size included.
TEST(CovarianceInverse, ClosedFormsGiveTheWrittenResultWhereItHolds) {
  const auto written = []<class T>(int p, const std::vector<T>& m) {
    const T a = m[0], b = m[1], d = m[p + 1];
    if (p == 2) {
      const T r = 1 / (d * a - b * b);
      return std::vector<T>{d * r, -b * r, a * r};
    }
    const T c = m[2], e = m[5], f = m[8];
    const T r = 1 / ((a * d * f + 2 * c * (b * e)) - (c * c * d + (b * b * f + a * (e * e))));
    return std::vector<T>{(d * f - e * e) * r, (c * e - b * f) * r, (b * e - c * d) * r,
                          (a * f - c * c) * r, (b * c - a * e) * r, (a * d - b * b) * r};
  };
  const auto check = [&](int p, const auto& matrix, const auto& invert) {
    for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      auto a = matrix;
      const auto expected = under(rounding, [&] { return written(p, matrix); });
      ASSERT_EQ(under(rounding, [&] { return invert(p, a.data()); }), SS_OK);
      for (int j = 0, k = 0; j < p; ++j) {
        for (int i = j; i < p; ++i, ++k)
          EXPECT_EQ(a[i + j * p], expected[k]) << p << i << j << " " << rounding;
      }
    }
  };
  const double a = 0x1.b78a9eed8a32ap-512, b = 0x1.5e66a4a41f2b7p-516, d = 0x1.bf736e038b371p-512;
  check(2, std::vector<double>{a, b, b, d}, __ruddInvCov);
  check(2, std::vector<float>{0x1.ede968p+0f, 0, 0, 0x1.0090dep-64f}, __rudsInvCov);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(0.5f, 1);
  for (int n = 0; n < 20; ++n) {
    const float f = std::ldexp(uniform(random), -44), c = f * uniform(random) / 4,
                e = -f * uniform(random) / 4;
    const float diagonal = 1 + uniform(random), beside = uniform(random) / 4;
    check(3, std::vector<float>{diagonal, beside, c, beside, 2 * diagonal, e, c, e, f}, __rudsInvCov);
  }
}

TYPED_TEST(Covariance, RankTestLiftsOnlyASingularMatrix) {
  const auto test_rank = Job<TypeParam>::pick(__rudsTestCovRank, __ruddTestCovRank);
  const struct {
    int p;
    std::vector<TypeParam> matrix;
    int status;
    double last;
  } cases[] = {{2, {2, 1, 1, 2}, SS_OK, 2},
               {2, {1, 1, 1, 1}, SS_OK, 1.02},
               {2, {0, 0, 0, 0}, -4033, 0},
               {1, {-1}, -4033, -1},
               {1, {0}, SS_OK, 1000 * std::numeric_limits<TypeParam>::denorm_min()}};
  for (auto [p, matrix, status, last] : cases) {
    EXPECT_EQ(test_rank(p, matrix.data()), status);
    EXPECT_NEAR(matrix.back(), last, 1e-6 * std::abs(last));
  }
}

TYPED_TEST(Covariance, MahalanobisDistancesOfARange) {
  using T = TypeParam;
  const typename Job<T>::Integer first = 3, end = 40;
  for (const int p : {1, 5}) {
    const Sample sample = normal_sample(p, 50);
    const Scatter scatter(sample, [](int) { return 1.0; });
    const Matrix inverse = inverse_of(scatter.covariance());
    const Vector expected = distances_of(sample.part(first, end), scatter.mean, scatter.covariance());
    const std::vector<T> mean(scatter.mean.begin(), scatter.mean.end());

    for (const int layout : kLayouts) {
      for (const typename Job<T>::Integer buffer_count : {0, 2 * 37 * p}) {
        auto triangle = stored_as<T>(
            make_matrix(p, [&](int i, int j) { return i <= j ? inverse[i][j] : kNan; }), SS_MATRIX_FULL);
        std::vector<T> distances(end - first), buffer(buffer_count);
        Job<T> job(p, layout);
        job.observe(sample);
        auto& task = summary::task_of<T>(job.task());
        task.mah_first_obs = &first;
        task.mah_end_obs = &end;
        task.mah_mean = mean.data();
        task.mah_inv_cov = triangle.data();
        task.mah_distances = distances.data();
        task.mah_buffer = buffer.data();
        task.mah_buffer_count = &buffer_count;
        ASSERT_EQ(COMPUTE(job, MahDistance, 0, 0, nullptr), SS_OK);
        expect_near(distances, expected, kTolerance<T>);

        for (T& element : triangle) element = -element;
        ASSERT_EQ(COMPUTE(job, MahDistance, 0, 0, nullptr), SS_OK);
        EXPECT_EQ(distances, std::vector<T>(end - first, 0));
      }
    }
  }
}

// Groups 0, 3 and 300 have weight, 2 has members without any, and the other numbers are unused.
template <class T>
void check_pooled(int p, int n, bool weighted, int layout, int storage, double tolerance) {
  constexpr int kNumbers[] = {300, 0, 3, 0, 2};
  const auto number_of = [&](int i) { return kNumbers[i % (weighted ? 5 : 4)]; };
  Sample sample = normal_sample(p, n);
  std::vector<typename Job<T>::Integer> numbers, flags(301);
  for (int i = 0; i < n; ++i) {
    numbers.push_back(number_of(i));
    if (weighted) sample.weights.push_back(number_of(i) == 2 ? 0 : 0.5 * (i % 3));
  }
  flags[0] = flags[1] = flags[300] = 1;
  const auto scatter_of = [&](int number) {
    return Scatter(sample, [&](int i) {
      return number >= 0 && number != number_of(i) ? 0 : weighted ? sample.weights[i] : 1;
    });
  };
  const Scatter a = scatter_of(0), b = scatter_of(3), c = scatter_of(300);
  const Matrix pooled = make_matrix(p, [&](int i, int j) {
    return (a.products[i][j] + b.products[i][j] + c.products[i][j]) / (a.divisor + b.divisor + c.divisor);
  });

  Job<T> job(p, layout);
  job.observe(sample);
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  job.set_integers(SS_PARAM_GROUP_COV_INDICES, flags);
  const size_t size = stored_as(pooled, storage).size();
  job.add_vector(SS_PARAM_POOLED_MEAN);
  job.set_reals(SS_PARAM_POOLED_COV, std::vector<T>(size));
  job.set_reals(SS_PARAM_GROUP_MEANS, std::vector<T>(3 * p));
  job.set_reals(SS_PARAM_GROUP_COVS, std::vector<T>(3 * size));
  for (const int id : {SS_PARAM_POOLED_COV_STORAGE, SS_PARAM_GROUP_COV_STORAGE})
    job.set_integers(id, {storage});
  ASSERT_EQ(
      COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV | SS_EST_GROUP_COVS, SS_METHOD_1PASS, threads(3)),
      SS_OK);

  expect_near(job[SS_PARAM_POOLED_MEAN], scatter_of(-1).mean, tolerance);
  expect_near(job[SS_PARAM_POOLED_COV], stored_as(pooled, storage), tolerance);
  expect_near(job[SS_PARAM_GROUP_MEANS], a.mean, tolerance);
  expect_near(job[SS_PARAM_GROUP_MEANS], c.mean, tolerance, 2 * p);
  expect_near(job[SS_PARAM_GROUP_COVS], stored_as(a.covariance(), storage), tolerance);
  expect_near(job[SS_PARAM_GROUP_COVS], stored_as(c.covariance(), storage), tolerance, 2 * size);
  EXPECT_TRUE(std::isnan(job[SS_PARAM_GROUP_MEANS][p]) && std::isnan(job[SS_PARAM_GROUP_COVS][size]));

  const std::vector<T> on_threads = job[SS_PARAM_POOLED_COV];
  ASSERT_EQ(COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV, SS_METHOD_1PASS, threads(1)), SS_OK);
  EXPECT_EQ(job[SS_PARAM_POOLED_COV], on_threads);
}

TYPED_TEST(Covariance, PooledOverGroupsOnThreads) {
  constexpr double kTol = kTolerance<TypeParam>;
  check_pooled<TypeParam>(3, 100, false, SS_STORAGE_ROWS, SS_MATRIX_FULL, kTol);
  check_pooled<TypeParam>(11, 300, true, SS_STORAGE_COLS, SS_MATRIX_L_PACKED, kTol);
  check_pooled<TypeParam>(2, 200'001, false, SS_STORAGE_COLS, SS_MATRIX_FULL, 5 * kTol);
  check_pooled<TypeParam>(2, 200'001, true, SS_STORAGE_ROWS, SS_MATRIX_U_PACKED, 5 * kTol);
}

TYPED_TEST(Covariance, PooledPacksOnlyTheSelectedVariables) {
  constexpr TypeParam u = kUntouched;
  Job<TypeParam> job(3);
  job.observe({3, {0, 5, 0, 2, 5, 4}});
  job.set_integers(SS_PARAM_INDICES, {1, 0, 1});
  job.set_integers(SS_PARAM_GROUP_INDICES, {INT32_MAX, INT32_MAX});
  job.add_vector(SS_PARAM_POOLED_MEAN);
  for (const int storage : kStorages) {
    job.set_reals(SS_PARAM_POOLED_COV, std::vector(9, u));
    job.set_integers(SS_PARAM_POOLED_COV_STORAGE, {storage});
    ASSERT_EQ(COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV, SS_METHOD_1PASS, threads(1)), SS_OK);
    const std::vector<TypeParam> full{2, u, 4, u, u, u, 4, u, 8}, packed{2, 4, 8, u, u, u, u, u, u};
    EXPECT_EQ(job[SS_PARAM_POOLED_COV], storage == SS_MATRIX_FULL ? full : packed);
    EXPECT_EQ(job[SS_PARAM_POOLED_MEAN], (std::vector<TypeParam>{1, u, 2}));
  }
}

// Group 1's weights cancel: its own mean is sum(w x) / 0, infinite, and its covariance NaN, but its sums
// still move the pooled mean, which is sum(w x) / W over all observations; its products, about no mean, stay
// out of the pooled covariance.
TYPED_TEST(Covariance, PooledMeanKeepsAGroupWhoseWeightsCancel) {
  Job<TypeParam> job(2, SS_STORAGE_ROWS);
  job.observe({2, {1, 4, 2, 5, 3, 6, 10, 20, 50, 90, 7, 8}, {1, 1, 1, 1, -1, 1}});
  job.set_integers(SS_PARAM_GROUP_INDICES, {0, 0, 0, 1, 1, 0});
  job.set_integers(SS_PARAM_GROUP_COV_INDICES, {0, 1});
  job.add_vector(SS_PARAM_POOLED_MEAN);
  job.set_reals(SS_PARAM_POOLED_COV, std::vector<TypeParam>(4));
  job.set_reals(SS_PARAM_GROUP_MEANS, std::vector<TypeParam>(2));
  job.set_reals(SS_PARAM_GROUP_COVS, std::vector<TypeParam>(4));
  for (const int id : {SS_PARAM_POOLED_COV_STORAGE, SS_PARAM_GROUP_COV_STORAGE})
    job.set_integers(id, {SS_MATRIX_FULL});
  ASSERT_EQ(COMPUTE(job, PooledCovariance, SS_EST_POOLED_MEAN | SS_EST_POOLED_COV | SS_EST_GROUP_COVS,
                    SS_METHOD_1PASS, threads(1)),
            SS_OK);
  constexpr TypeParam kInfinity = std::numeric_limits<TypeParam>::infinity();
  EXPECT_EQ(job[SS_PARAM_GROUP_MEANS], (std::vector<TypeParam>{-kInfinity, -kInfinity}));
  for (const TypeParam element : job[SS_PARAM_GROUP_COVS]) EXPECT_TRUE(std::isnan(element));
  EXPECT_EQ(job[SS_PARAM_POOLED_MEAN], (std::vector<TypeParam>{-6.75, -11.75}));
  // Group 0 alone: the values 1, 2, 3, 7 and 4, 5, 6, 8.
  const double cov[] = {20.75 / 3, 13.25 / 3, 13.25 / 3, 8.75 / 3};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(job[SS_PARAM_POOLED_COV][k], cov[k], 1e-5);
}

// From 11 variables on the thread limit is asked before the group numbers are looked at, and the groups are
// accumulated, one ordered item each, even when no estimate is asked. Every thread the limit allows has a
// slot of sums and cross-products, however few the groups, and the pooled ones follow them in one block.
TYPED_TEST(Covariance, PooledAsksTheThreadLimitFirstAndAlwaysRunsItsGroups) {
  Job<TypeParam> job(11);
  job.observe(normal_sample(11, 30));
  std::vector<typename Job<TypeParam>::Integer> numbers(30);
  for (int i = 0; i < 30; ++i) numbers[i] = i % 2;
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  std::string calls;
  EXPECT_EQ(COMPUTE(job, PooledCovariance, 0, SS_METHOD_1PASS, recording_threads(calls, 8)), SS_OK);
  EXPECT_EQ(calls, "limit ordered(2,8) ");

  {
    constexpr int p = 12;
    Job<TypeParam> twelve(p);
    twelve.observe(normal_sample(p, 30));
    std::vector<typename Job<TypeParam>::Integer> with_gap(30);
    for (int i = 0; i < 30; ++i) with_gap[i] = std::array{0, 2, 3}[i % 3];
    twelve.set_integers(SS_PARAM_GROUP_INDICES, with_gap);
    twelve.set_integers(SS_PARAM_GROUP_COV_INDICES, {1, 1, 1, 1});
    twelve.add_vector(SS_PARAM_POOLED_MEAN);
    twelve.set_reals(SS_PARAM_POOLED_COV, std::vector<TypeParam>(p * p));
    twelve.set_integers(SS_PARAM_POOLED_COV_STORAGE, {SS_MATRIX_FULL});
    twelve.set_reals(SS_PARAM_GROUP_MEANS, std::vector<TypeParam>(4 * p));
    twelve.set_reals(SS_PARAM_GROUP_COVS, std::vector<TypeParam>(4 * p * p));
    twelve.set_integers(SS_PARAM_GROUP_COV_STORAGE, {SS_MATRIX_FULL});
    calls.clear();
    const AllocationWatch watch;
    EXPECT_EQ(COMPUTE(twelve, PooledCovariance, SS_EST_POOLED_COV | SS_EST_GROUP_COVS, SS_METHOD_1PASS,
                      recording_threads(calls, 64)),
              SS_OK);
    EXPECT_EQ(calls, "limit ordered(4,64) section(0) section(1) section(2) section(3) ");
    EXPECT_EQ(watch.largest_request(), (64 + 1) * (p + p * p) * sizeof(TypeParam));
  }

  numbers[7] = -1;
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  calls.clear();
  EXPECT_EQ(COMPUTE(job, PooledCovariance, 0, SS_METHOD_1PASS, recording_threads(calls, 8)),
            SS_ERROR_GROUP_INDICES);
  EXPECT_EQ(calls, "limit ");
}

Matrix correlations_of(const Matrix& cov) {
  return make_matrix(cov.size(), [&](int i, int j) {
    return i == j ? cov[i][i] : cov[i][j] / std::sqrt(cov[i][i] * cov[j][j]);
  });
}

TYPED_TEST(Covariance, PartialIsTheInverseOfABlockOfTheInverse) {
  const Matrix cov = some_covariance(6);
  constexpr int kKeptThenGiven[] = {1, 3, 5, 0, 4};
  const Matrix precision =
      inverse_of(make_matrix(5, [&](int i, int j) { return cov[kKeptThenGiven[i]][kKeptThenGiven[j]]; }));
  const Matrix partial = inverse_of(make_matrix(3, [&](int i, int j) { return precision[i][j]; }));

  for (const int id : {SS_PARAM_COV, SS_PARAM_COR}) {
    for (const int storage : kStorages) {
      Matrix given = id == SS_PARAM_COV ? cov : correlations_of(cov);
      if (storage == SS_MATRIX_FULL) given[3][1] = kNan;
      const int cov_storage = (storage + 1) % 3, cor_storage = (storage + 2) % 3;
      Job<TypeParam> job(6);
      job.set_reals(id, stored_as<TypeParam>(given, storage));
      job.set_integers(id + 1, {storage});
      // Roles are 32-bit values, also in a 64-bit task: the high half of the last one does not count.
      const auto one = static_cast<Job<TypeParam>::Integer>(Job<TypeParam>::kDouble ? 0x7'0000'0001 : 1);
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {-1, 1, 2, 1, -1, one});
      job.add_matrix(SS_PARAM_PARTIAL_COV, cov_storage);
      job.add_matrix(SS_PARAM_PARTIAL_COR, cor_storage);
      ASSERT_EQ(COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_METHOD_FAST),
                SS_OK);
      expect_near(job[SS_PARAM_PARTIAL_COV], stored_as(partial, cov_storage), kTolerance<TypeParam>);
      expect_near(job[SS_PARAM_PARTIAL_COR], stored_as(correlations_of(partial), cor_storage),
                  kTolerance<TypeParam>);
    }
  }
}

// Covariances s [[2, 1, 0.5], [1, 2, 0.5], [0.5, 0.5, 1]] leave s [[1.75, 0.75], [0.75, 1.75]] given the
// last variable, and a partial correlation of 3/7 at every scale, also where the product of the two partial
// variances leaves the range.
TYPED_TEST(Covariance, PartialCorrelationHoldsAtEveryScale) {
  using T = TypeParam;
  const double scales[] = {1e-300, 1e-160, 1e-154, 1e-40, 1e-30, 1e-20, 1, 1e20, 1e30, 1e154, 1e160, 1e200};
  for (const double scale : scales) {
    if (!Job<T>::kDouble && (scale < 1e-30 || scale > 1e30)) continue;
    SCOPED_TRACE(scale);
    Job<T> job(3);
    const T s = static_cast<T>(scale);
    job.set_reals(SS_PARAM_COV, {2 * s, s, s / 2, s, 2 * s, s / 2, s / 2, s / 2, s});
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, 1, -1});
    job.set_reals(SS_PARAM_PARTIAL_COV, std::vector<T>(4));
    job.set_integers(SS_PARAM_PARTIAL_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_reals(SS_PARAM_PARTIAL_COR, std::vector<T>(3));
    job.set_integers(SS_PARAM_PARTIAL_COR_STORAGE, {SS_MATRIX_L_PACKED});
    ASSERT_EQ(COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_METHOD_FAST),
              SS_OK);
    EXPECT_NEAR(job[SS_PARAM_PARTIAL_COR][1], 3.0 / 7, 4 * std::numeric_limits<T>::epsilon());
    EXPECT_EQ(job[SS_PARAM_PARTIAL_COR][0], job[SS_PARAM_PARTIAL_COV][0]);
  }
}

// Kept variances whose product underflows, one of them subnormal, or overflows, which under rounding towards
// zero or downwards stops at the largest number. A third variable, uncorrelated with both, leaves them as
// they are; the correlation keeps its value in every rounding.
TYPED_TEST(Covariance, PartialCorrelationOfVariancesAtTheEndsOfTheRange) {
  using T = TypeParam;
  struct Case {
    double variance, other, covariance;
  };
  const std::vector<Case> cases = Job<T>::kDouble
                                      ? std::vector<Case>{{4e-311, 2.6e-302, 5.6e-307}, {1e300, 1e300, 5e299}}
                                      : std::vector<Case>{{4e-42, 2.6e-33, 5.6e-38}, {1e30, 1e30, 5e29}};
  for (const Case& c : cases) {
    for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      SCOPED_TRACE(testing::Message() << c.variance << ", rounding " << rounding);
      Job<T> job(3);
      const T v = static_cast<T>(c.variance), w = static_cast<T>(c.other), r = static_cast<T>(c.covariance);
      job.set_reals(SS_PARAM_COV, {v, r, 0, r, w, 0, 0, 0, 1});
      job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, 1, -1});
      job.set_reals(SS_PARAM_PARTIAL_COR, std::vector<T>(4));
      job.set_integers(SS_PARAM_PARTIAL_COR_STORAGE, {SS_MATRIX_FULL});
      std::fesetround(rounding);
      const int status = COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COR, SS_METHOD_FAST);
      std::fesetround(FE_TONEAREST);
      ASSERT_EQ(status, SS_OK);
      const long double exact = r / std::sqrt(static_cast<long double>(v) * w);
      EXPECT_NEAR(job[SS_PARAM_PARTIAL_COR][1], exact, 4 * exact * std::numeric_limits<T>::epsilon());
    }
  }
}

// A conditioning variance near the bottom of the range, whose inverse overflows, leaves partial covariances
// of ordinary size: variances (1, 1, v) with correlations 0.5, 0.3 and -0.2. Where the caller
// flushes subnormals the block is not scaled, and the request fails rather than give an infinity.
TYPED_TEST(Covariance, PartialGivenATinyConditioningVariance) {
  using T = TypeParam;
  const double v = Job<T>::kDouble ? 0x1p-1060 : 0x1p-130, s = std::sqrt(v);
  const Matrix cov = {{1, 0.5, 0.3 * s}, {0.5, 1, -0.2 * s}, {0.3 * s, -0.2 * s, v}};
  const long double correlation = 0.56L / std::sqrt(0.91L * 0.96L);
  for (const unsigned control : kControls) {
    Job<T> job(3);
    job.set_reals(SS_PARAM_COV, stored_as<T>(cov, SS_MATRIX_FULL));
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, 1, -1});
    job.add_matrix(SS_PARAM_PARTIAL_COV, SS_MATRIX_L_PACKED);
    job.add_matrix(SS_PARAM_PARTIAL_COR, SS_MATRIX_FULL);
    const int status = under(control, [&] {
      return COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_METHOD_FAST);
    });
    if ((control & 0x8040u) != 0) {
      EXPECT_TRUE(status == SS_ERROR_PARTIAL_COV_FACTOR || status == SS_ERROR_PARTIAL_COV_INVERSE)
          << status << std::hex << " " << control;
      continue;
    }
    ASSERT_EQ(status, SS_OK) << std::hex << control;
    expect_near(job[SS_PARAM_PARTIAL_COV], std::vector<double>{0.91, 0.56, 0.96}, 4 * kTolerance<T> / 100);
    EXPECT_NEAR(job[SS_PARAM_PARTIAL_COR][1], correlation, 4 * kTolerance<T> / 100) << std::hex << control;
  }
}

// Under the caller's flushing a kept variance at the bottom of the normal range, whose partial variance
// is subnormal, keeps the block as it stands, which fails: scaled, the flushed products of the complement
// would leave the kept variance unchanged, 26 times too large, with success.
TEST(CovariancePartial, FlushedComplementFailsRatherThanKeepTheVariance) {
  const std::vector<float> given = {0x1.230392p-126f, 0x1.ce4668p-123f,  0x1.d9154p-130f,
                                    0x1.ce4668p-123f, 0x1.b70524p-117f,  -0x1.2f96dap-121f,
                                    0x1.d9154p-130f,  -0x1.2f96dap-121f, 0x1.23b658p-125f};
  for (const unsigned control : {0x8000u, 0xA000u, 0xC000u, 0xE000u}) {
    Job<float> job(3);
    job.set_reals(SS_PARAM_COV, given);
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -1, -1});
    job.add_matrix(SS_PARAM_PARTIAL_COV, SS_MATRIX_FULL);
    const int status =
        under(control, [&] { return COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV, SS_METHOD_FAST); });
    EXPECT_TRUE(status != SS_OK || job[SS_PARAM_PARTIAL_COV][0] < 0x1p-128) << std::hex << control;
  }
}

// Without a variable to keep or one to condition on, the request is refused before anything is allocated,
// and without an estimate it succeeds at once.
TYPED_TEST(Covariance, PartialJudgesTheSplitBeforeAllocating) {
  using Integer = Job<TypeParam>::Integer;
  constexpr uint64_t kBoth = SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR;
  const struct {
    std::vector<Integer> roles;
    uint64_t estimates;
    int status;
  } cases[] = {{{1, 1, 1}, kBoth, SS_ERROR_PARTIAL_COV_SPLIT},
               {{-1, 0, -1}, SS_EST_PARTIAL_COV, SS_ERROR_PARTIAL_COV_SPLIT},
               {{0, 2, -2}, SS_EST_PARTIAL_COR, SS_ERROR_PARTIAL_COV_SPLIT},
               {{1, -1, 0}, 0, SS_OK}};
  for (const auto& [roles, estimates, status] : cases) {
    Job<TypeParam> job(3);
    job.set_reals(SS_PARAM_COV, std::vector<TypeParam>(9, 1));
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, roles);
    job.add_matrix(SS_PARAM_PARTIAL_COV, SS_MATRIX_FULL);
    job.add_matrix(SS_PARAM_PARTIAL_COR, SS_MATRIX_L_PACKED);
    const AllocationWatch refusal(1);
    EXPECT_EQ(COMPUTE(job, PartialCovariance, estimates, SS_METHOD_FAST), status) << roles[0] << roles[2];
    EXPECT_EQ(refusal.requests(), 0);
  }
}

// One block holds the working matrices: m k + m m + k m elements, and k k more unless the first result asked
// for is full and holds S11 itself. The inverse of the conditioning block is completed from its triangle and
// taken by two general products, S12 S22^-1 and then S11 - (S12 S22^-1) S21. When the conditioning block is
// not definite, the first result keeps S11 as read and scaled to covariances, and no other is written.
TYPED_TEST(Covariance, PartialWorksInOneBlockAndInTheFirstFullResult) {
  using T = TypeParam;
  const std::string t = Job<T>::kDouble ? "d" : "s";
  const std::string factorisation = t + "potrf(u,3,3) ";
  const std::string complement = factorisation + t + "potri(u,3,3) " + t + "gemm(t,n,2,3,3,1,3,3,0,2) " + t +
                                 "gemm(n,n,2,2,3,-1,2,3,1,2) ";
  constexpr int kKept[] = {0, 2};  // of roles {1, -1, 1, -1, -1}: k = 2, m = 3
  const Matrix cov = some_covariance(5);
  const Vector s11 = stored_as(make_matrix(2, [&](int i, int j) { return cov[kKept[i]][kKept[j]]; }), 0);
  const struct {
    uint64_t estimates;
    int cov_storage, cor_storage;
    size_t elements;
  } cases[] = {{SS_EST_PARTIAL_COV, SS_MATRIX_FULL, SS_MATRIX_FULL, 21},
               {SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_MATRIX_FULL, SS_MATRIX_L_PACKED, 21},
               {SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_MATRIX_U_PACKED, SS_MATRIX_FULL, 25},
               {SS_EST_PARTIAL_COR, SS_MATRIX_U_PACKED, SS_MATRIX_FULL, 21},
               {SS_EST_PARTIAL_COR, SS_MATRIX_FULL, SS_MATRIX_L_PACKED, 25}};
  for (const auto& [estimates, cov_storage, cor_storage, elements] : cases) {
    for (const bool definite : {true, false}) {
      SCOPED_TRACE(testing::Message() << estimates << ' ' << cov_storage << cor_storage << definite);
      Matrix given = correlations_of(cov);
      if (!definite) given[1][3] = 2;
      Job<T> job(5);
      job.set_reals(SS_PARAM_COR, stored_as<T>(given, SS_MATRIX_U_PACKED));
      job.set_integers(SS_PARAM_COR_STORAGE, {SS_MATRIX_U_PACKED});
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -1, 1, -1, -1});
      job.add_matrix(SS_PARAM_PARTIAL_COV, cov_storage);
      job.add_matrix(SS_PARAM_PARTIAL_COR, cor_storage);
      const AllocationWatch watch;
      const LinearAlgebraCalls calls;
      ASSERT_EQ(COMPUTE(job, PartialCovariance, estimates, SS_METHOD_FAST),
                definite ? SS_OK : SS_ERROR_PARTIAL_COV_FACTOR);
      EXPECT_EQ(watch.first_requests(2), std::vector{elements * sizeof(T)});
      EXPECT_EQ(calls.recorded(), definite ? complement : factorisation);
      if (definite) continue;
      const int first = estimates & SS_EST_PARTIAL_COV ? SS_PARAM_PARTIAL_COV : SS_PARAM_PARTIAL_COR;
      for (const int id : {SS_PARAM_PARTIAL_COV, SS_PARAM_PARTIAL_COR}) {
        const bool holds_s11 = id == first && elements == 21;
        if (holds_s11) expect_near(job[id], s11, kTolerance<T>);
        const auto untouched = std::ranges::count(job[id], T{kUntouched});
        EXPECT_EQ(untouched, job[id].size() - (holds_s11 ? s11.size() : 0)) << id;
      }
    }
  }
}

// With correlations r s(i) s(j) for signs s, the eigenvalues are 1 + 3 r once and 1 - r three times. Raising
// the first to zero leaves r = -1/3. The given diagonal is not read.
TYPED_TEST(Covariance, RepairRaisesNegativeEigenvalues) {
  const auto matrix_of = [](long double r, long double diagonal) {
    return make_matrix(4, [=](int i, int j) { return i == j ? diagonal : (i == 1) == (j == 1) ? r : -r; });
  };
  for (const int storage : kStorages) {
    for (const int result_storage : kStorages) {
      for (const bool sound : {false, true}) {
        Job<TypeParam> job(4);
        job.set_reals(SS_PARAM_COR, stored_as<TypeParam>(matrix_of(sound ? 0.25 : -0.75, 9), storage));
        job.set_integers(SS_PARAM_COR_STORAGE, {storage});
        job.add_matrix(SS_PARAM_PARAM_COR, result_storage);
        const Vector expected = stored_as(matrix_of(sound ? 0.25 : -1.0L / 3, 1), result_storage);
        const int status = sound ? SS_UNCHANGED : SS_OK;
        ASSERT_EQ(COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL), status);
        expect_near(job[SS_PARAM_PARAM_COR], expected, kTolerance<TypeParam>);

        const std::vector<TypeParam> given = job[SS_PARAM_COR];
        job.pick(__rudsSSEditTask, __ruddSSEditTask)(job.task(), SS_PARAM_PARAM_COR,
                                                     job[SS_PARAM_COR].data());
        const bool fits = storage == SS_MATRIX_FULL || result_storage != SS_MATRIX_FULL;
        ASSERT_EQ(COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL), fits ? status : -4003);
        if (!fits || (sound && storage == result_storage)) {
          EXPECT_EQ(job[SS_PARAM_COR], given);
        } else {
          expect_near(job[SS_PARAM_COR], expected, kTolerance<TypeParam>);
        }
      }
    }
  }
}

// Whatever the given diagonal, in any storage, the status and result are those of the matrix with a unit
// diagonal that is returned: indefinite with r = -0.9, definite with r = 0.5 and with r = 0.
TYPED_TEST(Covariance, RepairDecidesOnTheUnitDiagonal) {
  const auto repaired = [](int storage, double r, double diagonal) {
    Job<TypeParam> job(3);
    const Matrix given = make_matrix(3, [=](int i, int j) { return i == j ? diagonal : r; });
    job.set_reals(SS_PARAM_COR, stored_as<TypeParam>(given, storage));
    job.set_integers(SS_PARAM_COR_STORAGE, {storage});
    job.add_matrix(SS_PARAM_PARAM_COR, storage);
    const int status = COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL);
    return std::pair(status, job[SS_PARAM_PARAM_COR]);
  };
  const struct {
    double r;
    int status;
  } cases[] = {{-0.9, SS_OK}, {0.5, SS_UNCHANGED}, {0, SS_UNCHANGED}};
  for (const int storage : kStorages) {
    for (const auto [r, status] : cases) {
      const auto unit = repaired(storage, r, 1);
      ASSERT_EQ(unit.first, status) << storage << ' ' << r;
      for (const double diagonal : {2.0, 1e-20, 0.0, -1.0}) {
        EXPECT_EQ(repaired(storage, r, diagonal), unit) << storage << ' ' << r << ' ' << diagonal;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
