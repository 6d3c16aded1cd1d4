// Atkinson's switching method for beta variates with a first shape p below 1. The hat is x^(p-1) to the left
// of a point t and (1-x)^(q-1) to its right, and the left piece has probability w.
#pragma once

#include "statistics/distributions/pair_rejection.hpp"

namespace qox::rng {

template <class T>
class SwitchingMethod {
 public:
  static SwitchingMethod for_both_below_one(T p, T q) {
    const T left_root = kAccurate.sqrt((1 - p) * p), right_root = kAccurate.sqrt((1 - q) * q);
    const T t = left_root / (right_root + left_root);
    const double left_area = t * q;
    const T w = static_cast<T>(left_area / ((1.0 - t) * p + left_area));
    return {kBlockMath<T>, p, q, t, w, kBlockMath<T>.ln(1 - t), kBlockMath<T>.ln(t)};
  }

  // Here (1-x)^(q-1) is largest at 0, so the left piece needs no factor.
  static SwitchingMethod for_q_above_one(VectorMath<T> math, T p, T q) {
    const T t = (1 - p) / (q + (1 - p));
    const T right_height = kAccurate.exp(kAccurate.ln(1 - t) * q);
    const T w = (t * q) / (right_height * p + t * q);
    return {math, p, q, t, w, 0, by_precision<T>(kAccurate, math).ln(t)};
  }

  // A tiny p makes w^(-1/p) overflow.
  bool is_sound() const { return is_finite(left_scale_); }

  LogCarrier<T> carried_logs{};

  // Each piece takes the logarithms of its own v first, so that the kernels meet the elements, and leave the
  // thread's error status, in the order of the pieces.
  void judge(Pairs<T>& batch, T* candidates) const {
    judge_left(batch.where([w = w_](auto u, auto) { return u <= w; }), candidates);
    judge_right(batch.where([w = w_](auto u, auto) { return ~(u <= w); }), candidates);
  }

 private:
  static constexpr VectorMath<T> kAccurate = kAccurateMath<T>;

  SwitchingMethod(VectorMath<T> math, T p, T q, T t, T w, T ln_left_peak, T ln_t)
      : math_(math),
        p_(p),
        q_(q),
        w_(w),
        left_scale_(kAccurate.exp(-(1 / p) * kAccurate.ln(w)) * t),
        ln_left_scale_(kAccurate.ln(left_scale_)),
        right_scale_(kAccurate.exp(-(1 / q) * kAccurate.ln(1 - w)) * (1 - t)),
        ln_left_peak_(ln_left_peak),
        ln_t_(ln_t) {}

  // x = t (u / w)^(1/p). Where the power falls below the normal range it has lost bits that the scale, which
  // can be large, would bring back: there x comes from the logarithms.
  void judge_left(Pairs<T> left, T* candidates) const {
    const int n = left.count;
    T complements[kBatch], exponents[kBatch];
    math_.ln(n, left.v, left.v);
    math_.ln(n, left.u, exponents);
    scale(n, exponents, 1 / p_);
    math_.exp(n, exponents, left.u);
    FewPairs<T> tiny;
    for (int i = 0; i < n; ++i)
      if (left.u[i] < kSmallestNormal<T>) tiny.add(i, exponents[i] + ln_left_scale_);
    scale(n, left.u, left_scale_);
    tiny.exp(math_);
    for (int k = 0; k < tiny.count; ++k) left.u[tiny.place[k]] = tiny.value[k];
    tabulate(n, complements, {left.u}, [](auto x) { return 1 - x; });
    math_.ln(n, complements, complements);
    // ln x, for an x that is carried as its logarithm
    if (carried_logs.on) update(n, exponents, [ln_scale = ln_left_scale_](auto e) { return e + ln_scale; });
    test(left, complements, ln_left_peak_, 1 - q_, candidates, exponents);
  }

  // x = 1 - (1 - t) ((1 - u) / (1 - w))^(1/q)
  void judge_right(Pairs<T> right, T* candidates) const {
    T logarithms[kBatch];
    math_.ln(right.count, right.v, right.v);
    update(right.count, right.u, [](auto u) { return 1 - u; });
    math_.exp_of_scaled_ln(right.count, right.u, 1 / q_, right.u);
    update(right.count, right.u, [factor = right_scale_](auto power) { return 1 - factor * power; });
    math_.ln(right.count, right.u, logarithms);
    test(right, logarithms, ln_t_, 1 - p_, candidates, nullptr);
  }

  // The factor of the density that a piece leaves out, over its peak, is the chance of acceptance. The piece
  // holds (x, ln v). Only the left piece, whose x may fall below the normal range, has ln_xs.
  void test(Pairs<T>& piece, const T* ln_bases, T ln_peak, T minus_exponent, T* candidates,
            const T* ln_xs) const {
    const auto verdict = [=](auto x, auto ln_base, auto ln_v) {
      return accept_if((ln_base - ln_peak) * minus_exponent + ln_v <= 0, x);
    };
    update(piece.count, piece.u, {ln_bases, piece.v}, verdict);
    if (ln_xs != nullptr) carried_logs.hand_over(piece.count, piece.u, ln_xs);
    piece.scatter(piece.u, candidates);
  }

  VectorMath<T> math_;
  T p_, q_, w_, left_scale_, ln_left_scale_, right_scale_, ln_left_peak_, ln_t_;
};

}  // namespace qox::rng
