#include "statistics/summary/robust/covariance_inverse.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

#include <qox/summary.h>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"
#include "statistics/summary/diagonal_scaling.hpp"
#include "statistics/summary/overflow.hpp"

namespace qox::summary {
namespace {

template <class T>
int lift(int64_t p, T* a) {
  constexpr T kSafeEigenvalue = by_precision<T>(1e-6f, 1e-15);
  constexpr T kUsableEigenvalue = from_bits(Bits<T>{1000});  // 1000 times the smallest subnormal
  constexpr T kRidgeShare = by_precision<T>(0.01f, 0.01);
  if (p < 1) return SS_ERROR_DIM;
  if (p == 1) {
    if (!(a[0] >= -kUsableEigenvalue)) return SS_ERROR_RANK;
    if (a[0] <= 0) a[0] = kUsableEigenvalue;
    return SS_OK;
  }

  const Scratch<T> memory(5, p);
  if (!memory) return SS_ERROR_MEMORY;
  T* const eigenvalues = &memory[0];
  T* const diagonal = &memory[p];
  for (int64_t i = 0; i < p; ++i) diagonal[i] = a[i * (p + 1)];
  if (linear_algebra::syev('N', 'U', p, a, p, eigenvalues, &memory[2 * p], 3 * p) != 0) {
    return SS_ERROR_COV_EIGENVALUES;
  }
  for (int64_t i = 0; i < p; ++i) a[i * (p + 1)] = diagonal[i];
  if (eigenvalues[0] > kSafeEigenvalue) return SS_OK;

  const T* const usable =
      std::find_if(eigenvalues + 1, eigenvalues + p, [](T value) { return value >= kUsableEigenvalue; });
  if (usable == eigenvalues + p) return SS_ERROR_RANK;
  for (int64_t i = 0; i < p; ++i) a[i * (p + 1)] += kRidgeShare * *usable;
  return SS_OK;
}

// Which determinants of up to three variables are inverted. The exported routine inverts every matrix whose
// determinant is not zero and of certain sign, indefinite ones included, as the closed forms do. The
// library's own methods take Mahalanobis distances with the inverse, which reads a negative quadratic form as
// a distance of 0: with an indefinite inverse an observation far out along a direction of negative curvature
// would count as the nearest of all and never be an outlier (negative weights on three observations made
// outlier detection keep one 12 deviations out, with success). A covariance of nonnegative weights is
// positive semidefinite, and the rank test lifts one that is singular, so for them a determinant that is not
// positive fails, as the factorisation fails every matrix of four or more variables that is not positive
// definite.
enum class Determinants { kNonzero, kPositive };

bool accepted(double determinant, Determinants accept) {
  return determinant > 0 || (accept == Determinants::kNonzero && determinant < 0);
}

// Where the closed forms' own products and sums below the normal range are lost, and where the caller reads
// subnormal operands as zero. A caller that flushes results loses them, and where it also reads operands as
// zero a product that is kept is read as zero next; one that only reads operands as zero has the forms run
// with operands read as they are (see below), and loses none.
struct Flushing {
  bool results, operands;
};

Flushing flushing_of(uint32_t control) {
  return {(control & mxcsr::kFlushToZero) != 0, (control & mxcsr::kDenormalsAreZero) != 0};
}

// A caller that reads subnormal operands as zero but keeps subnormal results would have the closed forms read
// their own subnormal values as zero too: the reciprocal of a determinant, a difference of products, an
// element scaled to near one or back. The one-variable inverse 1 / a, for a just below 2^1024, is such a
// reciprocal, and came out as 0 instead of itself. For that caller the forms run with operands read as they
// are and the denormal exception masked, and the caller's word is put back with the flags raised inside, less
// the denormal flag: the caller's reading of operands never raises it. The caller's own subnormal elements
// still take the routes that rebuild them from their bits, so that only the forms' own values change.
class OperandsReadAsTheyAre {
 public:
  explicit OperandsReadAsTheyAre(uint32_t caller)
      : caller_(caller), loaded_((caller & mxcsr::kFlushDenormals) == mxcsr::kDenormalsAreZero) {
    if (loaded_) mxcsr::load((caller & ~mxcsr::kDenormalsAreZero) | kDenormalMask);
  }
  OperandsReadAsTheyAre(const OperandsReadAsTheyAre&) = delete;
  OperandsReadAsTheyAre& operator=(const OperandsReadAsTheyAre&) = delete;
  ~OperandsReadAsTheyAre() {
    asm volatile("" : : : "memory");
    if (loaded_) mxcsr::load(caller_ | (mxcsr::read() & mxcsr::kFlags & ~mxcsr::kDenormalFlag));
  }

