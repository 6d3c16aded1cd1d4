// The integration kernels: one block of limit pairs, with their cells already found.
#pragma once

#include <cstdint>

#include "data_fitting/evaluation/arguments.hpp"
#include "data_fitting/integration/span.hpp"

namespace qox::fitting::integration {

template <class T>
struct Limits {
  const T* values;
  const int64_t* cells;
};

template <class T>
struct Pairs {
  int64_t count;
  Limits<T> left;
  Limits<T> right;
};

template <class T>
using DFIntegrCallback = int (*)(const int64_t* n, const int64_t* lower_cell, const T* lower,
                                 const int64_t* upper_cell, const T* upper, T* integrals, void* params,
                                 const void* reserved);

template <class T>
struct Routine {
  DFIntegrCallback<T> call;
  void* params;
};

// The caller's routines for what lies left of the partition, right of it and inside it.
template <class T>
struct Routines {
  Routine<T> left, right, interior;

  bool any() const { return left.call || right.call || interior.call; }
  bool all() const { return left.call && right.call && interior.call; }
};

// Whether an integral of finite numbers that comes out infinite or NaN is formed again, to the finite one
// wherever that is representable, or stays as summed.
enum class Overflow { kMended, kAsSummed };

// Stores the integral of one function over pair i in result[i]. The span may be null. Returns
// QOX_DF_NO_MEMORY, with nothing stored, where the kernel gets no memory for the knots it forms.
template <class T>
int integrate_function(const Spline<T>& spline, const Pairs<T>& pairs, int64_t function, const Span<T>* span,
                       T* result, Overflow overflow = Overflow::kMended);

// Integrates all functions into pairs.count + 1 rows of ny values: row 0 is the routines' output, row
// i + 1 belongs to pair i. Returns the status of the last routine called; a negative one ends the work.
// Without memory for the knots that it forms it returns QOX_DF_NO_MEMORY before it touches a row.
template <class T>
int integrate_with_routines(const Spline<T>& spline, const Pairs<T>& pairs, const Routines<T>& routines,
                            T* rows);

}  // namespace qox::fitting::integration
