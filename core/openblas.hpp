// Calling OpenBLAS's Fortran interface, which has 32-bit integers, with our 64-bit arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Declares a Fortran routine without its parameters: all are passed by address.
#define QOX_FORTRAN(name) extern "C" __attribute__((visibility("default"))) void name##_();

namespace qox::core {

// A 64-bit integer argument, narrowed for the length of one call.
class Narrowed {
 public:
  explicit Narrowed(int64_t wide) : value_(static_cast<int32_t>(wide)) {
    if (std::in_range<int32_t>(wide)) return;
    std::fprintf(stderr, "qox: %ld is too large for the linear algebra library\n", wide);
    std::abort();
  }
  const int32_t* address() const { return &value_; }

 private:
  int32_t value_;
};

inline Narrowed narrowed(const int64_t* integer) { return Narrowed(*integer); }
auto narrowed(auto other) { return other; }

inline const int32_t* passed(const Narrowed& integer) { return integer.address(); }
auto passed(auto other) { return other; }

// Calls the routine with every `const int64_t*` argument narrowed.
template <class... Arguments>
void call_fortran(void (*routine)(), Arguments... arguments) {
  using Routine = void (*)(decltype(passed(narrowed(arguments)))...);
  reinterpret_cast<Routine>(routine)(passed(narrowed(arguments))...);
}

}  // namespace qox::core
