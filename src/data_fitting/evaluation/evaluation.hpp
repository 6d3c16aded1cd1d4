// The evaluation of one run of sites, which the exported kernels and the interpolation driver share.
// Indices are int32_t or int64_t.
#pragma once

#include <cstdint>

#include "data_fitting/evaluation/arguments.hpp"

namespace qox::fitting {

// Evaluates one function.
template <class T, class Index>
int evaluate(const Spline<T>& spline, int64_t function, const SitesInCells<T, Index>& run,
             const Derivatives& derivatives, const Rows<T>& rows);

// Evaluates every function, by the user's routine if there is one, whose status is then returned. The
// rows of one function begin `rows_per_function` after those of the one before.
template <class T, class Index>
int evaluate_group(const Spline<T>& spline, const SitesInPieces<T, Index>& group,
                   const Derivatives& derivatives, const Rows<T>& rows, int64_t rows_per_function,
                   UserEvaluation<T> user);

}  // namespace qox::fitting