 private:
  static constexpr uint32_t kDenormalMask = 0x0100;
  uint32_t caller_;
  bool loaded_;
};

// The closed forms' products and sums in double, and what the bottom of the range took from them. Under the
// caller's flushing a product or a sum below the normal range may have lost all of itself, which `flushed`
// tells. Otherwise a subnormal product keeps its value to a unit of 2^-1074, and `loss` counts those units,
// each times the magnitude of what the product is multiplied by next; a sum that falls below the normal range
// is exact. A product or sum that is not below the largest number may have overflowed, which `overflowed`
// tells: a rounding towards zero stops an overflow there.
class Tally {
 public:
  explicit Tally(bool flushing) : flushing_(flushing) {}

  double product(double x, double y, double& loss, double next = 1) {
    const double z = x * y;
    if (biased_exponent(z) == 0 && !is_zero(x) && !is_zero(y)) {
      flushed_ |= flushing_;
      loss += magnitude(next);
    }
    return in_range(z);
  }

  double sum(double x, double y) {
    const double z = x + y;
    flushed_ |= flushing_ && biased_exponent(z) == 0 && !(x == -y);
    return in_range(z);
  }

  double in_range(double z) {
    overflowed_ |= !below_largest(z);
    return z;
  }

  void take_operand(bool subnormal) { flushed_ |= subnormal; }
  bool flushed() const { return flushed_; }
  bool overflowed() const { return overflowed_; }

 private:
  bool flushing_, flushed_ = false, overflowed_ = false;
};

// The lower triangle of the adjugate, column by column, and the determinant, as the closed forms write them,
// with the tally of what the range took: the units lost to subnormal products in the determinant and in
// the adjugate. For three variables also the largest magnitude of the determinant's five terms.
struct Adjugate {
  std::array<double, 6> lower;
  double determinant;
  bool flushed, overflowed;
  double determinant_loss, adjugate_loss, largest_term;
};

template <class T>
Adjugate adjugate_of(int64_t p, const T* m, Flushing flushing) {
  Tally tally(flushing.results);
  // A subnormal double is read as zero where the caller asks for that; a float is widened from its bits.
  for (int64_t j = 0; std::is_same_v<T, double> && j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      tally.take_operand(flushing.operands && biased_exponent(m[i + j * p]) == 0 && !is_zero(m[i + j * p]));
    }
  }
  double determinant_loss = 0, adjugate_loss = 0;
  const double a = widened(m[0]);
  if (p == 1) return {{1}, a, tally.flushed(), false, 0, 0, 0};
  const auto term = [&](double x, double y, double next = 1) {
    return tally.product(x, y, determinant_loss, next);
  };
  const double b = widened(m[1]), d = widened(m[p + 1]);
  if (p == 2) {
    const double determinant = tally.sum(term(d, a), -term(b, b));
    return {{d, -b, a}, determinant, tally.flushed(), tally.overflowed(), determinant_loss, 0, 0};
  }
  const double c = widened(m[2]), e = widened(m[5]), f = widened(m[8]);
  const double twice_c = tally.in_range(2 * c);
  const std::array terms = {term(term(a, d, f), f), term(twice_c, term(b, e, twice_c)),
                            term(term(c, c, d), d), term(term(b, b, f), f), term(a, term(e, e, a))};
  const double first = tally.sum(terms[0], terms[1]);
  const double second = tally.sum(terms[2], tally.sum(terms[3], terms[4]));
  // Compared on the bits, which raises no flag for a subnormal term.
  const double largest_term =
      magnitude(std::ranges::max(terms, {}, [](double term) { return to_bits(magnitude(term)); }));
  const auto minor = [&](double x, double y, double z, double w) {
    return tally.sum(tally.product(x, y, adjugate_loss), -tally.product(z, w, adjugate_loss));
  };
  const std::array<double, 6> lower = {minor(d, f, e, e), minor(c, e, b, f), minor(b, e, c, d),
                                       minor(a, f, c, c), minor(b, c, a, e), minor(a, d, b, b)};
  const double determinant = tally.sum(first, -second);
  return {lower,         determinant, tally.flushed(), tally.overflowed(), determinant_loss,
          adjugate_loss, largest_term};
}

// An element of the inverse, formed in double, that is stored only where T holds it: it is finite, and a
// float one lies below 2^128, from where the conversion would give the largest float under a rounding towards
// zero. The caller gives an infinity for one that left the range of doubles.
template <class T>
int store_lower(int64_t p, T* a, const auto& element) {
  std::array<T, 6> inverse;
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i, ++k) {
      const double value = element(k, i, j);
      if (!is_finite(value)) return SS_ERROR_COV_FACTOR;
      if (std::is_same_v<T, float> && !is_zero(value) &&
          exponent_of(value) >= std::numeric_limits<float>::max_exponent) {
        return SS_ERROR_COV_FACTOR;
      }
      inverse[k] = static_cast<T>(value);
      if (!is_finite(inverse[k])) return SS_ERROR_COV_FACTOR;
    }
  }
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) a[i + j * p] = inverse[k++];
  }
  return SS_OK;
}

