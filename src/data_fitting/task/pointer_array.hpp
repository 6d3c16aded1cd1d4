// A task's array of pointers to the caller's per-function arrays.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qox::fitting {

// Entries that were never set are null. The size is kept because the task's function count can be
// edited on its own.
struct PointerArray {
  void** entries;
  int64_t size;

  // Releases the entries, then makes `count` null ones. False, and empty, if memory runs out.
  bool reset(int64_t count);

  // Makes room for `count` entries and keeps the present ones. False, and unchanged, on failure.
  bool grow(int64_t count);

  void release();

  // Points the first `count` entries at consecutive blocks of `block_bytes` that start at `base`.
  void spread(const void* base, int64_t count, uint64_t block_bytes);

  void* at(int64_t index) const { return index < size ? entries[index] : nullptr; }

  bool all_set(int64_t count) const {
    return count <= size && std::find(entries, entries + count, nullptr) == entries + count;
  }

  template <class T>
  T* const* as() const {
    return static_cast<T* const*>(static_cast<const void*>(entries));
  }
};

}  // namespace qox::fitting
