// Robust scales of sums and differences give a robust correlation matrix. It need not be positive definite,
// so only its eigenvectors are used: the data are located and scaled afresh along each of them.

#include "statistics/summary/robust/ogk_start.hpp"

#include <algorithm>

#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"
#include "common/simd.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/order/quantile_rule.hpp"

namespace qox::summary {
namespace {

template <class T>
T inverse_or_zero(T scale) {
  return scale > 0 ? 1 / scale : 0;
}

// Yohai and Zamar's tau estimates of a series: a biweight mean, and a mean square that is clipped, both in
// units of the median absolute deviation.
template <class T>
struct Tau {
  static constexpr T kWeightReach = 4.5;
  static constexpr T kClip = 3;

  T location = 0;
  T deviation;
  T clipped_squares = 0;

  Tau(Strided<const T> y, int64_t n, T* work) {
    const auto start = median_and_deviation(y, n, work);
    deviation = start.deviation;
    const T inverse = inverse_or_zero(deviation);

    T total = 0, weighted = 0;
    for (int64_t i = 0; i < n; ++i) {
      const T u = (y[i] - start.median) * inverse / kWeightReach;
      const T weight = magnitude(u) <= 1 ? (1 - u * u) * (1 - u * u) : 0;
      total += weight;
      weighted += weight * y[i];
    }
    if (total != 0) location = weighted / total;

    for (int64_t i = 0; i < n; ++i) {
      const T t = (y[i] - location) * inverse;
      clipped_squares += magnitude(t) <= kClip ? t * t : kClip * kClip;
    }
  }

  T sum_of_squares() const { return deviation * deviation * clipped_squares; }
  T inverse_scale(int64_t n) const {
    return inverse_or_zero(square_root(clipped_squares / static_cast<T>(n)) * deviation);
  }
};

template <class T>
class Ogk {
 public:
  Ogk(const Observations<const T>& x, Threading threading) : x_(x), threading_(threading) {}

  int run(T* distances) const {
    if (!vectors_ || !inverse_scales_ || !packed_cor_ || !axes_) return SS_ERROR_MEMORY;
    threading_.parallel_for(x_.p, threads_, [&](int64_t j, int64_t thread) {
      inverse_scales_[j] = Tau<T>(x_.variable(j), x_.n, vector(thread, kSelection)).inverse_scale(x_.n);
    });
    correlate();
    if (const int status = find_axes(); status != SS_OK) return status;
    add_up_axes(distances);
    return SS_OK;
  }

 private:
  // Each thread has three vectors of n values, and all together have at most this many bytes.
  enum Vector { kSeries, kSelection, kSquares, kVectorCount };
  static constexpr int64_t kBudget = 10'000'000;

  T* vector(int64_t thread, Vector which) const {
    return &vectors_[(thread * int64_t{kVectorCount} + which) * x_.n];
  }

  Tau<T> tau_of_series(int64_t thread) const {
    return {{vector(thread, kSeries), 1}, x_.n, vector(thread, kSelection)};
  }

  // For standardised variables, the correlation is (var(u + v) - var(u - v)) / 4.
  T correlation(int64_t j, int64_t k, int64_t thread) const {
    const Strided<const T> u = x_.variable(j), v = x_.variable(k);
    T* const series = vector(thread, kSeries);
    const auto squares_with = [&, u_scale = inverse_scales_[j]](T v_scale) {
      for (int64_t i = 0; i < x_.n; ++i) series[i] = u[i] * u_scale + v[i] * v_scale;
      return tau_of_series(thread).sum_of_squares();
    };
    return (squares_with(inverse_scales_[k]) - squares_with(-inverse_scales_[k])) * T{0.25} /
           static_cast<T>(x_.n);
  }