constexpr double kLeastDeterminant = 0x1p-1024;

// Whether |x| >= 2^-1024, compared on the bits: a subnormal operand of a comparison raises the denormal flag.
bool at_least_least_determinant(double x) { return to_bits(magnitude(x)) >= to_bits(kLeastDeterminant); }

// Whether the determinant of three variables has a certain sign, and so is not the rounding of a zero one.
// Its five terms carry two roundings each and the sums three more, in all below 4.0001 eps T + eps |det| with
// eps = 2^-53 and T, the sum of the terms' magnitudes, at most five times the largest; so the sign is certain
// where |det| exceeds 2^-48.6 of the largest term, which a binary exponent no more than 47 below the
// largest's assures. Otherwise a matrix that is singular as stored, with two equal rows say, gives a
// determinant of rounding errors, of either sign, and an inverse of them with success. The library's own
// methods, which take positive determinants only, meet such matrices lifted by the rank test, and keep
// every positive one. Compared on exponents, which raises no flag. Fewer variables need no test: the two
// products of two are rounded monotonically, and equal where the exact ones are.
bool determinant_certain(const Adjugate& adjugate) {
  return adjugate.largest_term == 0 ||
         (!is_zero(adjugate.determinant) &&
          exponent_of(adjugate.determinant) >= exponent_of(adjugate.largest_term) - 47);
}

bool accepted(const Adjugate& adjugate, Determinants accept) {
  return accepted(adjugate.determinant, accept) &&
         (accept == Determinants::kPositive || determinant_certain(adjugate));
}

// x y, or an infinity where it left the range of doubles: a rounding towards zero stops an overflow at the
// largest number, which the product of x / 2 tells apart.
double product_in_range(double x, double y) {
  const double z = x * y;
  return overflowed(z, [&] { return x * 0.5 * y; }) ? kInfinity<double> : z;
}

// The lower triangle of the inverse scaled by 1 / determinant, as the closed forms write it, unless the
// determinant is not accepted or not finite, or an element leaves the range. From 2^-1024 down the
// reciprocal passes 2^1024, which no rounding gives.
template <class T>
int store_closed_form(int64_t p, T* a, const Adjugate& adjugate, Determinants accept) {
  if (!accepted(adjugate, accept) || is_infinite(adjugate.determinant) ||
      !at_least_least_determinant(adjugate.determinant)) {
    return SS_ERROR_COV_FACTOR;
  }
  // Above 2^1022, which only matrices that no scaling serves bring here, the reciprocal would fall below the
  // normal range and keep fewer bits, or none where the caller flushes results, though the elements that it
  // scales may be normal: [[0, b], [b, 0]] with b = 1.9 * 2^511 had an inverse of zeros there. Such a
  // determinant is divided by 2^64 first, and each element multiplied by 2^-64 last. One variable's inverse
  // is the reciprocal itself.
  const bool large = p > 1 && magnitude(adjugate.determinant) > 0x1p1022;
  const double scale = 1 / (large ? adjugate.determinant * 0x1p-64 : adjugate.determinant);
  return store_lower(p, a, [&](int64_t k, int64_t, int64_t) {
    const double element = product_in_range(adjugate.lower[k], scale);
    return large ? element * 0x1p-64 : element;
  });
}

