// The core library's triangular multiplies that are found by name, for float and double. Each returns false,
// with nothing done, if its routine is missing.
#pragma once

#include <cstdint>

namespace qox::rng {

// The options of a multiply, as the BLAS spells them.
struct TriangleUse {
  const char *side, *uplo, *transa, *diag;
};

template <class T>
bool multiply_by_triangle(TriangleUse use, int64_t m, int64_t n, const T* alpha, const T* a, int64_t lda,
                          T* b, int64_t ldb);

template <class T>
bool multiply_by_packed_triangle(TriangleUse use, int64_t m, int64_t n, const T* alpha, const T* ap, T* b,
                                 int64_t ldb);

}  // namespace qox::rng
