// Integrals whose parts leave the range of the precision, though the whole may not: on a wide piece the
// antiderivative overflows at both limits of a pair that lies inside it, and parts of opposite signs can
// overflow where their sum does not. These are summed again with an exponent of their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/floating_point.hpp"

namespace qox::fitting::integration {

// significand * 2^exponent, with 1 <= |significand| < 2, or a zero significand. Each operation rounds once,
// in double and in the caller's rounding. Significands are normal, so flushing and reading subnormals as
// zero change them no more than they change the numbers read.
struct Wide {
  double significand = 0;
  int64_t exponent = 0;
};

namespace wide_detail {
// Lifts a subnormal into the normal range, exactly.
inline constexpr int kLift = 600;
// Beyond this gap the smaller term of a sum lies far below the last bit of the larger. Scaled by 2^-gap it
// is still a normal number, so that it still decides a directed rounding.
inline constexpr int64_t kWidestGap = 1000;

inline Wide normalized(double s, int64_t e) {
  if (biased_exponent(s) == 0) {
    s *= power_of_two<double>(kLift);
    e -= kLift;
    if (biased_exponent(s) == 0) return {s, 0};  // a zero, or a subnormal read as zero
  }
  const int64_t shift = biased_exponent(s) - kExponentBias<double>;
  constexpr uint64_t kOne = static_cast<uint64_t>(kExponentBias<double>) << kFractionBits<double>;
  return {from_bits((to_bits(s) & ~kExponentMask<double>) | kOne), e + shift};
}
}  // namespace wide_detail

template <class T>
Wide wide(T x) {
  return wide_detail::normalized(static_cast<double>(x), 0);
}

inline Wide operator-(Wide a) { return {-a.significand, a.exponent}; }

inline Wide operator*(Wide a, Wide b) {
  return wide_detail::normalized(a.significand * b.significand, a.exponent + b.exponent);
}

inline Wide operator+(Wide a, Wide b) {
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  if (a.exponent < b.exponent) std::swap(a, b);
  const int64_t gap = std::min(a.exponent - b.exponent, wide_detail::kWidestGap);
  return wide_detail::normalized(a.significand + b.significand * power_of_two<double>(static_cast<int>(-gap)),
                                 a.exponent);
}

inline Wide operator-(Wide a, Wide b) { return a + -b; }

inline Wide divided(Wide a, int64_t n) {
  return wide_detail::normalized(a.significand / static_cast<double>(n), a.exponent);
}

// The nearest number of T in the caller's rounding: an infinity or the largest finite number where it
// overflows, with the flags of that. A float is rounded once, from the exact double.
template <class T>
T narrowed(Wide a) {
  using wide_detail::kLift;
  constexpr int64_t kTop = 1023, kBottom = -1022;
  const double s = a.significand;
  const int64_t e = a.exponent;
  double value;
  if (e > kTop)
    value = s * power_of_two<double>(kTop) * power_of_two<double>(static_cast<int>(std::min(e - kTop, kTop)));
  else if (e >= kBottom)
    value = s * power_of_two<double>(static_cast<int>(e));
  else
    value = s * power_of_two<double>(static_cast<int>(std::max(e + kLift, kBottom))) *
            power_of_two<double>(-kLift);
  return static_cast<T>(value);
}

inline std::optional<Wide> operator+(std::optional<Wide> a, std::optional<Wide> b) {
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

// The integral from a to b of the sum of c[j] (t - origin)^j over j < n, or nothing where a number read is
// not finite. With u = a - origin and v = b - origin, the term of power j is c[j] (v^(j+1) - u^(j+1)) /
// (j+1), which is c[j] (b - a) h_j / (j+1), h_j the sum of u^i v^(j-i) over i <= j. Where u and v have one
// sign, so have all the products in h_j, and the sum has the rounding of its terms' magnitudes. A range
// across the origin is split there.
template <class T>
std::optional<Wide> wide_polynomial_integral(const T* c, int64_t n, T origin, T a, T b) {
  if (!is_finite(origin) || !is_finite(a) || !is_finite(b)) return std::nullopt;
  for (int64_t j = 0; j < n; ++j) {
    if (!is_finite(c[j])) return std::nullopt;
  }
  const auto from_mean = [&](Wide u, Wide v, Wide length) {
    Wide h{1, 0}, u_power{1, 0}, mean{};
    for (int64_t j = 0; j < n; ++j) {
      if (j > 0) {
        u_power = u_power * u;
        h = h * v + u_power;
      }
      mean = mean + divided(wide(c[j]) * h, j + 1);
    }
    return mean * length;
  };
  const Wide o = wide(origin), u = wide(a) - o, v = wide(b) - o;
  if (u.significand * v.significand < 0) return from_mean(u, Wide{}, -u) + from_mean(Wide{}, v, v);
  return from_mean(u, v, wide(b) - wide(a));
}

// The integral from a to b of the constant y.
template <class T>
std::optional<Wide> wide_constant_integral(T y, T a, T b) {
  if (!is_finite(y) || !is_finite(a) || !is_finite(b)) return std::nullopt;
  return wide(y) * (wide(b) - wide(a));
}

}  // namespace qox::fitting::integration
