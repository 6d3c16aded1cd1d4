// Pack and Unpack. They move bytes, never floating-point values, and leave the environment alone.
#include <qox/vector_math/elementary.h>

#include "vector_math/frame/records.hpp"

namespace {

constexpr int k32BitIntegers = 1;  // the value of the width flag that means so

// A selector calls visit(dense, scattered) with the two positions of each chosen element, in ascending order.

struct ByIncrement {
  int64_t increment;

  template <class Integer>
  void each(Integer n, auto visit) const {
    // With 32-bit integers only the low half of the increment counts, sign-extended, while the
    // product below is still formed in 64 bits. An increment of 2 visits (0, 0), (1, 2), (2, 4); a
    // negative one walks back from the pointer given.
    const int64_t step = static_cast<Integer>(increment);
#pragma GCC unroll 4
    for (int64_t i = 0; i < n; ++i) visit(i, i * step);
  }
};

struct ByMask {
  const void* mask;

  template <class Integer>
  void each(Integer n, auto visit) const {
    // Advances only on a chosen element, so the dense side has no gaps: the mask {0, 5, 0, 7}
    // visits (0, 1), then (1, 3).
    int64_t chosen = 0;
#pragma GCC unroll 4
    for (int64_t i = 0; i < n; ++i) {
      if (static_cast<const Integer*>(mask)[i] != 0) visit(chosen++, i);
    }
  }
};

struct ByIndex {
  const void* indices;

  template <class Integer>
  void each(Integer n, auto visit) const {
#pragma GCC unroll 4
    // Indices count from zero and may repeat. Since visits run in order, the last of several equal
    // indices wins in an unpack.
    for (int64_t i = 0; i < n; ++i) visit(i, static_cast<const Integer*>(indices)[i]);
  }
};

void each_selected(int64_t n, int width_flag, auto selector, auto visit) {
  if (width_flag == k32BitIntegers) {
    // The type of n selects the Integer of each(), and with it the width at which masks, indices
    // and increments are read. A wrong width would misread the array, not merely truncate values.
    selector.each(static_cast<int32_t>(n), visit);
  } else {
    selector.each(n, visit);
  }
}

template <class Selector, class T>
void pack(int64_t n, const T* a, auto selection, T* y, int width_flag) {
  each_selected(n, width_flag, Selector{selection},
                [=](int64_t dense, int64_t scattered) { std::memcpy(y + dense, a + scattered, sizeof(T)); });
}

template <class Selector, class T>
void unpack(int64_t n, const T* a, T* y, auto selection, int width_flag) {
  // Positions that the selector does not visit keep their old contents in y.
  each_selected(n, width_flag, Selector{selection},
                [=](int64_t dense, int64_t scattered) { std::memcpy(y + scattered, a + dense, sizeof(T)); });
}

}  // namespace

// clang-format off
#define QOX_DEFINE_MOVE(t, Func, move, ...)                                                        \
  void qox_vyx_kernel_##t##Func##_EXHAynn QOX_VYX_SHAPE_##t(QOX_VYX_##Func##_KERNEL) {             \
    move(__VA_ARGS__, width_flag);                                                                 \
  }                                                                                                \
  QOX_DEFINE_RECORD(t, t##Func, QOX_VYX_##Func##_KERNEL, QOX_VYX_##Func, (__VA_ARGS__, k32BitIntegers), \
                    (EX, HA, 1111.0, ))

// The arguments after the move are forwarded in the order written, so they must match its
// parameters: pack takes the selection before y, unpack after it.
#define QOX_DEFINE_MOVES(t)                                        \
  QOX_DEFINE_MOVE(t, PackI, pack<ByIncrement>, n, a, inca, y)      \
  QOX_DEFINE_MOVE(t, PackM, pack<ByMask>, n, a, ma, y)             \
  QOX_DEFINE_MOVE(t, PackV, pack<ByIndex>, n, a, ia, y)            \
  QOX_DEFINE_MOVE(t, UnpackI, unpack<ByIncrement>, n, a, y, incy)  \
  QOX_DEFINE_MOVE(t, UnpackM, unpack<ByMask>, n, a, y, my)         \
  QOX_DEFINE_MOVE(t, UnpackV, unpack<ByIndex>, n, a, y, iy)
// clang-format on

QOX_DEFINE_MOVES(s)
QOX_DEFINE_MOVES(d)
QOX_DEFINE_MOVES(c)
QOX_DEFINE_MOVES(z)