// x 2^-k, in one rounding. Scaled by one variable's shift and then the other's, an element could pass
// through the subnormals on its way to a normal result and lose bits there, or all of them: 2^-600 beside
// diagonal elements of 2^-1000 and 2^1000 came back as 0, and as 2^-574 rounded upwards. Scaled by the sum,
// in two factors of one sign, it stays between x and its result; and where the result is subnormal, x is
// first brought exactly to the least normal exponent, so that the last factor alone rounds.
double scaled_back(double x, int k) {
  constexpr int kLeastNormal = std::numeric_limits<double>::min_exponent - 1;
  if (is_zero(x) || biased_exponent(x) == 0 || exponent_of(x) - k >= kLeastNormal) return scaled_down(x, k);
  const int to_least = exponent_of(x) - kLeastNormal;
  return scaled_down(x, to_least) * power_of_two<double>(to_least - k);
}

// Where the closed form would leave the range or lose to flushing, it is applied to D A D instead, D =
// diag(2^-k_i) bringing the magnitude of the diagonal to [1, 4), and the inverse is D (D A D)^-1 D, which
// changes no bit where nothing under- or overflows. An element whose scaling back passes the largest exponent
// has no value in range, and fails. A zero diagonal gives no scale to take, and an indefinite matrix may have
// off-diagonal elements that the scaling carries out of range; those keep the closed form as it stands where
// its arithmetic kept what it formed (`kept`), and fail elsewhere: with a zero diagonal element, a product of
// two others that underflowed to zero gave a singular matrix a determinant of the rest, and an inverse.
template <class T>
int invert_equilibrated(int64_t p, T* a, const Adjugate& unscaled, bool kept, Determinants accept) {
  const auto as_it_stands = [&] {
    return kept ? store_closed_form(p, a, unscaled, accept) : SS_ERROR_COV_FACTOR;
  };
  std::array<int, 3> shifts;
  std::array<double, 9> scaled;
  for (int64_t i = 0; i < p; ++i) {
    const double diagonal = widened(a[i * (p + 1)]);
    if (is_zero(diagonal) || !is_finite(diagonal)) return as_it_stands();
    shifts[i] = half_exponent(diagonal);
  }
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      scaled[i + j * p] = scaled_exactly(widened(a[i + j * p]), shifts[i] + shifts[j]);
    }
  }
  // Scaled, a positive definite matrix has elements below 4, far above what flushing may take from them. An
  // indefinite one may overflow there, and rounded toward zero, or away from the infinity of its sign, a term
  // stops at the largest number: 2^150 beside diagonal elements of 2^-590 and 2^-901 then gave a finite
  // determinant of the largest number and an inverse hundreds of binary orders off, with success. What
  // overflowed goes as an infinity does.
  const Adjugate adjugate = adjugate_of(p, scaled.data(), Flushing{});
  if (adjugate.overflowed || !is_finite(adjugate.determinant) ||
      !std::ranges::all_of(adjugate.lower, is_finite<double>)) {
    return as_it_stands();
  }
  if (!accepted(adjugate, accept)) return SS_ERROR_COV_FACTOR;
  // Above 2^1022 the reciprocal would fall below the normal range, as in the closed form above, and under
  // the caller's flushing make the inverse zeros: it is taken of the determinant divided by 2^64, and each
  // element scaled back by 2^64 more.
  const bool large = magnitude(adjugate.determinant) > 0x1p1022;
  const double reciprocal = 1 / (large ? adjugate.determinant * 0x1p-64 : adjugate.determinant);
  // A scaled element below the normal range has lost bits, or all of them to the caller's flushing, though
  // scaled back up it may be a normal number: beside a subnormal diagonal element an element of the inverse
  // near 40 came out as 0 with success under flushing. There the adjugate's element and the reciprocal are
  // each scaled up by half the way first, exactly where both stay normal, and multiplied in one rounding.
  const auto normal_when_scaled = [](double x, int k) {
    constexpr int kLeastNormal = std::numeric_limits<double>::min_exponent - 1;
    return exponent_of(x) - k >= kLeastNormal && !overflows_when_scaled(x, k);
  };
  return store_lower(p, a, [&](int64_t k, int64_t i, int64_t j) {
    const int shift = shifts[i] + shifts[j] + (large ? 64 : 0);
    const double minor = adjugate.lower[k];
    const double element = product_in_range(minor, reciprocal);
    const int half = shift / 2;
    if (biased_exponent(element) == 0 && shift < 0 && biased_exponent(minor) != 0 &&
        normal_when_scaled(minor, half) && normal_when_scaled(reciprocal, shift - half)) [[unlikely]] {
      return product_in_range(scaled_down(minor, half), scaled_down(reciprocal, shift - half));
    }
    if (is_finite(element) && !is_zero(element) && overflows_when_scaled(element, shift)) {
      return kInfinity<double>;
    }
    return scaled_back(element, shift);
  });
}

