// Beta variates. The method depends on how the two shapes compare with 1.
#include <numbers>

#include "statistics/distributions/beta_switching.hpp"
#include "statistics/distributions/pair_rejection.hpp"

namespace qox::rng {
namespace {

// Johnk's method: X / (X + Y) for X = u^(1/p) and Y = v^(1/q), given that X + Y <= 1.
template <class T>
struct JohnkMethod {
  T p, q;

  // Under a parabola in the unit square of shapes it beats the switching method.
  bool is_faster() const { return (q + T(-0.9562409713408151)) + (p * p) * T(0.8522552176537243) <= 0; }

  void judge(Pairs<T>& batch, T* candidates) const {
    kBlockMath<T>.exp_of_scaled_ln(batch.count, batch.u, 1 / p, batch.u);
    kBlockMath<T>.exp_of_scaled_ln(batch.count, batch.v, 1 / q, batch.v);
    const auto verdict = [](auto x, auto y) { return accept_if((x + y <= 1) & (x + y > 0), x / (x + y)); };
    tabulate(batch.count, candidates, verdict, batch.u, batch.v);
  }
};

// Cheng's algorithm BA, for both shapes above 1: the odds W p / q come from a log-logistic hat, with
// ln W = lambda ln(u / (1 - u)).
template <class T>
struct ChengMethod {
  VectorMath<T> math;
  T p, q;
  T alpha = q + p;
  T lambda = kAccurateMath<T>.sqrt((alpha - 2) / ((q + q) * p - alpha));
  T gamma = 1 / lambda + p;
  T delta = kAccurateMath<T>.ln(alpha) * alpha - 2 * std::numbers::ln2_v<T>;

  void judge(Pairs<T>& batch, T* candidates) const {
    const int n = batch.count;
    T ln_ws[kBatch], ws[kBatch], ln_sums[kBatch];
    tabulate(
        n, ln_ws, [](auto u) { return 1 - u; }, batch.u);
    math.ln(n, ln_ws, ln_ws);
    math.ln(n, batch.u, batch.u);
    math.ln(n, batch.v, batch.v);
    update(
        n, ln_ws, [*this](auto ln_rest, auto ln_u) { return (ln_u - ln_rest) * lambda; }, batch.u);
    math.exp(n, ln_ws, ws);
    tabulate(
        n, ln_sums, [*this](auto w) { return w * p + q; }, ws);
    math.ln(n, ln_sums, ln_sums);

    const auto verdict = [*this](auto w, auto ln_w, auto ln_sum, auto ln_u, auto ln_v) {
      const auto excess = (ln_w * gamma - (ln_sum * alpha + ((ln_u + ln_u) + ln_v))) + delta;
      return accept_if(excess >= 0, (w * p) / (w * p + q));
    };
    tabulate(n, candidates, verdict, ws, ln_ws, ln_sums, batch.u, batch.v);
  }
};

template <class T>
int power_of_uniform(RudStreamState* stream, int n, T* r, T shape) {
  const int status = draw_uniform(stream, n, r);
  if (status >= 0) kBlockMath<T>.exp_of_scaled_ln(n, r, 1 / shape, r);
  return status;
}

// A gamma variate as head * exp(ln_u / shape). Below shape 1 the whole could underflow, so the head has a
// shape greater by 1.
struct SplitGamma {
  double head, ln_u = 0;

  int draw(RudStreamState* stream, double shape) {
    constexpr double kLeastHead = 0x1p-100;  // keeps the quotient of two heads a number
    int status = _ruddRngGamma(QOX_RNG_METHOD_DEFAULT, stream, 1, &head, shape < 1 ? shape + 1 : shape, 0, 1);
    if (status < 0) return status;
    head = std::max(head, kLeastHead);
    if (shape >= 1) return status;
    double u;
    status = draw_uniform(stream, 1, &u);
    if (status >= 0) ln_u = kAccurateMath<double>.ln(u);
    return status;
  }
};

// X / (X + Y) for gamma variates of shapes p and q. Slow, but sound for any shapes.
template <class T>
int ratio_of_gammas(RudStreamState* stream, int n, T* r, double p, double q) {
  const double least = std::min(p, q);  // taken out of the exponent, whose terms could both be infinite
  for (int i = 0; i < n; ++i) {
    SplitGamma x, y;
    if (const int status = x.draw(stream, p); status < 0) return status;
    if (const int status = y.draw(stream, q); status < 0) return status;
    const double exponent = (y.ln_u * (least / q) - x.ln_u * (least / p)) / least;
    r[i] = static_cast<T>(1 / (1 + y.head / x.head * kAccurateMath<double>.exp(exponent)));
  }
  return QOX_RNG_OK;
}

template <class T>
struct Beta {
  T p, q, a, beta;

