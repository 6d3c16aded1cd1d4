// The arc tangent of two arguments.
#include "vector_math/real/inverse_trig/atan2.hpp"

#include <qox/vector_math/inverse_trig.h>

#include "vector_math/frame/records.hpp"

using namespace qox::vm;

// The LA and EP entries share one octant reduction, differing in how they form the quotient, by
// division or by reciprocal, and in the arc tangent applied to it.
QOX_VYX_FUNCTION(s, Atan2, BINARY, (H8, LA, 8.231, Atan2Low<float>), (EX, HA, 25.353, FloatAtan2High),
                 (H8, EP, 7.214, Atan2Fast<float>))
QOX_VYX_FUNCTION(d, Atan2, BINARY, (H8, LA, 25.986, Atan2Low<double>), (H8, HA, 57.343, DoubleAtan2High),
                 (H8, EP, 23.604, Atan2Fast<double>))
