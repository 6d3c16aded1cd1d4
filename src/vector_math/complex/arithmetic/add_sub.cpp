// Sums and differences, part by part. High accuracy differs only in that it reports overflow.
#include <functional>

#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/parts.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class Operation>
struct Partwise {
  static constexpr int kGroupsPerBlock = 2;

  template <class V>
  static Complex<V> lanes(Complex<V> a, Complex<V> b) {
    return {Operation{}(a.re, b.re), Operation{}(a.im, b.im)};
  }

  struct Interleaved {
    static auto lanes(Simd auto a, Simd auto b) { return Operation{}(a, b); }
  };
};

template <class Operation>
struct PartwiseReporting {
  static constexpr int kGroupsPerBlock = 4;

  struct Interleaved {
    template <Simd V>
    static auto lanes(V a, V b) {
      const V result = Operation{}(a, b);
      return Marked{result, magnitude(result) == kInfinity<V>};
    }
  };

  template <Simd V>
  static auto lanes(Complex<V> a, Complex<V> b) {
    const auto re = Interleaved::lanes(a.re, b.re), im = Interleaved::lanes(a.im, b.im);
    return Marked{Complex{re.results, im.results}, re.special | im.special};
  }

  template <class T>
  static Outcome<Complex<T>> amend(Complex<T> a, Complex<T> b, Complex<T> infinite_result) {
    return {infinite_result, has_infinite_part(a) || has_infinite_part(b) ? kNoError : kOverflow};
  }
};

using AddHigh = PartwiseReporting<std::plus<>>;
using AddFast = Partwise<std::plus<>>;
using SubHigh = PartwiseReporting<std::minus<>>;
using SubFast = Partwise<std::minus<>>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Add, BINARY, (EX, HA, 3.019, AddHigh), (EX, EP, 1.244, AddFast))
QOX_VYX_FUNCTION(z, Add, BINARY, (H8, HA, 6.4, AddHigh), (H8, EP, 4.38, AddFast))
QOX_VYX_FUNCTION(c, Sub, BINARY, (H8, HA, 3.02, SubHigh), (EX, EP, 1.235, SubFast))
QOX_VYX_FUNCTION(z, Sub, BINARY, (H8, HA, 6.4, SubHigh), (H8, EP, 4.38, SubFast))
