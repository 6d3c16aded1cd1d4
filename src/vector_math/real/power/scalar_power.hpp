// One element of each power function, whatever its arguments, for the lanes that a vector path leaves.
#pragma once

#include "vector_math/frame/errors.hpp"

namespace qox::vm {

// The special values of C's pow. Reports domain errors, among them a pole, and overflow.
template <class T>
Outcome<T> scalar_pow(T x, T y);

// exp(y ln x), so a negative base is a domain error and the indeterminate forms are NaN. Also reports
// overflow, and underflow from ten binades below the normal range on.
template <class T>
Outcome<T> scalar_powr(T x, T y);

// The special values of C's pow, with only the domain errors reported. Floats are computed in double
// precision.
template <class T>
Outcome<T> scalar_powx(T x, T y);

}  // namespace qox::vm
