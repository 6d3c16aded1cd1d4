// Robust scales of sums and differences give a robust correlation matrix. It need not be positive definite,
// so only its eigenvectors are used: the data are located and scaled afresh along each of them.

#include "statistics/summary/robust/ogk_start.hpp"

#include <algorithm>

#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"
#include "common/simd.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/order/quantiles.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {

template <class T>
int medians_and_deviations(const Observations<const T>& x, Threading threading, T* medians_out, T* deviations,
                           T* scratch) {
  if (const int status = medians(x, threading, medians_out); status != SS_OK) return status;
  const Observations<const T> absolute{scratch, 1, x.n, Layout::kRows};
  for (int64_t j = 0; j < x.p; ++j) {
    const Strided<const T> variable = x.variable(j);
    for (int64_t i = 0; i < x.n; ++i) scratch[i] = magnitude(variable[i] - medians_out[j]);
    if (const int status = medians(absolute, threading, &deviations[j]); status != SS_OK) return status;
  }
  return SS_OK;
}

template int medians_and_deviations(const Observations<const float>&, Threading, float*, float*, float*);
template int medians_and_deviations(const Observations<const double>&, Threading, double*, double*, double*);

namespace {

template <class T>
T inverse_or_zero(T scale) {
  return scale > 0 ? 1 / scale : 0;
}

// Yohai and Zamar's tau estimates of a series from its median and median absolute deviation: a biweight
// mean, and a mean square that is clipped, both in units of the deviation.
template <class T>
struct Tau {
  static constexpr T kWeightReach = 4.5;
  static constexpr T kClip = 3;

  T location = 0;
  T deviation;
  T clipped_squares = 0;

