/*
 * Registers one family whose callback, run later by `add_rows`, times the power functions against
 * the C library and, where the exponent is an array, SLEEF too.
 */
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// A loop over the C library's function with one exponent.
template <class T>
Peer libc_with_scalar(T (*f)(T, T)) {
  return peer<const T*, T, T*>("C library", [f](int n, const T* a, T b, T* r) {
    for (int i = 0; i < n; ++i) r[i] = f(a[i], b);
  });
}

const Family power([] {
  const auto row = [](Function function, Sampler exponents, std::vector<Peer> peers) {
    // The bases come from `binades` and the exponents from the row's own sampler. The goal lets a
    // call at stride 2 take 1.5 times as long as a contiguous one.
    add(function, jointly({binades(-6, 6), exponents}), {.peers = peers, .strided_goal = 1 / 1.5});
  };
  const std::vector<Peer> for_float = {sleef(Sleef_powf4_u10sse4), libc(powf)};
  // The explicit type picks the double overload of `pow`.
  const std::vector<Peer> for_double = {sleef(Sleef_powd2_u10sse4), libc<double>(pow)};
  row(FUNCTION(sPow), uniform(-10, 10), for_float);
  row(FUNCTION(dPow), uniform(-10, 10), for_double);
  row(FUNCTION(sPowr), uniform(-10, 10), for_float);
  row(FUNCTION(dPowr), uniform(-10, 10), for_double);
  row(FUNCTION(sPowx), always(2.7), {libc_with_scalar(powf)});
  row(FUNCTION(dPowx), always(2.7), {libc_with_scalar<double>(pow)});
  // This row sets no strided goal, so that stays at 0.
  add(FUNCTION(dPowx), jointly({binades(-6, 6), always(2)}),
      {.peers = {libc_with_scalar<double>(pow)}, .remark = "squares"});
});

}  // namespace
}  // namespace qox::bench
