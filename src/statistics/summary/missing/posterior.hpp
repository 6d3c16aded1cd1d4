// The normal-inverse-Wishart distribution of the mean and covariance.
#pragma once

#include <algorithm>
#include <cstdint>

#include <qox/summary.h>

#include "common/linear_algebra.hpp"
#include "common/simd.hpp"
#include "statistics/summary/missing/normal_stream.hpp"
#include "statistics/summary/missing/sweep.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {

// Each update starts from the one before, not from the prior, so the draws narrow along a chain. False if
// there is no memory.
template <class T>
class Posterior {
 public:
  // A prior, if there is one, holds the mean, its weight, the degrees of freedom and the packed scale matrix.
  Posterior(int64_t p, const T* prior) : p_(p), degrees_(p) {
    if (!*this || !prior) return;
    weight_ = prior[p] < 0 ? 0 : prior[p];
    degrees_ = std::max(truncated(prior[p + 1]), p);
    const T* scale = prior + p + 2;
    mean_and_scale_.for_each_packed(
        [&](int64_t i, int64_t j) { mean_and_scale_.set(i, j, i == 0 ? prior[j - 1] : *scale++); });
  }

  explicit operator bool() const {
    return mean_and_scale_ && bartlett_ && factor_ && cov_ && normals_ && mean_;
  }

  // Takes in n observations with this mean and covariance.
  void update(const Bordered<T>& data, int64_t count) {
    const T n = static_cast<T>(count), total = weight_ + n;
    Bordered<T>& own = mean_and_scale_;
    for (int64_t i = 1; i <= p_; ++i) {
      const T pull = (data(0, i) - own(0, i)) * weight_ * n;
      for (int64_t j = i; j <= p_; ++j) {
        own.set(i, j, own(i, j) + n * data(i, j) + pull * (data(0, j) - own(0, j)) / total);
      }
    }
    for (int64_t j = 1; j <= p_; ++j) own.set(0, j, (data(0, j) * n + own(0, j) * weight_) * (1 / total));
    weight_ = total;
    degrees_ += count;
  }

  // With the scale matrix L L' and a Wishart draw B' B, the covariance is C C' for C = L B^-1, and the mean
  // is normal with covariance C C' / weight.
  int draw(NormalStream<T>& stream, Bordered<T>& parameters) {
    using namespace linear_algebra;
    if (!draw_bartlett_factor(stream) || !stream.draw(p_, normals_.data())) return SS_ERROR_MI_POSTERIOR_DRAW;
    for (int64_t j = 0; j < p_; ++j) {
      mean_[j] = mean_and_scale_(0, j + 1);
      for (int64_t i = 0; i < p_; ++i) factor_[i + j * p_] = i < j ? 0 : mean_and_scale_(i + 1, j + 1);
    }
    if (potrf('L', p_, factor_.data(), p_) != 0) return SS_ERROR_MI_POSTERIOR_FACTOR;
    if (trtri('U', 'N', p_, bartlett_.data(), p_) != 0) return SS_ERROR_MI_POSTERIOR_INVERSE;
    trmm('R', 'U', 'N', 'N', p_, p_, 1, bartlett_.data(), p_, factor_.data(), p_);

    const auto spread = static_cast<T>(1 / square_root(double{weight_}));
    gemv('N', p_, p_, spread, factor_.data(), p_, normals_.data(), 1, 1, mean_.data(), 1);
    syrk('U', 'N', p_, p_, 1, factor_.data(), p_, 0, cov_.data(), p_);
    parameters.set(0, 0, -1);
    parameters.for_each_packed([&](int64_t i, int64_t j) {
      parameters.set(i, j, i == 0 ? mean_[j - 1] : cov_[(i - 1) + (j - 1) * p_]);
    });
    return SS_OK;
  }

 private:
  // Calls take(variate) for the next `count` variates.
  static bool for_each_normal(NormalStream<T>& stream, int64_t count, auto take) {
    constexpr int64_t kBatch = 1024;
    T batch[kBatch];
    for (; count > 0; count -= kBatch) {
      const int64_t size = std::min(count, kBatch);
      if (!stream.draw(size, batch)) return false;
      for (int64_t k = 0; k < size; ++k) take(batch[k]);
    }
    return true;
  }

  // Bartlett's upper triangle: chi variates on the diagonal, then normal ones above it, column by column.
  bool draw_bartlett_factor(NormalStream<T>& stream) {
    for (int64_t j = 0; j < p_; ++j) {
      T squares = 0;
      if (!for_each_normal(stream, degrees_ - j, [&](T z) { squares += z * z; })) return false;
      bartlett_[j + j * p_] = square_root(squares);
    }
    for (int64_t j = 1; j < p_; ++j) {
      if (!stream.draw(j, &bartlett_[j * p_])) return false;
    }
    return true;
  }

  const int64_t p_;
  int64_t degrees_;
  T weight_ = 0;
  Bordered<T> mean_and_scale_{p_};
  const Scratch<T> bartlett_{p_, p_}, factor_{p_, p_}, cov_{p_, p_}, normals_{p_}, mean_{p_};
};

}  // namespace qox::summary
