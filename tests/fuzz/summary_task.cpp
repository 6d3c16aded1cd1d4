// Edits and computations on one summary-statistics task. Every array has just the size that the task's counts
// and storage codes call for; the values, the codes and the order of the calls are the input's.
#include <map>
#include <set>

#include <qox/summary.h>

#include "common/floating_point.hpp"
#include "fuzz/task_steps.hpp"
#include "support/core_faults.hpp"
#include "support/threads.hpp"

namespace qox::fuzz {
namespace {

using test::FailingAllocation;

// An input that runs out ends the play sooner.
constexpr int kMostSteps = 12;
constexpr int kLastParameter = SS_PARAM_SORTED_OBS_STORAGE;
// Group means and covariances have room for this many groups, and the group indices cycle through
// 0, 1 and 3, so that group 2 stays empty unless an odd index names it.
constexpr int kGroups = 4;

// A matrix and the parameter that holds its storage code.
const std::map<int, int> kMatrices = {{SS_PARAM_COV, SS_PARAM_COV_STORAGE},
                                      {SS_PARAM_COR, SS_PARAM_COR_STORAGE},
                                      {SS_PARAM_CROSS_PROD, SS_PARAM_CROSS_PROD_STORAGE},
                                      {SS_PARAM_POOLED_COV, SS_PARAM_POOLED_COV_STORAGE},
                                      {SS_PARAM_GROUP_COVS, SS_PARAM_GROUP_COV_STORAGE},
                                      {SS_PARAM_ROBUST_COV, SS_PARAM_ROBUST_COV_STORAGE},
                                      {SS_PARAM_PARTIAL_COV, SS_PARAM_PARTIAL_COV_STORAGE},
                                      {SS_PARAM_PARTIAL_COR, SS_PARAM_PARTIAL_COR_STORAGE},
                                      {SS_PARAM_PARAM_COR, SS_PARAM_PARAM_COR_STORAGE}};

// The parameters with a value for each variable, the results among them.
constexpr int kVectors[] = {SS_PARAM_MEAN,         SS_PARAM_RAW_MOM2,
                            SS_PARAM_RAW_MOM3,     SS_PARAM_RAW_MOM4,
                            SS_PARAM_CENTRAL_MOM2, SS_PARAM_CENTRAL_MOM3,
                            SS_PARAM_CENTRAL_MOM4, SS_PARAM_KURTOSIS,
                            SS_PARAM_SKEWNESS,     SS_PARAM_MIN,
                            SS_PARAM_MAX,          SS_PARAM_VARIATION,
                            SS_PARAM_POOLED_MEAN,  SS_PARAM_ROBUST_MEAN,
                            SS_PARAM_SUM,          SS_PARAM_RAW_SUM2,
                            SS_PARAM_RAW_SUM3,     SS_PARAM_RAW_SUM4,
                            SS_PARAM_CENTRAL_SUM2, SS_PARAM_CENTRAL_SUM3,
                            SS_PARAM_CENTRAL_SUM4, SS_PARAM_MEDIAN_ABS_DEV,
                            SS_PARAM_MEAN_ABS_DEV};

// Owns one task together with the arrays whose addresses the task is given. An array may be
// replaced only through give(), and whatever changes a count must also replace every array sized
// by it before the next computation.
template <class T, class Int>
class Caller {
 public:
  // The withheld parameters must be settled before change_variables(), because give() consults
  // them. That last call hands over a complete set of arrays and gives n_ its first value, so any
  // step may come first.
  explicit Caller(Input& input) : input_(input), threading_(test::threads(input.pick({1, 2, 5}))) {
    // A zero flag withholds, so an input that has ended leaves out all five optional parameters.
    for (const int optional : {SS_PARAM_WEIGHTS, SS_PARAM_INDICES, SS_PARAM_ACCUM_WEIGHTS, SS_PARAM_MI_PRIOR,
                               SS_PARAM_MI_INIT_EST}) {
      if (!input.flag()) withheld_.insert(optional);
    }
    for (int64_t k = input.below(4); k > 0; --k) withheld_.insert(input.below(kLastParameter + 1));
    // The task gets the address of p_ itself, and change_variables() later assigns p_ without an
    // edit. The Caller must therefore stay in place while the task lives.
    require(by_precision<T>(__rudsSSNewTask, __ruddSSNewTask)(&task_, &p_, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, sizeof(Int) == 8) == SS_OK,
            "a task is made");
    change_variables();
  }
  // The body runs before the members are destroyed, so the task is gone before the arrays that it
  // points to.
  ~Caller() { __rudSSDeleteTask(&task_); }

