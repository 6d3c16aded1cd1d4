// Benchmark rows for vector functions. A family's file adds its functions from a `Family` object:
//
//   const Family exp_log([] {
//     add(FUNCTION(dExp), uniform(-700, 700), {.peers = {sleef(Sleef_expd2_u10sse4), libc<double>(exp)}});
//   });
#pragma once

#include <sleef.h>

#include <cstring>
#include <string>

#include "vector_math/support/function.hpp"

namespace qox::bench {

using namespace qox::test;

// Other code for the same job, over the same arrays.
struct Peer {
  std::string name;
  std::function<PreparedCall(std::span<const Values>)> prepare;
};

// Any code that takes the count and then these parameters, which are those of the contiguous kernel:
// `peer<const double*, double*>("GSL", [](int n, const double* a, double* r) { ... })`.
template <class... Parameters>
Peer peer(std::string name, auto kernel) {
  const auto invoke = [=](int n, auto&... operand) { kernel(n, operand.plain()...); };
  return {name, [=](std::span<const Values> arguments) {
            return prepare_call<Parameters...>(arguments, 1, invoke);
          }};
}

namespace detail {

template <class T, class>
using ArrayOf = const T*;

// A loop over a function of V, which holds one or several elements of type T.
template <class T, class V, class... Arguments>
Peer loop_over(std::string name, V (*f)(Arguments...)) {
  return peer<ArrayOf<T, Arguments>..., T*>(name, [f](int n, ArrayOf<T, Arguments>... a, T* r) {
    for (int i = 0; i < n; i += sizeof(V) / sizeof(T)) {
      const auto load = [i](const T* array) {
        std::remove_const_t<V> v;
        std::memcpy(&v, array + i, sizeof v);
        return v;
      };
      const V result = f(load(a)...);
      std::memcpy(r + i, &result, sizeof result);
    }
  });
}

}  // namespace detail

// A loop over a scalar function of the C library, or over one of SLEEF's SSE4 functions.
template <class T>
Peer libc(T (*f)(T), std::string name = "C library") {
  return detail::loop_over<T>(name, f);
}
template <class T>
Peer libc(T (*f)(T, T), std::string name = "C library") {
  return detail::loop_over<T>(name, f);
}
template <class V, class... Arguments>
Peer sleef(V (*f)(Arguments...)) {
  return detail::loop_over<std::remove_cvref_t<decltype(V{}[0])>>("SLEEF", f);
}

// A loop over one of SLEEF's functions that return the sine and the cosine.
template <class Pair, class V>
Peer sleef_pair(Pair (*f)(V)) {
  using T = std::remove_cvref_t<decltype(V{}[0])>;
  return peer<const T*, T*, T*>("SLEEF", [f](int n, const T* a, T* sines, T* cosines) {
    for (int i = 0; i < n; i += sizeof(V) / sizeof(T)) {
      V x;
      std::memcpy(&x, a + i, sizeof x);
      const Pair result = f(x);
      std::memcpy(sines + i, &result.x, sizeof x);
      std::memcpy(cosines + i, &result.y, sizeof x);
    }
  });
}

struct Comparison {
  std::vector<Peer> peers;           // for HA
  std::vector<Peer> low_peers = {};  // for LA and EP, if there are any of that class
  double goal = 1, low_goal = 1.2;   // the second applies to `low_peers` only
  double strided_goal = 0;           // the contiguous time over that at stride 2
  std::string remark = "";           // tells several rows of one function apart
};

// Rows for each distinct kernel against the peers, and for stride 2 against our own contiguous kernel.
void add(const Function& function, const Sampler& arguments, const Comparison& comparison);

struct Family {
  explicit Family(void (*add_functions)());
};

}  // namespace qox::bench
