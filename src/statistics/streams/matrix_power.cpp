#include "statistics/streams/matrix_power.hpp"

#include <array>

#include "common/scratch.hpp"

namespace qox::rng {
namespace {

using Matrix = std::array<uint32_t, 9>;  // row by row

uint32_t dot(const uint32_t* row, const uint32_t* column, int column_stride, uint32_t modulus) {
  uint64_t sum = 0;
  for (int k = 0; k < 3; ++k) sum += uint64_t{row[k]} * column[k * column_stride] % modulus;
  return static_cast<uint32_t>(sum % modulus);
}

Matrix square(const Matrix& a, uint32_t modulus) {
  Matrix result;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) result[3 * i + j] = dot(&a[3 * i], &a[j], 3, modulus);
  return result;
}

// Applies power_at(k), the matrix for 2^k steps, for each set bit k; it is asked for every k in turn.
void jump(uint32_t s[3], uint32_t modulus, LongCount count, auto power_at) {
  for (int i = 0; i < 3; ++i) s[i] %= modulus;
  for (int64_t k = 0, bits = count.bit_width(); k < bits; ++k) {
    const uint32_t* matrix = power_at(k);
    if (!count.bit(k)) continue;
    const uint32_t before[] = {s[0], s[1], s[2]};
    for (int i = 0; i < 3; ++i) s[i] = dot(matrix + 3 * i, before, 1, modulus);
  }
}

}  // namespace

void jump_by_squaring(uint32_t s[3], const uint32_t q[3], uint32_t modulus, LongCount count) {
  Matrix power = {0, 1, 0, 0, 0, 1, q[2], q[1], q[0]};
  jump(s, modulus, count, [&](int64_t k) {
    if (k > 0) power = square(power, modulus);
    return power.data();
  });
}

// s may lie within the count, so the count is read from a copy: on the stack up to ten words, else in a block
// of its own, for which there may be no memory.
int jump_by_squaring_with_copy(uint32_t s[3], const uint32_t q[3], uint32_t modulus, LongCount count) {
  constexpr int kWordsOnStack = 10;
  uint64_t on_stack[kWordsOnStack];
  const Scratch<uint64_t> block =
      count.size() > kWordsOnStack ? Scratch<uint64_t>(count.size()) : Scratch<uint64_t>();
  if (count.size() > kWordsOnStack && !block) return QOX_RNG_ERROR_NO_MEMORY;
  uint64_t* copy = block ? block.data() : on_stack;
  for (int i = 0; i < count.size(); ++i) copy[i] = count[i];
  jump_by_squaring(s, q, modulus, LongCount(copy, count.size()));
  return QOX_RNG_OK;
}

void jump_by_stored_powers(uint32_t s[3], const uint32_t* powers, uint32_t modulus, LongCount count) {
  jump(s, modulus, count, [&](int64_t k) { return powers + k * std::tuple_size_v<Matrix>; });
}

}  // namespace qox::rng

using namespace qox::rng;

void __rudiVect3PowMod(uint32_t s[3], const uint32_t q[3], uint32_t m, uint64_t e) {
  jump_by_squaring(s, q, m, LongCount(&e, 1));
}

int __rudiVect3PowArrayMod(uint32_t s[3], const uint32_t q[3], uint32_t m, int n, const uint64_t* e) {
  return jump_by_squaring_with_copy(s, q, m, LongCount(e, n));
}

void __rudiVect3PowArrayMod_M1(uint32_t s[3], int n, const uint64_t* e, const uint32_t* powers) {
  jump_by_stored_powers(s, powers, kMrgModulusX, LongCount(e, n));
}

void __rudiVect3PowArrayMod_M2(uint32_t s[3], int n, const uint64_t* e, const uint32_t* powers) {
  jump_by_stored_powers(s, powers, kMrgModulusY, LongCount(e, n));
}
