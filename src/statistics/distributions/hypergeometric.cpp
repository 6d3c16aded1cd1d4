// Hypergeometric variates: by inversion for small modes, else by the H2PE algorithm. Both work on the problem
// in which the sample and the marked class are each at most half of the population.
#include <utility>

#include "statistics/distributions/log_factorial.hpp"
#include "statistics/distributions/mass_ratios.hpp"
#include "statistics/distributions/pair_rejection.hpp"
#include "statistics/distributions/setup_chunk.hpp"
#include "statistics/distributions/table_inversion.hpp"

namespace qox::rng {
namespace {

constexpr int kSmallestRejectionMode = 40;

// Up to this population the first mass of the table, from four log-factorials, is within 1.4e-11 of the
// true one, apart from the truncation of their series for counts near 16, which costs up to 8e-10. From here
// on the rounding of terms near l ln l prevails and grows in proportion to l: 1e-10 at 3e4, 1e-8 at 3e6, 1e-5
// at 2e9.
constexpr int kLeastCancellingPopulation = 1 << 12;
// The rejection keeps to float, on which seeded sequences depend, while the mode plus 1/2 is a float, and
// beyond runs in double precision. From a mode of 2^23 on, the half-integers about which the squeeze expands
// ln f would be rounded, and samples of 10^8 variates fail a chi-square test; below, they pass wherever those
// of the double form do, once candidates are made whole in double (see `whole_sum`).
constexpr int kLargestFloatMode = (1 << 23) - 1;
// Each draw of uniforms serves up to 2048 variates of the table or a batch of 1024 candidate pairs.
constexpr int kUniformsPerDraw = 2048, kPairsPerDraw = 1024;

// f(x) is proportional to 1 / (x! (marked - x)! (sample - x)! (rest + x)!), from 0 to `largest`.
struct Urn {
  int population, sample, marked;
  int rest = population - marked - sample;
  int largest = std::min(sample, marked);

  template <class T>
  T mode() const {
    return truncated((static_cast<T>(marked + 1) * static_cast<T>(sample + 1)) /
                     static_cast<T>(population + 2.0));
  }

  // ln f(x) is a constant less this.
  double ln_factorials(int x) const { return sum_lfact({x, marked - x, sample - x, rest + x}, population); }
};

// ln f(0), with f normalised.
double ln_first_mass(const Urn& urn) {
  if (urn.population >= kLeastCancellingPopulation)
    return ln_none_marked(urn.population, urn.sample, urn.marked);
  return ln_factorial(urn.population - urn.marked) + ln_factorial(urn.population - urn.sample) +
         negated_ln_factorial(urn.rest) + negated_ln_factorial(urn.population);
}

// The parameters that a set-up was built for, before folding.
struct Stamp {
  double l = kQuietNan<double>, m = kQuietNan<double>, s = kQuietNan<double>;

  bool operator==(const Stamp&) const = default;
};

// In its chunk the record is followed by room for a sum for each value of the support.
struct HypergeometricTable {
  double size, mode;

  double* sums() { return reinterpret_cast<double*>(this + 1); }

  // Up to the mode the sums run from 0, and above it down from 1, so that both tails are accurate.
  void build(const Urn& urn) {
    constexpr double kNegligible = 0x1p-52;
    const int pivot = static_cast<int>(urn.mode<float>());
    double* entries = sums();
    double mass = entries[0] = kAccurateMath<double>.exp(ln_first_mass(urn));
    int last = 0;
    for (; last < urn.largest; ++last) {
      const double x = last;
      mass = (((urn.sample - x) * (urn.marked - x)) * mass) / ((urn.rest + 1 + x) * (x + 1));
      if (last >= pivot && mass < kNegligible) break;
      entries[last + 1] = last < pivot ? entries[last] + mass : mass;
    }
    double sum = 1;
    for (int x = last; x > pivot; --x) sum -= std::exchange(entries[x], sum);
    entries[last] = 1;
    size = last + 1;
    mode = pivot;
  }