// The sum of the magnitudes of the terms, in double and exact, so that it raises no flag: each magnitude is
// taken as at least 2^-26 of the largest, which makes every addend a multiple of 2^-49 of the largest's power
// of two and their sum, below 2^4 of it, a number of 53 bits. That raises the sum by at most 5 * 2^-26 of it.
double sum_of_magnitudes(const std::array<float, 5>& terms) {
  double largest = 0;
  for (const float term : terms) largest = std::max(largest, double{magnitude(term)});
  const double least = largest * 0x1p-26;
  double sum = 0;
  for (const float term : terms) sum += std::max(double{magnitude(term)}, least);
  return sum;
}

// Whether `sum`, computed as x + y, was flushed to zero under the caller's flush modes: otherwise two floats
// add up to zero only where they cancel exactly. A subnormal sum is read as it is (see above), and the test
// of it, on the bits, raises no flag.
bool flushed(float sum, float x, float y) { return is_zero(sum) && x != -y; }

// The float closed form's products and sums, each of which must keep its class for the form to hold: a
// product normal, or zero from a zero factor, since a subnormal one has lost bits and a flushed one all of
// them; and every product and sum below the largest float, at which a rounding towards zero stops an
// overflow.
class FloatArithmetic {
 public:
  // Where the caller reads subnormal operands as zero, a subnormal element of the matrix times one that is
  // not zero is no product of the form, and the matrix takes the route in double, which rebuilds it.
  explicit FloatArithmetic(bool operands_read_as_zero) : operands_read_as_zero_(operands_read_as_zero) {}

  float product(float x, float y) {
    const float z = x * y;
    const bool from_zero = is_zero(x) || is_zero(y);
    const bool subnormal_operand = biased_exponent(x) == 0 || biased_exponent(y) == 0;
    in_range_ &= (biased_exponent(z) != 0 || from_zero) && below_largest(z) &&
                 !(operands_read_as_zero_ && subnormal_operand && !from_zero);
    return z;
  }
  float sum(float x, float y) {
    const float z = x + y;
    in_range_ &= below_largest(z);
    return z;
  }
  bool in_range() const { return in_range_; }

 private:
  bool operands_read_as_zero_, in_range_ = true;
};

