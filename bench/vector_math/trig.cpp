/*
 * Adds the rows for sine, cosine, tangent and the sine-cosine pair. Each function is timed on
 * moderate and on huge arguments through `add`, with SLEEF's less accurate variants as the peers
 * for LA and EP. The pairs are then timed directly against our own sine on shared arguments.
 */
#include "support/comparison.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

template <class T>
Peer libc_pair(void (*f)(T, T*, T*)) {
  // The C function returns nothing and writes through two pointers, so `libc`, which stores a
  // returned value, cannot wrap it.
  return peer<const T*, T*, T*>("C library", [f](int n, const T* a, T* sines, T* cosines) {
    for (int i = 0; i < n; ++i) f(a[i], sines + i, cosines + i);
  });
}

void add_function(const Function& function, Peer sleef_high, Peer sleef_low, Peer library) {
  add(function, uniform(-100, 100), {.peers = {sleef_high, library}, .low_peers = {sleef_low}});
  // The upper limits are the exponents just past the largest finite float and double. The C
  // library is left out here, and LA and EP have a goal of 0 while HA keeps the default of 1.
  add(function, binades(60, function.is_single ? 128 : 1024),
      {.peers = {sleef_high}, .low_peers = {sleef_low}, .low_goal = 0, .remark = "huge"});
}

void compare_pair_with_sine(const Function& pair, const Function& sine) {
  constexpr int kLength = 2048;
  Random random;
  // One set of arguments serves both functions, so their times differ only by the work done.
  const std::vector<Values> arguments = sine.draw(uniform(-100, 100), random, kLength);
  for (const int slot : {VYX_SLOT_HA, VYX_SLOT_LA, VYX_SLOT_EP}) {
    compare({std::string(pair.name) + " " + kSlotNames[slot] + " against the sine",
             kLength,
             pair.prepare(slot, 1, arguments).run,
             {{"our sine", sine.prepare(slot, 1, arguments).run}},
             1 / 1.5});
  }
}

const Family trig([] {
  add_function(FUNCTION(sSin), sleef(Sleef_sinf4_u10sse4), sleef(Sleef_sinf4_u35sse4), libc(sinf));
  add_function(FUNCTION(dSin), sleef(Sleef_sind2_u10sse4), sleef(Sleef_sind2_u35sse4), libc<double>(sin));
  add_function(FUNCTION(sCos), sleef(Sleef_cosf4_u10sse4), sleef(Sleef_cosf4_u35sse4), libc(cosf));
  add_function(FUNCTION(dCos), sleef(Sleef_cosd2_u10sse4), sleef(Sleef_cosd2_u35sse4), libc<double>(cos));
  add_function(FUNCTION(sTan), sleef(Sleef_tanf4_u10sse4), sleef(Sleef_tanf4_u35sse4), libc(tanf));
  add_function(FUNCTION(dTan), sleef(Sleef_tand2_u10sse4), sleef(Sleef_tand2_u35sse4), libc<double>(tan));
  add_function(FUNCTION(sSinCos), sleef_pair(Sleef_sincosf4_u10sse4), sleef_pair(Sleef_sincosf4_u35sse4),
               libc_pair(sincosf));
  add_function(FUNCTION(dSinCos), sleef_pair(Sleef_sincosd2_u10sse4), sleef_pair(Sleef_sincosd2_u35sse4),
               libc_pair(sincos));
  compare_pair_with_sine(FUNCTION(sSinCos), FUNCTION(sSin));
  compare_pair_with_sine(FUNCTION(dSinCos), FUNCTION(dSin));
});

}  // namespace
}  // namespace qox::bench
