// x^n modulo a polynomial over GF(2). Bit i of an array of words is the coefficient of x^i.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include <qox/random.h>

#include "common/scratch.hpp"

namespace {

constexpr int kWordBits = 64;

// The reduction cancels at most this many leading words at a time.
constexpr int kSliceWords = 8;

constexpr int64_t words_for(int64_t bits) { return (bits + kWordBits - 1) / kWordBits; }

// Bit j moves to bit 2j.
uint64_t spread(uint32_t half) {
  uint64_t v = half;
  v = (v | v << 16) & 0x0000FFFF0000FFFF;
  v = (v | v << 8) & 0x00FF00FF00FF00FF;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0F;
  v = (v | v << 2) & 0x3333333333333333;
  return (v | v << 1) & 0x5555555555555555;
}

// r <- r^2, for a result of `length` bits. Squaring over GF(2) only doubles the exponents; going downward, no
// word is overwritten before it is read.
void poly_squared(uint64_t* r, int64_t length) {
  for (int64_t i = words_for(length) - 1; i >= 0; --i)
    r[i] = spread(static_cast<uint32_t>(r[i / 2] >> 32 * (i % 2)));
}

// r <- r x, for an r of `length` bits.
void times_x(uint64_t* r, int64_t length) {
  for (int64_t i = words_for(length + 1) - 1; i > 0; --i) r[i] = r[i] << 1 | r[i - 1] >> (kWordBits - 1);
  r[0] <<= 1;
}

// The leading bits of a polynomial, kept at each of the 64 offsets within a word.
class Slice {
 public:
  // No bit of r from `end` on is set.
  Slice(const uint64_t* r, int64_t begin, int64_t end) : length_(end - begin) {
    const auto word = [&](int64_t i) { return i < words_for(end) ? r[i] : 0; };
    const int64_t first = begin / kWordBits;
    for (int i = 0; i <= kSliceWords; ++i)
      shifted_[0][i] = join(word(first + i + 1), word(first + i)) >> begin % kWordBits;
    for (int offset = 1; offset < kWordBits; ++offset)
      for (int i = 0; i <= kSliceWords; ++i)
        shifted_[offset][i] = join(shifted_[0][i], i > 0 ? shifted_[0][i - 1] : 0) >> (kWordBits - offset);
  }

  void add_to(uint64_t* r, uint64_t position) const {
    const int offset = position % kWordBits;
    const int64_t words = words_for(offset + length_);
    for (int64_t i = 0; i < words; ++i) r[position / kWordBits + i] ^= shifted_[offset][i];
  }

 private:
  static unsigned __int128 join(uint64_t high, uint64_t low) {
    return static_cast<unsigned __int128>(high) << kWordBits | low;
  }

  int64_t length_;
  uint64_t shifted_[kWordBits][kSliceWords + 1];
};

// Adding a slice times the modulus cancels the slice by the leading term. While it is no longer than the gap
// to the next term, all else lands below it.
void reduce(uint64_t* r, int64_t length, int64_t degree, std::span<const uint32_t> terms) {
  const int64_t slice_bits =
      std::clamp<int64_t>(degree - terms[terms.size() - 2], 1, kSliceWords * kWordBits);
  while (length > degree) {
    const int64_t begin = std::max(degree, length - slice_bits);
    const Slice slice(r, begin, length);
    for (const uint32_t exponent : terms) slice.add_to(r, begin - degree + exponent);
    length = begin;
  }
}

}  // namespace

int __rudPolyRem(uint64_t n, int64_t degree, int nterms, const uint32_t* terms, int nwords, uint64_t* r) {
  std::fill_n(r, nwords, 0);
  if (n < static_cast<uint64_t>(degree)) {
    r[n / kWordBits] = uint64_t{1} << n % kWordBits;
    return QOX_RNG_OK;
  }
  // The modulus, which takes the place of a term x^degree that a multiplication by x makes. Its block has
  // room for the reduction as well, 200 bytes for each of its words.
  const int64_t modulus_words = degree / kWordBits + 1;
  const qox::Scratch<uint64_t> scratch(modulus_words, 25);
  if (!scratch) return QOX_RNG_ERROR_NO_MEMORY;
  uint64_t* modulus = std::fill_n(scratch.data(), modulus_words, 0) - modulus_words;
  for (const uint32_t exponent : std::span(terms, nterms))
    modulus[exponent / kWordBits] ^= uint64_t{1} << exponent % kWordBits;

  r[0] = 2;
  int64_t length = 2;  // of the part of r that may be non-zero
  for (int k = std::bit_width(n) - 2; k >= 0; --k) {
    length = 2 * length - 1;
    poly_squared(r, length);
    reduce(r, length, degree, std::span(terms, nterms));
    length = std::min(length, degree);
    if (n >> k & 1) {
      times_x(r, length++);
      if (length > degree) {
        length = degree;
        if (r[degree / kWordBits] >> degree % kWordBits & 1)
          for (int64_t i = 0; i < modulus_words; ++i) r[i] ^= modulus[i];
      }
    }
  }
  return QOX_RNG_OK;
}
