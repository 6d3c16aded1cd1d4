// Boundary conditions, taken apart into one condition for each end.
#pragma once

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

inline constexpr int64_t kBothSlopes = QOX_DF_BC_LEFT_SLOPE | QOX_DF_BC_RIGHT_SLOPE;
inline constexpr int64_t kSlopeThenSecond = QOX_DF_BC_LEFT_SLOPE | QOX_DF_BC_RIGHT_SECOND_DERIVATIVE;
inline constexpr int64_t kSecondThenSlope = QOX_DF_BC_LEFT_SECOND_DERIVATIVE | QOX_DF_BC_RIGHT_SLOPE;
inline constexpr int64_t kBothSeconds = QOX_DF_BC_LEFT_SECOND_DERIVATIVE | QOX_DF_BC_RIGHT_SECOND_DERIVATIVE;

constexpr bool gives_derivatives(int64_t bc_type) {
  return bc_type == kBothSlopes || bc_type == kSlopeThenSecond || bc_type == kSecondThenSlope ||
         bc_type == kBothSeconds;
}

enum class Condition { kNone, kNotAKnot, kSlope, kSecondDerivative, kPeriodic };

// One end of the partition and what is asked there. A free end is a second derivative of 0.
template <class T>
struct End {
  Condition condition;
  T value;         // of the derivative, where one is given
  int64_t point;   // the breakpoint at this end
  int64_t inward;  // +1 at the left end, -1 at the right

  bool is_left() const { return inward > 0; }

  // The breakpoint and the cell that lie `depth` further in than the outermost ones.
  int64_t breakpoint(int depth) const { return point + depth * inward; }
  int64_t cell(int depth) const { return breakpoint(depth) - (is_left() ? 0 : 1); }

  // The width of the two outermost cells together.
  T span(const auto& grid) const { return grid.span(std::min(cell(0), cell(1))); }

  // Mirroring a formula from the right end to the left changes the sign of its odd terms.
  T outward(T term) const { return is_left() ? -term : term; }
};

template <class T>
struct Boundary {
  // The task's boundary condition must have passed its construction's checks.
  explicit Boundary(const DFTask1D& task)
      : left{condition(task.bc_type, QOX_DF_BC_LEFT_SLOPE), value(task, 0), 0, +1},
        right{condition(task.bc_type, QOX_DF_BC_RIGHT_SLOPE), value(task, 1), task.nx - 1, -1} {}

  bool periodic() const { return left.condition == Condition::kPeriodic; }

  End<T> left;
  End<T> right;

 private:
  static Condition condition(int64_t bc_type, int64_t slope_bit) {
    if (bc_type == QOX_DF_BC_NONE) return Condition::kNone;
    if (bc_type == QOX_DF_BC_NOT_A_KNOT) return Condition::kNotAKnot;
    if (bc_type == QOX_DF_BC_PERIODIC) return Condition::kPeriodic;
    return (bc_type & slope_bit) != 0 ? Condition::kSlope : Condition::kSecondDerivative;
  }

  static T value(const DFTask1D& task, int side) {
    return gives_derivatives(task.bc_type) ? boundary_values<T>(task)[side] : T(0);
  }
};

}  // namespace qox::fitting
