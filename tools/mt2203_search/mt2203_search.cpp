// Finds the parameters of the MT2203 family and prints them as rows of
// src/statistics/streams/generated/mt2203_rows.inc.
//
//   ninja -C build mt2203_search
//   build/bin/mt2203_search FIRST LAST
//
// Rows are independent of each other, so ranges may run side by side and be joined afterwards. All
// 6024 take about a quarter of an hour of processor time, which is why no build runs this program.

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using std::uint32_t;
using std::uint64_t;

constexpr int kRowCount = 6024;
constexpr int kDegree = 2203;
constexpr int kStateWords = 69;
constexpr int kMiddleWord = 34;
constexpr int kLowerBits = 5;

struct Parameters {
  uint32_t matrix_a, temper_b, temper_c;
};

struct FixedRow {
  int row;
  Parameters parameters;
};

// These members are fixed; their masks are also the candidates for all the others.
constexpr FixedRow kFixedRows[] = {
    {0, {0xAF81055F, 0xDD7EEF80, 0xEFD78000}},    {1, {0x832604E1, 0x66AD7F80, 0xEBD58000}},
    {2, {0x92F70739, 0x656D7780, 0xEFC50000}},    {3, {0x8B75046E, 0x76957780, 0xEFC48000}},
    {6022, {0x8A8C1D4A, 0x65757780, 0xEFE18000}}, {6023, {0xE8761D4B, 0x72967680, 0xEFEB0000}}};
constexpr int kFirstSearchedRow = 4;
constexpr uint32_t kFirstIdentifier = 37;

// The low half of the twist word tells the members apart.
uint32_t identifier_of(int row) {
  const auto taken = [](uint32_t identifier) {
    return std::ranges::any_of(kFixedRows, [&](const FixedRow& fixed) {
      return (fixed.parameters.matrix_a & 0xFFFF) == identifier;
    });
  };
  uint32_t identifier = kFirstIdentifier - 1;
  for (int left = row - kFirstSearchedRow + 1; left > 0;) left -= !taken(++identifier);
  return identifier;
}

// ---- The characteristic polynomial ----

using Polynomial = std::bitset<kDegree + 1>;

// U^u V^v, where U = t^69 + t^34 and V = t^68 + t^33.
Polynomial power_product(int u, int v) {
  Polynomial p = 1;
  for (int i = 0; i < u; ++i) p = (p << kStateWords) ^ (p << kMiddleWord);
  for (int i = 0; i < v; ++i) p = (p << (kStateWords - 1)) ^ (p << (kMiddleWord - 1));
  return p;
}

// The polynomial is affine in the twist word: the last term, plus term i for each set bit i.
template <class Term>
using Terms = std::array<Term, 33>;

template <class Term>
Term combine(const Terms<Term>& terms, uint32_t matrix_a) {
  Term sum = terms[32];
  for (; matrix_a != 0; matrix_a &= matrix_a - 1) sum ^= terms[std::countr_zero(matrix_a)];
  return sum;
}

Terms<Polynomial> characteristic_terms() {
  constexpr int kUpperBits = 32 - kLowerBits;
  Terms<Polynomial> terms;
  for (int i = 0; i < kLowerBits; ++i) terms[i] = power_product(kUpperBits, kLowerBits - 1 - i);
  for (int i = kLowerBits; i < 32; ++i) terms[i] = power_product(31 - i, 0);
  terms[32] = power_product(kUpperBits, kLowerBits);
  return terms;
}

uint32_t residue(const Polynomial& p, int degree, uint32_t divisor) {
  uint32_t rest = 0;
  for (int i = degree; i >= 0; --i) {
    rest = rest << 1 | p[i];
    rest = std::min(rest, rest ^ divisor);
  }
  return rest;
}

