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
template <bool flush_denormals, Simd V>
Marked<V, Mask<V>> approximate_quotient(auto numerator, V denominator) {
  Mask<V> outside;
  if constexpr (std::is_same_v<V, F32x4>) {
    outside = outside_refined_range<flush_denormals>(denominator);
  } else {
    outside = outside_reciprocal_range(denominator);
  }
  return {numerator * refined_reciprocal(denominator), outside};
}

template <class T, bool flush_denormals = false>
struct LineOverLine {
  static constexpr Environment kEnvironment = {by_precision<T>(Style::kModeDriven, Style::kFixed)};

  Line<T> numerator, denominator;

  auto lanes(Vec<T> a, Vec<T> b) const {
    return approximate_quotient<flush_denormals>(numerator(a), denominator(b));
  }
  T rare(T a, T b) const { return numerator(a) / denominator(b); }
};

// The general case, which is all that the strided kernels know.
template <class T>
struct AnyLineOverLine : LineOverLine<T> {
  bool flush_denormals = false;

  void choose(auto loop, auto a, auto b) const {
    if (flush_denormals) return loop(LineOverLine<T, true>{this->numerator, this->denominator}, a, b);
    loop(LineOverLine<T>{this->numerator, this->denominator}, a, b);
  }
};

template <class T, bool flush_denormals = false>
struct ConstantOverLine {
  T numerator;
  Line<T> denominator;

  auto lanes(Vec<T> b) const { return approximate_quotient<flush_denormals>(numerator, denominator(b)); }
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
  bool flush_denormals = false;

  void choose(auto loop, auto a, auto b) const {
    const Line<T> top = this->numerator, bottom = this->denominator;
    if (opaque(bottom.scale) == 0) {
      const T inverse = 1 / opaque(bottom.shift);
      if (not_positive_normal(magnitude(inverse))) return loop(LineOverConstant<T>{top, bottom.shift}, a);
      return loop(LineTimesConstant<T>{top, inverse}, a);
    }
    if (opaque(top.scale) == 0) {
      if (flush_denormals) return loop(ConstantOverLine<T, true>{top.shift, bottom}, b);
      return loop(ConstantOverLine<T>{top.shift, bottom}, b);
    }
    if (flush_denormals) return loop(LineOverLine<T, true>{top, bottom}, a, b);
    loop(LineOverLine<T>{top, bottom}, a, b);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, LinearFrac, LINEAR_FRACTION, (EX, HA, 2.055, LinearFrac<float>, AnyLineOverLine<float>))
QOX_VYX_FUNCTION(d, LinearFrac, LINEAR_FRACTION, (H8, HA, 6.05, LinearFrac<double>, AnyLineOverLine<double>))
