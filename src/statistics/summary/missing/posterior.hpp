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

// Each step starts from the one before, not from the prior, so the draws narrow along a chain.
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

  // False if there is no memory.
  explicit operator bool() const { return static_cast<bool>(mean_and_scale_); }

  // Takes in n observations with this mean and covariance, and draws the parameters from what follows. The
  // step's matrices live only as long as the step; without memory for them the scale matrix and the mean
  // are taken in already, and the degrees of freedom and the weight not yet.
  int step(const Bordered<T>& data, int64_t count, NormalStream<T>& stream, Bordered<T>& parameters) {
    const T n = static_cast<T>(count), total = weight_ + n;
    update(data, n, total);
    T variates[kBatch];
    const Scratch<T> buffer(3 * p_ * p_ + (p_ > kBatch ? p_ : 0));
    if (!buffer) return SS_ERROR_MEMORY;
    degrees_ += count;
    const Matrices matrices = {buffer.data(), buffer.data() + p_ * p_, buffer.data() + 2 * p_ * p_,
                               p_ > kBatch ? buffer.data() + 3 * p_ * p_ : variates};
    const int status = draw(stream, parameters, total, matrices, variates);
    if (status == SS_OK) weight_ = total;
    return status;
  }

 private:
  static constexpr int64_t kBatch = 1024;

  // Column-major p x p matrices, and the normal variates of the mean.
  struct Matrices {
    T *factor, *cov, *bartlett, *normals;
  };

  void update(const Bordered<T>& data, T n, T total) {
    Bordered<T>& own = mean_and_scale_;
    for (int64_t i = 1; i <= p_; ++i) {
      const T pull = (data(0, i) - own(0, i)) * weight_ * n;
      for (int64_t j = i; j <= p_; ++j) {
        own.set(i, j, own(i, j) + n * data(i, j) + pull * (data(0, j) - own(0, j)) / total);
      }
    }
    for (int64_t j = 1; j <= p_; ++j) own.set(0, j, (data(0, j) * n + own(0, j) * weight_) * (1 / total));
  }

  // With the scale matrix L L' and a Wishart draw B' B, the covariance is C C' for C = L B^-1, and the mean
  // is normal with covariance C C' / weight. The mean is formed where B was, once B is done with.
  int draw(NormalStream<T>& stream, Bordered<T>& parameters, T total, const Matrices& m, T* batch) {
    using namespace linear_algebra;
    if (!draw_bartlett_factor(stream, m.bartlett, batch) || !stream.draw(p_, m.normals))
      return SS_ERROR_MI_POSTERIOR_DRAW;
    for (int64_t j = 0; j < p_; ++j) {
      for (int64_t i = 0; i < p_; ++i) m.factor[i + j * p_] = i < j ? 0 : mean_and_scale_(i + 1, j + 1);
    }
    if (potrf('L', p_, m.factor, p_) != 0) return SS_ERROR_MI_POSTERIOR_FACTOR;
    if (trtri('U', 'N', p_, m.bartlett, p_) != 0) return SS_ERROR_MI_POSTERIOR_INVERSE;
    trmm('R', 'U', 'N', 'N', p_, p_, 1, m.bartlett, p_, m.factor, p_);

    T* const mean = m.bartlett;
    for (int64_t j = 0; j < p_; ++j) mean[j] = mean_and_scale_(0, j + 1);
    const auto spread = static_cast<T>(1 / square_root(double{total}));
    gemv('N', p_, p_, spread, m.factor, p_, m.normals, 1, 1, mean, 1);
    syrk('U', 'N', p_, p_, 1, m.factor, p_, 0, m.cov, p_);
    parameters.set(0, 0, -1);
    parameters.for_each_packed([&](int64_t i, int64_t j) {
      parameters.set(i, j, i == 0 ? mean[j - 1] : m.cov[(i - 1) + (j - 1) * p_]);
    });
    return SS_OK;
  }

  // Calls take(variate) for the next `count` variates, drawn into `batch` a block at a time.
  static bool for_each_normal(NormalStream<T>& stream, int64_t count, T* batch, auto take) {
    for (; count > 0; count -= kBatch) {
      const int64_t size = std::min(count, kBatch);
      if (!stream.draw(size, batch)) return false;
      for (int64_t k = 0; k < size; ++k) take(batch[k]);
    }
    return true;
  }

  // Bartlett's upper triangle: chi variates on the diagonal, then normal ones above it, column by column.
  bool draw_bartlett_factor(NormalStream<T>& stream, T* bartlett, T* batch) {
    for (int64_t j = 0; j < p_; ++j) {
      T squares = 0;
      if (!for_each_normal(stream, degrees_ - j, batch, [&](T z) { squares += z * z; })) return false;
      bartlett[j + j * p_] = square_root(squares);
    }
    for (int64_t j = 1; j < p_; ++j) {
      if (!stream.draw(j, &bartlett[j * p_])) return false;
    }
    return true;
  }

  const int64_t p_;
  int64_t degrees_;
  T weight_ = 0;
  Bordered<T> mean_and_scale_{p_};
};

}  // namespace qox::summary
