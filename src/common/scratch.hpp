#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "common/core_services.hpp"

namespace qox {

// An uncleared array from the core allocator, given back at the end of its scope.
//
//   Scratch<double> sums(threads, p, p);
//   if (!sums) return kOutOfMemory;
template <class T>
class Scratch {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  Scratch() = default;

  // Holds the product of the extents. It is null if one is negative, if the size overflows, or if there
  // is no memory.
  explicit Scratch(std::integral auto extent, std::integral auto... more) {
    ptrdiff_t bytes = sizeof(T);
    const auto times = [&](auto n) {
      return std::cmp_greater_equal(n, 0) && !__builtin_mul_overflow(bytes, n, &bytes);
    };
    if ((times(extent) && ... && times(more))) data_ = static_cast<T*>(allocate(bytes));
    if (data_ != nullptr) size_ = bytes / sizeof(T);
  }

  Scratch(Scratch&& other) noexcept { swap(other); }
  Scratch& operator=(Scratch&& other) noexcept {
    swap(other);
    return *this;
  }
  ~Scratch() {
    if (data_ != nullptr) deallocate(data_);
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  size_t size() const { return size_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](ptrdiff_t i) const { return data_[i]; }

  // Hands the array to an owner that outlives this scope, who frees it with `deallocate`.
  [[nodiscard]] T* release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void swap(Scratch& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qox
