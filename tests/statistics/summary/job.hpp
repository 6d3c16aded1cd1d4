// A task together with the arrays that it points at.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <vector>

#include <qox/summary.h>

#include "support/threads.hpp"

namespace qox::test {

// Observations one after another, p values each, and their weights if they have any.
struct Sample {
  int p;
  std::vector<double> values;
  std::vector<double> weights = {};

  int n() const { return static_cast<int>(values.size()) / p; }

  Sample part(int first, int end) const {
    Sample part{p, {values.begin() + first * p, values.begin() + end * p}};
    if (!weights.empty()) part.weights.assign(weights.begin() + first, weights.begin() + end);
    return part;
  }
};

// What result arrays hold until they are written.
inline constexpr double kUntouched = -777;

// Float tasks use 32-bit integers and double tasks 64-bit ones, so that both widths are covered.
template <class T>
class Job {
 public:
  static constexpr bool kDouble = std::is_same_v<T, double>;
  using Integer = std::conditional_t<kDouble, int64_t, int32_t>;

  // As the layout, leaves the task without a storage code for its observations.
  static constexpr int kNoLayout = 0;

  explicit Job(int p, int layout = SS_STORAGE_COLS) {
    const Integer* dim = (integers_[SS_PARAM_DIM] = {p}).data();
    EXPECT_EQ(pick(__rudsSSNewTask, __ruddSSNewTask)(&task_, dim, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     kDouble),
              SS_OK);
    if (layout != kNoLayout) set_integers(SS_PARAM_OBS_STORAGE, {layout});
  }
  Job(const Job&) = delete;
  ~Job() { __rudSSDeleteTask(&task_); }

  // The routine of this job's precision.
  static auto pick(auto for_float, auto for_double) {
    if constexpr (kDouble) {
      return for_double;
    } else {
      return for_float;
    }
  }

  SSTask* task() const { return task_; }
  int p() const { return static_cast<int>(integers_.at(SS_PARAM_DIM)[0]); }
  const std::vector<T>& operator[](int id) const { return reals_.at(id); }

  void set_integers(int id, std::vector<Integer> values) {
    EXPECT_EQ(__rudiSSEditTask(task_, id, (integers_[id] = std::move(values)).data()), SS_OK);
  }

  void set_reals(int id, std::vector<T> values) {
    EXPECT_EQ(pick(__rudsSSEditTask, __ruddSSEditTask)(task_, id, (reals_[id] = std::move(values)).data()),
              SS_OK);
  }

  // Gives the task a result array of p values, or a matrix with the storage code whose id follows its own.
  void add_vector(int id) { set_reals(id, std::vector<T>(p(), kUntouched)); }
  void add_matrix(int id, int storage) {
    set_reals(id, std::vector<T>(storage % 4 == 0 ? p() * p() : p() * (p() + 1) / 2, kUntouched));
    set_integers(id + 1, {storage});
  }

  void observe(const Sample& sample) {
    const int p = sample.p, n = sample.n();
    const bool rows = integers_.at(SS_PARAM_OBS_STORAGE)[0] & SS_STORAGE_ROWS;
    std::vector<T> obs(p * n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j)
        obs[rows ? j * n + i : i * p + j] = static_cast<T>(sample.values[i * p + j]);
    }
    set_reals(SS_PARAM_OBS, std::move(obs));
    set_integers(SS_PARAM_NOBS, {n});
    if (!sample.weights.empty()) set_reals(SS_PARAM_WEIGHTS, {sample.weights.begin(), sample.weights.end()});
  }

  int basic(uint64_t estimates, uint32_t method, const ThreadingOps* threading = threads(1)) {
    return pick(_rudsSSBasic, _ruddSSBasic)(task_, estimates, method, threading);
  }

 private:
  SSTask* task_ = nullptr;
  std::map<int, std::vector<Integer>> integers_;
  std::map<int, std::vector<T>> reals_;
};

}  // namespace qox::test
