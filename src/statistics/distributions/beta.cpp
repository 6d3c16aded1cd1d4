// Beta variates. The method depends on how the two shapes compare with 1.
#include <numbers>

#include "statistics/distributions/beta_switching.hpp"
#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/pair_rejection.hpp"
#include "statistics/distributions/scale_from_logs.hpp"

namespace qox::rng {
namespace {

// Johnk's method: X / (X + Y) for X = u^(1/p) and Y = v^(1/q), given that X + Y <= 1.
template <class T>
struct JohnkMethod {
  T p, q;
  LogCarrier<T> carried_logs{};

  // Under a parabola in the unit square of shapes it beats the switching method.
  bool is_faster() const { return (q + T(-0.9562409713408151)) + (p * p) * T(0.8522552176537243) <= 0; }

  // X and Y both underflow with the probability s^(p + q), for the smallest subnormal s. Such pairs are
  // rejected, which is tolerable only while they are a minority.
  bool underflows_often() const { return (p + q) * -kLnOfZero<T> < 1; }

  // The powers of all the uniforms of a batch, pairs side by side, come from one call of each kernel in
  // place.
  void judge(Pairs<T>& batch, T* uniforms) const {
    if (underflows_often()) return judge_by_odds(batch, uniforms);
    const int n = batch.count;
    const T x_exponent = 1 / p, y_exponent = 1 / q;
    T* candidates = uniforms;
    T ln_pairs[2 * kBatch];  // ln X and ln Y
    kBlockMath<T>.ln(2 * n, uniforms, uniforms);
    update_pairs(n, uniforms,
                 [=](auto ln_u, auto ln_v) { return std::pair(ln_u * x_exponent, ln_v * y_exponent); });
    std::copy_n(uniforms, 2 * n, ln_pairs);
    kBlockMath<T>.exp(2 * n, uniforms, uniforms);
    split_pairs(n, uniforms, batch.u, batch.v);
    tabulate(n, candidates, {batch.u, batch.v},
             [](auto x, auto y) { return accept_if((x + y <= 1) & (x + y > 0), x / (x + y)); });
    // Below the normal range X or Y has lost bits, or all of them, though the share may well be
    // representable: there it comes from the logarithms.
    const auto ln_odds = [&](int i) { return ln_pairs[2 * i + 1] - ln_pairs[2 * i]; };  // ln(Y / X)
    FewPairs<T> tiny;
    for (int i = 0; i < n; ++i) {
      // Tested first, this seldom holds, so that the branch is foreseen.
      const bool has_tiny_part = (batch.u[i] < kSmallestNormal<T>) | (batch.v[i] < kSmallestNormal<T>);
      if (has_tiny_part && candidates[i] >= 0) tiny.add(i, -magnitude(ln_odds(i)));
    }
    tiny.exp(kBlockMath<T>);
    for (int k = 0; k < tiny.count; ++k) {
      const int i = tiny.place[k];
      candidates[i] = carried(share_of_first(ln_odds(i), tiny.value[k]), ln_odds(i));
    }
  }

  // A share below the normal range is 1 / (1 + e^d) = e^-d, for d = ln(Y / X): carried, it is handed over
  // as -d.
  T carried(T share, T ln_odds) const {
    return carried_logs.on && share < kSmallestNormal<T> ? -ln_odds : share;
  }

