/*
 * Adds the rows for roots and the powers made from them. Functions that one or two instructions
 * can compute run beside a plain vector loop with a goal of 0, while cube roots and hypotenuses
 * have goals to meet against SLEEF or the C library. Both groups go through `add` once `add_rows`
 * runs the callback.
 */
#include "common/simd.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// A loop over the processor's own division and square root.
template <class T>
Peer instructions(std::string name, auto formula) {
  // Each pass loads and stores a whole vector, so `n` has to be a multiple of `kLanes<T>`.
  return peer<const T*, T*>(name, [=](int n, const T* a, T* r) {
    for (int i = 0; i < n; i += kLanes<T>) store(r + i, formula(load(a + i)));
  });
}

// Functions that can be written with those two instructions are reported beside them, without a goal.
template <class T>
void add_beside_instructions(const Function& inv, const Function& sqrt, const Function& inv_sqrt,
                             const Function& pow3o2) {
  const auto row = [](const Function& function, std::string name, auto formula) {
    // With no `low_peers`, the goal of 0 covers LA and EP as well as HA.
    add(function, binades(-20, 20), {.peers = {instructions<T>(name, formula)}, .goal = 0});
  };
  row(inv, "divide", [](Vec<T> x) { return 1 / x; });
  row(sqrt, "square root", [](Vec<T> x) { return square_root(x); });
  row(inv_sqrt, "square root, divide", [](Vec<T> x) { return 1 / square_root(x); });
  // For x = 4 this gives 4 * 2 = 8, which is 4 to the power 3/2.
  row(pow3o2, "square root, multiply", [](Vec<T> x) { return x * square_root(x); });
}

const Family roots([] {
  add_beside_instructions<float>(FUNCTION(sInv), FUNCTION(sSqrt), FUNCTION(sInvSqrt), FUNCTION(sPow3o2));
  add_beside_instructions<double>(FUNCTION(dInv), FUNCTION(dSqrt), FUNCTION(dInvSqrt), FUNCTION(dPow3o2));

  const Sampler one = binades(-20, 20), two = jointly({uniform(-100, 100), uniform(-100, 100)});
  // Without `low`, the LA and EP kernels meet the same peers as HA at a goal of 1; with it, they
  // meet the `low` peers at 1.2.
  const auto row = [](Function function, Sampler arguments, std::vector<Peer> peers,
                      std::vector<Peer> low = {}) {
    add(function, arguments, {.peers = peers, .low_peers = low, .strided_goal = 1 / 1.5});
  };
  row(FUNCTION(sCbrt), one, {sleef(Sleef_cbrtf4_u10sse4), libc(cbrtf)});
  row(FUNCTION(dCbrt), one, {sleef(Sleef_cbrtd2_u10sse4), libc<double>(cbrt)});
  // A lambda does not let `T` be deduced, so it is named here; the lambda then converts to the
  // function pointer that `libc` takes.
  row(FUNCTION(sInvCbrt), one, {libc<float>([](float x) { return 1 / cbrtf(x); })});
  row(FUNCTION(dInvCbrt), one, {libc<double>([](double x) { return 1 / cbrt(x); })});
  // Squaring first keeps the result positive for negative x: -8 gives 64, then 4.
  row(FUNCTION(sPow2o3), one, {libc<float>([](float x) { return cbrtf(x * x); })});
  row(FUNCTION(dPow2o3), one, {libc<double>([](double x) { return cbrt(x * x); })});
  row(FUNCTION(sHypot), two, {sleef(Sleef_hypotf4_u05sse4), libc(hypotf)}, {sleef(Sleef_hypotf4_u35sse4)});
  row(FUNCTION(dHypot), two, {sleef(Sleef_hypotd2_u05sse4), libc<double>(hypot)},
      {sleef(Sleef_hypotd2_u35sse4)});
});

}  // namespace
}  // namespace qox::bench
