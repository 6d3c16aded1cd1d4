/*
 * Defines functions with the names of the core's allocator, bounded copy, look-up and some linear
 * algebra, so that calls arrive here first. Each wrapper counts, logs or refuses the call
 * according to variables shared by the whole process, and otherwise passes it to the library's own
 * function, found through the dynamic linker. The scope classes at the end set those variables
 * when they are made and put them back to their defaults when they end. Scopes that use the same
 * variable therefore do not nest: the end of the inner one also switches off the outer one. Calls
 * may come from many threads, hence the atomics and the mutex.
 */
#include "support/core_faults.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <qox/core.h>

namespace {

// The count of live blocks runs on for the whole process, while a watch resets the requests and
// copied bytes. Requests are numbered from 1, so a failing request of 0 matches none.
std::atomic<int64_t> live, request_count, failing_request, copied_bytes;
std::atomic<size_t> largest;
constexpr size_t kLargestGranted = size_t{1} << 36;  // the sanitisers abort on absurd requests
std::atomic<size_t> most_granted = kLargestGranted;
constexpr int64_t kRecordedRequests = 64;
std::atomic<size_t> recorded[kRecordedRequests];
std::atomic<const char*> hidden_name;
std::mutex call_mutex;
std::string* call_log = nullptr;  // while a LinearAlgebraCalls lives

std::string described(const char* option) { return {*option}; }
std::string described(const int64_t* integer) { return std::to_string(*integer); }
// Takes the float and double scalars; the plain overloads above win for options and integers. %g
// writes 1.0 as "1" and keeps six significant digits.
template <class T>
std::string described(const T* scalar) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(*scalar));
  return text;
}

// Notes a call as its name without the prefix and the arguments that are not arrays.
void record(const char* name, const auto*... arguments) {
  // The lock is taken before the log is tested, so a log cannot be detached between the test and
  // the append. Calls from several threads appear in the order in which they get the lock.
  const std::lock_guard lock(call_mutex);
  if (call_log == nullptr) return;
  // Skips past the second underscore, so qox_lapack_dpotrf becomes dpotrf. A name must contain two
  // underscores.
  std::string call = std::strchr(std::strchr(name, '_') + 1, '_') + 1;
  // The separator turns into a comma after the first argument, which gives text such as
  // "dpotrf(u,3,3) ".
  const char* separator = "(";
  ((call += separator + described(arguments), separator = ","), ...);
  *call_log += call + ") ";
}