// The terms modulo each small irreducible polynomial: a sieve that spares most full tests.
std::vector<Terms<uint32_t>> small_factor_sieve(const Terms<Polynomial>& terms) {
  constexpr int kSieveDegree = 14;
  std::vector<uint32_t> irreducibles;
  std::vector<Terms<uint32_t>> sieve;
  for (uint32_t p = 2; p < 2u << kSieveDegree; ++p) {
    const auto divides = [&](uint32_t factor) { return residue(p, kSieveDegree, factor) == 0; };
    if (std::ranges::any_of(irreducibles, divides)) continue;
    irreducibles.push_back(p);
    std::ranges::transform(terms, sieve.emplace_back().begin(),
                           [&](const Polynomial& term) { return residue(term, kDegree, p); });
  }
  return sieve;
}

struct Product {
  uint64_t low, high;
};

Product carryless_product(uint64_t a, uint64_t b) {
  const __m128i p = _mm_clmulepi64_si128(_mm_cvtsi64_si128(a), _mm_cvtsi64_si128(b), 0);
  return {uint64_t(p[0]), uint64_t(p[1])};
}

// Arithmetic modulo phi t^37, whose degree is a whole number of words.
class PaddedModulus {
 public:
  static constexpr int kWords = 35;
  static constexpr int kPadding = 64 * kWords - kDegree;
  using Residue = std::array<uint64_t, 2 * kWords>;

  explicit PaddedModulus(const Polynomial& phi) {
    for (int i = 0; i < kDegree; ++i) tail_[(i + kPadding) / 64] |= uint64_t{phi[i]} << (i + kPadding) % 64;
    // Long division of t^128 by the top 65 coefficients.
    const uint64_t top = tail_[kWords - 1];
    uint64_t rest = top;
    for (int i = 0; i < 64; ++i) {
      reciprocal_ = reciprocal_ << 1 | rest >> 63;
      rest = rest << 1 ^ (rest >> 63) * top;
    }
  }

  void square(Residue& r) const {
    for (int i = kWords - 1; i >= 0; --i) {
      const Product p = carryless_product(r[i], r[i]);
      r[2 * i] = p.low;
      r[2 * i + 1] = p.high;
    }
    reduce(r);
  }

  // Whether phi divides r.
  bool is_multiple(Residue r) const {
    for (int i = kWords; i > 0; --i) r[i] = r[i] << kPadding | r[i - 1] >> (64 - kPadding);
    r[0] <<= kPadding;
    reduce(r);
    return r == Residue{};
  }

 private:
  // Barrett's reduction, one word of the quotient at a time.
  void reduce(Residue& r) const {
    for (int top = 2 * kWords - 1; top >= kWords; --top) {
      const uint64_t quotient = r[top] ^ carryless_product(r[top], reciprocal_).high;
      uint64_t carry = 0;
      for (int i = 0; i < kWords; ++i) {
        const Product p = carryless_product(quotient, tail_[i]);
        r[top - kWords + i] ^= p.low ^ carry;
        carry = p.high;
      }
      r[top] = 0;
    }
  }

  std::array<uint64_t, kWords> tail_{};
  uint64_t reciprocal_ = 0;
};

// The degree is prime, so a polynomial without linear factors is irreducible exactly when it
// divides t^(2^2203) - t. It is then primitive too, because 2^2203 - 1 is prime.
bool is_irreducible(const Polynomial& phi) {
  constexpr uint64_t kT = 2;
  const PaddedModulus modulus(phi);
  PaddedModulus::Residue r{kT};
  for (int i = 0; i < kDegree; ++i) modulus.square(r);
  r[0] ^= kT;
  return modulus.is_multiple(r);
}

uint32_t find_twist_word(uint32_t identifier) {
  static const auto terms = characteristic_terms();
  static const auto sieve = small_factor_sieve(terms);
  // An odd stride visits all values of bits 16 to 30, and keeps neighbouring members unalike.
  constexpr uint32_t kCandidates = 1 << 15;
  constexpr uint32_t kStride = 20251;  // 2^15 divided by the golden ratio
  for (uint32_t i = 0; i < kCandidates; ++i) {
    const uint32_t middle = (identifier * kDegree + i) * kStride % kCandidates;
    const uint32_t matrix_a = 0x80000000 | middle << 16 | identifier;
    const auto divides = [&](const auto& residues) { return combine(residues, matrix_a) == 0; };
    if (std::ranges::none_of(sieve, divides) && is_irreducible(combine(terms, matrix_a))) return matrix_a;
  }
  std::fprintf(stderr, "no twist word ends in %u\n", identifier);
  std::exit(EXIT_FAILURE);
}