  int draw(RudStreamState* stream, int n, int32_t* r) {
    const int entries = static_cast<int>(size);
    return draw_by_inversion<kUniformsPerDraw>(stream, n, r,
                                               {sums(), entries, static_cast<int>(mode), entries - 1},
                                               [](double, int) { return 0.0; });
  }
};

// The mass function in the working precision.
template <class T>
struct Masses {
  T sample, marked, rest, largest, mode;

  explicit Masses(const Urn& urn)
      : sample(static_cast<T>(urn.sample)),
        marked(static_cast<T>(urn.marked)),
        rest(static_cast<T>(urn.rest)),
        largest(static_cast<T>(urn.largest)),
        mode(urn.mode<T>()) {}

  T step_up(T mass, T x) const { return ((mass * (sample - x)) * (marked - x)) / ((rest + 1 + x) * (x + 1)); }
  T step_down(T mass, T x) const { return ((mass * x) * (rest + x)) / below_denominator(x); }
  T below_denominator(T x) const { return (sample + 1 - x) * (marked + 1 - x); }
};

// A rectangle from xl to xr and two exponential tails. The names are those of Kachitvichyanukul and
// Schmeiser, "Computer generation of hypergeometric random variates".
template <class T>
struct H2peSetup {
  T p1, p2, p3;
  T xl, xr;
  T centers[4];  // the arguments of the four factorials at the mode, plus 1/2
  T left_rate, right_rate, inverse_left_rate, inverse_right_rate;
  double ln_factorials_at_mode;
  MassRatios<T, 64> ratios;

  void build(const Urn& urn) {
    const Masses<T> f(urn);
    const T half_width = truncated(deviation(urn) * T{1.5});
    centers[0] = f.mode + T{0.5};
    centers[1] = f.marked + T{0.5} - f.mode;
    centers[2] = f.sample + T{0.5} - f.mode;
    centers[3] = centers[0] + f.rest;
    xl = f.mode - half_width;
    xr = centers[0] + (half_width + T{0.5});

    // The rates are negated before they are rounded to T, which a directed rounding rounds the other way.
    const auto rate = [](T ratio) { return static_cast<T>(-scalar::ln(double{ratio})); };
    left_rate = rate((xl * (xl + f.rest)) / f.below_denominator(xl));
    right_rate = rate(f.below_denominator(xr) / ((xr + f.rest) * xr));
    inverse_left_rate = 1 / left_rate;
    inverse_right_rate = 1 / right_rate;

    ln_factorials_at_mode = urn.ln_factorials(static_cast<int>(f.mode));
    const auto height = [&](T x) { return kAccurateMath<T>.exp(static_cast<T>(ln_mass_ratio(urn, x))); };
    p1 = 2 * (half_width + T{0.5});
    p2 = height(xl) * inverse_left_rate + p1;
    p3 = inverse_right_rate * height(xr - 1) + p2;

    ratios.fill(
        f.mode, [&](T mass, T x) { return (((f.rest + x) * x) * mass) / f.below_denominator(x); },
        [&](T mass, T x) { return f.step_up(mass, x); });
  }

  double ln_mass_ratio(const Urn& urn, T x) const {
    return ln_factorials_at_mode - urn.ln_factorials(static_cast<int>(x));
  }

 private:
  static T deviation(const Urn& urn) {
    const int l = urn.population;
    const T product = static_cast<T>(urn.marked) * static_cast<T>(l - urn.marked) *
                      static_cast<T>(l - urn.sample) * static_cast<T>(urn.sample);
    return static_cast<T>(scalar::sqrt(product / static_cast<T>(l - 1)) / l);
  }
};

template <class T>
class H2pe {
 public:
  H2pe(const H2peSetup<T>& setup, const Urn& urn) : setup_(setup), urn_(urn), f_(urn) {}