// RTLD_NEXT searches the objects after this one, so it finds the library's function and not the
// wrapper, which would call itself for ever. The first parameter only supplies the type.
template <class Function>
Function* in_core_library(Function*, const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void* qox_serv_allocate(size_t bytes, int alignment) {
  static const auto real = in_core_library(qox_serv_allocate, __func__);
  constexpr size_t kSoiledBytes = 1 << 16;

  // A failed exchange reloads `seen`, so the loop ends once this size is stored or another thread
  // has stored one at least as large.
  for (size_t seen = largest; bytes > seen && !largest.compare_exchange_weak(seen, bytes);) continue;
  // The number comes from the increment itself, so concurrent requests get different numbers and
  // just one can be the failing one.
  const int64_t number = ++request_count;
  if (number <= kRecordedRequests) recorded[number - 1] = bytes;
  // Refused requests are already counted, which AllocationWatch::failed() relies on, but they
  // never become live blocks.
  if (number == failing_request || bytes > most_granted) return nullptr;
  void* block = real(bytes, alignment);
  if (block == nullptr) return nullptr;
  ++live;
  // All ones is a NaN, which shows up a read of memory that was never written.
  return std::memset(block, 0xFF, std::min(bytes, kSoiledBytes));
}

void qox_serv_deallocate(void* block) {
  static const auto real = in_core_library(qox_serv_deallocate, __func__);
  // Freeing null is not counted, as only granted blocks were added.
  if (block != nullptr) --live;
  real(block);
}

int qox_serv_memcpy_s(void* destination, size_t destination_size, const void* source, size_t count) {
  static const auto real = in_core_library(qox_serv_memcpy_s, __func__);
  // Counts the bytes asked for, whatever status the copy returns.
  copied_bytes += count;
  return real(destination, destination_size, source, count);
}

void* qox_serv_load_thread_fun(const char* name) {
  static const auto real = in_core_library(qox_serv_load_thread_fun, __func__);
  // Read once, so that the null test and the comparison see the same pointer even if the scope
  // ends meanwhile.
  const char* hidden = hidden_name;
  return hidden != nullptr && std::strcmp(hidden, name) == 0 ? nullptr : real(name);
}

// Defines four wrappers for one precision, with t as the letter in the names and T as the element
// type. Each logs before it runs the real routine and leaves the arrays and the info result out of
// the log.
#define QOX_RECORD_LINEAR_ALGEBRA(t, T)                                                                     \
  void qox_blas_##t##gemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n,       \
                          const int64_t* k, const T* alpha, const T* a, const int64_t* lda, const T* b,     \
                          const int64_t* ldb, const T* beta, T* c, const int64_t* ldc) {                    \
    static const auto real = in_core_library(qox_blas_##t##gemm, __func__);                                 \
    record(__func__, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);                                  \
    real(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                                     \
  }                                                                                                         \
  void qox_blas_x##t##symm(const char* side, const char* uplo, const int64_t* m, const int64_t* n,          \
                           const T* alpha, const T* a, const int64_t* lda, const T* b, const int64_t* ldb,  \
                           const T* beta, T* c, const int64_t* ldc) {                                       \
    static const auto real = in_core_library(qox_blas_x##t##symm, __func__);                                \
    record(__func__, side, uplo, m, n, alpha, lda, ldb, beta, ldc);                                         \
    real(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);                                            \
  }                                                                                                         \
  void qox_lapack_##t##potrf(const char* uplo, const int64_t* n, T* a, const int64_t* lda, int64_t* info) { \
    static const auto real = in_core_library(qox_lapack_##t##potrf, __func__);                              \
    record(__func__, uplo, n, lda);                                                                         \
    real(uplo, n, a, lda, info);                                                                            \
  }                                                                                                         \
  void qox_lapack_##t##potri(const char* uplo, const int64_t* n, T* a, const int64_t* lda, int64_t* info) { \
    static const auto real = in_core_library(qox_lapack_##t##potri, __func__);                              \
    record(__func__, uplo, n, lda);                                                                         \
    real(uplo, n, a, lda, info);                                                                            \
  }

QOX_RECORD_LINEAR_ALGEBRA(s, float)
QOX_RECORD_LINEAR_ALGEBRA(d, double)

namespace qox::test {

// Numbering restarts at 1 with each watch. The counts are shared, so a watch made inside another
// also restarts what the outer one reports.
AllocationWatch::AllocationWatch(int64_t failing) : failing_(failing), live_at_start_(live) {
  request_count = 0;
  largest = 0;
  ::copied_bytes = 0;
  failing_request = failing;
}

AllocationWatch::~AllocationWatch() {
  failing_request = 0;
  // The number is negative when the scope frees blocks made before it, which is allowed; only a
  // surplus fails.
  EXPECT_LE(live_blocks(), 0) << "blocks leaked";
}

int64_t AllocationWatch::requests() const { return request_count; }
size_t AllocationWatch::largest_request() const { return largest; }
std::vector<size_t> AllocationWatch::first_requests(int64_t count) const {
  std::vector<size_t> sizes;
  // The recorded sizes are not cleared between watches, so reading stops at the requests made
  // since the last reset.
  for (int64_t k = 0; k < std::min({count, requests(), kRecordedRequests}); ++k) sizes.push_back(recorded[k]);
  return sizes;
}
int64_t AllocationWatch::copied_bytes() const { return ::copied_bytes; }
int64_t AllocationWatch::live_blocks() const { return live - live_at_start_; }

FailingAllocation::FailingAllocation(int64_t failing) {
  // Counts from the present without a reset: after 5 requests, a failing number of 2 refuses
  // request 7. Zero refuses none.
  failing_request = failing ? request_count + failing : 0;
}
FailingAllocation::~FailingAllocation() { failing_request = 0; }

// The minimum keeps a scope from raising the general limit.
LargeRequestsRefused::LargeRequestsRefused(size_t most) { most_granted = std::min(most, kLargestGranted); }
LargeRequestsRefused::~LargeRequestsRefused() { most_granted = kLargestGranted; }

LinearAlgebraCalls::LinearAlgebraCalls() {
  const std::lock_guard lock(call_mutex);
  // The wrappers write straight into this object, so it must stay where it is while it lives.
  call_log = &calls_;
}
LinearAlgebraCalls::~LinearAlgebraCalls() {
  const std::lock_guard lock(call_mutex);
  call_log = nullptr;
}
std::string LinearAlgebraCalls::recorded() const {
  // Other threads may still be appending, so the copy is made under the lock.
  const std::lock_guard lock(call_mutex);
  return calls_;
}

// Keeps the pointer and not the text, so the name must outlive the scope.
HiddenRoutine::HiddenRoutine(const char* name) { hidden_name = name; }
HiddenRoutine::~HiddenRoutine() { hidden_name = nullptr; }

}  // namespace qox::test
