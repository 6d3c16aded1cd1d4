/*
 * Adds the rows for rounding, absolute value and square, whose peers are hand-written loops around
 * one or two SSE operations. Rounding halves away from zero is compared with library functions
 * instead. A last row bypasses `add` and calls `compare` directly, to measure what a call costs
 * when there is nothing to compute.
 */
#include <nmmintrin.h>

#include "support/comparison.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// The loop that one would write by hand, with no environment and no tail.
template <class T>
Comparison against_sse_loop(auto operation) {
  const auto loop = [=](int n, const T* a, T* r) {
    // Four floats or two doubles per step, always whole vectors, so n should be a multiple of
    // that.
    for (int i = 0; i < n; i += 16 / sizeof(T)) {
      // The choice must be made at compile time: an operation on `__m128` does not accept
      // `__m128d`, so the branch not taken must not be instantiated.
      if constexpr (sizeof(T) == 4) {
        _mm_storeu_ps(r + i, operation(_mm_loadu_ps(a + i)));
      } else {
        _mm_storeu_pd(r + i, operation(_mm_loadu_pd(a + i)));
      }
    }
  };
  return {.peers = {peer<const T*, T*>("plain SSE loop", loop)}, .goal = 1 / 1.15};
}

// The rounding mode is a template parameter because the intrinsics require a compile-time
// constant.
template <int control>
void add_rounding(const Function& single, const Function& twice, const Sampler& arguments) {
  add(single, arguments, against_sse_loop<float>([](__m128 x) { return _mm_round_ps(x, control); }));
  add(twice, arguments, against_sse_loop<double>([](__m128d x) { return _mm_round_pd(x, control); }));
}

void three_exponentials() {
  // Reading a volatile `x` forces three real calls instead of one folded constant, and writing to
  // `sink` keeps their results in use.
  static volatile double x = 1.5, sink;
  for (int i = 0; i < 3; ++i) sink = exp(x);
  (void)sink;
}

const Family elementary([] {
  const Sampler arguments = uniform(-1000, 1000);
  add_rounding<_MM_FROUND_CEIL>(FUNCTION(sCeil), FUNCTION(dCeil), arguments);
  add_rounding<_MM_FROUND_FLOOR>(FUNCTION(sFloor), FUNCTION(dFloor), arguments);
  add_rounding<_MM_FROUND_TRUNC>(FUNCTION(sTrunc), FUNCTION(dTrunc), arguments);
  add_rounding<_MM_FROUND_RINT>(FUNCTION(sRint), FUNCTION(dRint), arguments);
  // Rounds in the current direction like rint, but without raising the inexact exception.
  add_rounding<_MM_FROUND_NEARBYINT>(FUNCTION(sNearbyInt), FUNCTION(dNearbyInt), arguments);
  // -0.0f is the sign bit alone, and and-not clears it: -3 becomes 3, and -0 becomes 0.
  add(FUNCTION(sAbs), arguments,
      against_sse_loop<float>([](__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }));
  add(FUNCTION(dAbs), arguments,
      against_sse_loop<double>([](__m128d x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }));
  add(FUNCTION(sSqr), arguments, against_sse_loop<float>([](__m128 x) { return x * x; }));
  add(FUNCTION(dSqr), arguments, against_sse_loop<double>([](__m128d x) { return x * x; }));
  // The SSE4.1 rounding modes have none for halves away from zero: `roundf(2.5)` is 3, while
  // rounding to nearest even gives 2.
  add(FUNCTION(sRound), arguments, {{sleef(Sleef_roundf4_sse4), libc(roundf)}});
  add(FUNCTION(dRound), arguments, {{sleef(Sleef_roundd2_sse4), libc<double>(round)}});

  // With a length of zero, just the fixed cost of a call remains. The goal of 1 asks that it not
  // exceed three scalar exponentials.
  compare({"dExp of no elements",
           1,
           [] { _vyxdExp(0, nullptr, nullptr); },
           {{"three calls of exp", three_exponentials}},
           1});
});

}  // namespace
}  // namespace qox::bench