  void judge(Pairs<T>& batch, T* candidates) const {
    std::fill_n(candidates, batch.count, kRejected<T>);
    scale(batch.count, batch.u, setup_.p3);
    Pairs<T> middle = batch.between(-kInfinity<T>, setup_.p1);
    // A zero v goes to the logarithm with the rest of its tail, and loses its point there.
    Pairs<T> left = batch.between(setup_.p1, setup_.p2), right = batch.between(setup_.p2, kInfinity<T>);
    update(middle.count, middle.u,
           [xl = setup_.xl](auto u) { return whole_sum<Rounding::kTowardZero>(u, xl); });
    // A candidate in a tail is negative where it lies below 0, and infinite beyond the support.
    const auto whole_point = [last = f_.largest](auto offset, T start) {
      return whole_sum<Rounding::kDown>(offset, start, last);
    };
    shape_exponential_tail(left, Side::kLeft, setup_.p1, setup_.left_rate, setup_.xl,
                           setup_.inverse_left_rate, whole_point);
    shape_exponential_tail(right, Side::kRight, setup_.p2, setup_.right_rate, setup_.xr,
                           setup_.inverse_right_rate, whole_point);

    const auto in_support = [largest = f_.largest](auto x, auto) { return (x >= 0) & (x <= largest); };
    test(middle, candidates);
    test(left.where(in_support), candidates);
    test(right.where(in_support), candidates);
  }

 private:
  static constexpr int kWidestExplicitSupport = 16000;

  // The point offset + start made whole by `rounding`, or infinity where it lies beyond `last`, as from the
  // exact sum. A float sum is rounded to its binade's grid, whose step doubles at each power of two 2^k, and
  // 2^k would lose the share 2^(k - 25) of its mass, a sixteenth at 2^21. Rounding can carry the sum across a
  // whole number only onto it, so a float sum that is not whole gives the same; the others are taken in
  // double.
  template <Rounding rounding, Simd V>
  static V whole_sum(V offset, Lane<V> start, Lane<V> last = kInfinity<Lane<V>>) {
    const auto point = [=]<Simd W>(W sum) {
      const W whole = round_to_integral<rounding>(sum);
      if (last == kInfinity<Lane<V>>) return whole;
      return select(sum > Lane<W>{last}, broadcast<W>(kInfinity<Lane<W>>), whole);
    };
    if constexpr (kLanes<V> == 4) {
      const V sum = offset + start;
      if (!any(sum == round_to_integral<rounding>(sum))) return point(sum);
      return narrow(point(widen_low(offset) + double{start}), point(widen_high(offset) + double{start}));
    }
    return point(offset + start);
  }

  void test(const Pairs<T>& points, T* candidates) const {
    if (urn_.largest > kWidestExplicitSupport)
      return points.settle(candidates,
                           [this](T k, T height) { return passes_squeeze(k, scalar::ln(height)); });
    const auto step_down = [this](T mass, T x) { return f_.step_down(mass, x); };
    const auto step_up = [this](T mass, T x) { return f_.step_up(mass, x); };
    points.settle(candidates, [&](T k, T height) {
      return setup_.ratios.covers(f_.mode, k, height, step_down, step_up);
    });
  }

  // Bounds on ln f(k) / f(M) from Stirling's formula, with each ln(1 + z) between its cubic and that less
  // z^4 / (4 min(1, 1 + z)).
  bool passes_squeeze(T k, T ln_height) const {
    constexpr T kThird = T(1.0 / 3), kUpperSlack = T(0.0034), kLowerSlack = T(-0.0078);
    const auto over_least = [](T numerator, T z) { return numerator / (1 + std::min<T>(z, 0)); };
    const auto sum = [](const T* x) { return (x[1] + x[3]) + (x[0] + x[2]); };

    const T counts[] = {k + 1, f_.marked + 1 - k, f_.sample + 1 - k, k + 1 + f_.rest};
    const T g = (counts[2] * counts[1]) / (counts[0] * counts[3]) - 1;
    const T g_cubic = (g * T{-0.5} + 1 + g * g * kThird) * g;
    const T g_remainder = over_least(((g * g) * (g * g)) * T{0.25}, g);

    const T distance = k - f_.mode, shifts[] = {-distance, distance, distance, -distance};
    T cubics[4], remainders[4];
    for (int i = 0; i < 4; ++i) {
      const T z = shifts[i] / counts[i], center = setup_.centers[i];
      cubics[i] = ((z * kThird - T{0.5}) * z + 1) * (center * z);
      remainders[i] = over_least(center * ((z * z) * (z * z)), z);
    }

    const T upper = (g_remainder - g_cubic) * f_.mode + (sum(cubics) + k * g_cubic + kUpperSlack);
    if (ln_height > upper) return false;
    const T lower = ((kLowerSlack - (k + f_.mode) * g_remainder) + upper) + T{-0.25} * sum(remainders);
    return ln_height < lower || !(ln_height > setup_.ln_mass_ratio(urn_, k));
  }

