// Binomial variates: by inversion for small means, else by the BTPE algorithm. Both count the rarer outcome.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/approximation.hpp"
#include "statistics/distributions/mass_ratios.hpp"
#include "statistics/distributions/scalar_math.hpp"
#include "statistics/distributions/setup_chunk.hpp"
#include "statistics/distributions/table_inversion.hpp"
#include "statistics/distributions/triangle_hat.hpp"

namespace qox::rng {
namespace {

constexpr double kSmallestRejectionMean = 30;
// In float a candidate is rounded to its binade's grid before it is truncated. Where the variates spread
// across a power of two 2^k the grid's step doubles there, and the count next to 2^k loses about 2^(k - 25)
// of its mass: 1.4% at 2^19, with 2^20 trials and p = 1/2, and 13% at 2^22, with 2^24 - 1 trials and p = 1/4.
// The rejection keeps to float, on which seeded sequences depend, up to 2^17 trials, where the loss is at
// most 2^-9 and 10^8 variates do not show it, and beyond runs in double precision.
constexpr int kMostFloatTrials = 1 << 17;
// The last test of the squeeze sets ln v against a sum of logarithms of ratios near 1, multiplied by the mode
// and by the trials. In float its rounding error grows as trials * 2^-24, to about 10^-3 at 2^14 trials, and
// biases the masses of the counts that it decides by as much: the sampling noise of a count of 10^6. Summed
// over those counts, squared and weighted by their masses, the bias lifts the expected chi-square z of 10^8
// variates against the binomial masses most where p' is a few hundredths: by 1.2 at 2^14 trials, 3.3 at
// 29000 and 26 at 2^16, and by 14 at 2^17 with p = 1/2. Below 2^14 the lift stays under 1.2: the worst found
// is 1.16, at 16383 trials and p = 0.0415, over 400 values of p at each of 10 trial counts from 14000 and 200
// at each of 16 from 6000; samples of 6 * 10^8 variates at seven of the worst agree. So from 2^14 trials the
// test is made in double; below, in float, on which seeded sequences depend.
constexpr int kFirstDoubleBoundTrials = 1 << 14;

struct Trials {
  int count;
  double p, q;  // p <= q

  double mean() const { return p * count; }
};

// The masses obey f(k) / f(k - 1) = a / k - s.
struct BinomialTable {
  static constexpr int kEntriesFromMean = 32;
  double a, s;
  double sums[62];

  double next_mass(double mass, int k) const { return mass * (a / k - s); }

  // Subtracting the tail sums from the total keeps the upper entries accurate.
  void build(Trials trials) {
    s = trials.p / trials.q;
    a = (trials.count + 1.0) * s;
    const int size = static_cast<int>(trials.mean()) + kEntriesFromMean;
    double tails[std::extent_v<decltype(sums)> + 1] = {kAccurateMath<double>.powx(trials.q, trials.count)};
    for (int k = 1; k < size; ++k) tails[k] = next_mass(tails[k - 1], k);
    for (int k = size - 2; k >= 0; --k) tails[k] += tails[k + 1];
    for (int k = 0; k < size; ++k) sums[k] = tails[0] - tails[k + 1];
  }

  int draw(RudStreamState* stream, int n, int32_t* r, Trials trials) const {
    const int pivot = static_cast<int>(trials.mean());
    const int last = std::min(pivot + kEntriesFromMean - 1, trials.count);
    return draw_by_inversion(stream, n, r, {sums, last + 1, pivot, trials.count},
                             [this](double mass, int k) { return next_mass(mass, k); });
  }
};

// The names are those of Kachitvichyanukul and Schmeiser, "Binomial random variate generation".
template <class T>
struct BtpeSetup {
  T npq, ffm, mode;
  T p1, p2, p3, p4;
  T p1_share, p2_share, p3_share;  // of p4
  T xm, xl, xr;
  T left_rate, right_rate, inverse_left_rate, inverse_right_rate;
  T c, inverse_c, inverse_p1, inverse_npq;
  T s;
  MassRatios<T, 32> ratios;

  void build(Trials trials) {
    const T q = static_cast<T>(1 - trials.p), mean = static_cast<T>(trials.mean());
    npq = mean * q;
    inverse_npq = 1 / npq;
    ffm = static_cast<T>(mean + trials.p);
    mode = truncated(ffm);
    s = static_cast<T>(trials.p / q);
    shape_hat(trials.p, q);
    sum_areas();

    const T a = static_cast<T>(trials.count + 1.0) * s;
    ratios.fill(
        mode, [&](T mass, T k) { return (mass * k) / (a - k * s); },
        [&](T mass, T k) { return mass * (a / (k + 1) - s); });
  }

