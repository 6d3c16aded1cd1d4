// sqrt(a^2 + b^2), as algorithms for the kernel driver. The complex modulus uses them too.
#pragma once

#include "vector_math/frame/kernel_driver.hpp"
#include "vector_math/real/roots/hypot_core.hpp"

namespace qox::vm {

// (1 + t)^(-1/2) - 1, from the first terms of the binomial series. With an estimate y of 1/sqrt(s) and
// t = s y^2 - 1, this is the relative correction that turns s y into sqrt(s).
template <int degree>
inline F64x2 binomial_correction(F64x2 t) {
  constexpr double kSeries[] = {-1.0 / 2, 3.0 / 8, -5.0 / 16, 35.0 / 128, -63.0 / 256};
  std::array<double, degree> leading;
  std::copy_n(kSeries, degree, leading.begin());
  return horner(t, leading) * t;
}

// The contiguous high-accuracy kernels, whose results are those of the table square root in double precision.
template <class T>
struct HypotByTable {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr int kGroupsPerBlock = 4;

  // The magnitudes, zeroed in the lanes where one is further from 1 than `bound`, so that the overflow,
  // underflow and invalid flags belong to real results.
  static Marked<std::array<Vec<T>, 2>, Mask<T>> moderate(Vec<T> a, Vec<T> b, T bound) {
    const Mask<T> special = outside(magnitude(a), 1 / bound, bound) | outside(magnitude(b), 1 / bound, bound);
    return {{zero_unless(~special, magnitude(a)), zero_unless(~special, magnitude(b))}, special};
  }

  static T rare(T a, T b) {
    if (const auto special = special_hypot(a, b)) return *special;
    // Under a directed rounding the root of a square misses its argument as often as not. The leg still
    // passes through an operation, so that the caller's flush-to-zero takes a subnormal one to +0 as it takes
    // the roots below.
    if (a == 0 || b == 0) return magnitude(a == 0 ? b : a) * opaque(T{1});
    return root(a, b);
  }

  static T root(T a, T b) {
    if constexpr (std::is_same_v<T, float>) {
      return static_cast<float>(widened_hypot<double>(a, b));
    } else {
      return scaled_hypot<SplitSmaller::kAlways>(a, b);
    }
  }
};

// Rounded to nearest, the root of the square of one leg beside a zero gives that leg back: always for a
// float, whose square is exact in double, and for every double tried. So the real kernels take it there as
// for any other pair; only a directed rounding returns the leg as it is.
template <class Hypot>
struct RootBesideZeroToNearest : Hypot {
  template <class T>
  static T rare(T a, T b) {
    if ((mxcsr::read() & mxcsr::kRounding) != 0) return Hypot::rare(a, b);
    if (const auto special = special_hypot(a, b)) return *special;
    return Hypot::root(a, b);
  }
};

// A root good to 2^-43 narrows to the same float as the table's, at half the cost, unless it lies very close
// to a float or to the midpoint of two. Those lanes are marked.
struct HypotFloatHigh : HypotByTable<float> {
  static auto lanes(F32x4 a, F32x4 b) {
    const auto [legs, special] = moderate(a, b, 0x1p62f);
    const auto [x, y] = legs;
    const F32x4 estimate = bit_or(reciprocal_root_estimate(x * x + y * y), from_bits(special));
    const F64x2 low = rough_root(widen_low(x), widen_low(y), widen_low(estimate));
    const F64x2 high = rough_root(widen_high(x), widen_high(y), widen_high(estimate));
    return Marked{narrow(low, high), special | near_rounding_boundary(low, high)};
  }

  static F64x2 rough_root(F64x2 x, F64x2 y, F64x2 estimate) {
    const F64x2 root = (x * x + y * y) * estimate;
    return binomial_correction<3>(root * estimate - 1.0) * root + root;
  }

  static I32x4 near_rounding_boundary(F64x2 low, F64x2 high) {
    constexpr uint32_t kHalfFloatUlp = 1 << (kFractionBits<double> - kFractionBits<float> - 1);
    constexpr int kMargin = 1 << 12;  // in double ulps, so at least 2^-41 of the root
    const U32x4 last_bits = deinterleave(std::bit_cast<U32x4>(low), std::bit_cast<U32x4>(high))[0];
    return to_signed_bits((last_bits + kMargin) % kHalfFloatUlp) < 2 * kMargin;
  }
};

// With moderate arguments no product leaves the normal range, so scaling would not change a bit.
struct HypotDoubleHigh : HypotByTable<double> {
  static auto lanes(F64x2 a, F64x2 b) {
    const auto [legs, special] = moderate(a, b, 0x1p200);
    const F64x2 large = max(legs[0], legs[1]), small = min(legs[0], legs[1]);
    const auto sum = sum_of_squares(large, veltkamp_split(large).hi, small, veltkamp_split(small).hi);
    return Marked{table_square_root(sum), special};
  }
};

// The other kernels form the sum of squares without scaling, and mark the lanes where it is out of range.
template <class T>
struct HypotByEstimate {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = 4;