  const H2peSetup<T>& setup_;
  Urn urn_;
  Masses<T> f_;
};

template <class Setup>
struct HypergeometricChunk {
  Stamp stamp;
  Setup setup;
};
static_assert(sizeof(HypergeometricChunk<HypergeometricTable>) == 40);
static_assert(sizeof(HypergeometricChunk<H2peSetup<float>>) == 600);

// The stream's set-up for these parameters, with `extra` bytes after it; null if memory runs out.
template <class Setup>
Setup* setup_for(RudStreamState* stream, Stamp stamp, const Urn& urn, size_t extra = 0) {
  using Record = HypergeometricChunk<Setup>;
  auto* chunk = kept_setup<Record>(stream, kHypergeometricChunk, sizeof(Record) + extra);
  if (!chunk) return nullptr;
  if (chunk->stamp != stamp) {
    std::memset(&chunk->setup, 0, sizeof(Setup) + extra);
    chunk->setup.build(urn);
    chunk->stamp = stamp;
  }
  return &chunk->setup;
}

int draw_folded(RudStreamState* stream, int n, int32_t* r, Stamp stamp, const Urn& urn) {
  if (urn.largest == 0) {
    std::fill_n(r, n, 0);
    return QOX_RNG_OK;
  }
  const float mode = urn.mode<float>();
  if (mode < kSmallestRejectionMode) {
    auto* table = setup_for<HypergeometricTable>(stream, stamp, urn, (urn.largest + 1) * sizeof(double));
    return table ? table->draw(stream, n, r) : QOX_RNG_ERROR_NO_MEMORY;
  }
  if (mode <= kLargestFloatMode) {
    const auto* setup = setup_for<H2peSetup<float>>(stream, stamp, urn);
    return setup ? draw_by_rejection<float, kPairsPerDraw>(stream, n, r, H2pe(*setup, urn))
                 : QOX_RNG_ERROR_NO_MEMORY;
  }
  H2peSetup<double> setup;
  setup.build(urn);
  return draw_by_rejection<double, kPairsPerDraw>(stream, n, r, H2pe(setup, urn));
}

int hypergeometric(RudStreamState* stream, int n, int32_t* r, int l, int s, int m) {
  const Shelter shelter(replace_ln_of_zero<float>);
  const Stamp stamp{static_cast<double>(l), static_cast<double>(m), static_cast<double>(s)};
  const Urn urn{l, std::min(s, l - s), std::min(m, l - m)};
  const int status = draw_folded(stream, n, r, stamp, urn);
  if (status < 0) return status;

  // Undo the exchange of marked with unmarked items, then that of the sample with the items left behind.
  if (m > l - m) update(n, r, [&](I32x4 k) { return urn.sample - k; });
  if (s >= l - s) update(n, r, [=](I32x4 k) { return m - k; });
  return status;
}

}  // namespace
}  // namespace qox::rng

int _rudiRngHypergeometric(int, RudStreamState* stream, int n, int32_t* r, int l, int s, int m) {
  return qox::rng::hypergeometric(stream, n, r, l, s, m);
}
