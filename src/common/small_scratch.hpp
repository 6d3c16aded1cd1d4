#pragma once

#include <concepts>
#include <cstdint>

#include "common/scratch.hpp"

namespace qox {

// An uncleared array that lies on the stack up to `kOnStack` elements and is a `Scratch` beyond.
template <class T, int64_t kOnStack>
class SmallScratch {
 public:
  // Holds the product of the extents; null on the same conditions as a `Scratch`.
  explicit SmallScratch(std::integral auto... extents) {
    int64_t size = 1;
    const bool exact = (!__builtin_mul_overflow(size, extents, &size) && ...);
    if (exact && size >= 0 && size <= kOnStack) return;
    large_ = Scratch<T>(extents...);
    data_ = large_.data();
  }
  SmallScratch(const SmallScratch&) = delete;
  SmallScratch& operator=(const SmallScratch&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  T& operator[](int64_t i) const { return data_[i]; }

 private:
  T small_[kOnStack];
  Scratch<T> large_;
  T* data_ = small_;
};

}  // namespace qox
