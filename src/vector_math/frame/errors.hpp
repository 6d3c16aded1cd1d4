// Special elements: what a kernel found, and how it tells the caller.
#pragma once

#include <qox/vector_math/service.h>

#include "vector_math/frame/elements.hpp"

namespace qox::vm {

enum Status : int {
  kNoError = 0,
  kDomain = VYX_ERR_DOMAIN,
  kSingularity = VYX_ERR_SINGULARITY,
  kOverflow = VYX_ERR_OVERFLOW,
  kUnderflow = VYX_ERR_UNDERFLOW,
};

// An element's result, and its status if there is something to report.
template <class Result>
struct Outcome {
  Result value;
  Status status = kNoError;
};

// +infinity and +0 as run-time products, so that the exception flag goes with the status.
template <std::floating_point T>
inline Outcome<T> overflow() {
  return {opaque(kLargestFinite<T>) * kLargestFinite<T>, kOverflow};
}
template <std::floating_point T>
inline Outcome<T> underflow() {
  return {opaque(kSmallestNormal<T>) * kSmallestNormal<T>, kUnderflow};
}

// Applies the thread's error mode to element `index`, whose result is already stored.
template <class T>
void report(int status, int index, Strided<const T> a1, Strided<const T> a2, Strided<T> r1, Strided<T> r2,
            const char* name);

// The start of the caller's whole vector, from which reported indices count, or null.
const void* interface_input_pointer();

// Sets errno, prints and raises the x87 exception, each if the thread's error mode asks for it.
void _vyxStdErrorHandler(const VyxErrorContext& context);

// For a routine that hands one vector to a kernel in pieces: while it lives, reported indices count from
// `start`, as they would in one call over the vector. A start that the caller has named stays, since indices
// from it already count the same way.
class IndicesFrom {
 public:
  explicit IndicesFrom(const void* start);
  IndicesFrom(const IndicesFrom&) = delete;
  IndicesFrom& operator=(const IndicesFrom&) = delete;
  ~IndicesFrom();

 private:
  bool named_here_;
};

}  // namespace qox::vm
