// Edits and computations on one data-fitting task. Every array has just the size that the task's attributes
// call for; the values, the codes, the hints and the order of the calls are the input's.
#include <vector>

#include <qox/data_fitting.h>

#include "common/floating_point.hpp"
#include "fuzz/task_steps.hpp"
#include "support/core_faults.hpp"
#include "support/threads.hpp"

// Pastes the name into both routines, so TWIN(QueryPtr) chooses between qox_df_kernel_sQueryPtr
// and qox_df_kernel_dQueryPtr. It works only where a type T is in scope.
#define TWIN(name) by_precision<T>(qox_df_kernel_s##name, qox_df_kernel_d##name)

namespace qox::fuzz {
namespace {

using test::FailingAllocation;

constexpr int kMostSteps = 12;
constexpr int64_t kHighestOrder = 13;

// What a caller's routine is to do.
struct Script {
  int64_t results;  // numbers to write for each site or range
  int64_t cell;     // the first to propose; it need not exist
  int status;
};

template <class T>
int search_routine(const int64_t* n, const T*, int64_t* cells, int32_t* found, void* params, const int32_t*) {
  const Script& script = *static_cast<Script*>(params);
  for (int64_t i = 0; i < *n; ++i) {
    // Cell 0 proposes 0, 1, 2, 3 and so on; cell 5 proposes 5, 4, 7, 6, which passes the end of a
    // partition of five breakpoints. Sites 1, 4, 7 and every third after them are marked as found.
    cells[i] = script.cell ^ i;
    found[i] = i % 3 == 1;
  }
  return script.status;
}

template <class T>
int value_routine(const int64_t* n, const int64_t*, const T*, T* results, void* params, const void*) {
  const Script& script = *static_cast<Script*>(params);
  // Fills all the room the script promises, so a buffer the library made too small shows under the
  // address sanitiser. Ten sites with 6 results each get 60 ones.
  std::fill_n(results, *n * script.results, T(1));
  return script.status;
}

template <class T>
int integral_routine(const int64_t* n, const int64_t* cell, const T* lower, const int64_t*, const T*,
                     T* integrals, void* params, const void* reserved) {
  // The upper limits are dropped, since the script alone decides what is written.
  return value_routine(n, cell, lower, integrals, params, reserved);
}

// T is the type of the numbers, Int that of the task's integers. The task keeps the addresses it
// is given, so x_ and kept_ must hold their arrays for as long as it may read them.
template <class T, class Int>
class Caller {
 public:
  explicit Caller(Input& input) : input_(input), threading_(test::threads(input.pick({1, 2, 8}))) {
    const int64_t nx = breakpoint_count(), ny = input.rarely() ? 0 : function_count(),
                  xhint = partition_hint();
    // A uniform partition is given by its two ends alone, so the array must have no more than
    // that.
    x_ = input.reals<T>(xhint == QOX_DF_X_UNIFORM ? 2 : nx, Pattern::kAscending);
    const T* const y = ny > 0 ? keep(input.reals<T>(nx * ny, Pattern::kScattered)) : nullptr;
    TWIN(NewTask1D)(&task_, nx, x_.data(), xhint, ny, y, storage_hint(), sizeof(Int) == 8);
  }
  ~Caller() { qox_df_kernel_DeleteTask(&task_); }

  void step() {
    // An odd hint can make the creation fail, and then there is no task to work on.
    if (!task_) return;
    switch (input_.below(10)) {
      case 0: return describe_spline();
      case 1: return construct();
      case 2: return search();
      case 3:
      case 4: return interpolate();
      case 5:
      case 6: return integrate();
      case 7: return edit_integer();
      case 8: return give_values();
      // Alters the breakpoints in place, without an edit, so whatever the task derived from them
      // earlier no longer has to agree.
      default: return input_.spoil(x_);
    }
  }

 private:
  struct Sites {
    int64_t hint;
    Array<T> values, data_hint;
  };

