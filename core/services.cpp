#include <cpuid.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <qox/core.h>

void* qox_serv_allocate(size_t bytes, int alignment) {
  void* block = nullptr;
  const size_t boundary = std::max<size_t>(alignment, sizeof(void*));
  return posix_memalign(&block, boundary, std::max<size_t>(bytes, 1)) == 0 ? block : nullptr;
}

void qox_serv_deallocate(void* block) { std::free(block); }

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
