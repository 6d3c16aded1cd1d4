// Gamma variates, by one of four methods according to the shape.
#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/pair_rejection.hpp"
#include "statistics/distributions/scalar_math.hpp"
#include "statistics/distributions/scale_from_logs.hpp"
#include "statistics/distributions/setup_chunk.hpp"

namespace qox::rng {
namespace {

// From this shape up to 1 the Weibull hat is the tighter one.
template <class T>
constexpr T kWeibullHatShape = T(0.6);

// Rejection from the exponential power distribution, for small shapes. With E = -ln v:
//   in the head   x = u^(1/alpha) is accepted if x <= E;
//   in the tail   x = (1 - alpha - alpha y)^(1/alpha), for y = ln((1 - u) / alpha), if x <= E - y.
//
// The head's x falls below the normal range for u < exp(-708.4 alpha), or u < exp(-87.3 alpha) in float: at
// alpha = 0.001 for u < 0.49, where x has lost bits, and from u < 0.475 all of them. The test then accepts
// whatever the bits, since ln v is at most -2^-53 (-2^-24 in float). At a scale above 1 such an x is handed
// over as its logarithm, from which the scaled variate is formed. The tail's x is above 0.2, the least
// (1 - alpha)^(1/alpha).
template <class T>
struct TwoRegionMethod {
  static constexpr VectorMath<T> kMath = kBlockMath<T>;
  T alpha, inverse_alpha = 1 / alpha, split = 1 - alpha;
  LogCarrier<T> carried_logs{};

  // Each region takes the logarithms of its own v, so that the kernels report in the order of the regions:
  // the thread's vector-math status is the last report.
  void judge(Pairs<T>& batch, T* candidates) const {
    judge_head(batch.where([*this](auto u, auto) { return u < split; }), candidates);
    judge_tail(batch.where([*this](auto u, auto) { return ~(u < split); }), candidates);
  }

  void judge_head(Pairs<T> head, T* candidates) const {
    T ln_xs[kBatch];
    kMath.ln(head.count, head.v, head.v);
    kMath.ln(head.count, head.u, head.u);
    scale(head.count, head.u, inverse_alpha);
    if (carried_logs.on) std::copy_n(head.u, head.count, ln_xs);
    kMath.exp(head.count, head.u, head.u);
    update(head.count, head.u, {head.v}, [](auto x, auto ln_v) { return accept_if(ln_v + x <= 0, x); });
    carried_logs.hand_over(head.count, head.u, ln_xs);
    head.scatter(head.u, candidates);
  }

  // The quotients (1 - u) / alpha give way to the candidates, and their logarithms y go apart.
  void judge_tail(Pairs<T> tail, T* candidates) const {
    T ys[kBatch], *xs = tail.u;
    update(tail.count, xs, [*this](auto u) { return (1 - u) * inverse_alpha; });
    kMath.ln(tail.count, tail.v, tail.v);
    kMath.ln(tail.count, xs, ys);
    tabulate(tail.count, xs, {ys}, [*this](auto y) { return split - y * alpha; });
    kMath.exp_of_scaled_ln(tail.count, xs, inverse_alpha, xs);
    update(tail.count, xs, {ys, tail.v},
           [](auto x, auto y, auto ln_v) { return accept_if((y + x) + ln_v <= 0, x); });
    tail.scatter(xs, candidates);
  }
};

// Rejection from the Weibull distribution: for exponential E1 and E2, x = E1^(1/alpha) is accepted if
// E1 + E2 >= x + (1 - alpha) alpha^(alpha / (1 - alpha)).
template <class T>
struct WeibullHatMethod {
  T inverse_alpha, margin;

  explicit WeibullHatMethod(T alpha)
      : inverse_alpha(1 / alpha),
        margin((1 - alpha) * kAccurateMath<T>.exp(alpha * kAccurateMath<T>.ln(alpha) / (1 - alpha))) {}

  void judge(Pairs<T>& batch, T* candidates) const {
    const int n = batch.count;
    kBlockMath<T>.ln(n, batch.u, batch.u);
    kBlockMath<T>.ln(n, batch.v, batch.v);
    tabulate(n, candidates, {batch.u}, [](auto ln_u) { return -ln_u; });
    kBlockMath<T>.exp_of_scaled_ln(n, candidates, inverse_alpha, candidates);
    update(n, candidates, {batch.u, batch.v},
           [*this](auto x, auto ln_u, auto ln_v) { return accept_if(-((ln_u + ln_v) + margin) >= x, x); });
  }
};

// Marsaglia and Tsang's method for shapes above 1: the candidate is d (1 + c z)^3 for a normal z.
template <class T>
struct CubedNormalMethod {
  static constexpr T kSqueeze = T(-0.0331);
  // Rounded to nearest once here: the library is built to honour the caller's rounding, so a quotient
  // written in the constructor would be taken at run time, and round otherwise under a directed rounding.
  static constexpr T kMinusThird = T(-1.0 / 3);
  T d, c;

  explicit CubedNormalMethod(T alpha)
      : d(alpha + kMinusThird), c(1 / static_cast<T>(scalar::sqrt(9.0 * alpha - 3))) {}

