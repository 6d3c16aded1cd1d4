// The inverse circular and hyperbolic functions.
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/results.hpp"
#include "vector_math/complex/long_double/functions.hpp"

namespace qox::vm {
namespace {

constexpr double kInf = kInfinity<double>;

// The angles that special values take as doubles, which raise no inexact flag where they stand alone.
constexpr double kStraight = 3.141592653589793, kRight = 1.5707963267948966;

// re + i im, rounded, with each part given the sign of that part of `signs`.
ComplexDouble with_signs_of(ComplexDouble signs, Extended re, Extended im) {
  const ComplexDouble parts = rounded_to<double>(Complex{re, im});
  return {with_sign_of(parts.re, signs.re), with_sign_of(parts.im, signs.im)};
}

// pi/2, hidden so that rounding it to double raises the inexact flag.
Extended right_angle() { return opaque(extended::kPi / 2); }

// The ellipse with foci at 1 and -1 through X + iY, for finite X, Y > 0. With A its semi-major axis,
//
//   asin(X + iY) = asin(X/A) + i acosh A.
//
// Hull, Fairgrieve and Tang's formulas avoid the cancellation where X/A or A is close to 1.
class Ellipse {
 public:
  Ellipse(Extended x, Extended y) : x_(x), y_(y) {
    const Extended far = extended::sqrt((x + 1) * (x + 1) + y * y);
    const Extended near = extended::sqrt((x - 1) * (x - 1) + y * y);
    axis_ = 0.5f * (far + near);
    far_sum_ = far + (x + 1);
    near_sum_ = near + magnitude(x - 1);
  }

  Extended arc_cosine() const {
    return x_ < 0.6417L * axis_ ? extended::acos(x_ / axis_) : extended::atan2(leg(), x_);
  }
  Extended arc_sine() const {
    return x_ <= 0.9L * axis_ ? extended::asin(x_ / axis_) : extended::atan2(x_, leg());
  }

  Extended acosh_of_axis() const {
    if (axis_ > 1.5f) return extended::log(axis_ + extended::sqrt(axis_ * axis_ - 1));
    const Extended excess =
        0.5f * (y_ * y_ / far_sum_ + (x_ < 1 ? y_ * y_ / near_sum_ : near_sum_));  // A - 1
    return extended::log1p(excess + extended::sqrt(excess * (axis_ + 1)));
  }

 private:
  // sqrt(A^2 - X^2).
  Extended leg() const {
    const Extended sum = axis_ + x_;
    if (x_ <= 1) return extended::sqrt(0.5f * sum * (y_ * y_ / far_sum_ + near_sum_));
    return y_ * extended::sqrt(0.5f * (sum / far_sum_ + sum / near_sum_));
  }

