// Whole intervals of a uniform partition, for orders 2 to 4. With the weights h^(j+1) / (j+1) formed once,
// an interval is a dot product and needs no breakpoint.
#pragma once

#include <array>
#include <cstdint>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"

namespace qox::fitting::integration {

template <class T, int order>
class UniformRuns {
 public:
  UniformRuns(Polynomials<T, order> polynomials, T h) : polynomials_(polynomials) {
    const T square = h * h;
    const std::array<T, 4> powers = {h, square, square * h, square * square};
#pragma GCC unroll 4
    for (int j = 0; j < order; ++j) weights_[j] = powers[j] * kPowerWeights<T>[j];
  }

  // Lanes take the long runs of a plain call, and every direct run when a span was offered in vain.
  template <Mode mode>
  T add(T sum, Run run, Leg leg) const {
    const auto single = [&](T s, int64_t k) { return s + interval(k); };
    const auto lane_step = [&](auto s, int64_t k) { return add_terms(s, k); };
    if (mode == Mode::kPlain ? run.size() < kShortestRunInLanes : !is_direct(leg)) {
      const auto group_step = [&](T s, int64_t k) { return s + group(k); };
      return add_in_groups<kGroupSize>(sum, run, group_step, single, Direction::kDown);
    }
    if constexpr (order == 4)
      return add_in_lanes<kLanes<T>>(sum, run, lane_step, single);
    else
      return add_in_lanes<kLanes<T>>(sum, run, lane_step, lane_step);
  }

 private:
  static constexpr int kGroupSize = order == 2 ? 8 : 4;
  static constexpr int64_t kShortestRunInLanes =
      order == 2 ? 18 : (order == 3 ? by_precision<T>(66, 18) : by_precision<T>(26, 10));

  template <class V = T>
  V term(int64_t k, int j) const {
    return polynomials_.template coefficient<V>(k, j) * weights_[j];
  }

  T interval(int64_t k) const {
    if constexpr (order == 3)
      return (term(k, 0) + term(k, 1)) + term(k, 2);
    else
      return folded_sum<order>([&](int j) { return term(k, j); });
  }

  // A group is summed as its coefficients lie in memory: first across vectors, then across lanes.
  T group(int64_t k) const {
    if constexpr (order == 3) {
      const auto product = [&](int position) { return term(k + position / 3, position % 3); };
      return folded_sum<4>([&](int l) { return (product(l + 8) + product(l)) + product(l + 4); });
    } else {
      return folded_sum<order>(
          [&](int j) { return folded_sum<kGroupSize>([&](int64_t i) { return term(i, j); }, k); });
    }
  }

  template <class V>
  V add_terms(V sum, int64_t k) const {
    sum += term<V>(k, 0);
    if constexpr (order == 2) return term<V>(k, 1) + sum;
    if constexpr (order == 3) return (term<V>(k, 2) + term<V>(k, 1)) + sum;
    if constexpr (order == 4) return term<V>(k, 3) + ((term<V>(k, 2) + term<V>(k, 1)) + sum);
  }

  Polynomials<T, order> polynomials_;
  std::array<T, order> weights_;
};

}  // namespace qox::fitting::integration