  template <class V>
  V cube(V z) const {
    const V t = 1 + c * z;
    return (t * t) * t;
  }

  T full_test(T z, T u) const {
    const T v = cube(z);
    return accept_if(v > 0 && (scalar::ln(v) + (1 - v)) * d + T{0.5} * z * z > scalar::ln(u), v * d);
  }

  void judge(int count, const T* normals, const T* uniforms, T* candidates) const {
    int doubtful[kBatch + 4], doubts = 0;
    in_groups<T>(count, [&, *this](auto at) {
      const auto z = at.get(normals), v = cube(z);
      const auto squeezed = (v > 0) & (1 + kSqueeze * ((z * z) * (z * z)) > at.get(uniforms));
      at.set(candidates, v * d);
      const unsigned choice = at.chosen(~squeezed);
      store(doubtful + doubts, compress(choice, I32x4{0, 1, 2, 3} + at.first));
      doubts += std::popcount(choice);
    });
    for (int k = 0; k < doubts; ++k)
      candidates[doubtful[k]] = full_test(normals[doubtful[k]], uniforms[doubtful[k]]);
  }
};

// Normal numbers come in pairs, so a candidate can be left over. It suits any shape above 1.
template <class T>
struct SpareCandidate {
  T u = -1, z = 0;

  bool is_held() const { return u >= 0; }
};

// Draws an even number of candidates. The uniform numbers serve the normal pairs and the tests in turn.
template <class T>
int draw_normal_candidates(RudStreamState* stream, int count, T* normals, T* uniforms) {
  if (count == 0) return QOX_RNG_OK;
  T drawn[2 * kBatch];
  const int status = draw_uniform(stream, 2 * count, drawn);
  if (status < 0) return status;
  split_pairs(count, drawn, normals, uniforms);
  normal_pairs(count / 2, normals, normals, {.sines_over_angles = false, .ln_in_place = true});
  return status;
}

template <class T>
int gamma_above_one(RudStreamState* stream, int n, T* r, T alpha) {
  auto* kept = kept_record<SpareCandidate<T>>(stream, by_precision<T>(kFloatGammaChunk, kDoubleGammaChunk));
  if (!kept) return QOX_RNG_ERROR_NO_MEMORY;
  SpareCandidate<T> spare = *kept;
  kept->u = -1;

  const CubedNormalMethod<T> method(alpha);
  int status = QOX_RNG_OK;
  for (int done = 0; done < n;) {
    T normals[kBatch + 1], uniforms[kBatch + 1], candidates[kBatch];
    normals[0] = spare.z;
    uniforms[0] = spare.u;
    const int held = spare.is_held(), count = std::min(n - done, kBatch);
    const int fresh = (count - held + 1) / 2 * 2;
    if (fresh > 0) status = draw_normal_candidates(stream, fresh, normals + held, uniforms + held);
    if (status < 0) return status;
    spare = held + fresh > count ? SpareCandidate<T>{uniforms[count], normals[count]} : SpareCandidate<T>{};

    method.judge(count, normals, uniforms, candidates);
    done += append_accepted(count, candidates, r + done);
  }
  if (n > 0 && spare.is_held()) *kept = spare;
  return status;
}

template <class T>
int standard_gamma(RudStreamState* stream, int n, T* r, T alpha, LogCarrier<T> carried_logs) {
  if (alpha > 1) return gamma_above_one(stream, n, r, alpha);
  if (alpha == 1) return exponential(QOX_RNG_METHOD_DEFAULT, stream, n, r);
  if (alpha < kWeibullHatShape<T>) {
    return draw_by_rejection<T>(stream, n, r,
                                TwoRegionMethod<T>{.alpha = alpha, .carried_logs = carried_logs});
  }
  return draw_by_rejection<T>(stream, n, r, WeibullHatMethod<T>(alpha));
}

}  // namespace

// Only the small shapes' head gives variates below the normal range. Elsewhere they are at least 2^-160: a
// positive 1 + c z is at least 2^-53, and -ln u, raised to at most 1/0.6, at least 2^-53 too (2^-24 in
// float).
template <class T>
int gamma(int method, RudStreamState* stream, int n, T* r, Lane<T> alpha, Lane<T> a, Lane<T> beta) {
  const Shelter shelter(replace_ln_of_zero<T>);
  const LogCarrier<T> carried_logs{.on = alpha < kWeibullHatShape<T> && beta > 1};
  const int status = standard_gamma(stream, n, r, alpha, carried_logs);
  if (status >= 0) scale_carried(method, n, r, beta, a, carried_logs);
  return status;
}

template int gamma(int, RudStreamState*, int, float*, float, float, float);
template int gamma(int, RudStreamState*, int, double*, double, double, double);

}  // namespace qox::rng

int _rudsRngGamma(int method, RudStreamState* stream, int n, float* r, float alpha, float a, float beta) {
  return qox::rng::gamma(method, stream, n, r, alpha, a, beta);
}
int _ruddRngGamma(int method, RudStreamState* stream, int n, double* r, double alpha, double a, double beta) {
  return qox::rng::gamma(method, stream, n, r, alpha, a, beta);
}