  // Six of the twelve choices compute and the other six prepare or tidy up, so about half of the
  // steps reach a routine. A byte of 18, for instance, gives 6 and computes.
  void step() {
    switch (input_.below(12)) {
      case 0: return change_observations();
      case 1: return change_variables();
      case 2: return spoil(input_.below(kLastParameter + 1));
      case 3: return give_quantile_orders();
      case 4: return give_matrix(std::next(kMatrices.begin(), input_.below(kMatrices.size()))->first);
      case 5: return __rudSQuantilesFreeBuffers(task_);
      default: return compute();
    }
  }

 private:
  // A withheld parameter is never set, so that no pointer of the task can dangle.
  const Array<T>& give(int id, Array<T> values) {
    // The task learns the new address before the assignment below frees the old array. Moving an
    // Array hands on its block without relocating it, so the address given here stays right.
    if (!withheld_.contains(id))
      by_precision<T>(__rudsSSEditTask, __ruddSSEditTask)(task_, id, values.data());
    // Kept even when withheld, since other methods read the array here. The reference outlasts
    // later calls for other ids, because a map does not move its elements.
    return reals_[id] = std::move(values);
  }
  void give(int id, Array<Int> values) {
    if (!withheld_.contains(id)) __rudiSSEditTask(task_, id, values.data());
    integers_[id] = std::move(values);
  }
  void give_room(int id, int64_t size) { give(id, Array<T>(size)); }
  // The value is narrowed to Int on the way in, and the narrowed value is returned. A caller that
  // sizes an array by the result thus agrees with what is stored: with 32-bit integers, 2^32 + 1
  // counts as 1 in both places.
  int64_t give_integer(int id, Int value) {
    Array<Int> one(1);
    one[0] = value;
    give(id, std::move(one));
    return value;
  }
  // Both layouts hold p_ * n_ numbers, so the code affects no array's size.
  void give_layout(int id) { give_integer(id, input_.code({SS_STORAGE_ROWS, SS_STORAGE_COLS})); }

  // Each of the values in turn, and perhaps one odd one below `limit`.
  void give_cycle(int id, int64_t size, std::initializer_list<Int> values, int64_t limit = INT8_MAX) {
    Array<Int> array(size);
    const size_t shift = input_.byte(), run = 1 + input_.below(4);
    // Each value is repeated `run` times, starting `shift` values into the list. With {1, 0, 1}, a
    // run of 2 and a shift of 1, six elements become 0, 0, 1, 1, 1, 1.
    for (int64_t i = 0; i < size; ++i) array[i] = values.begin()[(i / run + shift) % values.size()];
    if (size > 0 && input_.rarely()) {
      // The remainder keeps the sign of the byte, so a limit of 4 allows -3 to 3.
      const int64_t odd = input_.raw<int8_t>() % limit;
      array[input_.below(size)] = odd;
    }
    give(id, std::move(array));
  }

  // The count may be wrong, and then the array is of that length.
  const Array<T>& give_settings(int id, int count_id, std::initializer_list<T> usual) {
    // A wrong count lies between 0 and 6. Of five usual settings a count of 3 keeps the first
    // three, while a count of 6 adds a zero.
    Array<T> settings(give_integer(count_id, input_.rarely() ? input_.below(7) : usual.size()));
    std::copy_n(usual.begin(), std::min<size_t>(usual.size(), settings.size()), settings.begin());
    input_.spoil(settings);
    return give(id, std::move(settings));
  }

  // Many iterations are slow by request, which is no fault.
  static void limit_iterations(const Array<T>& settings, int64_t place, T most) {
    // The negated comparison also catches NaN. The place is checked because the count may have
    // been cut short. The write goes into the block that the task already has, so no new edit is
    // needed.
    if (place < settings.size() && !(settings[place] < most)) settings[place] = most;
  }

  void spoil(int id) {
    // Only reals are altered, in place. Counts and storage codes are integers and are left alone,
    // as array sizes depend on them.
    if (reals_.contains(id)) input_.spoil(reals_[id]);
  }

  void give_matrix(int id) {
    // An unknown code gets the full square, the larger of the two sizes: for p_ = 5 that is 25
    // numbers against 15 when packed.
    const int64_t code =
        give_integer(kMatrices.at(id), input_.code({SS_MATRIX_FULL, SS_MATRIX_L_PACKED, SS_MATRIX_U_PACKED}));
    const bool is_packed = code == SS_MATRIX_L_PACKED || code == SS_MATRIX_U_PACKED;
    const int64_t size = is_packed ? p_ * (p_ + 1) / 2 : p_ * p_;
    const bool is_read = id == SS_PARAM_COV || id == SS_PARAM_COR || id == SS_PARAM_CROSS_PROD;
    if (is_read)
      give(id, input_.reals<T>(size, Pattern::kUnitInterval));
    else
      give_room(id, id == SS_PARAM_GROUP_COVS ? kGroups * size : size);
  }