// A float matrix of up to three variables is inverted in float wherever that arithmetic holds: every product
// and sum as `FloatArithmetic` asks, and for two or three variables a determinant in [2^-126, 2^126], whose
// reciprocal is normal too, so that it scales the adjugate by a rounding each. One variable needs only a
// normal element, whose reciprocal is the result. Elsewhere, and where an element of the inverse overflows,
// the float result would be wrong or a failure taken for success: there it takes the route in double below.
//
// For two variables the sign is always right: rounding is monotonic, so fl(d a) > fl(b b) only where
// d a > b b. For three, a nearly singular matrix (one whose diagonal the rank test has just lifted, say) may
// give a determinant that cancels below float precision and comes out with a sign that the exact one has
// not. With eps = 2^-23 every rounding mode leaves a normal result within eps of its own magnitude. Each of
// the five terms t carries two roundings, within eps (2 + eps) |t| of its exact value; the two halves and the
// inner sum of the second add eps of their own magnitudes, at most eps / (1 - eps)^2 of their terms', which
// the inner two meet twice; the last difference adds eps |det|. In all that is below 4.0001 eps T + eps
// |det|, T the sum of the terms' magnitudes, and the sign is certain where |det| > 8 eps T. Where the caller
// flushes subnormal results to zero, a half or the inner sum that cancels into the subnormals counts as 0
// with an error below 2^-126, and is seen as 0 by the test for it too. Those errors must stay within eps T,
// as one more rounding of the terms would, so that the determinant keeps the accuracy of the form; and the
// determinant less them must clear the bound. A sum of the adjugate that is flushed loses what no bound
// holds, and takes the route in double. The tests are exact, so they raise no flag of their own.
bool invert_in_float(int64_t p, float* m, Determinants accept, bool operands_read_as_zero) {
  FloatArithmetic arithmetic(operands_read_as_zero);
  std::array<float, 6> lower{1};
  float determinant = m[0];
  double rounding_error = 0, flush_error = 0, terms_magnitude = 0;
  bool adjugate_flushed = false;
  if (p == 1) {
    if (biased_exponent(determinant) == 0 || !is_finite(determinant)) return false;
  } else if (p == 2) {
    const float a = m[0], b = m[1], d = m[3];
    lower = {d, -b, a};
    determinant = arithmetic.sum(arithmetic.product(d, a), -arithmetic.product(b, b));
  } else {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[8];
    const auto product = [&](float x, float y) { return arithmetic.product(x, y); };
    const auto sum = [&](float x, float y) { return arithmetic.sum(x, y); };
    const std::array terms = {product(product(a, d), f), product(product(2, c), product(b, e)),
                              product(product(c, c), d), product(product(b, b), f),
                              product(a, product(e, e))};
    const float first = sum(terms[0], terms[1]), inner = sum(terms[3], terms[4]),
                second = sum(terms[2], inner);
    const auto minor = [&](float x, float y, float z, float w) {
      const float xy = product(x, y), zw = product(z, w), difference = sum(xy, -zw);
      adjugate_flushed |= flushed(difference, xy, -zw);
      return difference;
    };
    lower = {minor(d, f, e, e), minor(c, e, b, f), minor(b, e, c, d),
             minor(a, f, c, c), minor(b, c, a, e), minor(a, d, b, b)};
    determinant = sum(first, -second);
    terms_magnitude = sum_of_magnitudes(terms);
    rounding_error = 0x1p-20 * terms_magnitude;
    const int flushes = flushed(first, terms[0], terms[1]) + flushed(inner, terms[3], terms[4]) +
                        flushed(second, terms[2], inner);
    flush_error = flushes * 0x1p-126;
  }
  if (!arithmetic.in_range() || adjugate_flushed || !accepted(determinant, accept)) return false;
  const float size = magnitude(determinant);
  if (p > 1 && !(size >= power_of_two<float>(-126) && size <= power_of_two<float>(126))) return false;
  if (flush_error > 0x1p-23 * terms_magnitude) return false;
  // The determinant less the flushed sums' error, formed exactly: below 2^-96 the difference has at most 53
  // bits; above, no more than two sums are flushed, since a determinant with both halves at 0 is 0, and
  // |det| (1 - 2^-28), a product of 52 bits, is smaller.
  const double least = flush_error == 0 ? size : size < 0x1p-96f ? size - flush_error : size * (1 - 0x1p-28);
  if (!(least > rounding_error)) return false;
  const float reciprocal = 1 / determinant;
  std::array<float, 6> inverse;
  for (int64_t k = 0; k < p * (p + 1) / 2; ++k) {
    inverse[k] = p == 1 ? reciprocal : lower[k] * reciprocal;
    if (!below_largest(inverse[k])) return false;
  }
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) m[i + j * p] = inverse[k++];
  }
  return true;
}

