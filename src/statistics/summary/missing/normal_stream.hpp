#pragma once

#include <cstdint>
#include <iterator>

#include <qox/random.h>

#include "common/floating_point.hpp"

namespace qox::summary {

// Normal variates from a stream with a fixed seed, so that equal requests give equal results. With its 50
// trailing zeros the seed leaves the generator a period of only 128; changing it would change every result.
template <class T>
class NormalStream {
 public:
  NormalStream() {
    static constexpr uint32_t kSeed[] = {0, 1 << 18};  // 2^50, low word first
    status_ = __rudNewStreamEx(&stream_, QOX_BRNG_MCG59, std::size(kSeed), kSeed);
  }
  NormalStream(const NormalStream&) = delete;
  ~NormalStream() {
    if (status_ >= 0) __rudDeleteStream(&stream_);
  }

  // That of the stream's creation.
  int status() const { return status_; }

  // Each returns whether it succeeded.
  bool draw(int64_t count, T* variates) {
    const auto gaussian = by_precision<T>(_rudsRngGaussian, _ruddRngGaussian);
    return gaussian(QOX_RNG_GAUSSIAN_ICDF, stream_, static_cast<int>(count), variates, 0, 1) >= 0;
  }

  // Vectors whose covariance is U' U, for a full column-major upper triangle U.
  bool draw_vectors(int64_t count, int64_t length, const T* mean, const T* upper, T* vectors) {
    const auto gaussian = by_precision<T>(_rudsRngGaussianMV, _ruddRngGaussianMV);
    return gaussian(QOX_RNG_GAUSSIAN_ICDF, stream_, static_cast<int>(count), vectors,
                    static_cast<int>(length), QOX_RNG_FACTOR_FULL, mean, upper) >= 0;
  }

 private:
  RudStreamState* stream_ = nullptr;
  int status_;
};

}  // namespace qox::summary