  void give_quantile_orders() {
    // One count serves the plain and the streaming quantiles, so the orders and the room for
    // results of both are replaced together.
    const int64_t count = input_.pick({2, 1, 3, 9, 40});
    give_integer(SS_PARAM_QUANT_ORDER_COUNT, count);
    give_integer(SS_PARAM_STREAM_QUANT_ORDER_COUNT, count);
    for (const int id : {SS_PARAM_QUANT_ORDERS, SS_PARAM_STREAM_QUANT_ORDERS})
      give(id, input_.reals<T>(count, Pattern::kUnitInterval));
    for (const int id : {SS_PARAM_QUANTILES, SS_PARAM_STREAM_QUANTILES}) give_room(id, p_ * count);
  }

  void change_variables() {
    p_ = 1 + input_.count(5, 20);
    // Comes after p_ is set, since the bound on n_ and the size of the observations follow from
    // it.
    change_observations();
    for (const int id : kVectors) give_room(id, p_);
    for (const auto& matrix : kMatrices) give_matrix(matrix.first);
    give_room(SS_PARAM_ACCUM_WEIGHTS, 2);
    give_room(SS_PARAM_GROUP_MEANS, kGroups * p_);
    give_cycle(SS_PARAM_INDICES, p_, {1, 0, 1});
    give_cycle(SS_PARAM_PARTIAL_COV_ROLES, p_, {1, -1, 0});
    give_cycle(SS_PARAM_GROUP_COV_INDICES, kGroups, {1, 0, 1});
    give_quantile_orders();
  }

  void change_observations() {
    constexpr int64_t kMostValues = 1 << 14;
    // p_ is at least 1, so the division is sound. With 20 variables n_ stays below 819, which
    // keeps the observations within kMostValues. It can also be 0, and then the arrays are empty.
    n_ = give_integer(SS_PARAM_NOBS, input_.count(128, kMostValues / p_));
    give_layout(SS_PARAM_OBS_STORAGE);
    give(SS_PARAM_OBS, input_.reals<T>(p_ * n_, Pattern::kScattered));
    give(SS_PARAM_WEIGHTS, input_.reals<T>(n_, Pattern::kUnitInterval));
    give_cycle(SS_PARAM_GROUP_INDICES, n_, {0, 1, 3, 1}, kGroups);
    give_room(SS_PARAM_OUTLIER_WEIGHTS, n_);
    give_room(SS_PARAM_ORDER_STATS, p_ * n_);
    give_layout(SS_PARAM_ORDER_STATS_STORAGE);
    give_room(SS_PARAM_SORTED_OBS, p_ * n_);
    give_layout(SS_PARAM_SORTED_OBS_STORAGE);
    // At times the sorted observations go over the observations themselves. This edit bypasses
    // give() and so must check withheld_ itself. The observations are replaced only in this
    // method, which sets the sorted ones anew before any computation can use the old address.
    if (input_.rarely() && !withheld_.contains(SS_PARAM_SORTED_OBS)) {
      by_precision<T>(__rudsSSEditTask, __ruddSSEditTask)(task_, SS_PARAM_SORTED_OBS,
                                                          reals_[SS_PARAM_OBS].data());
    }
  }

  void prepare_imputation() {
    const Array<T>& obs = reals_[SS_PARAM_OBS];
    const int64_t stride = 1 + input_.below(16);
    // A NaN with its sign bit set marks a missing value. From 3 with a stride of 4, ten numbers
    // lose those at 3 and 7; a start past the end marks none.
    for (int64_t i = input_.byte(); i < obs.size(); i += stride)
      obs[i] = -std::numeric_limits<T>::quiet_NaN();
    // Counted rather than derived from the stride, because marks stay from earlier calls and
    // spoiling can add such NaNs too.
    const int64_t missing = std::ranges::count_if(obs, [](T x) { return std::isnan(x) && std::signbit(x); });
    // `packed` is p_ plus a packed triangle: for p_ = 3, 3 + 6 = 9.
    const int64_t imputations = 1 + input_.below(2), steps = 1 + input_.below(3), packed = p_ * (p_ + 3) / 2;
    const Array<T>& settings = give_settings(SS_PARAM_MI_PARAMS, SS_PARAM_MI_PARAM_COUNT,
                                             {3, T(steps), T(0.001), T(imputations), T(missing)});
    limit_iterations(settings, 0, 5);
    limit_iterations(settings, 1, 5);
    give_room(SS_PARAM_MI_SIM_VALS, give_integer(SS_PARAM_MI_SIM_COUNT, imputations * missing));
    // A zero flag makes both the count and the array empty.
    give_room(SS_PARAM_MI_EST,
              give_integer(SS_PARAM_MI_EST_COUNT, input_.flag() * imputations * steps * packed));
    give(SS_PARAM_MI_INIT_EST,
         input_.reals<T>(give_integer(SS_PARAM_MI_INIT_EST_COUNT, packed), Pattern::kUnitInterval));
    const Array<T>& prior =
        give(SS_PARAM_MI_PRIOR,
             input_.reals<T>(give_integer(SS_PARAM_MI_PRIOR_COUNT, packed + 2), Pattern::kUnitInterval));
    limit_iterations(prior, p_ + 1, 100);  // a variate is drawn for each degree of freedom
  }

