// The work on one block of sites, the same on every path and every thread.
#pragma once

#include <algorithm>
#include <cstdint>

#include "data_fitting/evaluation/evaluation.hpp"
#include "data_fitting/interpolation/request.hpp"
#include "data_fitting/interpolation/site_groups.hpp"

namespace qox::fitting {

template <class T>
struct BlockBuffers {
  int64_t cells[kBlockSites];
  int32_t found[kBlockSites];
  T sites[kBlockSites];
};

// Runs blocks in ascending order on one thread.
template <class T>
class BlockRunner {
 public:
  // Unless the layout is in place, `scratch` holds the rows of a block: of one function, or of all if
  // there are user routines. A small request, searched without the kernels, is `few`.
  BlockRunner(const Request<T>& request, BlockBuffers<T>& buffers, T* scratch, bool few = false)
      : request_(request), call_(request.call), buffers_(buffers), scratch_(scratch), few_(few) {
    // A caller's search routine gets these as they are. Cleared once, not before each block, they hold
    // what the block before left, and never anything undefined; a small request's cells start at 0.
    if (request_.search && request_.search->user.routine) {
      std::fill_n(buffers_.cells, kBlockSites, 0);
      std::fill_n(buffers_.found, kBlockSites, 0);
    }
  }

  // Returns the first negative status, or else that of the last evaluation.
  int run(int64_t first, int64_t end) {
    int status = QOX_DF_OK;
    for (; first < end && status >= 0; first += kBlockSites) {
      status = run_block(first, std::min(end - first, kBlockSites));
    }
    return status;
  }

  int run_block(int64_t first, int64_t n) {
    const Block block{first, n, request_.sites(first, n, buffers_.sites)};
    if (call_.routines.any()) return run_in_groups(block);
    if (!call_.exchanges_cells()) return run_plain(block, buffers_.cells);
    return call_.wide_integers() ? run_plain(block, static_cast<int64_t*>(call_.cells) + first)
                                 : run_plain(block, static_cast<int32_t*>(call_.cells) + first);
  }

 private:
  struct Block {
    int64_t first;
    int64_t n;
    const T* sites;
  };

  bool in_place() const { return request_.results.layout.in_place; }
  int64_t orders() const { return request_.derivatives.count; }

  // A polynomial's value is always written, so clearing for it would be wasted.
  bool fills_rows() const {
    return request_.derivatives.value_alone() && !reads_values(request_.spline.kind);
  }

  template <class Cell>
  int search(int64_t n, const T* sites, Cell* cells) {
    if (n == 0 || !request_.search) return QOX_DF_OK;
    return find_cells(*request_.search, n, sites, cells, running_cell_, buffers_.found);
  }

  // A small request's sorted sites take a walk of their own; its other searches are the kernels' rules.
  template <class Cell>
  int search_plain(int64_t n, const T* sites, Cell* cells) {
    if (!few_ || !request_.search || request_.search->method != SearchMethod::kSorted)
      return search(n, sites, cells);
    SortedWalkOfFewSites<T> walk{request_.search->nx, request_.search->x};
    for (int64_t i = 0; i < n; ++i) cells[i] = static_cast<Cell>(walk(sites[i]));
    return QOX_DF_OK;
  }

  // One search serves all functions.
  template <class Cell>
  int run_plain(const Block& block, Cell* cells) {
    if (const int status = search_plain(block.n, block.sites, cells); status < 0) return status;
    const SitesInCells<T, Cell> run{block.n, block.sites, cells};
    for (int64_t function = 0; function < request_.spline.functions; ++function) {
      const Rows<T> rows{in_place() ? request_.results.at(function, block.first) : scratch_, orders()};
      if (!fills_rows()) std::fill_n(rows.first, block.n * orders(), T(0));
      if (const int status = evaluate(request_.spline, function, run, request_.derivatives, rows))
        return status;
      if (!in_place()) request_.results.store(function, block.first, block.n, orders(), rows.first);
    }
    return QOX_DF_OK;
  }

  int run_in_groups(const Block& block) {
    const int64_t functions = request_.spline.functions;
    const Rows<T> rows{in_place() ? request_.results.at(0, block.first) : scratch_, orders()};
    const int64_t rows_per_function = in_place() ? call_.n_sites : block.n;
    for (int64_t function = 0; function < functions; ++function) {
      std::fill_n(rows[function * rows_per_function], block.n * orders(), T(0));
    }
    const int status = evaluate_groups(block, rows, rows_per_function);
    if (status < 0 || in_place()) return status;
    for (int64_t function = 0; function < functions; ++function) {
      request_.results.store(function, block.first, block.n, orders(), rows[function * rows_per_function]);
    }
    return status;
  }

  // Left, then the search, then interior and right. An empty group is passed over.
  int evaluate_groups(const Block& block, Rows<T> rows, int64_t rows_per_function) {
    const Spline<T>& spline = request_.spline;
    const bool sorted = request_.search && request_.search->method == SearchMethod::kSorted;
    SiteGroups<T> groups(spline.partition, block.n, block.sites, sorted);

    int status = QOX_DF_OK;
    const auto serve = [&](SiteGroup<T>& group, auto place, UserEvaluation<T> user) {
      if (group.n == 0 || status < 0) return;
      place(spline, group);
      rows.map = group.rows;
      status = evaluate_group(spline, group.in_pieces(), request_.derivatives, rows, rows_per_function, user);
    };
    serve(groups.left, place_left<T>, call_.routines.left);
    if (status < 0) return status;
    if (const int found = settle_cells(block.first, groups); found < 0) return found;
    serve(groups.interior, place_interior<T>, call_.routines.interior);
    serve(groups.right, place_right<T>, call_.routines.right);
    return status;
  }

  // Finds or fetches the interior cells, and hands all cells to a caller who asked for them.
  int settle_cells(int64_t first, SiteGroups<T>& groups) {
    SiteGroup<T>& interior = groups.interior;
    if (call_.gives_cells()) {
      for (int64_t i = 0; i < interior.n; ++i)
        interior.indices[i] = call_.given_cell(first + interior.rows[i]);
      return QOX_DF_OK;
    }
    const int status = search(interior.n, interior.sites, interior.indices);
    if (status < 0 || !call_.returns_cells()) return status;
    for (const SiteGroup<T>* group : {&groups.left, &interior, &groups.right}) {
      for (int64_t i = 0; i < group->n; ++i) call_.return_cell(first + group->rows[i], group->indices[i]);
    }
    return status;
  }

  const Request<T>& request_;
  const InterpolationCall<T>& call_;
  BlockBuffers<T>& buffers_;
  T* scratch_;
  bool few_;
  int64_t running_cell_ = 0;
};

}  // namespace qox::fitting
