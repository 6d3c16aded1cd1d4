// The conjugate. It flips one bit, so NaNs and subnormals pass unchanged and no flag is raised.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct Conj {
  static constexpr Environment kEnvironment = {Style::kCaller};
  static constexpr bool kTakesUnpartedGroups = true;
  static constexpr Vec<T> kSigns = splat(-T{0});

  static Complex<Vec<T>> lanes(Complex<Vec<T>> z) { return {z.re, bit_xor(z.im, kSigns)}; }

  static Both<Vec<T>> lanes(Both<Vec<T>> parts) {
    const Vec<T> alternate_signs = interleave(Vec<T>{}, kSigns)[0];
    return {bit_xor(parts.first, alternate_signs), bit_xor(parts.second, alternate_signs)};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Conj, UNARY, (EX, HA, 19.12, Conj<float>))
QOX_VYX_FUNCTION(z, Conj, UNARY, (EX, HA, 19.63, Conj<double>))
