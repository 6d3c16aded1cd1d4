// Scope guards over the two floating-point control words. Loading a word is slow, so each guard loads only
// what differs, and puts back only what it loaded. Exception flags raised inside the scope stay raised.
//
// The compiler does not know that arithmetic depends on these words. The guards are memory barriers, which
// pins down whatever is loaded and stored inside them; pass other values through `opaque`.
#pragma once

#include <cstdint>

namespace qox {

namespace x87 {
inline constexpr uint16_t kExceptionMasks = 0x3F;
inline constexpr uint16_t kPrecisionAndRounding = 0xF00;

inline uint16_t control_word() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}
inline void load_control_word(uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

// The rounding-control field of the control word: 0 to nearest, 1 down, 2 up, 3 toward zero. Unlike
// `control_word` it does not stand as a barrier to memory, so that it can be read often inside a loop.
inline int rounding_field() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return (word >> 10) & 3;
}
inline void clear_flags() { asm volatile("fnclex" : : : "memory"); }

// Looking at the flags is much cheaper than clearing them.
inline void clear_flags_if_raised() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  if (status & kExceptionMasks) clear_flags();
}
}  // namespace x87

namespace mxcsr {
inline constexpr uint32_t kFlags = 0x3F;
inline constexpr uint32_t kControlBits = 0xFFC0;
inline constexpr uint32_t kExceptionMasks = 0x1F80;
inline constexpr uint32_t kRounding = 0x6000;        // zero for rounding to nearest
inline constexpr uint32_t kFlushDenormals = 0x8040;  // flush-to-zero and denormals-are-zero
inline constexpr uint32_t kDenormalsAreZero = 0x0040;
inline constexpr uint32_t kFlushToZero = 0x8000;
inline constexpr uint32_t kDenormalFlag = 0x0002;  // a subnormal operand was read

inline uint32_t read() {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word) : : "memory");
  return word;
}
inline void load(uint32_t word) { asm volatile("ldmxcsr %0" : : "m"(word) : "memory"); }
}  // namespace mxcsr

// Every variant masks all exceptions. `k53Bit` and `k64Bit` also round to nearest at that precision;
// `k64BitAsCallerRounds` sets the precision alone. Its value only tells it apart: the guard forms the word
// it loads, and the extra bit, the infinity control that the unit ignores, never reaches it.
enum class X87 : uint16_t { kMasked = 0, k53Bit = 0x200, k64Bit = 0x300, k64BitAsCallerRounds = 0x1300 };

class X87Guard {
 public:
  explicit X87Guard(X87 variant) : saved_(x87::control_word()) {
    const uint16_t wanted = wanted_word(variant);
    loaded_ = wanted != saved_;
    if (!loaded_) return;
    // Or loading the word would deliver a pending exception. Only the caller's word, with an exception
    // unmasked, can have one pending; the variant that keeps the caller's rounding keeps its flags otherwise.
    if (variant != X87::k64BitAsCallerRounds || (saved_ & x87::kExceptionMasks) != x87::kExceptionMasks)
      x87::clear_flags();
    x87::load_control_word(wanted);
  }
  X87Guard(const X87Guard&) = delete;
  X87Guard& operator=(const X87Guard&) = delete;
  ~X87Guard() {
    asm volatile("" : : : "memory");
    if (loaded_) x87::load_control_word(saved_);
  }

 private:
  uint16_t wanted_word(X87 variant) const {
    constexpr uint16_t k64BitPrecision = static_cast<uint16_t>(X87::k64Bit);
    switch (variant) {
      case X87::kMasked: return saved_ | x87::kExceptionMasks;
      case X87::k64BitAsCallerRounds: return saved_ | k64BitPrecision | x87::kExceptionMasks;
      default:
        return (saved_ & ~x87::kPrecisionAndRounding) | static_cast<uint16_t>(variant) | x87::kExceptionMasks;
    }
  }

  uint16_t saved_;
  bool loaded_;
};

// Every variant masks all exceptions. The last two also round to nearest.
enum class Sse { kMasked, kGradualUnderflow, kFlushDenormals };

class SseGuard {
 public:
  explicit SseGuard(Sse variant) : saved_(mxcsr::read()) {
    const uint32_t kept = variant == Sse::kMasked ? saved_ : saved_ & ~mxcsr::kControlBits;
    const uint32_t flush = variant == Sse::kFlushDenormals ? mxcsr::kFlushDenormals : 0;
    const uint32_t wanted = kept | flush | mxcsr::kExceptionMasks;
    loaded_ = wanted != saved_;
    if (loaded_) mxcsr::load(wanted);
  }
  SseGuard(const SseGuard&) = delete;
  SseGuard& operator=(const SseGuard&) = delete;
  ~SseGuard() {
    asm volatile("" : : : "memory");
    if (loaded_) mxcsr::load(saved_ | (mxcsr::read() & mxcsr::kFlags));
  }

 private:
  uint32_t saved_;
  bool loaded_;
};

// Leaves MXCSR as it found it, flags included: what is evaluated inside, in the caller's rounding and flush
// modes with every exception masked, raises nothing that the caller sees. Loading the word is slow, so it
// serves rare paths. Values go in and out through `opaque`, which keeps their arithmetic inside.
class UnseenFlags {
 public:
  UnseenFlags() : saved_(mxcsr::read()) { mxcsr::load(saved_ | mxcsr::kExceptionMasks); }
  UnseenFlags(const UnseenFlags&) = delete;
  UnseenFlags& operator=(const UnseenFlags&) = delete;
  ~UnseenFlags() { mxcsr::load(saved_); }

  bool denormals_are_zero() const { return (saved_ & mxcsr::kDenormalsAreZero) != 0; }

 private:
  uint32_t saved_;
};

// Takes the rounding and flush bits of another thread's MXCSR, read there, and gives this thread its own back
// at the end. Exception masks and flags stay this thread's.
class BorrowedSseMode {
 public:
  static constexpr uint32_t kBits = mxcsr::kRounding | mxcsr::kFlushDenormals;

  explicit BorrowedSseMode(uint32_t lender) : own_(mxcsr::read() & kBits), loaded_((lender & kBits) != own_) {
    if (loaded_) mxcsr::load((mxcsr::read() & ~kBits) | (lender & kBits));
  }
  BorrowedSseMode(const BorrowedSseMode&) = delete;
  BorrowedSseMode& operator=(const BorrowedSseMode&) = delete;
  ~BorrowedSseMode() {
    asm volatile("" : : : "memory");
    if (loaded_) mxcsr::load((mxcsr::read() & ~kBits) | own_);
  }

 private:
  uint32_t own_;
  bool loaded_;
};

}  // namespace qox