  void compute() {
    const uint64_t estimates = input_.flag() ? input_.raw<uint64_t>() : ~uint64_t{0};
    const int64_t failing_allocation = input_.rarely() ? input_.below(32) : 0;
    // Picks the precision, then the call by the routine's signature. The method is drawn even for
    // a routine that takes none, so each routine consumes the input alike. The status is ignored,
    // because a refusal is a valid outcome here.
    const auto call = [&](auto single, auto twin, std::initializer_list<int64_t> methods) {
      const uint32_t method = input_.code(methods);
      const auto routine = by_precision<T>(single, twin);
      // Made only now, after the settings and arrays are prepared, so that it spans little more
      // than the routine.
      const FailingAllocation failure(failing_allocation);
      if constexpr (std::is_invocable_v<decltype(routine), SSTask*>) {
        routine(task_);
      } else if constexpr (std::is_invocable_v<decltype(routine), SSTask*, uint64_t, uint32_t>) {
        routine(task_, estimates, method);
      } else {
        routine(task_, estimates, method, threading_);
      }
    };
    switch (input_.below(13)) {
      case 0:
        return call(_rudsSSBasic, _ruddSSBasic,
                    {SS_METHOD_FAST, SS_METHOD_1PASS, SS_METHOD_GIVEN_MEAN, SS_METHOD_CP_TO_COVCOR,
                     SS_METHOD_SUM_TO_MOM});
      case 1: return call(_rudsSSMinmax, _ruddSSMinmax, {SS_METHOD_FAST});
      case 2: return call(_rudsSSQuantiles, _ruddSSQuantiles, {SS_METHOD_FAST});
      case 3: return call(_rudsSSSort, _ruddSSSort, {SS_METHOD_RADIX});
      case 4: return call(_rudsSSWMedian, _ruddSSWMedian, {0});
      case 5: return call(_rudsSSMAD, _ruddSSMAD, {SS_METHOD_FAST, SS_METHOD_GIVEN_MEAN});
      case 6: return call(_rudsSSPooledCovariance, _ruddSSPooledCovariance, {SS_METHOD_1PASS});
      case 7: return call(_rudsSSPartialCovariance, _ruddSSPartialCovariance, {SS_METHOD_FAST});
      case 8: return call(_rudsSSCorParametrization, _ruddSSCorParametrization, {SS_METHOD_SPECTRAL});
      case 9:
        give_settings(SS_PARAM_STREAM_QUANT_PARAMS, SS_PARAM_STREAM_QUANT_PARAM_COUNT, {T(0.25)});
        return call(_rudsSSStreamQuantiles, _ruddSSStreamQuantiles,
                    {SS_METHOD_STREAM, SS_METHOD_STREAM_ABSORB});
      case 10:
        give_settings(SS_PARAM_OUTLIER_PARAMS, SS_PARAM_OUTLIER_PARAM_COUNT,
                      {T(1 + input_.flag()), T(0.05), T(0.005)});
        return call(_rudsSSOutliersDetection, _ruddSSOutliersDetection, {SS_METHOD_BACON});
      case 11:
        limit_iterations(give_settings(SS_PARAM_ROBUST_PARAMS, SS_PARAM_ROBUST_PARAM_COUNT,
                                       {T(0.25), T(0.001), T(0.001), 3}),
                         3, 5);
        return call(_rudsSSRobustCovariance, _ruddSSRobustCovariance, {SS_METHOD_TBS});
      default:
        prepare_imputation();
        return call(_rudsSSMissingValues, _ruddSSMissingValues, {SS_METHOD_IMPUTATION});
    }
  }

  Input& input_;
  const ThreadingOps* threading_;
  SSTask* task_;
  // An Int because the task reads it by address, whereas n_ is only this class's copy of a count
  // kept in integers_.
  Int p_ = 1;
  int64_t n_;
  std::set<int> withheld_;
  std::map<int, Array<T>> reals_;
  std::map<int, Array<Int>> integers_;
};

}  // namespace
}  // namespace qox::fuzz

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qox::fuzz;
  return play_task_steps<Caller>(data, size, kMostSteps);
}
