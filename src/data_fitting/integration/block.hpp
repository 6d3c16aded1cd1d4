// The work on one block of limit pairs, the same on every path and every thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include <qox/data_fitting.h>

#include "data_fitting/integration/kernels.hpp"
#include "data_fitting/search/cell_search.hpp"
#include "data_fitting/search/partition.hpp"

namespace qox::fitting::integration {

// The pairs that are searched and integrated together.
inline constexpr int64_t kBlockPairs = 128;

// The left or the right limits of a request.
template <class T>
struct Side {
  const T* limits;
  bool generated;  // then `limits` holds the two ends of an evenly spaced sequence
  T step;
  T half_step;  // from the halves of the ends, for the limits whose plain form overflows
  T last;       // the far end, or the first where there is one pair
  CellSearch<T> search;
};

// Read-only once made, so threads share it.
template <class T>
struct Request {
  Spline<T> spline;
  int64_t pairs;
  Side<T> left, right;
  Routines<T> routines;
  const Span<T>* span;  // may be null
  T* result;
  bool function_major;

  // The scratch that one thread needs for each function.
  int64_t scratch_rows() const { return routines.any() ? kBlockPairs + 1 : function_major ? 0 : kBlockPairs; }
};

// Finds the limits and the cells of one side, for blocks in ascending order.
template <class T>
class SideReader {
 public:
  // A caller's search routine gets the cells and flags as they are. Cleared once, not before each block,
  // they hold what the block before left, and never anything undefined.
  SideReader(const Side<T>& side, int32_t marker) : side_(side), marker_(marker) {
    if (side_.search.user.routine) {
      cells_.fill(0);
      found_.fill(0);
    }
  }

  int read(int64_t first, int64_t n) {
    values_ = side_.generated ? generate(first, n) : side_.limits + first;
    int32_t marker = marker_;
    CellSearch<T> search = side_.search;
    search.user.side = &marker;
    return find_cells(search, n, values_, cells_.data(), running_cell_, found_.data());
  }

  Limits<T> limits() const { return {values_, cells_.data()}; }

 private:
  // A limit depends on the number of its pair alone, not on how the work is cut.
  const T* generate(int64_t first, int64_t n) {
    const T start = side_.limits[0];
    for (int64_t i = 0; i < n; ++i) generated_[i] = static_cast<T>(first + i) * side_.step + start;
    mend_overflowing_sites(start, side_.last, n, generated_.data(), [&](int64_t i) {
      return static_cast<T>(first + i) * side_.half_step + start / 2;
    });
    return generated_.data();
  }

  const Side<T>& side_;
  int32_t marker_;  // tells a caller's search routine the side
  int64_t running_cell_ = 0;
  const T* values_ = nullptr;
  std::array<T, kBlockPairs> generated_;
  std::array<int64_t, kBlockPairs> cells_;
  std::array<int32_t, kBlockPairs> found_;
};

// Runs blocks in ascending order on one thread.
template <class T>
class BlockRunner {
 public:
  BlockRunner(const Request<T>& request, T* scratch)
      : request_(request), scratch_(scratch), left_(request.left, 0), right_(request.right, 1) {}

  // Returns the first negative status, or else that of the last block's integration.
  int run(int64_t first, int64_t end) {
    int status = QOX_DF_OK;
    for (; first < end && status >= 0; first += kBlockPairs) {
      status = run_block(first, std::min(end - first, kBlockPairs));
    }
    return status;
  }

 private:
  int run_block(int64_t first, int64_t n) {
    if (const int status = left_.read(first, n); status < 0) return status;
    const int right_status = right_.read(first, n);
    if (right_status < 0) return right_status;
    const Pairs<T> pairs{n, left_.limits(), right_.limits()};
    if (request_.routines.any()) return run_with_routines(first, pairs);
    if (const int status = run_plain(first, pairs); status < 0) return status;
    // Each kernel call's status replaces that of the right side's search, and the plain kernels return 0.
    // In double the search's stands where no kernel is called, for a task without functions; float keeps
    // no search status.
    const bool search_status_stands = std::is_same_v<T, double> && request_.spline.functions == 0;
    return search_status_stands ? right_status : QOX_DF_OK;
  }

  // The kernels write function by function, so the pair-major layout goes through the scratch. A kernel
  // that fails stops the block, and the functions before it stay stored, as in the other layout.
  int run_plain(int64_t first, const Pairs<T>& pairs) {
    const int64_t ny = request_.spline.functions;
    const bool in_place = request_.function_major || ny == 1;
    int status = QOX_DF_OK;
    int64_t done = 0;
    for (; done < ny; ++done) {
      T* integrals =
          in_place ? request_.result + done * request_.pairs + first : scratch_ + done * kBlockPairs;
      status = integrate_function(request_.spline, pairs, done, request_.span, integrals);
      if (status < 0) break;
    }
    if (!in_place) transpose(pairs.count, done, scratch_, kBlockPairs, request_.result + first * ny, ny);
    return status;
  }

  int run_with_routines(int64_t first, const Pairs<T>& pairs) {
    const int status = integrate_with_routines(request_.spline, pairs, request_.routines, scratch_);
    if (status < 0) return status;
    const int64_t ny = request_.spline.functions;
    const T* rows = scratch_ + ny;
    if (request_.function_major)
      transpose(ny, pairs.count, rows, ny, request_.result + first, request_.pairs);
    else
      std::copy_n(rows, pairs.count * ny, request_.result + first * ny);
    return status;
  }

  // Fills the rows of `to` from the columns of `from`.
  static void transpose(int64_t rows, int64_t columns, const T* from, int64_t from_stride, T* to,
                        int64_t to_stride) {
    for (int64_t r = 0; r < rows; ++r) {
      for (int64_t c = 0; c < columns; ++c) to[r * to_stride + c] = from[c * from_stride + r];
    }
  }

  const Request<T>& request_;
  T* scratch_;
  SideReader<T> left_, right_;
};

}  // namespace qox::fitting::integration