  Extended x_, y_, axis_;
  Extended far_sum_, near_sum_;  // the distance to each focus, plus its horizontal part
};

// acosh(x + i|y|), whose parts are both non-negative, for any parts but NaNs.
Complex<Extended> upper_acosh(ComplexDouble z) {
  const Extended x = z.re, y = magnitude(z.im);
  if (has_infinite_part(z)) return {kInf, extended::atan2(y, x)};
  if (y == 0) {
    if (magnitude(x) < 1) return {0, extended::acos(x)};
    return {extended::acosh(magnitude(x)), x < 0 ? kStraight : 0};
  }
  if (x == 0) return {extended::asinh(y), right_angle()};

  const Ellipse ellipse(magnitude(x), y);
  const Extended angle = ellipse.arc_cosine();
  return {ellipse.acosh_of_axis(), x < 0 ? extended::kPi - angle : angle};
}

// asinh(|x| + i|y|), for any parts but NaNs.
Complex<Extended> first_quadrant_asinh(ComplexDouble z) {
  const Extended x = magnitude(z.re), y = magnitude(z.im);
  if (y == 0) return {extended::asinh(x), 0};
  if (has_infinite_part(z)) return {kInf, extended::atan2(y, x)};
  if (x == 0)
    return y < 1 ? Complex<Extended>{0, extended::asin(y)} : Complex{extended::acosh(y), right_angle()};

  const Ellipse ellipse(y, x);
  return {ellipse.acosh_of_axis(), ellipse.arc_sine()};
}

// atanh z = (ln(1 + z) - ln(1 - z))/2. Each part has a second form for where its first would cancel.
constexpr double kCancellation = 0.03;

Extended real_part_of_atanh(Extended x, Extended y) {
  const Extended above = (x + 1) * (x + 1) + y * y, below = (x - 1) * (x - 1) + y * y;
  if (magnitude(above - below) > kCancellation * below) return 0.25f * extended::log(above / below);
  return 0.5f * extended::atanh(2 * x / ((x * x + y * y) + 1));
}

Extended imaginary_part_of_atanh(Extended x, Extended y) {
  const Extended inside = (1 - x * x) - y * y;
  if (magnitude(inside) >= kCancellation) return 0.5f * extended::atan2(2 * y, inside);
  return 0.5f * (extended::atan2(y, 1 + x) - extended::atan2(-y, 1 - x));
}

}  // namespace

// Beside one infinite part the angle is 0, pi/2 or pi as a double. Where both parts are infinite, and for
// acosh where the imaginary part alone is, it is the arc tangent's, rounded.
ComplexDouble complex_acosh(ComplexDouble z) {
  if (is_nan(z.re) || is_nan(z.im)) return {has_infinite_part(z) ? kInf : z.re + z.im, z.re + z.im};
  if (is_infinite(z.re) && is_finite(z.im)) return {kInf, with_sign_of(sign_bit(z.re) ? kStraight : 0, z.im)};
  const auto [logarithm, angle] = upper_acosh(z);
  return with_signs_of({1, z.im}, logarithm, angle);
}

ComplexDouble complex_acos(ComplexDouble z) {
  const auto [x, y] = z;
  if (is_nan(x)) return {x + y, is_infinite(y) ? -y : x + y};
  if (is_zero(x)) return rounded_to<double>(Complex<Extended>{kRight, -extended::asinh(y)});
  if (is_nan(y)) return {x + y, is_infinite(x) ? kInf : x + y};
  if (is_infinite(x) && is_finite(y)) return {sign_bit(x) ? kStraight : 0, with_sign_of(kInf, -y)};
  if (is_finite(x) && is_infinite(y)) return {kRight, -y};
  const auto [logarithm, angle] = upper_acosh(z);
  return with_signs_of({1, -y}, angle, logarithm);
}

ComplexDouble complex_asinh(ComplexDouble z) {
  const auto [x, y] = z;
  if (is_nan(x)) return {is_infinite(y) ? kInf : x + y, is_zero(y) ? y : x + y};
  if (is_nan(y)) return {is_infinite(x) ? x : x + y, x + y};
  const auto [logarithm, angle] = first_quadrant_asinh(z);
  return with_signs_of(z, logarithm, angle);
}

ComplexDouble complex_atanh(ComplexDouble z) {
  const auto [x, y] = z;
  if (is_regular(z))
    return rounded_to<double>(Complex{real_part_of_atanh(x, y), imaginary_part_of_atanh(x, y)});
  if (is_nan(y)) return {is_zero(x) || is_infinite(x) ? sign_of(x) : x + y, x + y};
  if (has_infinite_part(z)) return with_signs_of({is_nan(x) ? 1 : x, y}, 0, right_angle());
  if (is_nan(x)) return {x + y, x + y};
  if (is_zero(x)) return with_signs_of(z, 0, extended::atan(y));
  if (magnitude(x) <= 1) return with_signs_of(z, extended::atanh(x), 0);
  return with_signs_of(z, real_part_of_atanh(x, 0), right_angle());
}

ComplexDouble complex_asin(ComplexDouble z) { return rotated(complex_asinh, z, negate_keeping_nan); }
ComplexDouble complex_atan(ComplexDouble z) { return rotated(complex_atanh, z, negate_keeping_nan); }

}  // namespace qox::vm
