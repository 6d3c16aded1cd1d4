// Copying and filling arrays. Elements move as bytes, so no array needs alignment.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <qox/sorting.h>

namespace qox::summary {
namespace {

template <class T>
T* copy(const T* source, T* destination, int64_t count) {
  // A negative count would turn into a huge unsigned size in the product below: -1 four-byte
  // elements would become 2^64 - 4 bytes.
  if (count > 0) {
    // The two ranges may overlap, as when elements shift within one array, which memcpy would not
    // allow.
    std::memmove(static_cast<void*>(destination), static_cast<const void*>(source), count * sizeof(T));
  }
  return destination;
}

template <class T>
T* zero(T* destination, int64_t count) {
  if (count > 0) std::memset(static_cast<void*>(destination), 0, count * sizeof(T));
  return destination;
}

// Writes a cache line's worth of elements at a time.
template <class T>
T* fill(const T* value, T* destination, int64_t count) {
  constexpr int64_t kLine = 64;
  std::byte pattern[kLine];
  // The element size must divide 64, so that the pattern holds whole elements and repeats without
  // a break: a 4-byte value lands at 0, 4, ... 60.
  for (int64_t at = 0; at < kLine; at += sizeof(T)) {
    // The value is read in full before the destination is written, so it may itself be one of the
    // elements overwritten.
    std::memcpy(pattern + at, static_cast<const void*>(value), sizeof(T));
  }

  auto* to = reinterpret_cast<std::byte*>(destination);
  // Kept signed, so that a count of 0 or less makes neither of the writes below run.
  int64_t left = count * int64_t{sizeof(T)};
  for (; left >= kLine; left -= kLine, to += kLine) std::memcpy(to, pattern, kLine);
  // The tail starts on an element boundary, since whole lines went before: 20 floats are 80 bytes,
  // one line of 64 and then 16 from the pattern's start.
  if (left > 0) std::memcpy(to, pattern, left);
  return destination;
}

// Runs `write` only when both tests pass, so an error leaves the destination untouched. Null is
// tested first: a null array of length 0 reports the null error.
int checked(bool has_arrays, int len, const auto& write) {
  if (!has_arrays) return QOX_ARRAY_ERROR_NULL;
  if (len < 1) return QOX_ARRAY_ERROR_SIZE;
  write();
  return QOX_ARRAY_OK;
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

// In the Set function `&value` is the address of the lambda's own copy, which lives until
// `checked` returns.
#define QOX_CHECKED_PRIMITIVES(suffix, T)                                                \
  int qox_dft_rq4_wubsCopy_##suffix(const T* source, T* destination, int len) {          \
    return checked(source && destination, len, [=] { copy(source, destination, len); }); \
  }                                                                                      \
  int qox_dft_rq4_wubsSet_##suffix(T value, T* destination, int len) {                   \
    return checked(destination, len, [=] { fill(&value, destination, len); });           \
  }                                                                                      \
  int qox_dft_rq4_wubsZero_##suffix(T* destination, int len) {                           \
    return checked(destination, len, [=] { zero(destination, len); });                   \
  }

QOX_CHECKED_PRIMITIVES(8u, uint8_t)
QOX_CHECKED_PRIMITIVES(16s, int16_t)
QOX_CHECKED_PRIMITIVES(16sc, QoxComplex16s)
QOX_CHECKED_PRIMITIVES(32s, int32_t)
QOX_CHECKED_PRIMITIVES(32f, float)
QOX_CHECKED_PRIMITIVES(32sc, QoxComplex32s)
QOX_CHECKED_PRIMITIVES(32fc, QoxComplex32f)
QOX_CHECKED_PRIMITIVES(64s, int64_t)
QOX_CHECKED_PRIMITIVES(64f, double)
QOX_CHECKED_PRIMITIVES(64sc, QoxComplex64s)
QOX_CHECKED_PRIMITIVES(64fc, QoxComplex64f)

#define QOX_UNCHECKED_FILLS(suffix, T, Count)                                                                \
  T* qox_dft_rq4_ownsSet_##suffix(T value, T* destination, Count n) { return fill(&value, destination, n); } \
  T* qox_dft_rq4_ownsSet_##suffix##_M7(const T* value, T* destination, Count n) {                            \
    return fill(value, destination, n);                                                                      \
  }

QOX_UNCHECKED_FILLS(8u, uint8_t, int)
QOX_UNCHECKED_FILLS(16u, uint16_t, uint32_t)
QOX_UNCHECKED_FILLS(32s, int32_t, uint32_t)
QOX_UNCHECKED_FILLS(64s, int64_t, uint32_t)
QOX_UNCHECKED_FILLS(64sc, QoxComplex64s, uint32_t)

uint8_t* qox_dft_rq4_ownsCopy_8u(const uint8_t* source, uint8_t* destination, int n) {
  // Pointers are not tested here; they must be valid whenever n is above 0.
  return copy(source, destination, n);
}

uint8_t* qox_dft_rq4_ownsZero_8u(uint8_t* destination, int n) { return zero(destination, n); }
