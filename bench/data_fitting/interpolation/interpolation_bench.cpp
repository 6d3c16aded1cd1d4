// A natural cubic spline on 1,000 breakpoints, beside GSL's with its accelerator.
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include <qox/data_fitting.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times evaluating a spline at many sites, all in one call or one site per call, and finding the
// cells those sites fall in. A Problem builds the spline in both libraries from the same
// breakpoints and draws the sites once, so its run methods differ only in how they work through
// them. The methods share result_ and cells_ and must run one at a time.
constexpr int64_t kBreakpoints = 1000;
constexpr int64_t kSites = 65536;
constexpr int64_t kManySites = 4'000'000;

enum class Order { kRandom, kSorted };

class Problem {
 public:
  Problem(int64_t xhint, Order order, int64_t n)
      : site_hint_(order == Order::kSorted ? QOX_DF_SITES_SORTED : QOX_DF_SITES_ANY),
        sites_(n),
        result_(n),
        cells_(n) {
    const bool uniform = xhint == QOX_DF_X_UNIFORM;
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> width(0.2, 1.8);
    // x_[0] is already 0. Irregular widths average 1, so both grids have about the same length,
    // and none is below 0.2, which keeps the breakpoints strictly increasing.
    for (int64_t i = 1; i < kBreakpoints; ++i) x_[i] = x_[i - 1] + (uniform ? 1 : width(random));
    std::ranges::transform(x_, y_, [](double t) { return std::sin(t / 10); });
    std::uniform_real_distribution<double> site(0, x_[kBreakpoints - 1]);
    for (double& t : sites_) t = site(random);
    // site_hint_ has told the library that these sites are sorted, so the order must really hold.
    if (order == Order::kSorted) std::ranges::sort(sites_);

    // ends_[0] stays 0. The uniform grid passes just this pair, the irregular one the whole of x_.
    ends_[1] = x_[kBreakpoints - 1];
    qox_df_kernel_dNewTask1D(&task_, kBreakpoints, uniform ? ends_ : x_, xhint, 1, y_, 0, 0);
    qox_df_kernel_dEditPPSpline1D(task_, QOX_DF_ORDER_CUBIC, QOX_DF_TYPE_NATURAL, QOX_DF_BC_FREE_END, nullptr,
                                  0, nullptr, coefficients_, 0);
    qox_df_kernel_dDFNaturalCubicSpline1D(task_, 0, 0, threading_);
    gsl_spline_init(peer_, x_, y_, kBreakpoints);
  }
  Problem(const Problem&) = delete;
  ~Problem() {
    qox_df_kernel_DeleteTask(&task_);
    gsl_spline_free(peer_);
    gsl_interp_accel_free(accelerator_);
  }

  void interpolate(int threads) {
    qox_core_set_max_threads(threads);
    // Two arguments pick the private overload, which does not touch the thread count.
    interpolate(0, sites_.size());
  }

  void interpolate_singly() {
    // Pays the full cost of a library call for each site, where the batch pays it once.
    for (size_t i = 0; i < sites_.size(); ++i) interpolate(i, 1);
  }

  void interpolate_with_gsl() {
    for (size_t i = 0; i < sites_.size(); ++i) result_[i] = gsl_spline_eval(peer_, sites_[i], accelerator_);
  }

  void search() {
    qox_core_set_max_threads(1);
    qox_df_kernel_dDFSearch1D(task_, 0, sites_.size(), sites_.data(), site_hint_, nullptr, cells_.data(),
                              nullptr, nullptr, threading_);
  }

  void search_with_upper_bound() {
    // Gives the index of the first breakpoint above the site: with breakpoints 0, 0.9 and 2.1,
    // site 1.0 gives 2.
    for (size_t i = 0; i < sites_.size(); ++i)
      cells_[i] = std::upper_bound(x_, x_ + kBreakpoints, sites_[i]) - x_;
  }

 private:
  // Sites and results are offset alike, so result_[i] belongs to sites_[i] however the range is
  // split up.
  void interpolate(int64_t first, int64_t n) {
    qox_df_kernel_dDFInterpolate1D(task_, QOX_DF_COMPUTE_VALUES, 0, n, &sites_[first], site_hint_, 0, nullptr,
                                   nullptr, &result_[first], 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, threading_);
  }

  int64_t site_hint_;
  std::vector<double> sites_, result_;
  std::vector<int32_t> cells_;
  // These arrays take about 48 KB inside the object itself; make_shared puts them on the heap.
  double x_[kBreakpoints] = {}, ends_[2] = {}, y_[kBreakpoints], coefficients_[4 * (kBreakpoints - 1)];
  DFTask1D* task_ = nullptr;
  const ThreadingOps* threading_ = qox_core_threading_ops();
  gsl_spline* peer_ = gsl_spline_alloc(gsl_interp_cspline, kBreakpoints);
  // Remembers the last cell found, which pays off when the next site lies in the same cell, as it
  // often does for sorted sites. It is kept from run to run.
  gsl_interp_accel* accelerator_ = gsl_interp_accel_alloc();
};

void compare_with_gsl(const std::string& name, int64_t xhint, Order order, double goal) {
  const auto problem = std::make_shared<Problem>(xhint, order, kSites);
  const Contender gsl = {"gsl_spline_eval", [=] { problem->interpolate_with_gsl(); }};
  compare({name, kSites, [=] { problem->interpolate(1); }, {gsl}, goal});
  // Irregular breakpoints get three rows and uniform ones just the first, so the four calls in
  // add_rows make 3 + 3 + 1 + 1 = 8.
  if (xhint != QOX_DF_X_IRREGULAR) return;
  compare({name + ", singly", kSites, [=] { problem->interpolate_singly(); }, {gsl}, 0.5});
  compare({name + ", search",
           kSites,
           [=] { problem->search(); },
           {{"std::upper_bound", [=] { problem->search_with_upper_bound(); }}},
           2});
}

}  // namespace

void add_rows() {
  compare_with_gsl("irregular, random", QOX_DF_X_IRREGULAR, Order::kRandom, 4);
  compare_with_gsl("irregular, sorted", QOX_DF_X_IRREGULAR, Order::kSorted, 3);
  compare_with_gsl("uniform, random", QOX_DF_X_UNIFORM, Order::kRandom, 3);
  compare_with_gsl("uniform, sorted", QOX_DF_X_UNIFORM, Order::kSorted, 3);

  // Sites, results and cells take about 80 MB here, so this problem is made once and shared by
  // both contenders.
  const auto large = std::make_shared<Problem>(QOX_DF_X_IRREGULAR, Order::kRandom, kManySites);
  compare({"4 million sites, 8 threads",
           kManySites,
           [=] { large->interpolate(8); },
           {{"one thread", [=] { large->interpolate(1); }}},
           4,
           true});
}

}  // namespace qox::bench
