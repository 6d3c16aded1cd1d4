/*
 * Adds the rows for real arithmetic on two arrays, in single and double precision. Basic
 * operations are set against a bare SSE loop built from the same generic operation for both
 * precisions, and the rest against scalar C library functions, some with SLEEF beside them. Nearly
 * all rows share one sampler of argument pairs, whose second member is fit to be a divisor. The
 * linear fraction extends those pairs with four fixed coefficients.
 */
#include "common/simd.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// One SSE operation per vector, with no guard and no special cases.
template <class T>
Comparison against_plain_loop(auto operation) {
  const auto loop = [=](int n, const T* a, const T* b, T* r) {
    // Whole vectors are read and written, so the arrays must reach to the next multiple of the
    // lane count: with four lanes and n = 6, elements up to index 7 are touched.
    for (int i = 0; i < n; i += kLanes<T>) store(r + i, operation(load(a + i), load(b + i)));
  };
  // The goal is about 0.87, which lets our function take up to 15% longer than the bare loop.
  return {.peers = {peer<const T*, const T*, T*>("SSE loop", loop)}, .goal = 1 / 1.15};
}

template <class T>
Peer dividing_loop() {
  // The parameter list mirrors the call under test: two arrays, four scalars by value, then the
  // result.
  return peer<const T*, const T*, T, T, T, T, T*>(
      "SSE loop", [](int n, const T* a, const T* b, T scalea, T shifta, T scaleb, T shiftb, T* r) {
        for (int i = 0; i < n; i += kLanes<T>) {
          store(r + i, (load(a + i) * scalea + shifta) / (load(b + i) * scaleb + shiftb));
        }
      });
}

const Family arithmetic([] {
  // The second value keeps a magnitude of at least 1, so division, fmod and remainder never see a
  // zero divisor, and quotients stay within 100 in magnitude.
  const Sampler pairs = jointly({uniform(-100, 100), either_sign(uniform(1, 10))});
  const auto plain = [&](Function in_float, Function in_double, auto operation) {
    add(in_float, pairs, against_plain_loop<float>(operation));
    add(in_double, pairs, against_plain_loop<double>(operation));
  };
  // `std::plus()` without a type argument accepts any operands, so one object serves both float
  // and double vectors.
  plain(FUNCTION(sAdd), FUNCTION(dAdd), std::plus());
  plain(FUNCTION(sSub), FUNCTION(dSub), std::minus());
  plain(FUNCTION(sMul), FUNCTION(dMul), std::multiplies());
  plain(FUNCTION(sFmax), FUNCTION(dFmax), [](auto a, auto b) { return max(a, b); });
  plain(FUNCTION(sFmin), FUNCTION(dFmin), [](auto a, auto b) { return min(a, b); });
  plain(FUNCTION(sCopySign), FUNCTION(dCopySign), [](auto a, auto b) { return with_sign_of(a, b); });

  // These have no goal: where division is fast, a refined estimate is slower than what it replaces.
  add(FUNCTION(sDiv), pairs, {.peers = against_plain_loop<float>(std::divides()).peers, .goal = 0});
  // Just the peers are taken from the helper; its goal of 1 / 1.15 is replaced by 0, which prints
  // as a blank cell.
  add(FUNCTION(dDiv), pairs, {.peers = against_plain_loop<double>(std::divides()).peers, .goal = 0});
  // In order scalea, shifta, scaleb, shiftb, giving (2a + 3) / (5b + 1). With b at least 1 in
  // magnitude the denominator is at least 6 or at most -4, so it cannot vanish.
  const Sampler with_coefficients = jointly({pairs, always(2), always(3), always(5), always(1)});
  add(FUNCTION(sLinearFrac), with_coefficients, {.peers = {dividing_loop<float>()}, .goal = 0});
  add(FUNCTION(dLinearFrac), with_coefficients, {.peers = {dividing_loop<double>()}, .goal = 0});
  add(FUNCTION(sFdim), pairs, {{libc(fdimf)}});
  // C++ overloads `fdim` for several types, so the element type is spelled out to pick one. Names
  // that end in f need no such help.
  add(FUNCTION(dFdim), pairs, {{libc<double>(fdim)}});
  add(FUNCTION(sMaxMag), pairs, {{libc(fmaxmagf)}});
  add(FUNCTION(dMaxMag), pairs, {{libc(fmaxmag)}});
  add(FUNCTION(sMinMag), pairs, {{libc(fminmagf)}});
  add(FUNCTION(dMinMag), pairs, {{libc(fminmag)}});
  // With two peers in a row, the faster one decides the printed ratio.
  add(FUNCTION(sNextAfter), pairs, {{sleef(Sleef_nextafterf4_sse4), libc(nextafterf)}});
  add(FUNCTION(dNextAfter), pairs, {{sleef(Sleef_nextafterd2_sse4), libc<double>(nextafter)}});
  add(FUNCTION(sFmod), pairs, {{sleef(Sleef_fmodf4_sse4), libc(fmodf)}});
  add(FUNCTION(dFmod), pairs, {{sleef(Sleef_fmodd2_sse4), libc<double>(fmod)}});
  add(FUNCTION(sRemainder), pairs, {{sleef(Sleef_remainderf4_sse4), libc(remainderf)}});
  add(FUNCTION(dRemainder), pairs, {{sleef(Sleef_remainderd2_sse4), libc<double>(remainder)}});
});

}  // namespace
}  // namespace qox::bench