  void correlate() const {
    const SymmetricMatrix<T> cor{packed_cor_.data(), x_.p, MatrixStorage::kUpperPacked};
    for (int64_t j = 0; j < x_.p; ++j) {
      cor.set(j, j, 1);
      threading_.parallel_for(x_.p - 1 - j, threads_, [&](int64_t pair, int64_t thread) {
        cor.set(j, j + 1 + pair, correlation(j, j + 1 + pair, thread));
      });
    }
  }

  // The eigenvectors, scaled so that they apply to the observations as they are.
  int find_axes() const {
    const int64_t p = x_.p;
    // The eigen-solver promises nothing for values that are not finite, which data that are not, or a scale
    // whose inverse overflows, would give it; such a matrix fails as one that the solver refuses.
    if (!std::all_of(packed_cor_.begin(), &packed_cor_[p * (p + 1) / 2], is_finite<T>)) {
      return SS_ERROR_ROBUST_EIGENVALUES;
    }
    const Scratch<T> eigenvalues(p), work(p * p + 6 * p + 1);
    const Scratch<int64_t> integer_work(5 * p + 3);
    if (!eigenvalues || !work || !integer_work) return SS_ERROR_MEMORY;
    // To LAPACK, the upper triangle by rows is the lower one by columns.
    const int64_t info =
        linear_algebra::spevd('V', 'L', p, packed_cor_.data(), eigenvalues.data(), axes_.data(), p,
                              work.data(), work.size(), integer_work.data(), integer_work.size());
    if (info != 0) return SS_ERROR_ROBUST_EIGENVALUES;
    for (int64_t e = 0; e < p * p; ++e) axes_[e] *= inverse_scales_[e % p];
    return SS_OK;
  }

  // Adds the squares of the standardised projections on one axis to the thread's sums.
  void add_axis(const T* axis, int64_t thread) const {
    T* const projections = vector(thread, kSeries);
    for (int64_t i = 0; i < x_.n; ++i) {
      const Strided<const T> observation = x_.observation(i);
      T sum = 0;
      for (int64_t j = 0; j < x_.p; ++j) sum += observation[j] * axis[j];
      projections[i] = sum;
    }
    const Tau<T> tau = tau_of_series(thread);
    const T inverse_scale = tau.inverse_scale(x_.n);
    T* const squares = vector(thread, kSquares);
    for (int64_t i = 0; i < x_.n; ++i) {
      const T standardised = (projections[i] - tau.location) * inverse_scale;
      squares[i] += standardised * standardised;
    }
  }

  void add_up_axes(T* distances) const {
    const int64_t share = x_.p / threads_;
    threading_.parallel_region(threads_, [&](int64_t, int64_t thread) {
      std::fill_n(vector(thread, kSquares), x_.n, 0);
      const int64_t end = thread == threads_ - 1 ? x_.p : (thread + 1) * share;
      for (int64_t k = thread * share; k < end; ++k) add_axis(&axes_[k * x_.p], thread);
    });
    std::fill_n(distances, x_.n, 0);
    for (int64_t thread = 0; thread < threads_; ++thread) {
      std::transform(distances, distances + x_.n, vector(thread, kSquares), distances, std::plus{});
    }
  }

  const Observations<const T> x_;
  const Threading threading_;
  const int64_t affordable_threads_ = kBudget / int64_t{kVectorCount * sizeof(T)} / x_.n;
  const int64_t threads_ =
      std::max<int64_t>(std::min({threading_.max_threads(), affordable_threads_, x_.p}), 1);
  const Scratch<T> vectors_{threads_, int{kVectorCount}, x_.n};
  const Scratch<T> inverse_scales_{x_.p}, packed_cor_{x_.p, x_.p / 2 + 1}, axes_{x_.p, x_.p};
};

}  // namespace

template <class T>
int squared_ogk_distances(const Observations<const T>& x, Threading threading, T* distances) {
  return Ogk<T>(x, threading).run(distances);
}

template int squared_ogk_distances(const Observations<const float>&, Threading, float*);
template int squared_ogk_distances(const Observations<const double>&, Threading, double*);

}  // namespace qox::summary
