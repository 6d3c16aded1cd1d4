// The angle of a complex number, in [-pi, pi].
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/arg_core.hpp"
#include "vector_math/frame/records.hpp"

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Arg, TO_REAL, (H8, LA, 8.765, ArgBy<Atan2Low<float>>), (H8, HA, 23.098, FloatArgHigh),
                 (H8, EP, 7.864, ArgBy<Atan2Fast<float>>))
QOX_VYX_FUNCTION(z, Arg, TO_REAL, (EX, HA, 61.121, DoubleArgHigh))
