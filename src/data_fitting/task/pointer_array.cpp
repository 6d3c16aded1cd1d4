#include "data_fitting/task/pointer_array.hpp"

#include "common/scratch.hpp"

namespace qox::fitting {

bool PointerArray::reset(int64_t count) {
  release();
  return grow(count);
}

bool PointerArray::grow(int64_t count) {
  if (count <= size) return true;
  void** const larger = Scratch<void*>(count).release();
  if (larger == nullptr) return false;
  for (int64_t j = 0; j < count; ++j) larger[j] = at(j);
  release();
  *this = {larger, count};
  return true;
}

void PointerArray::release() {
  if (entries != nullptr) deallocate(entries);
  *this = {};
}

void PointerArray::spread(const void* base, int64_t count, uint64_t block_bytes) {
  // Integer arithmetic: between two edits the counts may describe an array that does not exist.
  auto address = reinterpret_cast<uintptr_t>(base);
  for (int64_t j = 0; j < count; ++j, address += block_bytes) {
    entries[j] = reinterpret_cast<void*>(address);
  }
}

}  // namespace qox::fitting
