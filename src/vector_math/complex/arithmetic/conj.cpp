// The conjugate. It flips one bit, so NaNs and subnormals pass unchanged and no flag is raised.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct Conj {
  static constexpr Environment kEnvironment = {Style::kCaller};
  static constexpr Vec<T> kSign = splat(-T{0});

  static Complex<Vec<T>> lanes(Complex<Vec<T>> z) { return {z.re, bit_xor(z.im, kSign)}; }

  struct Interleaved {
    static Vec<T> lanes(Vec<T> parts) { return bit_xor(parts, interleave(Vec<T>{}, kSign)[0]); }
  };
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Conj, UNARY, (EX, HA, 19.12, Conj<float>))
QOX_VYX_FUNCTION(z, Conj, UNARY, (EX, HA, 19.63, Conj<double>))
