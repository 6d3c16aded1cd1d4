// Sums and differences, part by part. High accuracy differs only in that it reports overflow.
#include <functional>

#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/parts.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class Operation>
struct Partwise {
  static constexpr bool kTakesUnpartedGroups = true;

  // Any two vectors of parts.
  template <class Group>
  static Group lanes(Group a, Group b) {
    const auto [a0, a1] = a;
    const auto [b0, b1] = b;
    return {Operation{}(a0, b0), Operation{}(a1, b1)};
  }
};

template <Simd V>
Mask<V> infinite_lanes(V x) {
  return magnitude(x) == kInfinity<V>;
}

template <Simd V>
Mask<V> infinite_parts(Complex<V> z) {
  return infinite_lanes(z.re) | infinite_lanes(z.im);
}
I32x4 infinite_parts(Both<F32x4> parts) { return infinite_lanes(parts.first) | infinite_lanes(parts.second); }

// One test serves the high words of four doubles. It may take a NaN for an infinity, which only costs time.
I32x4 infinite_parts(Both<F64x2> parts) {
  const U32x4 words = deinterleave(std::bit_cast<U32x4>(parts.first), std::bit_cast<U32x4>(parts.second))[1];
  return (words & ~kSignMask<float>) == high_word(kInfinity<double>);
}

// Blocks of 8 floats or 4 doubles, and of 4 elements in the strided kernels; after them, one at a time.
template <class T, class Operation>
struct PartwiseReporting : Partwise<Operation> {
  static constexpr int kGroupsPerBlock = by_precision<T>(2, 4);
  static constexpr int kBlock = by_precision<T>(8, 4), kStridedBlock = 4, kTailBlock = 1;

  template <class Group>
  static auto lanes(Group a, Group b) {
    const Group result = Partwise<Operation>::lanes(a, b);
    return Marked{result, infinite_parts(result)};
  }

  static Outcome<Complex<T>> amend(Complex<T> a, Complex<T> b, Complex<T> infinite_result) {
    return {infinite_result, has_infinite_part(a) || has_infinite_part(b) ? kNoError : kOverflow};
  }
};

template <class T>
using AddHigh = PartwiseReporting<T, std::plus<>>;
using AddFast = Partwise<std::plus<>>;
template <class T>
using SubHigh = PartwiseReporting<T, std::minus<>>;
using SubFast = Partwise<std::minus<>>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Add, BINARY, (EX, HA, 3.019, AddHigh<float>), (EX, EP, 1.244, AddFast))
QOX_VYX_FUNCTION(z, Add, BINARY, (H8, HA, 6.4, AddHigh<double>), (H8, EP, 4.38, AddFast))
QOX_VYX_FUNCTION(c, Sub, BINARY, (H8, HA, 3.02, SubHigh<float>), (EX, EP, 1.235, SubFast))
QOX_VYX_FUNCTION(z, Sub, BINARY, (H8, HA, 6.4, SubHigh<double>), (H8, EP, 4.38, SubFast))
