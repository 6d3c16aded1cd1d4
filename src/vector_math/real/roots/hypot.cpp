// sqrt(a^2 + b^2). In high accuracy the two layouts have different algorithms and environments.
#include "vector_math/real/roots/hypot.hpp"

#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Hypot, BINARY, (H8, LA, 3.872, HypotFloatLow),
                 (EX, HA, 153.69, RootBesideZeroToNearest<HypotFloatHigh>, HypotFloatStrided),
                 (H8, EP, 1.965, HypotFloatFast))
QOX_VYX_FUNCTION(d, Hypot, BINARY, (H8, LA, 11.108, HypotDouble<4>),
                 (EX, HA, 168.17, RootBesideZeroToNearest<HypotDoubleHigh>, HypotDoubleStrided),
                 (H8, EP, 9.026, HypotDouble<2>))
