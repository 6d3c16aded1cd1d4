// Uniform reals, integers and words.
#include "statistics/distributions/frame.hpp"

namespace qox::rng {
namespace {

// Only numbers that compare outside [a, b] are rewritten, so that the rest keep their bits also where
// subnormal numbers are read as zero. The masks are hidden from the optimiser, which would otherwise make
// the selections a minimum and a maximum, and those flush such numbers.
template <class T>
void clamp_outside(int n, T* r, T a, T b) {
  update(n, r, [=]<class V>(V x) {
    const V raised = select(opaque(broadcast<V>(a) > x), broadcast<V>(a), x);
    return select(opaque(raised > broadcast<V>(b)), broadcast<V>(b), raised);
  });
}

template <class T>
int uniform(int method, RudStreamState* stream, int n, T* r, T a, T b) {
  const int status = draw_uniform(stream, n, r, a, b);
  if (status >= 0 && is_accurate(method)) clamp_outside(n, r, a, b);
  return status;
}

// A generator's arithmetic can round a variate up to b: over a wide interval a uniform number within an ulp
// of 1 does, and so may the caller's rounding mode or the caller's own numbers. Its floor would be b, outside
// the integers [a, b) that were asked for, so a variate is taken no higher than b - 1. That changes only such
// variates: every other one lies below b and keeps its floor.
int uniform_integers(RudStreamState* stream, int n, int32_t* r, double a, double b) {
  const F64x2 highest = splat(b - 1);
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    double reals[kBlock];
    const int status = draw_uniform(stream, count, reals, a, b);
    if (status < 0) return status;
    tabulate(count, r + first, {reals},
             [=](F64x2 x) { return truncate_to_int(round_to_integral<Rounding::kDown>(min(x, highest))); });
    return status;
  });
}

int raw_outputs(RudStreamState* stream, int n, uint32_t* r) {
  return properties_of(stream->brng).iGenerate(stream, n, r);
}

// The upper 32 of each output's 59 bits: the lower ones have short periods.
int mcg59_words(RudStreamState* stream, int64_t n, uint32_t* r) {
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    uint32_t halves[2 * kBlock];
    const int status = raw_outputs(stream, count, halves);
    if (status < 0) return status;
    in_groups<uint32_t>(count, [&](auto at) {
      const auto [low, high] = at.get_pairs(halves);
      at.set(r + first, high << (64 - 59) | low >> (59 - 32));
    });
    return status;
  });
}

int uniform_words(RudStreamState* stream, int64_t n, uint32_t* r) {
  switch (family_of(stream->brng)) {
    case QOX_BRNG_MCG59: return mcg59_words(stream, n, r);
    case QOX_BRNG_MT19937:
    case QOX_BRNG_MT2203:
    case QOX_BRNG_SFMT19937:
    case QOX_BRNG_NONDETERM:
    case QOX_BRNG_ARS5:
    case QOX_BRNG_PHILOX4X32X10:
      return in_blocks(n, INT32_MAX,
                       [=](int64_t first, int count) { return raw_outputs(stream, count, r + first); });
    default: return QOX_RNG_ERROR_NO_UNIFORM_WORDS;
  }
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngUniform(int method, RudStreamState* stream, int n, float* r, float a, float b) {
  return uniform(method, stream, n, r, a, b);
}
int _ruddRngUniform(int method, RudStreamState* stream, int n, double* r, double a, double b) {
  return uniform(method, stream, n, r, a, b);
}

int _rudiRngUniform(int, RudStreamState* stream, int n, int32_t* r, int32_t a, int32_t b) {
  return uniform_integers(stream, n, r, a, b);
}

int _rudiRngUniformBits(int, RudStreamState* stream, int n, uint32_t* r) { return raw_outputs(stream, n, r); }
int _rudiRngUniformBits32(int, RudStreamState* stream, int n, uint32_t* r) {
  return uniform_words(stream, n, r);
}
int _rudiRngUniformBits64(int, RudStreamState* stream, int n, uint64_t* r) {
  return uniform_words(stream, 2 * int64_t{n}, reinterpret_cast<uint32_t*>(r));
}
