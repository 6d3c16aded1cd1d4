// What the library says about itself, and the constants that it exports.
#include <qox/vector_math/service.h>

#include "common/floating_point.hpp"

using qox::kInfinity;

// Answers the CPU version query with a fixed number, without looking at the processor, and defines
// the exported float and double constants.
int dll_cpu_version() {
  constexpr int kSse42Variant = 5;
  return kSse42Variant;
}

// A const at namespace scope is local to its source file in C++ unless an earlier declaration
// makes it extern, so each exported constant needs one.
const float qox_vyx_constant_float_zero = 0;
const float qox_vyx_constant_float_one = 1;
const float qox_vyx_constant_float_minus_one = -1;
const float qox_vyx_constant_float_infinity = kInfinity<float>;
const float qox_vyx_constant_float_pos_infinity = kInfinity<float>;
const float qox_vyx_constant_float_neg_infinity = -kInfinity<float>;

const double qox_vyx_constant_double_zero = 0;
const double qox_vyx_constant_double_one = 1;
const double qox_vyx_constant_double_minus_one = -1;
const double qox_vyx_constant_double_infinity = kInfinity<double>;
const double qox_vyx_constant_double_pos_infinity = kInfinity<double>;
const double qox_vyx_constant_double_neg_infinity = -kInfinity<double>;
