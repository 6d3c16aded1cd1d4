/*
 * Checks that packing and unpacking move elements without changing a bit, for real and complex
 * types and for 32-bit and 64-bit integer arguments. Elements are numbered bit patterns, so each
 * expected result is written as a list of numbers, with 9 for a place that must stay untouched.
 * The same small cases run through a table of kernels per element type, once for each value of the
 * width flag. A last test goes through a public entry point with plain int indices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <qox/vector_math.h>

namespace qox::test {
namespace {

// Masks and indices are passed as void pointers because the last argument, not the type, tells a
// kernel how wide their integers are.
template <class T>
struct Moves {
  void (*pack_i)(int64_t, const T*, int64_t, T*, int);
  void (*pack_m)(int64_t, const T*, const void*, T*, int);
  void (*pack_v)(int64_t, const T*, const void*, T*, int);
  void (*unpack_i)(int64_t, const T*, T*, int64_t, int);
  void (*unpack_m)(int64_t, const T*, T*, const void*, int);
  void (*unpack_v)(int64_t, const T*, T*, const void*, int);
};

// Every word of an element is a signalling NaN, as a float and as the top of a double, with its number as
// payload.
constexpr uint32_t kSignalling = 0xFF800000;

// A float numbered 3 is the word 0xFF800003; a larger element repeats 0xFFF00003 in each of its
// words. The words are built as integers and copied in as bytes, so no arithmetic touches them.
template <class T>
std::vector<T> elements(std::vector<int> numbers) {
  std::vector<uint32_t> words;
  for (const int number : numbers)
    words.insert(words.end(), sizeof(T) / 4, kSignalling | (sizeof(T) > 4) * 0x700000 | number);
  std::vector<T> result(numbers.size());
  std::memcpy(result.data(), words.data(), 4 * words.size());
  return result;
}

template <class Integer, class T>
void check_moves(const Moves<T>& moves, int width_flag) {
  const std::vector<T> a = elements<T>({1, 2, 3, 4, 5, 6});
  // All six places are compared, so a store past the expected ones shows up. The comparison is by
  // bytes because a NaN is not equal to itself.
  const auto expect_result = [](std::vector<int> numbers, auto move) {
    std::vector<T> y = elements<T>({9, 9, 9, 9, 9, 9});
    move(y.data());
    EXPECT_EQ(std::memcmp(y.data(), elements<T>(numbers).data(), sizeof(T) * y.size()), 0)
        << testing::PrintToString(numbers);
  };
  // The narrow form ignores the upper halves of its arguments; the wide one must see those of its mask.
  const int64_t noise = sizeof(Integer) == 4 ? int64_t{5} << 32 : 0;
  // The second mask entry is 2^30 or 2^62; the latter has a zero lower half, so reading 32 bits of
  // it would miss the element. The indices hold a duplicate and a negative one.
  const Integer mask[] = {0, Integer{1} << (8 * sizeof(Integer) - 2), 0, -1, 1}, indices[] = {2, 2, -1, 0, 4};

  // With a negative stride the pointer names the first element taken, not the lowest address: from
  // a[5] in steps of -2 come 6, 4, 2.
  expect_result({6, 4, 2, 9, 9, 9}, [&](T* y) { moves.pack_i(3 + noise, &a[5], -2 + noise, y, width_flag); });
  expect_result({2, 4, 5, 9, 9, 9}, [&](T* y) { moves.pack_m(5 + noise, &a[0], mask, y, width_flag); });
  // Indices count from a[1], so -1 reaches a[0], which is element 1, and 4 reaches a[5], which is
  // element 6.
  expect_result({4, 4, 1, 2, 6, 9}, [&](T* y) { moves.pack_v(5 + noise, &a[1], indices, y, width_flag); });
  expect_result({1, 9, 2, 9, 3, 9},
                [&](T* y) { moves.unpack_i(3 + noise, &a[0], y, 2 + noise, width_flag); });
  // Stride 0 stores all six elements in one place, and the last must win.
  expect_result({6, 9, 9, 9, 9, 9}, [&](T* y) { moves.unpack_i(6, &a[0], y, 0, width_flag); });
  // The source advances only where the mask is set: elements 1, 2, 3 go to places 1, 3, 4.
  expect_result({9, 1, 9, 2, 3, 9}, [&](T* y) { moves.unpack_m(5, &a[0], y, mask, width_flag); });
  // Elements 1 and 2 both go to y[3], where the later one must stay; index -1 puts element 3 in
  // y[0].
  expect_result({3, 4, 9, 2, 9, 5}, [&](T* y) { moves.unpack_v(5, &a[0], y + 1, indices, width_flag); });
  // A negative count must return before any pointer is read.
  expect_result({9, 9, 9, 9, 9, 9}, [&](T* y) { moves.pack_v(-1, nullptr, nullptr, y, width_flag); });
}

template <class T>
void check_both_widths(const Moves<T>& moves) {
  check_moves<int32_t>(moves, 1);
  check_moves<int64_t>(moves, 0);
  check_moves<int64_t>(moves, 2);
}

// The order must match Moves: the M and V kernels have the same type, so a swap would still
// compile.
#define MOVES(t)                                                                                             \
  {                                                                                                          \
    qox_vyx_kernel_##t##PackI_EXHAynn, qox_vyx_kernel_##t##PackM_EXHAynn, qox_vyx_kernel_##t##PackV_EXHAynn, \
        qox_vyx_kernel_##t##UnpackI_EXHAynn, qox_vyx_kernel_##t##UnpackM_EXHAynn,                            \
        qox_vyx_kernel_##t##UnpackV_EXHAynn                                                                  \
  }

TEST(Pack, MovesWholeElementsBitForBit) {
  check_both_widths<float>(MOVES(s));
  check_both_widths<double>(MOVES(d));
  check_both_widths<VyxComplexFloat>(MOVES(c));
  check_both_widths<VyxComplexDouble>(MOVES(z));
}

TEST(Pack, EntryPointsTakeNarrowIntegers) {
  const double a[] = {1, 2, 3};
  const int indices[] = {2, 0};
  double y[2];
  _vyxdPackV(2, a, indices, y);
  EXPECT_EQ(y[0], 3);
  EXPECT_EQ(y[1], 1);
}

}  // namespace
}  // namespace qox::test
