// What the kernel library asks of the core library: memory, a lock, and routines found by name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

#include <qox/core.h>

namespace qox {

inline constexpr int kAlignment = 128;

// Uncleared memory, or null.
inline void* allocate(size_t bytes) { return qox_serv_allocate(bytes, kAlignment); }
inline void* allocate_zeroed(size_t bytes) {
  void* block = allocate(bytes);
  return block == nullptr ? nullptr : std::memset(block, 0, bytes);
}
inline void deallocate(void* block) { qox_serv_deallocate(block); }

// Holds a lock word for a scope.
class CoreLock {
 public:
  explicit CoreLock(int& word) : word_(word) { qox_serv_lock(&word_); }
  CoreLock(const CoreLock&) = delete;
  CoreLock& operator=(const CoreLock&) = delete;
  ~CoreLock() { qox_serv_unlock(&word_); }

 private:
  int& word_;
};

// A core routine that is looked up by name at first use. Declare it `constinit`.
template <class Function>
class NamedRoutine {
 public:
  explicit constexpr NamedRoutine(const char* name) : name_(name) {}

  // The routine, or null if the core library has none of that name.
  Function* get() {
    void* address = address_.load(std::memory_order_relaxed);
    if (address == nullptr) {
      address = qox_serv_load_thread_fun(name_);
      address_.store(address, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function*>(address);
  }

 private:
  const char* name_;
  std::atomic<void*> address_ = nullptr;
};

}  // namespace qox