  // The odds Y / X are known from the logarithms, however small X and Y are. Where they overflow, the share
  // comes from their reciprocal.
  void judge_by_odds(Pairs<T>& batch, T* uniforms) const {
    const int n = batch.count;
    T *xs = batch.u, *ys = batch.v, *odds = uniforms, ln_odds[kBatch];
    kBlockMath<T>.ln(2 * n, uniforms, uniforms);
    split_pairs(n, uniforms, xs, ys);
    tabulate(n, ln_odds, {xs, ys}, [*this](auto ln_u, auto ln_v) { return (ln_v * (p / q) - ln_u) / p; });
    update_pairs(n, uniforms, [*this](auto ln_u, auto ln_v) { return std::pair(ln_u / p, ln_v / q); });
    kBlockMath<T>.exp(2 * n, uniforms, uniforms);
    split_pairs(n, uniforms, xs, ys);
    kBlockMath<T>.exp(n, ln_odds, odds);
    update(n, odds, {xs, ys},
           [](auto ratio, auto x, auto y) { return accept_if(x + y <= 1, 1 / (1 + ratio)); });
    FewPairs<T> overflowed;
    for (int i = 0; i < n; ++i)
      if (odds[i] == 0) overflowed.add(i, -ln_odds[i]);
    overflowed.exp(kBlockMath<T>);
    for (int k = 0; k < overflowed.count; ++k) {
      const int i = overflowed.place[k];
      odds[i] = share_of_first(ln_odds[i], overflowed.value[k]);
    }
    for (int i = 0; i < n; ++i)
      if (odds[i] >= 0) odds[i] = carried(odds[i], ln_odds[i]);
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

  // The logarithms of all the uniforms of a batch, pairs side by side, come from one call in place.
  void judge(Pairs<T>& batch, T* uniforms) const {
    const int n = batch.count;
    T* candidates = uniforms;
    T ln_ws[kBatch], ws[kBatch], ln_sums[kBatch];
    tabulate(n, ln_ws, {batch.u}, [](auto u) { return 1 - u; });
    math.ln(2 * n, uniforms, uniforms);
    math.ln(n, ln_ws, ln_ws);
    split_pairs(n, uniforms, batch.u, batch.v);
    update(n, ln_ws, {batch.u}, [*this](auto ln_rest, auto ln_u) { return (ln_u - ln_rest) * lambda; });
    math.exp(n, ln_ws, ws);
    tabulate(n, ln_sums, {ws}, [*this](auto w) { return w * p + q; });
    math.ln(n, ln_sums, ln_sums);

    const auto verdict = [*this](auto w, auto ln_w, auto ln_sum, auto ln_u, auto ln_v) {
      const auto excess = (ln_w * gamma - (ln_sum * alpha + ((ln_u + ln_u) + ln_v))) + delta;
      return accept_if(excess >= 0, (w * p) / (w * p + q));
    };
    tabulate(n, candidates, {ws, ln_ws, ln_sums, batch.u, batch.v}, verdict);
  }
};

// Where the powers' logarithms are carried, the exponential takes a block at a time, with the block's
// logarithms kept beside it; its reports still count from the start of r.
template <class T>
int power_of_uniform(RudStreamState* stream, int n, T* r, T shape, LogCarrier<T> carried_logs) {
  constexpr VectorMath<T> kMath = kBlockMath<T>.even_when_empty();
  const int status = draw_uniform(stream, n, r);
  if (status < 0) return status;
  if (!carried_logs.on || n == 0) {
    kMath.exp_of_scaled_ln(n, r, 1 / shape, r);
    return status;
  }
  kMath.ln(n, r, r);
  scale(n, r, 1 / shape);
  const vm::IndicesFrom indices(r);
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    T ln_xs[kBlock];
    std::copy_n(r + first, count, ln_xs);
    kMath.exp(count, r + first, r + first);
    carried_logs.hand_over(count, r + first, ln_xs);
    return status;
  });
}

// 1 - u^(1/shape) without the cancellation, which for a large shape would leave few distinct values.
template <class T>
int complement_of_power(RudStreamState* stream, int n, T* r, T shape) {
  const int status = draw_uniform(stream, n, r);
  if (status < 0) return status;
  constexpr VectorMath<T> kMath = kBlockMath<T>.even_when_empty();
  kMath.ln(n, r, r);
  scale(n, r, 1 / shape);
  kMath.expm1(n, r, r);
  scale(n, r, T{-1});
  return status;
}

// X / (X + Y) for gamma variates of shapes p and q: slow, but sound for shapes of any size.
//
// Below the shape 0.6 X can fall far below the normal range, where a scale above 1 would bring back what it
// has lost: at p = 0.001 and q = 3e12 almost half the shares are 0. Where shares are carried, X is drawn
// times 2^1000, which is exact wherever X is normal and elsewhere formed from its logarithm. Such an X is at
// most 1 in the head of its hat and at most -ln v - y in the tail, below 744.5 + 36.8 - ln p < 2^11, so the
// lift cannot overflow. A share below the normal range has X below 2^-1022 (X + Y), and its logarithm is
// ln X - ln Y. Float shapes this large are drawn in double.
template <class T>
int share_of_gammas(RudStreamState* stream, int n, T* r, T p, T q, LogCarrier<T> carried_logs) {
  const bool lifts = std::is_same_v<T, double> && carried_logs.on && p < T(0.6);
  const T lift = lifts ? by_precision<T>(1.0f, 0x1p1000) : T(1);
  constexpr T kLnLift = by_precision<T>(0.0f, 1000 * std::numbers::ln2);
  int status = QOX_RNG_OK;
  for (int i = 0; i < n; ++i) {
    T lifted_x, y;
    status = gamma(QOX_RNG_METHOD_DEFAULT, stream, 1, &lifted_x, p, 0, lift);
    if (status >= 0) status = gamma(QOX_RNG_METHOD_DEFAULT, stream, 1, &y, q, 0, 1);
    if (status < 0) {
      carried_logs.raise(i, r);
      return status;
    }
    const T share = 1 / (1 + y / (lifted_x / lift));  // x + y could overflow
    r[i] = lifts && share < kSmallestNormal<T>
               ? (kAccurateMath<T>.ln(lifted_x) - kLnLift) - kAccurateMath<T>.ln(y)
               : share;
  }
  return status;
}

// If one shape is above 1 and the other below, p must be the smaller. Methods that carry logarithms take
// their exponentials from `math`, as the carrier does.
template <class T>
int standard_beta(VectorMath<T> math, RudStreamState* stream, int n, T* r, T p, T q,
                  LogCarrier<T> carried_logs = {}) {
  constexpr T kLargestRejectionSum = 0x1p40;  // beyond it even double has too few bits for the tests
  const auto reject_with = [=](const auto& method) { return draw_by_rejection<T>(stream, n, r, method); };
  if (q == 1) return power_of_uniform(stream, n, r, p, carried_logs);
  if (p == 1) return complement_of_power(stream, n, r, q);
  if (p + q > kLargestRejectionSum) return share_of_gammas(stream, n, r, p, q, carried_logs);
  if (p > 1) return reject_with(ChengMethod<T>{math, p, q});

  const JohnkMethod<T> johnk{p, q, carried_logs};
  if (johnk.is_faster()) return reject_with(johnk);
  auto switching =
      q > 1 ? SwitchingMethod<T>::for_q_above_one(math, p, q) : SwitchingMethod<T>::for_both_below_one(p, q);
  switching.carried_logs = carried_logs;
  return switching.is_sound() ? reject_with(switching) : reject_with(johnk);
}

template <class T>
struct Beta {
  T p, q, a, beta;

