// The piece model of step functions. Piece k has the value y[k]: the left kind holds it on (x[k-1], x[k]],
// the right kind on [x[k], x[k+1]). Both carry y[0] left of the partition and y[nx-1] right of it, but
// where routines frame the pair the right kind carries y[nx-2] there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting::integration {

enum class StepKind { kLeft, kRight };

template <StepKind kind, class Grid, Mode mode, class T = typename Grid::Value>
class StepPieces {
 public:
  StepPieces(const Spline<T>& spline, int64_t function)
      : grid_(spline.partition),
        y_(function_values(spline.y, spline.yhint, spline.functions, function)),
        columns_(spline.yhint == QOX_DF_STORAGE_COLUMNS) {}

  int64_t piece_of_cell(int64_t cell) const { return std::clamp<int64_t>(cell - !kLeft, 0, last_piece()); }

  int64_t piece_of(T limit, int64_t cell) const {
    int64_t piece = piece_of_cell(cell);
    // The search counts a breakpoint to the cell on its right, the left kind to the piece on its left.
    if (kLeft && cell > 0 && limit == grid_[cell - 1] && limit != grid_[grid_.nx - 1]) piece = cell - 1;
    // With routines only the interior part is located. Right of the partition it lies in the right kind's
    // last interval. A float left kind starts it in piece 1; a double one starts it in piece 0, whose part
    // inside [x[0], ...] is empty, so that piece 1 joins the sum as a whole interval.
    if constexpr (mode == Mode::kWithRoutines)
      return std::clamp<int64_t>(piece, kLeft && !kDouble, last_piece() - !kLeft);
    return piece;
  }

  int64_t last_piece() const { return grid_.nx - 1; }

  // Where the caller's routines frame a pair, the part right of x[nx-1] that none takes continues the last
  // interval inside the partition; for the right kind, [x[nx-2], x[nx-1]), that is y[nx-2]. The plain
  // integral carries y[nx-1] on for both kinds.
  int64_t right_extension() const { return last_piece() - !kLeft; }

  T add_within(T sum, int64_t k, T a, T b) const { return sum + (b - a) * y_[k]; }

  T add_head(T sum, int64_t k, T a) const { return sum + head_length(end_of(k), a) * y_[k]; }

  T add_tail(T sum, int64_t k, T b) const {
    return mode == Mode::kWithRoutines ? add_product(sum, b - grid_[start_of(k)], y_[k])
                                       : sum + from_start(k, b);
  }

  T from_start(int64_t k, T b) const { return (b - grid_[start_of(k)]) * y_[k]; }

  T take_back(T sum, T beyond, int64_t k, T b) const {
    return sum + (-head_length(end_of(k), b) * y_[k] - beyond);
  }

  T piece_start(int64_t k) const { return grid_[start_of(k)]; }
  T piece_end(int64_t k) const { return grid_[end_of(k)]; }
  std::optional<Wide> wide_within(int64_t k, T a, T b) const { return wide_constant_integral(y_[k], a, b); }

  // A range that covers a span is summed term by term from its lower end: the part in its first piece, the
  // cells below the span one at a time, the span's sum, the cells above it one at a time, the last part. The
  // grouped orders below serve only the runs of a direct sum.
  T add_run_beside_span(T sum, Run run) const { return add_singly(sum, run, step()); }

  T add_run(T sum, Run run, Leg leg) const {
    if constexpr (kDouble && mode != Mode::kWithRoutines)
      return add_double_run(sum, run, leg);
    else
      return add_singly(sum, run, step(), down_if(is_excess(leg)));
  }

 private:
  static constexpr bool kLeft = kind == StepKind::kLeft;
  static constexpr bool kDouble = std::is_same_v<T, double>;

  // The breakpoints that bound piece k.
  static int64_t start_of(int64_t k) { return k - kLeft; }
  static int64_t end_of(int64_t k) { return start_of(k) + 1; }

  // The distance from a up to breakpoint `end`.
  T head_length(int64_t end, T a) const {
    if constexpr (!Grid::kUniform || Grid::kHalves || mode == Mode::kWithRoutines)
      return grid_[end] - a;
    else if constexpr (kLeft && !kDouble && mode == Mode::kWithSpan)
      return (grid_.x[0] - a) + grid_.steps(end);
    else
      return (grid_.steps(end) - a) + grid_.x[0];
  }

  // A product of floats is exact in double, so a float sum is rounded once per term.
  static T add_product(T sum, double length, double value) { return static_cast<T>(sum + length * value); }

  auto step() const {
    return [this](T sum, int64_t k) { return add_product(sum, grid_.width(start_of(k)), y_[k]); };
  }

  template <class V = T>
  V whole(int64_t k) const {
    return grid_.template width<V>(start_of(k)) * gather<V>(k, [&](int64_t i) { return y_[i]; });
  }

  T add_double_run(T sum, Run run, Leg leg) const {
    constexpr int64_t kShortestLongRun = 18;
    constexpr int64_t kLargestSmallPartition = 16;
    const bool long_run = run.size() >= kShortestLongRun;
    if (long_run && !columns_) {
      return add_in_lanes<2>(
          sum, run, [&](F64x2 s, int64_t k) { return s + whole<F64x2>(k); }, step());
    }
    if constexpr (Grid::kUniform) return add_in_folded_groups<8>(sum, run);
    if (leg == Leg::kBackward && !long_run && grid_.nx > kLargestSmallPartition) {
      return add_singly(sum, run, step());
    }
    if (!columns_) return add_in_folded_groups<4>(sum, run);
    const auto four = [&](T s, int64_t k) {
      return whole(k + 3) + ((whole(k + 2) + whole(k + 1)) + (whole(k) + s));
    };
    return add_in_groups<4>(sum, run, four, step(), Direction::kDown);
  }

  template <int n>
  T add_in_folded_groups(T sum, Run run) const {
    const auto group = [&](T s, int64_t k) {
      return s + folded_sum<n>([&](int64_t i) { return whole(i); }, k);
    };
    return add_in_groups<n>(sum, run, group, step(), Direction::kDown);
  }

  Grid grid_;
  FunctionValues<T> y_;
  bool columns_;
};

}  // namespace qox::fitting::integration