 private:
  void shape_hat(double p, T q) {
    p1 = truncated(static_cast<T>(2.195 * scalar::sqrt(npq) - 4.6 * q)) + T{0.5};
    xm = mode + T{0.5};
    xl = xm - p1;
    xr = xm + p1;
    c = static_cast<T>(0.134 + 20.5 / (mode + 15.3));
    const auto rate = [](double slope) { return static_cast<T>(slope * (0.5 * slope + 1)); };
    left_rate = rate((ffm - xl) / (ffm - xl * p));
    right_rate = rate((xr - ffm) / (xr * q));
    inverse_left_rate = 1 / left_rate;
    inverse_right_rate = 1 / right_rate;
    inverse_c = 1 / c;
    inverse_p1 = 1 / p1;
  }

  void sum_areas() {
    p2 = static_cast<T>(p1 * (2.0 * c + 1));
    p3 = c * inverse_left_rate + p2;
    p4 = c * inverse_right_rate + p3;
    p1_share = (1 / p4) * p1;
    p2_share = (1 / p4) * p2;
    p3_share = (1 / p4) * p3;
  }
};

// What Stirling's formula leaves of ln x!, to five terms.
template <class T>
T stirling_correction(T x) {
  constexpr T kTerms[] = {T(1.0 / 12), T(-1.0 / 360), T(1.0 / 1260), T(-1.0 / 1680), T(1.0 / 1188)};
  return horner(1 / (x * x), kTerms) / x;
}

template <class T>
class Btpe {
 public:
  Btpe(const BtpeSetup<T>& setup, int trials)
      : setup_(setup),
        trials_(static_cast<T>(trials)),
        trials_plus_one_(static_cast<T>(trials + 1.0)),
        float_bound_(std::is_same_v<T, float> && trials < kFirstDoubleBoundTrials) {}

  void judge(const Pairs<T>& batch, T* candidates) const {
    const T p4 = setup_.p4, p1_share = setup_.p1_share, xm = setup_.xm;
    const auto variate = triangle_variates(setup_);
    tabulate(batch.count, candidates, {batch.u, batch.v},
             [=](auto u, auto v) { return accept_if(u <= p1_share, variate(u * p4, v)); });

    // A zero v goes to the logarithm with the rest of its tail, whose report of it reaches the caller's error
    // mode, and loses its point there.
    Pairs<T> sides = batch.between(p1_share, setup_.p2_share);
    Pairs<T> left = batch.between(setup_.p2_share, setup_.p3_share);
    Pairs<T> right = batch.between(setup_.p3_share, kInfinity<T>);
    for (Pairs<T>* region : {&sides, &left, &right}) scale(region->count, region->u, p4);
    shape_tails(setup_, left, right);

    const auto test = [this](T k, T height) { return is_accepted(k, height); };
    parallelogram_points(setup_, sides, [=](auto x) { return magnitude(xm - x); }).settle(candidates, test);
    left.settle(candidates, test);
    right.settle(candidates, test);
  }

 private:
  static constexpr T kExplicitDistance = 20;

  // A point that a tail has lost is a NaN, told by its bits: an ordered comparison would raise the invalid
  // flag.
  bool is_accepted(T k, T height) const {
    if (is_nan(k) || k < 0 || k > trials_) return false;
    const T distance = magnitude(k - setup_.mode);
    if (distance > kExplicitDistance && distance < T{0.5} * setup_.npq - 1)
      return passes_squeeze(k, distance, scalar::ln(height));

    const T s = setup_.s, a = trials_plus_one_ * s;
    const auto step_down = [=, this](T mass, T x) { return mass * x / ((trials_plus_one_ - x) * s); };
    const auto step_up = [=](T mass, T x) { return mass * (a / (x + 1) - s); };
    return setup_.ratios.covers(setup_.mode, k, height, step_down, step_up);
  }

  // ln f(k) / f(M) lies within `margin` of the normal approximation. The thirds and sixths are constants
  // rounded to nearest: a quotient here would be rounded the caller's way.
  bool passes_squeeze(T k, T distance, T ln_height) const {
    static constexpr T kThird = T(1.0 / 3), kSixth = T(1.0 / 6);
    const T scale = setup_.inverse_npq;
    const T margin =
        (((distance * kThird + T{0.625}) * distance + kSixth) * scale + T{0.5}) * (distance * scale);
    const T normal = distance * distance * T{-0.5} * scale;
    if (ln_height < normal - margin) return true;
    return !(ln_height > normal + margin) && below_mass_ratio(k, ln_height);
  }