  // The sum itself, or a harmless value in the marked lanes.
  static Marked<V, Mask<V>> screened(V sum) {
    const Mask<V> special = outside(sum, by_precision<T>(11 * 0x1p-70f, 0x1p-67),
                                    by_precision<T>(5 * 0x1p64f, just_below(0x1.00001p66)));
    return {select(special, splat<T>(1), sum), special};
  }

  // The sum of squares with an exact head, from arguments cut to a few bits. The smaller one has no head if
  // it lies more than `binades` below the other.
  template <int head_bits, int binades>
  static Pair<V> split_sum_of_squares(V a, V b) {
    // With the operands in this order, a NaN on either side reaches the sum.
    const V large = max(magnitude(a), magnitude(b)), small = min(magnitude(b), magnitude(a));
    const auto upper_word = [](V x) { return to_signed_bits(by_precision<T>(x, leading_bits<21>(x))); };
    const auto distant = upper_word(large) - upper_word(small) > SignedBits<T>{binades} << kFractionBits<T>;
    return sum_of_squares(large, leading_bits<head_bits>(large), small,
                          zero_unless(~distant, leading_bits<head_bits>(small)));
  }

  static T rare(T a, T b) {
    if (const auto special = special_hypot(a, b)) return *special;
    return static_cast<T>(scaled_hypot(a, b));
  }
};

// Where denormals are flushed, a sum may have lost the smaller square, which lies below 2^-126, and the root
// then falls short by about half that square over the sum, beside the estimate's own error; the class allows
// a relative 2^-11. Beside the largest leg whose square is flushed, 0x1.fffffep-64, the estimate of the
// processor measured leaves that last at the sum 0x1.7ce15cp-116 (4.8835e-4, with the leg 0x1.38422cp-58),
// and from the next sum up stays within 4.8816e-4 (with 0x1.38422ep-58). So only the sums below take the
// scalar routine. An estimate at the instruction's bound, 1.5 2^-12, could be 6.95e-4 off from this sum up.
inline constexpr float kLeastFlushedHypotSum = 0x1.7ce15ep-116f;

struct HypotFloatFast : HypotByEstimate<float> {
  bool flush_denormals = false;

  auto lanes(F32x4 a, F32x4 b) const {
    const F32x4 sum = b * b + a * a;
    const I32x4 special =
        outside(sum, flush_denormals ? kLeastFlushedHypotSum : kSmallestNormal<float>, kLargestFinite<float>);
    // The estimate of a zero or subnormal sum counts as zero. An infinite sum, of an infinite leg or of
    // squares that overflow, meets its estimate of zero, and the product raises invalid before the scalar
    // routine gives the lane its result.
    const F32x4 estimate =
        zero_unless((to_bits(sum) & kExponentMask<F32x4>) != 0, reciprocal_root_estimate(sum));
    return Marked{sum * estimate, special};
  }
};

struct HypotFloatLow : HypotByEstimate<float> {
  static auto lanes(F32x4 a, F32x4 b) {
    const auto [sum, special] = screened(b * b + a * a);
    const auto [root, half_inverse] = CoupledRoot<F32x4>::start(sum, reciprocal_root_estimate(sum)).refined();
    return Marked{root - (root * root - sum) * half_inverse, special};
  }
};

struct HypotFloatStrided : HypotByEstimate<float> {
  static constexpr int kGroupsPerBlock = 8;  // more arithmetic to overlap the lane-by-lane loads
  static auto lanes(F32x4 a, F32x4 b) {
    const auto parts = split_sum_of_squares<5, 4>(a, b);
    const auto [sum, special] = screened(parts.hi + parts.lo);
    const auto [root, half_inverse] = CoupledRoot<F32x4>::start(sum, reciprocal_root_estimate(sum)).refined();
    const auto [head, tail] = truncating_split<11>(root);
    const F32x4 excess = (((head * head - parts.hi) + tail * head) + root * tail) - parts.lo;
    return Marked{root - excess * half_inverse, special};
  }
};

inline F64x2 narrowed_estimate(F64x2 sum) { return widen_low(reciprocal_root_estimate(narrow(sum))); }

template <int degree>
struct HypotDouble : HypotByEstimate<double> {
  static auto lanes(F64x2 a, F64x2 b) {
    const auto [sum, special] = screened(a * a + b * b);
    const F64x2 y = narrowed_estimate(sum);
    return Marked{sum * y + (binomial_correction<degree>((y * y) * sum - 1.0) * y) * sum, special};
  }
};

struct HypotDoubleStrided : HypotByEstimate<double> {
  static auto lanes(F64x2 a, F64x2 b) {
    const auto [head, tail] = split_sum_of_squares<7, 6>(a, b);
    const auto [sum, special] = screened(head + tail);
    const F64x2 y = narrowed_estimate(sum);
    const F64x2 t = (y * y) * tail + ((y * y) * head - 1.0);
    return Marked{head * y + (tail * y + (binomial_correction<5>(t) * y) * sum), special};
  }
};

}  // namespace qox::vm
