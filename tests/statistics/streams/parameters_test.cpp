// The parameter tables of the two families have the properties that give them their periods.
#include <algorithm>
#include <array>
#include <bitset>
#include <numeric>
#include <set>

#include "support/streams.hpp"

namespace qox::test {
namespace {

Words prime_factors(uint32_t n) {
  Words factors;
  for (uint32_t p = 2; p * p <= n; ++p)
    for (; n % p == 0; n /= p) factors.push_back(p);
  if (n > 1) factors.push_back(n);
  return factors;
}

TEST(WichmannHillParameters, AreDistinctPrimesWithPrimitiveRoots) {
  std::set<uint32_t> moduli;
  for (int member = 0; member < QOX_RNG_WH_MEMBERS; ++member) {
    SCOPED_TRACE(member);
    for (int j = 0; j < 4; ++j) {
      const uint32_t m = _rud_WH_M[member][j], a = _rud_WH_A[member][j];
      EXPECT_TRUE(moduli.insert(m).second);
      EXPECT_TRUE(m >= 16718909 && m <= 16776971 && a >= 112 && a <= 127);
      EXPECT_EQ(prime_factors(m), Words{m});
      for (const uint32_t p : prime_factors(m - 1)) EXPECT_NE(__rudiPowMod(a, (m - 1) / p, m), 1u);
      EXPECT_EQ(_ruddWH_IM_Tab[member][j], 1.0 / m);
      for (int i = 0; i < j; ++i) {
        EXPECT_GT(_rud_WH_M[member][i], m);
        EXPECT_EQ(std::gcd(_rud_WH_M[member][i] - 1, m - 1), 2u);
      }
    }
  }
}

constexpr int kDegree = 2203;
using Polynomial = std::bitset<2 * kDegree + 64>;

// The reciprocal of the minimal polynomial of the words' lowest bits, by Berlekamp and Massey's algorithm.
Polynomial connection_polynomial(const Words& words) {
  Polynomial connection = 1, previous = 2, history;
  for (size_t n = 0, length = 0; n < words.size(); ++n, previous <<= 1) {
    (history <<= 1)[0] = words[n] & 1;
    if ((connection & history).count() % 2 == 0) continue;
    const Polynomial before = connection;
    connection ^= previous;
    if (2 * length > n) continue;
    previous = before;
    length = n + 1 - length;
  }
  return connection;
}

// Whether t^(2^2203) = t modulo p.
bool divides_field_polynomial(const Polynomial& p) {
  constexpr int kWords = kDegree / 64 + 1;
  using Number = std::array<uint64_t, 2 * kWords + 1>;
  const auto words_of = [](const Polynomial& bits) {
    Number words{};
    for (int i = 0; i < 64 * (kWords + 1); ++i) words[i / 64] |= uint64_t{bits[i]} << i % 64;
    return words;
  };
  std::vector<Number> shifted;
  for (int i = 0; i < 64; ++i) shifted.push_back(words_of(p << i));

  Number x{2};
  for (int round = 0; round < kDegree; ++round) {
    Number square{};
    for (int i = 0; i < kDegree; ++i) square[i / 32] |= (x[i / 64] >> i % 64 & 1) << 2 * i % 64;
    for (int i = kDegree - 1; i >= 0; --i) {
      if (!(square[(i + kDegree) / 64] >> (i + kDegree) % 64 & 1)) continue;
      for (int k = 0; k <= kWords; ++k) square[i / 64 + k] ^= shifted[i % 64][k];
    }
    x = square;
  }
  return x == Number{2};
}

TEST(Mt2203Parameters, AreDistinctAndWellFormed) {
  std::set<uint16_t> identifiers;
  for (const auto& [matrix_a, temper_b, temper_c] : _rud_mt2203_table) {
    const uint16_t identifier = matrix_a & 0xFFFF;
    ASSERT_TRUE(identifiers.insert(identifier).second);
    ASSERT_TRUE(matrix_a >> 31 && identifier >= 37 && identifier <= 7499);
    ASSERT_TRUE(temper_b != 0 && temper_b % 128 == 0 && temper_c != 0);
  }
}

// The rows that were given, rather than found by the searches, must survive any new run of them.
TEST(GivenParameters, StandAsGiven) {
  const struct {
    int member;
    std::array<uint32_t, 4> moduli;
    std::array<uint8_t, 4> multipliers;
  } wichmann_hill[] = {
      {0, {16770647, 16770643, 16770623, 16770617}, {125, 117, 127, 126}},
      {1, {16770311, 16770283, 16770263, 16770209}, {127, 126, 125, 123}},
      {272, {16766363, 16766359, 16766327, 16766231}, {126, 127, 125, 124}},
  };
  for (const auto& [member, moduli, multipliers] : wichmann_hill) {
    EXPECT_TRUE(std::ranges::equal(_rud_WH_M[member], moduli)) << member;
    EXPECT_TRUE(std::ranges::equal(_rud_WH_A[member], multipliers)) << member;
  }
  const struct {
    int member;
    std::array<uint32_t, 3> row;
  } mt2203[] = {
      {0, {0xAF81055F, 0xDD7EEF80, 0xEFD78000}},    {1, {0x832604E1, 0x66AD7F80, 0xEBD58000}},
      {2, {0x92F70739, 0x656D7780, 0xEFC50000}},    {3, {0x8B75046E, 0x76957780, 0xEFC48000}},
      {6022, {0x8A8C1D4A, 0x65757780, 0xEFE18000}}, {6023, {0xE8761D4B, 0x72967680, 0xEFEB0000}},
  };
  for (const auto& [member, row] : mt2203)
    EXPECT_TRUE(std::ranges::equal(_rud_mt2203_table[member], row)) << member;
}

// The polynomial is taken from the output, so this owes nothing to the formula that the search used. Of prime
// degree and without a root, it is irreducible if it divides t^(2^2203) - t; and 2^2203 - 1 is prime.
TEST(Mt2203Parameters, GiveTheFullPeriod) {
  for (const int member : {0, 4, 2008, 6021}) {
    const Polynomial p = connection_polynomial(Stream(QOX_BRNG_MT2203 + member).words(2 * kDegree + 50));
    ASSERT_EQ(p >> kDegree, 1) << member;
    EXPECT_TRUE(p[0] && p.count() % 2 == 1 && divides_field_polynomial(p)) << member;
  }
}

}  // namespace
}  // namespace qox::test
