#include <cpuid.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <qox/core.h>

namespace {

// The C library maps a block this large afresh for each request and unmaps it when it is freed, so every
// call pays for faulting in and then releasing all its pages; the release, after the threads have finished,
// is serial. Huge pages make both 512 times fewer.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFreshlyMapped = 16 * kHugePage;

void advise_huge_pages(void* block, size_t bytes) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  // Only advice: where it is refused, nothing changes but the speed.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The plain allocation that holds a block of qox_serv_allocate.
void* held_allocation(void* block) {
  void* held;
  std::memcpy(&held, static_cast<std::byte*>(block) - sizeof held, sizeof held);
  return held;
}

}  // namespace

// A block is aligned within a plain allocation, whose address is kept in the word before the block. The C
// library's own aligned allocation asks for the size, the alignment and a little more, so a block freed by an
// earlier request of the same size never suffices: the heap grows by a block per request until enough freed
// ones have merged, and each new page is faulted in, which for a million doubles costs as much as their
// median.
void* qox_serv_allocate(size_t bytes, int alignment) {
  const size_t boundary = std::max<size_t>(alignment, alignof(std::max_align_t));
  if ((boundary & (boundary - 1)) != 0 || bytes > SIZE_MAX - boundary) return nullptr;
  // The C library's alignment is at least that of a pointer, so rounding up past the word for the address
  // moves the block by at most `boundary`.
  void* const held = std::malloc(bytes + boundary);
  if (!held) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(held) + sizeof held;
  void* const block = reinterpret_cast<void*>((start + boundary - 1) & ~(boundary - 1));
  std::memcpy(static_cast<std::byte*>(block) - sizeof held, &held, sizeof held);
  if (bytes >= kFreshlyMapped) advise_huge_pages(block, bytes);
  return block;
}

void qox_serv_deallocate(void* block) {
  if (block) std::free(held_allocation(block));
}

int qox_serv_memcpy_s(void* destination, size_t destination_size, const void* source, size_t count) {
  if (count > destination_size) return 1;
  if (count != 0) std::memmove(destination, source, count);
  return 0;
}

int qox_serv_getenv(const char* name, char* buffer, int size) {
  const char* value = std::getenv(name);
  if (value == nullptr || size <= 0) return 0;
  // A value that was cut to fit could mean something else, so it is refused.
  const size_t length = std::strlen(value);
  if (length >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, value, length + 1);
  return static_cast<int>(length);
}

void qox_serv_lock(int* word) {
  while (std::atomic_ref(*word).exchange(1, std::memory_order_acquire) != 0) sched_yield();
}

void qox_serv_unlock(int* word) { std::atomic_ref(*word).store(0, std::memory_order_release); }

int qox_serv_cpuisfyq() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ecx & bit_VAES) != 0;
}