  bool is_large() const { return p + q > by_precision<T>(0x1p10f, 0x1p17); }

  // The tests of Cheng's and of the switching method multiply logarithms by the shapes, and so their errors.
  bool needs_more_bits() const { return p != 1 && q != 1 && is_large(); }

  // Whether to draw 1 - X, a variate with the shapes exchanged.
  bool is_mirrored() const { return (p == 1 && !is_large()) || (p > 1 && q < 1); }

  // Where X falls below the normal range, a scale above 1 brings back bits that X has lost, and so X is
  // carried as its logarithm. A mirrored X near 0 is 1 less a variate near 1, with the bits that it has.
  int draw_unclamped(VectorMath<T> math, RudStreamState* stream, int n, T* r) const {
    if (p != 1 && q != 1 && (is_nan(p) || is_nan(q))) return draw_uniform(stream, n, r, a, beta + a);
    const LogCarrier<T> carried_logs{.on = beta > 1 && !is_mirrored(), .math = math};
    const int status = is_mirrored() ? standard_beta(math, stream, n, r, q, p)
                                     : standard_beta(math, stream, n, r, p, q, carried_logs);
    if (status < 0) return status;
    if (is_mirrored()) update(n, r, [](auto x) { return 1 - x; });
    scale_carried(QOX_RNG_METHOD_DEFAULT, n, r, beta, a, carried_logs);  // the accurate flag's clamp follows
    return status;
  }

  int draw(int method, VectorMath<T> math, RudStreamState* stream, int n, T* r) const {
    const CallbackScope callback(replace_ln_of_zero<T>);
    const int status = draw_unclamped(math, stream, n, r);
    if (status >= 0 && is_accurate(method)) clamp_between(n, r, a, beta + a);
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
    if (status >= 0) tabulate(count, r + first, {wide}, [](F64x2 x) { return narrow(x); });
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