// ---- Equidistribution ----

// A vector of power series in 1/t, one series per output bit: `lead` is its coefficient of
// t^-depth, and the generator state yields all the later ones.
struct LatticePoint {
  std::array<uint32_t, kStateWords> state{};
  uint32_t lead = 0;
  int depth = 0;
};

uint32_t next_output(std::array<uint32_t, kStateWords>& x, const Parameters& p) {
  constexpr uint32_t kLowerMask = (1 << kLowerBits) - 1;
  uint32_t y = (x[0] & ~kLowerMask) | (x[1] & kLowerMask);
  y = x[kMiddleWord] ^ y >> 1 ^ (y & 1) * p.matrix_a;
  std::shift_left(x.begin(), x.end(), 1);
  x.back() = y;
  y ^= y >> 12;
  y ^= y << 7 & p.temper_b;
  y ^= y << 15 & p.temper_c;
  return y ^ y >> 18;
}

// Moves on to the first non-zero coefficient; false for the zero vector.
bool find_lead(LatticePoint& point, const Parameters& p, uint32_t mask) {
  for (; point.lead == 0; ++point.depth) {
    if (point.state == decltype(point.state){}) return false;
    point.lead = next_output(point.state, p) & mask;
  }
  return true;
}

// The sum over v of floor(2203 / v) - k(v). The dimension of equidistribution k(v) is the least
// depth in a reduced basis of the lattice of the top v bits. Basis point i leads with bit 31 - i,
// so dropping the last bit leaves just one point to be reduced against the others.
int dimension_defect(const Parameters& p) {
  std::array<LatticePoint, 32> basis;
  for (int i = 0; i < 32; ++i) basis[i].lead = 0x80000000 >> i;
  LatticePoint spare;
  spare.state[1] = 1;

  int defect = 0;
  for (int v = 32; v >= 1; --v) {
    const uint32_t mask = ~uint32_t{0} << (32 - v);
    spare.lead &= mask;
    for (LatticePoint& point : basis) point.lead &= mask;
    while (find_lead(spare, p, mask)) {
      LatticePoint& pivot = basis[std::countl_zero(spare.lead)];
      if (spare.depth > pivot.depth) std::swap(spare, pivot);
      for (int i = 0; i < kStateWords; ++i) spare.state[i] ^= pivot.state[i];
      spare.lead ^= pivot.lead;
    }
    const auto shallowest =
        std::ranges::min_element(basis.begin(), basis.begin() + v, {}, &LatticePoint::depth);
    defect += kDegree / v - shallowest->depth;
    spare = basis[v - 1];
  }
  return defect;
}

Parameters find_row(int row) {
  for (const FixedRow& fixed : kFixedRows)
    if (fixed.row == row) return fixed.parameters;
  const uint32_t matrix_a = find_twist_word(identifier_of(row));
  std::vector<Parameters> candidates;
  for (const FixedRow& fixed : kFixedRows)
    candidates.push_back({matrix_a, fixed.parameters.temper_b, fixed.parameters.temper_c});
  return std::ranges::min(candidates, {}, dimension_defect);
}

}  // namespace

int main(int argc, char** argv) {
  const int first = argc == 3 ? std::atoi(argv[1]) : -1;
  const int last = argc == 3 ? std::atoi(argv[2]) : -1;
  if (first < 0 || last >= kRowCount) {
    std::fprintf(stderr, "usage: %s FIRST LAST   (rows, from 0 to %d)\n", argv[0], kRowCount - 1);
    return EXIT_FAILURE;
  }
  for (int row = first; row <= last; ++row) {
    const Parameters p = find_row(row);
    std::printf("{0x%08X, 0x%08X, 0x%08X},  // %d: defect %d\n", p.matrix_a, p.temper_b, p.temper_c, row,
                dimension_defect(p));
    std::fflush(stdout);
  }
}