// Whether no term of the determinant, nor a sum of them, can overflow: six terms of at most twice a product
// of p elements stay below 2^1024 while every element lies below 2^511 for p = 2, 2^340 for p = 3. An
// overflow is infinite when rounded to nearest and then sends the matrix to the scaled form, but rounded
// towards zero, or from a term of the other sign, it stops at the largest number, and the difference of such
// terms may fall in range and be wrong: 1e160 on the diagonal and 1.2e154 beside it gave an inverse
// of 2.8e-148 for 1e-160, with success. The scaled form takes such a matrix in every rounding, which changes
// nothing wherever the closed form stays in range.
template <class T>
bool terms_in_range(int64_t p, const T* m) {
  const double bound = power_of_two<double>(p == 2 ? 511 : 340);
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      if (!(magnitude(double{m[i + j * p]}) < bound)) return false;
    }
  }
  return true;
}

// Whether gradual underflow left the determinant and the adjugate of the closed form within 2^-49 of their
// sizes, the error of a few more roundings. Two variables always meet that from a determinant of 2^-1024,
// while for three a subnormal product of two may be multiplied by a large third element.
bool underflow_within_rounding(const Adjugate& adjugate) {
  if (adjugate.determinant_loss == 0 && adjugate.adjugate_loss == 0) return true;
  // Formed only where subnormal products were met, so that other matrices raise no flag here.
  const auto within = [](double units, double of) { return units == 0 || units * 0x1p-1000 * 0x1p-25 <= of; };
  double largest_minor = 0;
  for (const double minor : adjugate.lower) largest_minor = std::max(largest_minor, magnitude(minor));
  return within(adjugate.determinant_loss, magnitude(adjugate.determinant)) &&
         within(adjugate.adjugate_loss, largest_minor);
}

// The closed form in double holds where its terms cannot overflow, the caller's flushing took nothing,
// gradual underflow took no more than rounding, its elements stay in range, and the determinant is within
// [2^-1024, 2^1022]: from 2^-1024 down its reciprocal passes 2^1024 and no rounding gives it, and above
// 2^1022 the reciprocal falls below the normal range and scales the adjugate with fewer bits. Between, a
// subnormal determinant keeps 50 bits or more.
bool closed_form_holds(const Adjugate& adjugate, bool terms_fit) {
  const double size = magnitude(adjugate.determinant);
  if (!terms_fit || adjugate.flushed || !at_least_least_determinant(size) || !(size <= 0x1p1022) ||
      !underflow_within_rounding(adjugate)) {
    return false;
  }
  const double scale = 1 / adjugate.determinant;
  return std::ranges::all_of(adjugate.lower,
                             [&](double minor) { return is_finite(product_in_range(minor, scale)); });
}

template <class T>
int invert_small(int64_t p, T* a, Determinants accept) {
  const uint32_t caller = mxcsr::read();
  const Flushing flushing = flushing_of(caller);
  const OperandsReadAsTheyAre as_they_are(caller);
  if constexpr (std::is_same_v<T, float>) {
    if (invert_in_float(p, a, accept, flushing.operands)) return SS_OK;
  }
  // In double, where a product of three floats neither overflows nor underflows.
  const Adjugate adjugate = adjugate_of(p, a, flushing);
  // One variable's reciprocal is the whole form, which no scaling helps; a subnormal element that the caller
  // reads as zero has none.
  if (p == 1 && adjugate.flushed) return SS_ERROR_COV_FACTOR;
  if (p > 1 && !closed_form_holds(adjugate, terms_in_range(p, a))) {
    // Where the scaling cannot serve, the form as it stands is taken only if nothing overflowed, was
    // flushed, or underflowed beyond rounding.
    const bool kept = !adjugate.flushed && !adjugate.overflowed && underflow_within_rounding(adjugate);
    return invert_equilibrated(p, a, adjugate, kept, accept);
  }
  return store_closed_form(p, a, adjugate, accept);
}

