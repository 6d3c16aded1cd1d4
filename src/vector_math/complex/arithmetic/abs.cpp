// |a|, which is the hypotenuse of the two parts. Only contiguous high-accuracy double has a method of its
// own.
#include <qox/vector_math/complex_arithmetic.h>

#include "vector_math/complex/algebra.hpp"
#include "vector_math/complex/arithmetic/extended_shortcut.hpp"
#include "vector_math/complex/long_double/arithmetic.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/hypot.hpp"

namespace qox::vm {
namespace {

template <class Hypot>
struct AbsBy : Hypot {
  template <class V>
  static auto lanes(Complex<V> z) {
    return Hypot::lanes(z.re, z.im);
  }
  template <class T>
  static T rare(Complex<T> z) {
    return Hypot::rare(z.re, z.im);
  }
};

// 1/sqrt(x) to nine bits, for a positive normal x.
long double extended_root_seed(long double x) {
  constexpr int kIndexBits = 8;
  const int exponent = extended::exponent_of(x);
  const int fraction = static_cast<int>(significand_of(x) << 1 >> (64 - kIndexBits));
  return kSquareRootSeeds[(exponent & 1) << kIndexBits | fraction] * extended::two_to(-(exponent >> 1));
}

// The rounded root, and one Newton correction. The squares of the heads are exact, and so is the first
// difference, whose terms are within a factor of two.
Pair<F64x2> paired_modulus(Complex<F64x2> z) {
  const F64x2 root = square_root(squared_modulus(z));
  const F64x2 re = magnitude(z.re), im = magnitude(z.im);
  const auto large = square_in_parts(max(re, im)), small = square_in_parts(min(re, im));
  const auto sum = square_in_parts(root);
  const F64x2 residual = ((large.hi - sum.hi) + small.hi) + ((large.lo - sum.lo) + small.lo);
  return {root, residual / (root + root)};
}

struct DoubleAbsHigh : ExtendedWithShortcut<4> {
  static constexpr int kGroupsPerBlock = 4;

  auto lanes(Complex<F64x2> z) const { return shortcut(paired_modulus, z); }

  // The range of extended precision holds every square, so nothing needs scaling.
  static double rare(Complex<double> z) {
    if (const auto special = special_hypot(z.re, z.im)) return *special;
    const long double sum = squared_modulus(converted<long double>(z));
    const auto [root, half_inverse] =
        CoupledRoot<long double>::start(sum, extended_root_seed(sum)).refined().refined().refined();
    const auto [head, tail] = veltkamp_split<27>(root);
    const long double residual = ((sum - head * head) + (-2 * head) * tail) - tail * tail;
    return static_cast<double>(root + half_inverse * residual);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Abs, TO_REAL, (EX, HA, 90.56, AbsBy<HypotFloatHigh>, AbsBy<HypotFloatStrided>))
QOX_VYX_FUNCTION(z, Abs, TO_REAL, (EX, HA, 120.44, DoubleAbsHigh, AbsBy<HypotDoubleStrided>),
                 (H8, EP, 9.317, AbsBy<HypotDouble<2>>))