  // f1 and x1 are the mode and k plus one, z and w the trials less each plus one. Stirling's formula would
  // subtract the last two corrections. Adding them raises the result by less than 0.01 in a test that few
  // candidates reach, and seeded sequences depend on it.
  template <class W>
  W ln_mass_ratio(T k) const {
    const W mode = setup_.mode, trials = trials_, x = k, xm = setup_.xm, s = setup_.s;
    const W f1 = mode + 1, z = trials + 1 - mode, h = trials + W{0.5} - mode, x1 = x + 1, w = trials - x + 1;
    return xm * scalar::ln(f1 * (1 / x1)) + (stirling_correction(f1) + stirling_correction(z)) +
           h * scalar::ln(z * (1 / w)) + (x - mode) * scalar::ln(w * (1 / x1) * s) + stirling_correction(x1) +
           stirling_correction(w);
  }

  bool below_mass_ratio(T k, T ln_height) const {
    return float_bound_ ? !(ln_height > ln_mass_ratio<T>(k)) : !(ln_height > ln_mass_ratio<double>(k));
  }

  const BtpeSetup<T>& setup_;
  T trials_, trials_plus_one_;
  bool float_bound_;
};

// The table's stamp is exact; the rejection set-up's is rounded to float, so that parameters that agree in
// float share it. Either stamp can then equal the other's, and the form is kept beside them. A new chunk's
// stamp is zero, and its form says that it holds no set-up.
struct BinomialChunk {
  enum Form : int32_t { kNone, kTable, kRejection };
  static constexpr size_t kFormAt = 524;  // in the room, past the end of either set-up

  double ntrial = 0, p = 0;
  union {
    std::byte room[528] = {};
    BinomialTable table;
    BtpeSetup<float> btpe;
  };

  Form form() const {
    Form form;
    std::memcpy(&form, room + kFormAt, sizeof form);
    return form;
  }
  void set_form(Form form) { std::memcpy(room + kFormAt, &form, sizeof form); }
};
static_assert(sizeof(BinomialTable) <= BinomialChunk::kFormAt &&
              sizeof(BtpeSetup<float>) <= BinomialChunk::kFormAt);
static_assert(sizeof(BinomialChunk) == 544 && offsetof(BinomialChunk, btpe.ratios) == 104);

int count_rarer_outcome(RudStreamState* stream, int n, int32_t* r, int ntrial, double p) {
  auto* chunk = kept_setup<BinomialChunk>(stream, kBinomialChunk);
  if (!chunk) return QOX_RNG_ERROR_NO_MEMORY;
  const Trials trials = p < 0.5 ? Trials{ntrial, p, 1 - p} : Trials{ntrial, 1 - p, p};
  const auto refresh = [&](auto& setup, BinomialChunk::Form form, double stamp_ntrial, double stamp_p) {
    if (chunk->form() == form && chunk->ntrial == stamp_ntrial && chunk->p == stamp_p) return;
    setup.build(trials);
    chunk->ntrial = stamp_ntrial;
    chunk->p = stamp_p;
    chunk->set_form(form);
  };

  if (trials.mean() < kSmallestRejectionMean) {
    refresh(chunk->table, BinomialChunk::kTable, ntrial, p);
    return chunk->table.draw(stream, n, r, trials);
  }
  if (ntrial <= kMostFloatTrials) {
    refresh(chunk->btpe, BinomialChunk::kRejection, static_cast<float>(ntrial), static_cast<float>(p));
    return draw_by_rejection<float>(stream, n, r, Btpe(chunk->btpe, ntrial));
  }
  BtpeSetup<double> setup;
  setup.build(trials);
  return draw_by_rejection<double>(stream, n, r, Btpe(setup, ntrial));
}

int binomial(RudStreamState* stream, int n, int32_t* r, int ntrial, double p) {
  if (ntrial == 0) {
    std::fill_n(r, n, 0);
    return QOX_RNG_OK;
  }
  const int status = count_rarer_outcome(stream, n, r, ntrial, p);
  if (status >= 0 && p >= 0.5) update(n, r, [=](I32x4 k) { return ntrial - k; });
  return status;
}

}  // namespace
}  // namespace qox::rng

int _rudiRngBinomial(int, RudStreamState* stream, int n, int32_t* r, int ntrial, double p) {
  return qox::rng::binomial(stream, n, r, ntrial, p);
}
