// The split of a block for the user's routines: sites left of the partition, inside it and right of it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "data_fitting/evaluation/piece_rules.hpp"

namespace qox::fitting {

// The sites that are searched and evaluated together.
inline constexpr int64_t kBlockSites = 64;

template <class T>
struct SiteGroup {
  int64_t n = 0;
  T sites[kBlockSites];
  int64_t rows[kBlockSites];     // where each site stands in its block
  int64_t indices[kBlockSites];  // first the cells, then the pieces
  T origins[kBlockSites];

  void add(T site, int64_t row, int64_t cell) {
    sites[n] = site;
    rows[n] = row;
    indices[n++] = cell;
  }

  void place(int64_t piece, T origin) {
    std::fill_n(indices, n, piece);
    std::fill_n(origins, n, origin);
  }

  SitesInPieces<T, int64_t> in_pieces() const { return {n, sites, indices, origins}; }
};

// The outer groups get their cells here; those of the interior group await the search.
template <class T>
struct SiteGroups {
  SiteGroup<T> left, interior, right;

  // Sites promised to ascend are taken on trust as three runs, of which a NaN starts the last. Among
  // other sites a NaN is interior.
  SiteGroups(const Partition<T>& partition, int64_t n, const T* sites, bool sorted) {
    const T first = partition.first(), last = partition.last();
    for (int64_t i = 0; i < n; ++i) {
      const T t = sites[i];
      if (t < first && (!sorted || left.n == i))
        left.add(t, i, 0);
      else if (sorted ? right.n > 0 || !(t <= last) : t > last)
        right.add(t, i, partition.nx);
      else
        interior.add(t, i, 0);
    }
  }
};

// Each of the following turns a group's cells into pieces and origins. A look-up table keeps its cells.

template <class T>
void place_left(const Spline<T>& spline, SiteGroup<T>& group) {
  group.place(0, spline.partition.first());
}

template <class T>
void place_right(const Spline<T>& spline, SiteGroup<T>& group) {
  if (spline.kind == SplineKind::kLookUp) return;
  const Partition<T>& partition = spline.partition;
  const int64_t piece = last_piece(spline.kind, partition.nx);
  if (piece == partition.nx - 1) return group.place(piece, partition.last());
  group.place(piece, partition.uniform ? partition.last() - partition.step : partition.x[piece]);
}

template <class T>
void place_interior(const Spline<T>& spline, SiteGroup<T>& group) {
  const Partition<T>& partition = spline.partition;
  const int64_t nx = partition.nx;
  const auto place_by = [&](auto rule) {
    for (int64_t i = 0; i < group.n; ++i) {
      group.indices[i] = rule(group.sites[i], group.indices[i]);
      group.origins[i] = partition.breakpoint(group.indices[i]);
    }
  };
  switch (spline.kind) {
    case SplineKind::kLookUp:
      for (int64_t i = 0; i < group.n; ++i) group.indices[i] = std::clamp<int64_t>(group.indices[i], 0, nx);
      break;
    case SplineKind::kSubbotin:
      place_by(
          [nx, knots = knots_of(spline)](T t, int64_t cell) { return subbotin_piece(knots, nx, t, cell); });
      break;
    case SplineKind::kStepRight:
      place_by([&](T t, int64_t cell) { return step_right_index(partition, t, cell); });
      break;
    default:
      place_by([last = last_piece(spline.kind, nx)](T, int64_t cell) { return left_of_cell(cell, last); });
  }
}

}  // namespace qox::fitting
