// MT2203: a family of Mersenne Twisters of period 2^2203 - 1, each with its own characteristic polynomial.
#include "statistics/streams/mersenne_twister.hpp"
#include "statistics/streams/registry.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/uniform_output.hpp"

// Found by tools/mt2203_search.
constinit const uint32_t _rud_mt2203_table[QOX_RNG_MT2203_MEMBERS][3] = {
#include "statistics/streams/generated/mt2203_rows.inc"
};

namespace qox::rng {
namespace {

constexpr int kWords = 69;

struct Mt2203 {
  RudStreamState header;
  WordBlock<kWords> block;
  Twister<kWords, 34, 5, 12> twister;

  int seed(Seed words) {
    const auto [matrix_a, temper_b, temper_c] = _rud_mt2203_table[place_of(header.brng).member];
    twister = {matrix_a, temper_b, temper_c};
    twister.seed(block, key_or_one(words));
    return QOX_RNG_OK;
  }

  [[gnu::flatten]] int generate(int n, auto out) {
    const auto member = twister;  // a copy, which no store can alias
    for (; n > 0; n = member.deliver(block, n, out))
      if (block.undelivered() == 0) member.renew(block);
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return Scaled<T, double, uint32_t>{double{b - a} * kWordUnit, a};
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(MT2203, Mt2203)

bool mt2203_is_sound(const RudStreamState* stream) { return record_of<Mt2203>(stream).block.is_sound(); }

}  // namespace qox::rng
