// One Bernoulli trial, and the wait for the first success. Both work in single precision.
#include "statistics/distributions/frame.hpp"
#include "statistics/distributions/scalar_math.hpp"

namespace qox::rng {
namespace {

int bernoulli(RudStreamState* stream, int n, int32_t* r, double p) {
  const int status = draw_uniform(stream, n, as_floats(r));
  // There is no guard: an empty call returns before p is rounded, and so raises no flag.
  if (status < 0 || n < 1) return status;
  // Even a uniform number of 1.0 is a success when success is certain.
  const float bound = p == 1 ? kInfinity<float> : static_cast<float>(p);
  tabulate(n, r, {as_floats(r)}, [=](F32x4 u) { return (u < bound) & 1; });
  return status;
}

// floor(ln u / ln(1 - p))
int geometric(RudStreamState* stream, int n, int32_t* r, double p) {
  const double ln_failure = scalar::ln(1 - p);
  const Shelter shelter(replace_any_result<float>);
  const float factor = static_cast<float>(1 / opaque(ln_failure));
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    float uniforms[kBlock];
    const int status = draw_uniform(stream, count, uniforms);
    if (status < 0) return status;
    kBlockMath<float>.ln(count, uniforms, uniforms);
    tabulate(count, r + first, {uniforms}, [=](F32x4 ln_u) { return to_count(ln_u * factor); });
    return status;
  });
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

int _rudiRngBernoulli(int, RudStreamState* stream, int n, int32_t* r, double p) {
  return bernoulli(stream, n, r, p);
}
int _rudiRngGeometric(int, RudStreamState* stream, int n, int32_t* r, double p) {
  return geometric(stream, n, r, p);
}
