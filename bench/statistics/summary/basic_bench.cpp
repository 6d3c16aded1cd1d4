// Moments and covariance beside GSL. An item is one observed value.

#include <benchmark/benchmark.h>
#include <gsl/gsl_statistics_double.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <qox/summary.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times variances and covariances of many variables over 100,000 observations each. A Problem
// binds the data and one result buffer to a task once, and each run picks the estimates, the
// method and the thread count. GSL handles one variable or one pair per call, so its methods loop
// over them and find each variable through a start and a stride.
constexpr int64_t kObservations = 100000;

class Problem {
 public:
  // The results are three vectors of p values followed by a p by p matrix. With p = 16 that is 304
  // doubles, the vectors at 0, 16 and 32 and the matrix from 48 on.
  Problem(int64_t p, int64_t layout) : p_(p), layout_(layout), x_(p * kObservations), results_(p * (3 + p)) {
    std::mt19937_64 random;
    std::uniform_real_distribution<double> uniform(-1, 2);
    for (double& x : x_) x = uniform(random);
    double* const r = results_.data();
    // The task is given the addresses of the sizes and the layout, so these are members or
    // constants that last as long as it does.
    __ruddSSNewTask(&task_, &p_, &kObservations, &layout_, x_.data(), nullptr, nullptr, 1);
    __ruddSSEditMoments(task_, r, r + p, nullptr, nullptr, r + 2 * p, nullptr, nullptr);
    __ruddSSEditCovCor(task_, nullptr, r + 3 * p, &full_, nullptr, nullptr);
  }
  Problem(const Problem&) = delete;
  ~Problem() { __rudSSDeleteTask(&task_); }

  int64_t items() const { return p_ * kObservations; }

  void ours(uint64_t estimates, uint32_t method, int threads) const {
    qox_core_set_max_threads(threads);
    if (_ruddSSBasic(task_, estimates, method, qox_core_threading_ops()) != SS_OK) std::abort();
  }

  void gsl_variances() const {
    for (int64_t j = 0; j < p_; ++j) {
      // The result is not stored anywhere, so without DoNotOptimize the compiler could drop the
      // work.
      benchmark::DoNotOptimize(gsl_stats_variance(variable(j), stride(), kObservations));
    }
  }

  void gsl_covariances() const {
    for (int64_t i = 0; i < p_; ++i) {
      // Covariance is symmetric, so the pairs with j <= i are enough: 5050 calls for 100
      // variables, where our side is asked for the full matrix.
      for (int64_t j = 0; j <= i; ++j) {
        benchmark::DoNotOptimize(
            gsl_stats_covariance(variable(i), stride(), variable(j), stride(), kObservations));
      }
    }
  }

 private:
  // Together with stride this hides the layout. With 16 variables, variable 3 starts at 300000
  // with stride 1 in rows, and at 3 with stride 16 in columns.
  const double* variable(int64_t j) const { return &x_[layout_ == SS_STORAGE_ROWS ? j * kObservations : j]; }
  size_t stride() const { return layout_ == SS_STORAGE_ROWS ? 1 : p_; }

  const int64_t p_, layout_, full_ = SS_MATRIX_FULL;
  std::vector<double> x_, results_;
  SSTask* task_ = nullptr;
};

void add_variance_rows(const std::string& layout_name, int64_t layout) {
  const auto problem = std::make_shared<Problem>(16, layout);
  const Contender gsl{"gsl_stats_variance", [=] { problem->gsl_variances(); }};
  const auto ours = [=](uint32_t method) { return [=] { problem->ours(SS_EST_CENTRAL2, method, 1); }; };
  compare({"variance 16, fast, " + layout_name, problem->items(), ours(SS_METHOD_FAST), {gsl}, 8});
  compare({"variance 16, one pass, " + layout_name, problem->items(), ours(SS_METHOD_1PASS), {gsl}, 3});
}

void add_covariance_rows() {
  const auto problem = std::make_shared<Problem>(100, SS_STORAGE_ROWS);
  const auto ours = [=](uint32_t method, int threads) {
    return [=] { problem->ours(SS_EST_COV, method, threads); };
  };
  const Contender gsl{"gsl_stats_covariance", [=] { problem->gsl_covariances(); }};
  // The fast single-threaded run is measured against GSL first and then serves as the peer of the
  // other two rows.
  const Contender fast{"fast, 1 thread", ours(SS_METHOD_FAST, 1)};
  compare({"covariance 100, fast", problem->items(), fast.run, {gsl}, 20});
  compare({"covariance 100, one pass", problem->items(), ours(SS_METHOD_1PASS, 1), {fast}});
  compare({"covariance 100, fast, 8 threads", problem->items(), ours(SS_METHOD_FAST, 8), {fast}, 4, true});
}

}  // namespace

void add_rows() {
  add_variance_rows("rows", SS_STORAGE_ROWS);
  add_variance_rows("columns", SS_STORAGE_COLS);
  add_covariance_rows();
}

}  // namespace qox::bench
