// Splines with hand-made data for the search, evaluation and interpolation tests. Breakpoints, knots and
// sites are dyadic, so cells and offsets are exact; pieces are unrelated, so a wrong one shows. Every
// array is exactly as long as it must be, for the address sanitiser.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <qox/data_fitting.h>

#include "data_fitting/precisions.hpp"

namespace qox::test {

template <class T>
constexpr T kNaN = std::numeric_limits<T>::quiet_NaN();
template <class T>
constexpr T kInfinity = std::numeric_limits<T>::infinity();

using OwnedTask =
    std::unique_ptr<DFTask1D, decltype([](DFTask1D* task) { qox_df_kernel_DeleteTask(&task); })>;

template <class T>
OwnedTask new_task(int64_t nx, const T* x, int64_t xhint, bool wide, int64_t ny = 0, const T* y = nullptr,
                   int64_t yhint = 0) {
  DFTask1D* task = nullptr;
  // Any non-zero flag means 64-bit integers.
  EXPECT_EQ(QOX_TWIN(T, NewTask1D)(&task, nx, x, xhint, ny, y, yhint, wide ? 2 : 0), QOX_DF_OK);
  return OwnedTask(task);
}

// Integers in the width that a task expects.
class Integers {
 public:
  Integers(bool wide, const std::vector<int64_t>& values) : wide_(wide) {
    if (wide)
      wide_values_ = values;
    else
      narrow_values_.assign(values.begin(), values.end());
  }

  void* data() { return wide_ ? static_cast<void*>(wide_values_.data()) : narrow_values_.data(); }
  std::vector<int64_t> values() const {
    return wide_ ? wide_values_ : std::vector<int64_t>(narrow_values_.begin(), narrow_values_.end());
  }

 private:
  bool wide_;
  std::vector<int64_t> wide_values_;
  std::vector<int32_t> narrow_values_;
};

// A threading table that notes each launch as {items, threads} and runs it backwards on this thread.
struct RecordedThreads {
  using Launches = std::vector<std::array<int64_t, 2>>;
  static inline Launches launches;
  static inline int64_t limit;

  static const ThreadingOps* up_to(int64_t threads) {
    static constexpr ThreadingOps kTable = {record, nullptr, nullptr, nullptr, [] { return limit; }};
    launches.clear();
    limit = threads;
    return &kTable;
  }

  static void record(int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
    launches.push_back({items, threads});
    for (int64_t item = items - 1; item >= 0; --item) worker(item, item % threads, threads, context);
  }
};

template <class T>
struct SamplePartition {
  int64_t nx;
  int64_t xhint;
  std::vector<T> breakpoints;
  std::vector<T> x;  // as a task takes it

  SamplePartition(int64_t nx, int64_t xhint) : nx(nx), xhint(xhint), breakpoints(nx, -2) {
    std::mt19937 random(nx);
    const bool uniform = xhint == QOX_DF_X_UNIFORM;
    for (int64_t i = 1; i < nx; ++i)
      breakpoints[i] = breakpoints[i - 1] + (uniform ? 2 : 1 + random() % 4) / T(4);
    x = uniform ? std::vector<T>{breakpoints.front(), breakpoints.back()} : breakpoints;
  }

  int64_t cell(T t) const {
    if (t == breakpoints.back()) return nx - 1;
    return std::ranges::upper_bound(breakpoints, t) - breakpoints.begin();
  }

  std::vector<int64_t> cells(const std::vector<T>& sites) const {
    std::vector<int64_t> all(sites.size());
    std::ranges::transform(sites, all.begin(), [&](T t) { return cell(t); });
    return all;
  }

  // Random sixteenths from a little left of the partition to a little right of it, and its two ends.
  std::vector<T> sites(int64_t n) const {
    std::mt19937 random(n);
    const auto choices = static_cast<unsigned>(16 * (breakpoints.back() - breakpoints.front() + 2));
    std::vector<T> all(n);
    for (T& t : all) t = breakpoints.front() - 1 + random() % choices / T(16);
    if (n > 4) all[1] = breakpoints.front(), all[3] = breakpoints.back();
    return all;
  }
};

// A Subbotin spline on the breakpoints 0, 1, 2, 3, 4 in one of the three forms of its knots: the internal
// conditions that the construction takes, and the interior knots that they stand for.
template <class T>
struct SubbotinKnotForm {
  int64_t ic_type;
  std::vector<T> ic, knots;

  // Sites just below and at each interior knot. Values alone hardly show a wrong piece; the second
  // derivative, 2 c[2] of the piece, jumps there.
  std::vector<T> sites() const {
    std::vector<T> all;
    for (const T knot : knots) all.insert(all.end(), {std::nextafter(knot, T(0)), knot});
    return all;
  }
  std::vector<T> second_derivatives(const std::vector<T>& coefficients) const {
    std::vector<T> all;
    for (size_t k = 0; k < knots.size(); ++k) {
      all.insert(all.end(), {2 * coefficients[3 * k + 2], 2 * coefficients[3 * k + 5]});
    }
    return all;
  }
};

template <class T>
inline const SubbotinKnotForm<T> kSubbotinKnotForms[] = {
    {QOX_DF_IC_KNOTS, {0, 0.25, 1.75, 2.5, 3.125, 4}, {0.25, 1.75, 2.5, 3.125}},
    {QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED, {0.25, 3.625}, {0.25, 1.375, 2.5, 3.625}},
    {QOX_DF_IC_NONE, {}, {0.5, 1.5, 2.5, 3.5}},
};

struct Kind {
  const char* name;
  int64_t order;
  int64_t type;