  Tau(Strided<const T> y, int64_t n, T median, T deviation) : deviation(deviation) {
    const T inverse = inverse_or_zero(deviation);

    T total = 0, weighted = 0;
    for (int64_t i = 0; i < n; ++i) {
      const T u = (y[i] - median) * inverse / kWeightReach;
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
  using Space = OgkSpace<T>;

 public:
  Ogk(const Observations<const T>& x, Threading threading, const Space& space)
      : x_(x), threading_(threading), space_(space) {}

  int run() const {
    threading_.parallel_for(x_.p, space_.threads, [&](int64_t j, int64_t) {
      space_.inverse_scales[j] =
          Tau<T>(x_.variable(j), x_.n, space_.medians[j], space_.deviations[j]).inverse_scale(x_.n);
    });
    if (const int status = correlate(); status != SS_OK) return status;
    if (const int status = find_axes(); status != SS_OK) return status;
    return add_up_axes();
  }

 private:
  // The medians and deviations of `count` series of n values that adjoin, found with the thread's scratch.
  int start_of_series(const T* values, int64_t count, int64_t thread, T* centres, T* deviations) const {
    return medians_and_deviations<T>({values, count, x_.n, Layout::kRows}, threading_, centres, deviations,
                                     space_.vector(thread, Space::kSelection));
  }

  // For standardised variables u and v, the correlation is (var(u + v) - var(u - v)) / 4, the variances
  // being squared tau scales. The sum and the difference lie side by side in the thread's first two vectors.
  int correlate_pair(int64_t j, int64_t k, int64_t thread, T& correlation) const {
    const Strided<const T> u = x_.variable(j), v = x_.variable(k);
    const T u_scale = space_.inverse_scales[j], v_scale = space_.inverse_scales[k];
    T* const sums = space_.vector(thread, Space::kSeries);
    T* const differences = space_.vector(thread, Space::kSquares);
    for (int64_t i = 0; i < x_.n; ++i) {
      sums[i] = v[i] * v_scale + u[i] * u_scale;
      differences[i] = u[i] * u_scale - v[i] * v_scale;
    }
    T centres[2], deviations[2];
    if (const int status = start_of_series(sums, 2, thread, centres, deviations); status != SS_OK)
      return status;
    const Tau<T> sum({sums, 1}, x_.n, centres[0], deviations[0]);
    const Tau<T> difference({differences, 1}, x_.n, centres[1], deviations[1]);
    correlation = (sum.sum_of_squares() - difference.sum_of_squares()) * T{0.25} / static_cast<T>(x_.n);
    return SS_OK;
  }

  int correlate() const {
    const SymmetricMatrix<T> cor{space_.packed_cor, x_.p, MatrixStorage::kUpperPacked};
    for (int64_t j = 0; j + 1 < x_.p; ++j) {
      cor.set(j, j, 1);
      SharedStatus status;
      threading_.parallel_for(x_.p - 1 - j, space_.threads, [&](int64_t pair, int64_t thread) {
        T correlation = 0;
        const int found = correlate_pair(j, j + 1 + pair, thread, correlation);
        if (found != SS_OK) return status.report(found);
        cor.set(j, j + 1 + pair, correlation);
      });
      if (status.get() != SS_OK) return status.get();
    }
    cor.set(x_.p - 1, x_.p - 1, 1);
    return SS_OK;
  }

  // The eigenvectors, scaled so that they apply to the observations as they are.
  int find_axes() const {
    const int64_t p = x_.p;
    // The eigen-solver promises nothing for values that are not finite, which data that are not, or a scale
    // whose inverse overflows, would give it; such a matrix fails as one that the solver refuses.
    if (!std::all_of(space_.packed_cor, space_.packed_cor + p * (p + 1) / 2, is_finite<T>)) {
      return SS_ERROR_ROBUST_EIGENVALUES;
    }
    const Scratch<int64_t> integer_work(5 * p + 3);
    if (!integer_work) return SS_ERROR_MEMORY;
    // To LAPACK, the upper triangle by rows is the lower one by columns.
    const int64_t info = linear_algebra::spevd(
        'V', 'L', p, space_.packed_cor, space_.eigenvalues, space_.axes, p, space_.solver_work,
        Space::solver_work_count(p), integer_work.data(), integer_work.size());
    if (info != 0) return SS_ERROR_ROBUST_EIGENVALUES;
    return SS_OK;
  }

  // Adds the squares of the standardised projections on one axis to the thread's sums.
  int add_axis(const T* axis, int64_t thread) const {
    T* const projections = space_.vector(thread, Space::kSeries);
    for (int64_t i = 0; i < x_.n; ++i) {
      const Strided<const T> observation = x_.observation(i);
      T sum = 0;
      for (int64_t j = 0; j < x_.p; ++j) sum += observation[j] * axis[j];
      projections[i] = sum;
    }
    T centre = 0, deviation = 0;
    if (const int status = start_of_series(projections, 1, thread, &centre, &deviation); status != SS_OK) {
      return status;
    }
    const Tau<T> tau({projections, 1}, x_.n, centre, deviation);
    const T inverse_scale = tau.inverse_scale(x_.n);
    T* const squares = space_.vector(thread, Space::kSquares);
    for (int64_t i = 0; i < x_.n; ++i) {
      const T standardised = (projections[i] - tau.location) * inverse_scale;
      squares[i] += standardised * standardised;
    }
    return SS_OK;
  }

  // The axes are shared out in runs of p / threads, the last thread taking the rest; the threads' sums are
  // then added up in thread order.
  int add_up_axes() const {
    const int64_t p = x_.p, threads = space_.threads, share = p / threads;
    for (int64_t thread = 0; thread < threads; ++thread) {
      std::fill_n(space_.vector(thread, Space::kSquares), x_.n, 0);
    }
    for (int64_t e = 0; e < p * p; ++e) space_.axes[e] *= space_.inverse_scales[e % p];
    SharedStatus status;
    threading_.parallel_region(threads, [&](int64_t, int64_t thread) {
      const int64_t end = thread == threads - 1 ? p : (thread + 1) * share;
      for (int64_t k = thread * share; k < end; ++k) {
        if (const int added = add_axis(&space_.axes[k * p], thread); added != SS_OK)
          return status.report(added);
      }
    });
    if (status.get() != SS_OK) return status.get();
    T* const distances = space_.distances();
    for (int64_t thread = 1; thread < threads; ++thread) {
      const T* const squares = space_.vector(thread, Space::kSquares);
      for (int64_t i = 0; i < x_.n; ++i) distances[i] += squares[i];
    }
    return SS_OK;
  }

  const Observations<const T> x_;
  const Threading threading_;
  const Space& space_;
};

}  // namespace

template <class T>
int squared_ogk_distances(const Observations<const T>& x, Threading threading, const OgkSpace<T>& space) {
  return Ogk<T>(x, threading, space).run();
}

template int squared_ogk_distances(const Observations<const float>&, Threading, const OgkSpace<float>&);
template int squared_ogk_distances(const Observations<const double>&, Threading, const OgkSpace<double>&);

}  // namespace qox::summary