// Four variables or more: the factorisation, and the inverse from it. A matrix whose diagonal leaves the
// range that the factorisation keeps to is scaled first by one power of two, 2^-2k, which brings the
// geometric mean of its least and largest diagonal elements near 1, and the inverse is scaled by 2^-2k too;
// no room holds a scale for each variable. An inverse with an element that is not finite, or at the largest
// number, where a rounding towards zero stops an overflow, or that passes the range when scaled back, is
// no inverse and fails. A scaled matrix that cannot be factorised or inverted is left as the routines left
// it, scaled.
template <class T>
int invert_factored(int64_t p, T* a) {
  T least = kInfinity<T>, largest = 0;
  for (int64_t i = 0; i < p; ++i) {
    least = std::min(least, a[i * (p + 1)]);
    largest = std::max(largest, a[i * (p + 1)]);
  }
  const bool scaled = least > 0 && is_finite(largest) &&
                      !(diagonal_in_unscaled_range(least) && diagonal_in_unscaled_range(largest));
  const int shift = scaled ? (exponent_of(least) + exponent_of(largest)) >> 2 : 0;
  // Within 2^-500 and 2^500 (float 2^-60 and 2^60) the products of the factorisation stay 2^522 (float 2^66)
  // above the subnormals, so that what a caller's reading of subnormal operands as zero takes there lies far
  // below a unit of each value that it meets; it moves the inverse by no more than its roundings do, a few
  // last bits where a directed rounding steps a unit for a tiny operand, and the caller's word stands.
  // Beyond, one scale serves all variables, which may still lie far apart, and then a subnormal product can
  // be a large part of what it is subtracted from: beside a variance of 2^1020, the part of a variance of
  // 2^-1012 that the first explains is such a product. Read as zero, it moved elements of the inverse of
  // variances 2^-975, 2^1020, 2^-1012 and 2^1011 by up to 0.9% (float, from 2^-125 to 2^121, 11%), with
  // success. So where the caller reads subnormal operands as zero but keeps subnormal results, a scaled
  // matrix is scaled, factorised, inverted and scaled back with operands read as they are, as the closed
  // forms are. A subnormal diagonal element, which that caller reads as zero, leaves the matrix unscaled, and
  // fails.
  std::optional<OperandsReadAsTheyAre> as_they_are;
  if (scaled) as_they_are.emplace(mxcsr::read());
  const auto each_in_lower = [&](const auto& change) {
    for (int64_t j = 0; j < p; ++j) {
      for (int64_t i = j; i < p; ++i) change(a[i + j * p]);
    }
  };
  if (scaled) each_in_lower([&](T& x) { x = scaled_exactly(x, 2 * shift); });
  if (linear_algebra::potrf('L', p, a, p) != 0) return SS_ERROR_COV_FACTOR;
  if (linear_algebra::potri('L', p, a, p) != 0) return SS_ERROR_COV_INVERSE;
  bool in_range = true;
  each_in_lower([&](const T& x) {
    in_range &= below_largest(x) && (!scaled || is_zero(x) || !overflows_when_scaled(x, 2 * shift));
  });
  if (!in_range) return SS_ERROR_COV_FACTOR;
  if (scaled) each_in_lower([&](T& x) { x = scaled_exactly(x, 2 * shift); });
  return SS_OK;
}

template <class T>
int invert(int64_t p, T* a, Determinants accept) {
  if (p < 1) return SS_ERROR_DIM;
  return p <= 3 ? invert_small(p, a, accept) : invert_factored(p, a);
}

}  // namespace

template <class T>
int lift_and_invert(int64_t p, T* a) {
  const int status = lift(p, a);
  return status != SS_OK ? status : invert(p, a, Determinants::kPositive);
}

template int lift_and_invert(int64_t, float*);
template int lift_and_invert(int64_t, double*);

}  // namespace qox::summary

using namespace qox::summary;

int __rudsTestCovRank(int64_t p, float* a) { return lift(p, a); }
int __ruddTestCovRank(int64_t p, double* a) { return lift(p, a); }
int __rudsInvCov(int64_t p, float* a) { return invert(p, a, Determinants::kNonzero); }
int __ruddInvCov(int64_t p, double* a) { return invert(p, a, Determinants::kNonzero); }