  bool operator==(const Kind& other) const { return order == other.order && type == other.type; }
};

inline constexpr Kind kLinear = {"linear", 2, 0};
inline constexpr Kind kQuadratic = {"quadratic", 3, 0};
inline constexpr Kind kSubbotin = {"Subbotin", 3, QOX_DF_TYPE_SUBBOTIN};
inline constexpr Kind kCubic = {"cubic", 4, QOX_DF_TYPE_HYMAN};
inline constexpr Kind kOrder6 = {"order 6", 6, 0};
inline constexpr Kind kOrder12 = {"order 12", 12, 0};
inline constexpr Kind kStepLeft = {"step left", 0, QOX_DF_TYPE_STEP_LEFT};
inline constexpr Kind kStepRight = {"step right", 0, QOX_DF_TYPE_STEP_RIGHT};
inline constexpr Kind kLookUp = {"look-up", 0, QOX_DF_TYPE_LOOK_UP};
inline constexpr std::array kKinds = {kLinear,  kQuadratic, kSubbotin,  kCubic, kOrder6,
                                      kOrder12, kStepLeft,  kStepRight, kLookUp};

// The orders that a list of flags requests.
inline std::vector<int> orders_of(const std::vector<int64_t>& flags) {
  std::vector<int> orders;
  for (size_t k = 0; k < flags.size(); ++k) {
    if (flags[k] != 0) orders.push_back(k);
  }
  return orders.empty() ? std::vector{0} : orders;
}

struct SampleOptions {
  int64_t xhint = QOX_DF_X_IRREGULAR;
  int64_t nx = 41;
  int64_t ny = 1;
  bool wide = false;
  int64_t yhint = QOX_DF_STORAGE_ROWS;
};

template <class T>
struct SampleSpline : SamplePartition<T> {
  using SamplePartition<T>::breakpoints;
  using SamplePartition<T>::nx;

  Kind kind;
  SampleOptions options;
  int64_t pieces;
  std::vector<T> y, coefficients, knots;
  OwnedTask task;

  explicit SampleSpline(Kind kind, SampleOptions options = {})
      : SamplePartition<T>(options.nx, options.xhint),
        kind(kind),
        options(options),
        pieces(kind == kSubbotin || kind == kStepLeft || kind == kStepRight ? nx : nx - 1),
        y(options.ny * nx),
        coefficients(options.ny * pieces * kind.order) {
    std::mt19937 random(kind.order);
    std::uniform_real_distribution<T> number(-1, 1);
    for (T& v : y) v = number(random);
    for (T& c : coefficients) c = number(random);
    if (kind == kSubbotin) {
      knots.assign(nx + 1, breakpoints.front());
      for (int64_t k = 1; k < nx; ++k) knots[k] = breakpoints[k] - (1 + k % 3) / T(16);
      knots[nx] = breakpoints.back();
    }
    task = new_task(nx, this->x.data(), options.xhint, options.wide, options.ny, y.data(), options.yhint);
    EXPECT_EQ(QOX_TWIN(T, EditPPSpline1D)(task.get(), kind.order, kind.type, 0, nullptr,
                                          knots.empty() ? 0 : QOX_DF_IC_KNOTS, knots.data(),
                                          coefficients.data(), 0),
              QOX_DF_OK);
  }

  // Sites at which this kind can be evaluated.
  std::vector<T> sites(int64_t n) const {
    std::vector<T> all = SamplePartition<T>::sites(n);
    if (kind == kLookUp) {
      for (T& t : all) t = breakpoints[std::max<int64_t>(this->cell(t) - (t < breakpoints.back()), 0) % nx];
    }
    return all;
  }

  int64_t piece(T t) const {
    const std::vector<T>& joints = kind == kSubbotin ? knots : breakpoints;
    if (kind == kStepLeft && t == joints.back()) return nx - 2;
    return std::clamp<int64_t>(std::ranges::upper_bound(joints, t) - joints.begin() - 1, 0, pieces - 1);
  }

  // Checks one result against a sum of powers in quadruple precision, within Horner's error bound.
  testing::AssertionResult matches(T result, int64_t function, T t, int derivative) const {
    __float128 exact = 0, magnitude = 0;
    if (kind.order == 0 && derivative == 0) exact = tabulated(function, t);
    const int64_t j = piece(t);
    for (int k = derivative; k < kind.order; ++k) {
      __float128 term = coefficients[(function * pieces + j) * kind.order + k];
      for (int m = 0; m < k; ++m) term *= m < derivative ? T(k - m) : t - breakpoints[j];
      exact += term;
      magnitude += term < 0 ? -term : term;
    }
    const double bound =
        (kind.order + 2) * std::numeric_limits<T>::epsilon() * static_cast<double>(magnitude);
    if (std::abs(static_cast<double>(result - exact)) <= bound) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << kind.name << ", function " << function << ", order " << derivative << " at " << t << ": "
           << result << " for " << static_cast<double>(exact);
  }

  // Checks results that run by function, then site, then order.
  testing::AssertionResult all_match(const std::vector<T>& results, const std::vector<T>& sites,
                                     const std::vector<int64_t>& flags) const {
    const T* result = results.data();
    for (int64_t function = 0; function < options.ny; ++function) {
      for (const T t : sites) {
        for (const int order : orders_of(flags)) {
          if (auto outcome = matches(*result++, function, t, order); !outcome) return outcome;
        }
      }
    }
    return testing::AssertionSuccess();
  }

 private:
  T tabulated(int64_t function, T t) const {
    const int64_t at_or_above = std::ranges::lower_bound(breakpoints, t) - breakpoints.begin();
    const int64_t i = kind == kStepRight ? piece(t) : std::min(at_or_above, nx - 1);
    return y[options.yhint == QOX_DF_STORAGE_COLUMNS ? i * options.ny + function : function * nx + i];
  }
};

}  // namespace qox::test
