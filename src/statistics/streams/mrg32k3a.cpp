// MRG32k3a: the difference, modulo m1, of two third-order recurrences modulo primes just below 2^32.
#include "statistics/streams/generator.hpp"
#include "statistics/streams/matrix_power.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr double kInverseModulusX = 0x1.000000d10000bp-32;
constexpr int kLag = 16;

// s(k + 3), and s(k + 16), as weighted sums of s(k), s(k + 1) and s(k + 2). The second relation lets four
// values be computed at once; its weights add up to less than 2^32 in size, so the sum fits 64 bits.
struct Recurrence {
  uint32_t modulus;
  int64_t step[3];
  int64_t leap[3];
  int table_half;
};
constexpr Recurrence kX{kMrgModulusX, {-810728, 1403580, 0}, {736416029, -1333150987, 342112271}, 0};
constexpr Recurrence kY{kMrgModulusY, {-1370589, 0, 527612}, {818368950, -504169876, -752600334}, 1};

// The multiple of the modulus that keeps a weighted sum positive.
constexpr uint64_t positive_bias(const int64_t (&weights)[3], uint32_t modulus) {
  uint64_t bias = 0;
  for (const int64_t weight : weights)
    if (weight < 0) bias += static_cast<uint64_t>(-weight) * modulus;
  return bias;
}

template <const Recurrence& kRule>
struct Component {
  static constexpr uint32_t kModulus = kRule.modulus;

  uint32_t last[3];  // oldest first; never all zero

  void seed(Seed words, int first) {
    for (int i = 0; i < 3; ++i) last[i] = word_or(words, first + i, 1) % kModulus;
    if ((last[0] | last[1] | last[2]) == 0) last[0] = 1;
  }

  uint32_t step() {
    constexpr int64_t kBias = positive_bias(kRule.step, kModulus);
    const uint64_t sum = kBias + kRule.step[0] * last[0] + kRule.step[1] * last[1] + kRule.step[2] * last[2];
    *this = {last[1], last[2], static_cast<uint32_t>(sum % kModulus)};
    return last[2];
  }

  U32x4 steps(int count) {
    U32x4 values{};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      if (i < count) values[i] = step();
    return values;
  }

  int jump(LongCount count) {
    if (count.bit_width() <= kStoredPowers) {
      jump_by_stored_powers(last, _rud_mrg32k3a_skipahead_table[kRule.table_half], kModulus, count);
      return QOX_RNG_OK;
    }
    const auto residue = [](int64_t weight) { return static_cast<uint32_t>((weight + kModulus) % kModulus); };
    const uint32_t newest_first[] = {residue(kRule.step[2]), residue(kRule.step[1]), residue(kRule.step[0])};
    return jump_by_squaring_with_copy(last, newest_first, kModulus, count);
  }

  template <int kTerm>
  static U64x2 add_term(U64x2 sum, U32x4 values) {
    constexpr int64_t kWeight = kRule.leap[kTerm];
    const U64x2 product = multiply_low_words(values, splat<uint32_t>(kWeight < 0 ? -kWeight : kWeight));
    return kWeight < 0 ? sum - product : sum + product;
  }

  // The sixteen-step sums of lanes 0 and 2, brought below 2^46.
  static U64x2 leap_sums(U32x4 s0, U32x4 s1, U32x4 s2) {
    constexpr U64x2 kBias = splat(positive_bias(kRule.leap, kModulus));
    const U64x2 sum = add_term<2>(add_term<1>(add_term<0>(kBias, s0), s1), s2);
    return sum - multiply_low_words(sum >> 32, splat(kModulus));
  }

  // s(k + 16) to s(k + 19), from s(k) to s(k + 7).
  static U32x4 leap(U32x4 first, U32x4 second) {
    const U32x4 s1 = words_from<1>(first, second), s2 = words_from<2>(first, second);
    const U32x4 s3 = words_from<3>(first, second);
    const auto [low, high] = interleave_halves(leap_sums(first, s1, s2), leap_sums(s1, s2, s3));
    // As 2^32 = excess, the value is low + high * excess. One more excess carries just if that reaches the
    // modulus, and has then subtracted it.
    constexpr uint32_t kExcess = -kModulus;
    const U32x4 trial = low + high * kExcess + kExcess;
    return trial - (to_bits(trial >= low) & kExcess);
  }
};

// The last sixteen values of a component.
template <const Recurrence& kRule>
struct Window {
  U32x4 a, b, c, d;

  explicit Window(Component<kRule>& from)
      : a(from.steps(4)), b(from.steps(4)), c(from.steps(4)), d(from.steps(4)) {}

  U32x4 advance() {
    const U32x4 next = Component<kRule>::leap(a, b);
    a = b, b = c, c = d, d = next;
    return next;
  }
  Component<kRule> newest() const { return {d[1], d[2], d[3]}; }
};

U32x4 combine(U32x4 x, U32x4 y) { return x - y + (~to_bits(x >= y) & kMrgModulusX); }

struct Mrg32k3a {
  RudStreamState header;
  Component<kX> x;
  Component<kY> y;

  int seed(Seed words) {
    x.seed(words, 0);
    y.seed(words, 3);
    return QOX_RNG_OK;
  }

  int skip(uint64_t count) { return skip_long(LongCount(&count, 1)); }
  // Each component's jump may want memory. If the second finds none, the first is undone too: a stream whose
  // components stood at different places would be no stream of this generator at all.
  int skip_long(LongCount count) {
    Component<kX> jumped_x = x;
    Component<kY> jumped_y = y;
    if (const int status = jumped_x.jump(count); status < 0) return status;
    if (const int status = jumped_y.jump(count); status < 0) return status;
    x = jumped_x;
    y = jumped_y;
    return QOX_RNG_OK;
  }

  [[gnu::flatten]] int generate(int n, auto out) {
    if (n >= kLag) {
      Window xs(x);
      Window ys(y);
      out.put(combine(xs.a, ys.a));
      out.put(combine(xs.b, ys.b));
      out.put(combine(xs.c, ys.c));
      out.put(combine(xs.d, ys.d));
      for (n -= kLag; n >= 4; n -= 4) out.put(combine(xs.advance(), ys.advance()));
      x = xs.newest();
      y = ys.newest();
    }
    for (; n > 0; n -= 4) out.put(combine(x.steps(n), y.steps(n)), std::min(n, 4));
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_in_double(a, b, kInverseModulusX);
  }
  static constexpr std::array<uint32_t, 2> kWordBounds{0, kMrgModulusX - 1};  // the combined outputs
};

}  // namespace

QOX_EXPORT_GENERATOR(MRG32K3A, Mrg32k3a)

}  // namespace qox::rng