  int64_t breakpoint_count() { return 2 + input_.count(40, 2200); }
  // At least one, because an edit to zero functions is refused. Only the constructor makes a task
  // without functions.
  int64_t function_count() { return 1 + input_.count(3, 10); }
  int64_t site_count() { return input_.count(70, 700); }
  int64_t partition_hint() {
    return input_.code({QOX_DF_X_ANY, QOX_DF_X_IRREGULAR, QOX_DF_X_NEARLY_UNIFORM, QOX_DF_X_UNIFORM});
  }
  int64_t storage_hint() {
    return input_.code(
        {QOX_DF_STORAGE_DEFAULT, QOX_DF_STORAGE_ROWS, QOX_DF_STORAGE_COLUMNS, QOX_DF_STORAGE_SEPARATE});
  }
  int64_t order() {
    return input_.rarely() ? input_.below(kHighestOrder + 2) - 1 : input_.pick({4, 3, 2, 0});
  }
  int64_t type() { return input_.code({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); }
  int64_t boundary_type() {
    return input_.code({QOX_DF_BC_FREE_END, QOX_DF_BC_NONE, QOX_DF_BC_NOT_A_KNOT, QOX_DF_BC_PERIODIC,
                        QOX_DF_BC_FIRST_MIDPOINT, QOX_DF_BC_LEFT_SLOPE | QOX_DF_BC_RIGHT_SLOPE,
                        QOX_DF_BC_LEFT_SLOPE | QOX_DF_BC_RIGHT_SECOND_DERIVATIVE,
                        QOX_DF_BC_LEFT_SECOND_DERIVATIVE | QOX_DF_BC_RIGHT_SLOPE});
  }
  int64_t internal_type() {
    return input_.code({QOX_DF_IC_NONE, QOX_DF_IC_SLOPES, QOX_DF_IC_SECOND_DERIVATIVES, QOX_DF_IC_KNOTS,
                        QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED});
  }

  // An odd code comes back cut to the task's integers; the counts always fit.
  int64_t attribute(int id) const {
    // The query writes an integer of the width chosen at creation, so this must be an Int and not
    // an int64_t.
    Int value = 0;
    qox_df_kernel_iQueryVal(task_, id, &value);
    return value;
  }
  int64_t nx() const { return attribute(QOX_DF_ATTR_NX); }
  int64_t ny() const { return attribute(QOX_DF_ATTR_NY); }
  int64_t result_functions() const { return std::max<int64_t>(ny(), 1); }
  bool is_uniform() const { return attribute(QOX_DF_ATTR_X_HINT) == QOX_DF_X_UNIFORM; }

  // Nothing leaves kept_ before the Caller does, so addresses that have since been replaced stay
  // valid as well. Moving an Array must leave its elements where they are, since the vector moves
  // its arrays as it grows.
  T* keep(Array<T> array) { return kept_.emplace_back(std::move(array)).data(); }

  // With ends 0 and 8 and five breakpoints, number 3 is 0 + 8 / 4 * 3 = 6. There are at least two
  // breakpoints, so the divisor is not zero.
  T breakpoint(int64_t i) const { return is_uniform() ? x_[0] + (x_[1] - x_[0]) / (nx() - 1) * i : x_[i]; }

  // One array for all functions, or one for each if the hint says so and the input does not forget some.
  void give_per_function(int id, int hint_id, int64_t length, Pattern pattern) {
    const bool is_separate = attribute(hint_id) & QOX_DF_STORAGE_SEPARATE;
    TWIN(EditPtr)(task_, id, keep(input_.reals<T>(is_separate ? length : length * ny(), pattern)));
    // Function 0 got its array from EditPtr above. If the input forgets one of three functions,
    // the loop ends after function 1.
    for (int64_t j = 1, end = ny() - input_.rarely(); is_separate && j < end; ++j)
      TWIN(EditIdxPtr)(task_, id, j, keep(input_.reals<T>(length, pattern)));
  }

  // Constant values are periodic.
  void give_values() {
    give_per_function(QOX_DF_ATTR_Y, QOX_DF_ATTR_Y_HINT, nx(),
                      input_.pick({Pattern::kScattered, Pattern::kConstant}));
  }

  void give_coefficients() {
    // With five breakpoints and order 4 a function has 4 * 4 = 16 coefficients, or 5 * 4 = 20 as a
    // Subbotin spline. The sizes come from the task, so its attributes must be edited first.
    const int64_t pieces = attribute(QOX_DF_ATTR_TYPE) == QOX_DF_TYPE_SUBBOTIN ? nx() : nx() - 1;
    give_per_function(QOX_DF_ATTR_COEFFICIENTS, QOX_DF_ATTR_COEFFICIENT_HINT,
                      pieces * attribute(QOX_DF_ATTR_ORDER), Pattern::kScattered);
  }

  // To a Subbotin spline any internal conditions are its knots.
  bool holds_knots() const {
    return (attribute(QOX_DF_ATTR_IC_TYPE) & QOX_DF_IC_KNOTS) ||
           attribute(QOX_DF_ATTR_TYPE) == QOX_DF_TYPE_SUBBOTIN;
  }

  Array<T> internal_conditions() {
    // One derivative for each interior breakpoint, which is none at all for a partition of two.
    if (!holds_knots()) return input_.reals<T>(nx() - 2, Pattern::kScattered);
    const bool only_ends = attribute(QOX_DF_ATTR_IC_TYPE) & QOX_DF_IC_EVENLY_SPACED;
    // Breakpoints 0, 1, 2, 4, 8 give the six knots 0, 0.5, 1.5, 3, 6, 8: both ends, and the middle
    // of each cell. Evenly spaced knots are given by the first and last middle alone, here 0.5 and
    // 6.
    Array<T> knots(only_ends ? 2 : nx() + 1);
    const auto middle = [&](int64_t cell) { return (breakpoint(cell - 1) + breakpoint(cell)) / 2; };
    for (int64_t i = 1; !only_ends && i < nx(); ++i) knots[i] = middle(i);
    knots[0] = only_ends ? middle(1) : breakpoint(0);
    knots[knots.size() - 1] = only_ends ? middle(nx() - 1) : breakpoint(nx() - 1);
    input_.spoil(knots);
    return knots;
  }

  // The length depends on the count of breakpoints, the spline type and the condition type, so
  // this must follow an edit of any of them.
  void renew_internal_conditions() {
    if (has(QOX_DF_ATTR_IC)) TWIN(EditPtr)(task_, QOX_DF_ATTR_IC, keep(internal_conditions()));
  }

  void describe_spline() {
    const int64_t new_order = order(), new_type = type(), bc_type = boundary_type(),
                  ic_type = internal_type();
    const T* const bc = input_.rarely() ? nullptr : keep(input_.reals<T>(2, Pattern::kScattered));
    // An empty array holds the place, since a condition type without conditions is refused. The
    // right length is known only from the attributes the task has after the call, which may have
    // stored just some of its arguments; the renewal below then gives the real array.
    const T* const ic = ic_type == QOX_DF_IC_NONE ? nullptr : keep(Array<T>(0));
    TWIN(EditPPSpline1D)(task_, new_order, new_type, bc_type, bc, ic_type, ic, nullptr, storage_hint());
    renew_internal_conditions();
    // Coefficients from before were sized for the old order and type, so they must be replaced.
    // Only a task that had none may rarely be left without.
    if (!input_.rarely() || has(QOX_DF_ATTR_COEFFICIENTS)) give_coefficients();
  }

  bool has(int id) const {
    // Starts as null, so a query that fails counts as having no array.
    const T* address = nullptr;
    TWIN(QueryPtr)(task_, id, &address);
    return address != nullptr;
  }

  void give_breakpoints(int64_t count) {
    x_ = input_.reals<T>(count, Pattern::kAscending);
    // The assignment above lets go of the old array while the task still holds its address, so
    // this must come straight after it.
    TWIN(EditPtr)(task_, QOX_DF_ATTR_X, x_.data());
  }

  // No pointer follows an edit, so the arrays are given again.
  void edit_integer() {
    const auto edit = [&](int id, int64_t value) { qox_df_kernel_iEditVal(task_, id, value); };
    switch (input_.below(9)) {
      case 0:
        edit(QOX_DF_ATTR_NX, breakpoint_count());
        // The count is read back from the task, and a uniform partition again gets its two ends
        // only.
        give_breakpoints(is_uniform() ? 2 : nx());
        break;
      case 1:
        // A uniform partition may have just two numbers stored. Another hint makes the task read
        // all nx of them, perhaps at once for the bin table, so the array has to grow before the
        // edit.
        if (x_.size() != nx()) give_breakpoints(nx());
        return edit(QOX_DF_ATTR_X_HINT, partition_hint());
      case 2: edit(QOX_DF_ATTR_NY, function_count()); break;
      case 3: edit(QOX_DF_ATTR_Y_HINT, storage_hint()); break;
      case 4: edit(QOX_DF_ATTR_ORDER, order()); break;
      case 5: edit(QOX_DF_ATTR_TYPE, type()); break;
      case 6: edit(QOX_DF_ATTR_IC_TYPE, internal_type()); break;
      // Boundary values are always two numbers, so no array needs another size.
      case 7: return edit(QOX_DF_ATTR_BC_TYPE, boundary_type());
      default: edit(QOX_DF_ATTR_COEFFICIENT_HINT, storage_hint());
    }
    if (has(QOX_DF_ATTR_Y)) give_values();
    if (has(QOX_DF_ATTR_COEFFICIENTS)) give_coefficients();
    renew_internal_conditions();
  }

  // Callers take this once their own arrays exist, so that the failure falls on the library's
  // allocations. It lasts to the end of their scope and must therefore be held in a variable.
  FailingAllocation perhaps_failing() { return FailingAllocation(input_.rarely() ? input_.below(8) : 0); }

  // The caller must choose a construction of the task's order, and one that reads ic only if that holds
  // derivatives.
  void construct() {
    const auto cubic =
        input_.pick({TWIN(DFNaturalCubicSpline1D), TWIN(DFAkimaCubicSpline1D), TWIN(DFBesselCubicSpline1D),
                     TWIN(DFHymanCubicSpline1D), TWIN(DFHermiteCubicSpline1D), TWIN(DFDefaultCubicSpline1D)});
    const bool reads_ic = cubic == TWIN(DFHermiteCubicSpline1D) || cubic == TWIN(DFDefaultCubicSpline1D);
    const int64_t method = input_.code({0});
    const auto failure = perhaps_failing();
    switch (attribute(QOX_DF_ATTR_ORDER)) {
      case QOX_DF_ORDER_LINEAR: TWIN(DFLinearSpline1D)(task_, 0, method, threading_); break;
      case QOX_DF_ORDER_QUADRATIC: TWIN(DFQuadraticSpline1D)(task_, 0, method, threading_); break;
      case QOX_DF_ORDER_CUBIC:
        // Knots are not nx - 2 derivatives: with 40 breakpoints these two constructions would read
        // 38 numbers where evenly spaced knots have 2. Other orders have no construction and do
        // nothing.
        if (!reads_ic || !holds_knots()) cubic(task_, 0, method, threading_);
    }
  }

  Sites sites(int64_t n) {
    // The hint is drawn apart from the values, so it need not be true of them.
    Sites chosen{input_.code({QOX_DF_SITES_ANY, QOX_DF_SITES_UNIFORM, QOX_DF_SITES_SORTED}), {}, {}};
    chosen.values = input_.reals<T>(chosen.hint == QOX_DF_SITES_UNIFORM ? 2 : std::max<int64_t>(n, 2),
                                    Pattern::kScattered);
    if (input_.rarely()) {
      // Puts sites exactly on the borders of cells and out of order: with five breakpoints the
      // steps of 7 visit 0, 2, 4, 1, 3.
      for (int64_t i = 0; i < chosen.values.size(); ++i) chosen.values[i] = breakpoint(i * 7 % nx());
    }
    if (input_.flag()) {
      chosen.data_hint = Array<T>(5);
      chosen.data_hint[QOX_DF_HINT_HAS_LIKELY_CELL] = 1;
      chosen.data_hint[QOX_DF_HINT_LIKELY_CELL] = input_.below(nx() + 1);
      input_.spoil(chosen.data_hint);
    }
    return chosen;
  }

  Script script(int64_t results) {
    // Starting from nx, the cells proposed can lie past the end.
    return {results, input_.code({0, nx()}), input_.pick<int>({0, 1, -1, QOX_DF_ALL_CELLS_FOUND})};
  }

  // The routine if that bit of `choice` is set.
  static auto* routine_if(int choice, int bit, auto* routine) {
    // Shifts before it masks, so a choice of 5 switches on the routines of bits 0 and 2.
    return choice >> bit & 1 ? routine : nullptr;
  }

  void search() {
    const int64_t n = site_count();
    const Sites at = sites(n);
    const Array<Int> cells(n);
    const auto routine = routine_if(input_.byte(), 0, search_routine<T>);
    Script orders = script(0);
    const auto failure = perhaps_failing();
    const auto call = TWIN(DFSearch1D);
    call(task_, 0, n, at.values.data(), at.hint, at.data_hint.data(), cells.data(), routine, &orders,
         threading_);
    // Cells proposed by a routine may lie outside the partition, so the range is checked only
    // where the library searched alone.
    require(
        routine || std::ranges::all_of(cells, [last = nx()](Int cell) { return 0 <= cell && cell <= last; }),
        "every site gets a cell");
  }

  void interpolate() {
    const int64_t n = site_count();
    const Sites at = sites(n);
    const Array<Int> flags(input_.count(5, kHighestOrder + 3)), cells(n);
    for (Int& flag : flags) flag = input_.code({1, 0});
    // Every flag that is not 0 gets room here, odd codes included, while the script below counts
    // only the flags equal to 1. For 3 functions and flags 1, 0, 7, 1 a site has room for 9
    // numbers and a routine writes 6, so the routines stay within the array.
    const int64_t row =
        result_functions() * std::max<int64_t>(flags.size() - std::ranges::count(flags, 0), 1);
    const Array<T> result(n * row);
    const int64_t compute = input_.code(
        {QOX_DF_COMPUTE_VALUES, QOX_DF_COMPUTE_VALUES | QOX_DF_COMPUTE_CELLS, QOX_DF_CELLS_GIVEN});
    const int64_t layout = input_.code({QOX_DF_FUNCTION_SITE_DERIVATIVE, QOX_DF_FUNCTION_DERIVATIVE_SITE,
                                        QOX_DF_SITE_FUNCTION_DERIVATIVE, QOX_DF_SITE_DERIVATIVE_FUNCTION});
    const int routines = input_.byte();
    Script orders = script(result_functions() * std::max<int64_t>(std::ranges::count(flags, 1), 1));
    // Stands in for an earlier search when the cells are given, with the same pattern as
    // search_routine, so some may not exist.
    for (int64_t i = 0; i < n; ++i) cells[i] = orders.cell ^ i;
    const auto failure = perhaps_failing();
    const auto call = TWIN(DFInterpolate1D);
    // The status is ignored and no result is checked: this step looks for wrong accesses and
    // crashes.
    call(task_, compute, 0, n, at.values.data(), at.hint, flags.size(), flags.data(), at.data_hint.data(),
         result.data(), layout, cells.data(), routine_if(routines, 0, value_routine<T>), &orders,
         routine_if(routines, 1, value_routine<T>), &orders, routine_if(routines, 2, value_routine<T>),
         &orders, routine_if(routines, 3, search_routine<T>), &orders, threading_);
  }

  void integrate() {
    const int64_t n = site_count();
    // The limits are drawn independently, so a lower one may lie above its upper one.
    const Sites from = sites(n), to = sites(n);
    // Without functions the array is empty and the script tells the routines to write nothing.
    const Array<T> result(n * ny());
    const int64_t layout = storage_hint();
    const int routines = input_.byte();
    Script orders = script(ny());
    const auto failure = perhaps_failing();
    const auto call = TWIN(DFIntegrate1D);
    call(task_, 0, n, from.values.data(), from.hint, to.values.data(), to.hint, from.data_hint.data(),
         to.data_hint.data(), result.data(), layout, routine_if(routines, 0, integral_routine<T>), &orders,
         routine_if(routines, 1, integral_routine<T>), &orders, routine_if(routines, 2, integral_routine<T>),
         &orders, routine_if(routines, 3, search_routine<T>), &orders, threading_);
  }

  Input& input_;
  const ThreadingOps* threading_;
  DFTask1D* task_ = nullptr;
  Array<T> x_;
  std::vector<Array<T>> kept_;
};

}  // namespace
}  // namespace qox::fuzz

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qox::fuzz;
  // Passes the template itself and leaves the choice of T and Int to play_task_steps.
  return play_task_steps<Caller>(data, size, kMostSteps);
}