  // Below this range nearly all of Johnk's pairs underflow; above it the other tests are rounding noise.
  bool is_extreme() const { return p + q < T(0x1p-10) || p + q > T(0x1p40); }

  // The tests of Cheng's and of the switching method multiply logarithms by the shapes, and so their errors.
  bool needs_more_bits() const { return p != 1 && q != 1 && p + q > by_precision<T>(0x1p10f, 0x1p17); }

  // Whether `draw_standard` gives 1 - X, a variate with the shapes exchanged.
  bool is_mirrored() const { return p == 1 || (p > 1 && q < 1); }

  int draw_standard(VectorMath<T> math, RudStreamState* stream, int n, T* r) const {
    const auto reject_with = [=](const auto& method) { return draw_by_rejection<T>(stream, n, r, method); };
    if (p == 1) return power_of_uniform(stream, n, r, q);
    if (q == 1) return power_of_uniform(stream, n, r, p);
    const T first = is_mirrored() ? q : p, second = is_mirrored() ? p : q;
    if (is_extreme()) return ratio_of_gammas(stream, n, r, first, second);
    if (p > 1 && q > 1) return reject_with(ChengMethod<T>{math, p, q});
    if (const JohnkMethod<T> johnk{p, q}; second < 1 && johnk.is_faster()) return reject_with(johnk);
    const auto switching = second > 1 ? SwitchingMethod<T>::for_q_above_one(math, first, second)
                                      : SwitchingMethod<T>::for_both_below_one(p, q);
    return switching.is_usable() ? reject_with(switching) : ratio_of_gammas(stream, n, r, first, second);
  }

  int draw(int method, VectorMath<T> math, RudStreamState* stream, int n, T* r) const {
    const CallbackScope callback(replace_ln_of_zero<T>);
    const bool has_shapes = p == 1 || q == 1 || !(is_nan(p) || is_nan(q));
    const int status =
        has_shapes ? draw_standard(math, stream, n, r) : draw_uniform(stream, n, r, a, beta + a);
    if (status < 0) return status;
    if (is_mirrored()) update(n, r, [](auto x) { return 1 - x; });
    if (has_shapes) scale_and_shift(n, r, beta, a);
    if (is_accurate(method)) clamp_between(n, r, a, beta + a);
    return status;
  }
};

int draw_accurately(int method, RudStreamState* stream, int n, double* r, Beta<double> beta) {
  return beta.draw(method, kAccurateMath<double>, stream, n, r);
}

int draw_accurately(int method, RudStreamState* stream, int n, float* r, Beta<float> beta) {
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    double wide[kBlock];
    const int status = draw_accurately(method, stream, count, wide, {beta.p, beta.q, beta.a, beta.beta});
    if (status >= 0)
      tabulate(
          count, r + first, [](F64x2 x) { return narrow(x); }, wide);
    return status;
  });
}

template <class T>
int draw_beta(int method, RudStreamState* stream, int n, T* r, Beta<T> beta) {
  const QuietScope quiet;
  if (beta.needs_more_bits()) return draw_accurately(method, stream, n, r, beta);
  return beta.draw(method, kBlockMath<T>, stream, n, r);
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngBeta(int method, RudStreamState* stream, int n, float* r, float p, float q, float a, float beta) {
  return draw_beta(method, stream, n, r, {p, q, a, beta});
}
int _ruddRngBeta(int method, RudStreamState* stream, int n, double* r, double p, double q, double a,
                 double beta) {
  return draw_beta(method, stream, n, r, {p, q, a, beta});
}
