// The quotient of two linear functions, as a product with a reciprocal.
#include <qox/vector_math/arithmetic.h>

#include "common/reciprocal.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

template <class T>
struct Line {
  T scale, shift;

  auto operator()(auto x) const { return x * scale + shift; }
};

// numerator/denominator, with the lanes marked that need a true division: there the reciprocal would be a
// NaN, a zero or an infinity, or would lose most of its bits.
template <Simd V>
Marked<V, Mask<V>> approximate_quotient(auto numerator, V denominator, bool flush_denormals) {
  Mask<V> outside;
  if constexpr (std::is_same_v<V, F32x4>) {
    outside = outside_refined_range(denominator, flush_denormals);
  } else {
    outside = outside_reciprocal_range(denominator);
  }
  return {numerator * refined_reciprocal(denominator), outside};
}

// The general case, which is all that the strided kernels know.
template <class T>
struct LineOverLine {
  static constexpr Environment kEnvironment = {by_precision<T>(Style::kModeDriven, Style::kFixed)};

  Line<T> numerator, denominator;
  bool flush_denormals = false;

  auto lanes(Vec<T> a, Vec<T> b) const {
    return approximate_quotient(numerator(a), denominator(b), flush_denormals);
  }
  T rare(T a, T b) const { return numerator(a) / denominator(b); }
};

template <class T>
struct ConstantOverLine {
  T numerator;
  Line<T> denominator;
  bool flush_denormals = false;

  auto lanes(Vec<T> b) const { return approximate_quotient(numerator, denominator(b), flush_denormals); }
  T rare(T b) const { return numerator / denominator(b); }
};

template <class T>
struct LineTimesConstant {
  static constexpr int kGroupsPerBlock = 4;

  Line<T> line;
  T factor;

  Vec<T> lanes(Vec<T> a) const { return line(a) * factor; }
};

// For a constant whose reciprocal would overflow or lose bits.
template <class T>
struct LineOverConstant {
  Line<T> numerator;
  T denominator;

  Vec<T> lanes(Vec<T> a) const { return numerator(a) / denominator; }
};

template <class T>
struct LinearFrac : LineOverLine<T> {
  void choose(auto loop, auto a, auto b) const {
    const Line<T> top = this->numerator, bottom = this->denominator;
    if (opaque(bottom.scale) == 0) {
      const T inverse = 1 / opaque(bottom.shift);
      if (not_positive_normal(magnitude(inverse))) return loop(LineOverConstant<T>{top, bottom.shift}, a);
      return loop(LineTimesConstant<T>{top, inverse}, a);
    }
    const bool flushing = this->flush_denormals;
    if (opaque(top.scale) == 0) return loop(ConstantOverLine<T>{top.shift, bottom, flushing}, b);
    loop(LineOverLine<T>{top, bottom, flushing}, a, b);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, LinearFrac, LINEAR_FRACTION, (EX, HA, 2.055, LinearFrac<float>, LineOverLine<float>))
QOX_VYX_FUNCTION(d, LinearFrac, LINEAR_FRACTION, (H8, HA, 6.05, LinearFrac<double>, LineOverLine<double>))
