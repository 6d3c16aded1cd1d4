/*
 * Adds the rows for the inverse trigonometric functions, against SLEEF at one or two accuracies
 * and the C library.
 */
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

const Family inverse_trig([] {
  // acos and asin are defined from -1 to 1. Tangents spread over magnitudes and both signs, so
  // small and large arguments both occur. The pairs for atan2 cover all four quadrants.
  const Sampler unit = uniform(-1, 1), tangents = either_sign(binades(-4, 4)), points = jointly({unit, unit});
  add(FUNCTION(sAcos), unit, {{sleef(Sleef_acosf4_u10sse4), libc(acosf)}, {sleef(Sleef_acosf4_u35sse4)}});
  add(FUNCTION(dAcos), unit,
      {{sleef(Sleef_acosd2_u10sse4), libc<double>(acos)}, {sleef(Sleef_acosd2_u35sse4)}});
  add(FUNCTION(sAsin), unit, {{sleef(Sleef_asinf4_u10sse4), libc(asinf)}, {sleef(Sleef_asinf4_u35sse4)}});
  add(FUNCTION(dAsin), unit,
      {{sleef(Sleef_asind2_u10sse4), libc<double>(asin)}, {sleef(Sleef_asind2_u35sse4)}});
  add(FUNCTION(sAtan), tangents, {{sleef(Sleef_atanf4_u10sse4), libc(atanf)}, {sleef(Sleef_atanf4_u35sse4)}});
  // Unlike its neighbours, this row has no peer of lower accuracy.
  add(FUNCTION(dAtan), tangents, {{sleef(Sleef_atand2_u10sse4), libc<double>(atan)}});
  // The first array is y and the second x, as in C: (1, -1) gives 3/4 pi.
  add(FUNCTION(sAtan2), points,
      {{sleef(Sleef_atan2f4_u10sse4), libc(atan2f)}, {sleef(Sleef_atan2f4_u35sse4)}});
  add(FUNCTION(dAtan2), points,
      {{sleef(Sleef_atan2d2_u10sse4), libc<double>(atan2)}, {sleef(Sleef_atan2d2_u35sse4)}});
});

}  // namespace
}  // namespace qox::bench
