/*
 * Measures functions whose angles are in half turns or degrees. Sines and cosines of half turns
 * race SLEEF first. Then `against_radians` sets kernels beside our own radian kernels in the same
 * accuracy slot, to show what the change of unit costs. Those rows go straight to `compare`, and
 * `BOTH_AGAINST_RADIANS` adds them for both precisions.
 */
#include <numbers>

#include "support/comparison.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// Each kernel beside our kernel for radians in the same slot. An argument in radians is `scale` times ours.
void against_radians(const Function& function, const Function& in_radians, const Sampler& sampler,
                     double scale) {
  constexpr int kLength = 2048;
  Random random;
  const auto arguments = function.draw(sampler, random, kLength);
  // Scaling the sampler gives both kernels the same range of angles: 30 half turns become 30 pi,
  // about 94.2 radians.
  const auto radians = in_radians.draw(mapped(sampler, [=](double x) { return x * scale; }), random, kLength);
  for (const int slot : {VYX_SLOT_HA, VYX_SLOT_LA, VYX_SLOT_EP}) {
    // A slot without a kernel of its own gets no row.
    if (!function.has_own_kernel[slot]) continue;
    compare({std::string(function.name) + " " + kSlotNames[slot] + " against radians",
             kLength,
             function.prepare(slot, 1, arguments).run,
             {{"our radians", in_radians.prepare(slot, 1, radians).run}},
             1 / 1.3});
  }
}

#define BOTH_AGAINST_RADIANS(Func, InRadians, ...)                         \
  against_radians(FUNCTION(s##Func), FUNCTION(s##InRadians), __VA_ARGS__); \
  against_radians(FUNCTION(d##Func), FUNCTION(d##InRadians), __VA_ARGS__)

const Family pi_scaled([] {
  const Sampler half_turns = uniform(-30, 30);
  const auto against_sleef = [&](const Function& function, Peer peer) {
    add(function, half_turns, {.peers = {peer}, .goal = 1.5});
  };
  against_sleef(FUNCTION(sSinpi), sleef(Sleef_sinpif4_u05sse4));
  against_sleef(FUNCTION(dSinpi), sleef(Sleef_sinpid2_u05sse4));
  against_sleef(FUNCTION(sCospi), sleef(Sleef_cospif4_u05sse4));
  against_sleef(FUNCTION(dCospi), sleef(Sleef_cospid2_u05sse4));
  against_sleef(FUNCTION(sSinCospi), sleef_pair(Sleef_sincospif4_u05sse4));
  against_sleef(FUNCTION(dSinCospi), sleef_pair(Sleef_sincospid2_u05sse4));

  BOTH_AGAINST_RADIANS(Sinpi, Sin, half_turns, std::numbers::pi);
  BOTH_AGAINST_RADIANS(Cospi, Cos, half_turns, std::numbers::pi);
  BOTH_AGAINST_RADIANS(SinCospi, SinCos, half_turns, std::numbers::pi);
  BOTH_AGAINST_RADIANS(Tanpi, Tan, half_turns, std::numbers::pi);
  BOTH_AGAINST_RADIANS(Acospi, Acos, uniform(-1, 1), 1);
  BOTH_AGAINST_RADIANS(Asinpi, Asin, uniform(-1, 1), 1);
  BOTH_AGAINST_RADIANS(Atanpi, Atan, uniform(-4, 4), 1);
  BOTH_AGAINST_RADIANS(Atan2pi, Atan2, jointly({uniform(-4, 4), uniform(-4, 4)}), 1);
});

const Family degrees([] {
  const Sampler angles = uniform(-5000, 5000);
  BOTH_AGAINST_RADIANS(Sind, Sin, angles, std::numbers::pi / 180);
  BOTH_AGAINST_RADIANS(Cosd, Cos, angles, std::numbers::pi / 180);
  BOTH_AGAINST_RADIANS(Tand, Tan, angles, std::numbers::pi / 180);
});

}  // namespace
}  // namespace qox::bench
