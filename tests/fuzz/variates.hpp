// Draws from a distribution of the input's choice, with parameters anywhere in its domain.
#pragma once

#include <numeric>

#include <qox/random.h>

#include "common/floating_point.hpp"
#include "fuzz/input.hpp"

namespace qox::fuzz {

// Stands between a generator and the distributions for a scope. It ends a method that rejects for ever, and
// can put the ends of the interval, which come too seldom to wait for, among the first uniform numbers.
class Meter {
 public:
  static constexpr int kExhausted = QOX_RNG_ERROR_SEQUENCE_EXHAUSTED;

  // Bit i of `lowest` or `highest` replaces number i.
  Meter(const RudStreamState* stream, int64_t budget, uint16_t lowest = 0, uint16_t highest = 0)
      : budget_(budget), lowest_(lowest), highest_(highest) {
    int row, member;
    RudBrngProperties* const table = __rudGetBrngBaseOffset(stream->brng, &row, &member);
    row_ = &table[row];
    original_ = *row_;
    row_->sGenerate = generate<float>;
    row_->dGenerate = generate<double>;
    active_ = this;
  }
  Meter(const Meter&) = delete;
  ~Meter() { *row_ = original_; }

 private:
  template <class T>
  static int generate(RudStreamState* stream, int n, T* r, T a, T b) {
    Meter& meter = *active_;
    if ((meter.budget_ -= n) < 0) return kExhausted;
    const int status =
        by_precision<T>(meter.original_.sGenerate, meter.original_.dGenerate)(stream, n, r, a, b);
    for (int i = 0; i < n && (meter.lowest_ | meter.highest_); ++i, meter.lowest_ /= 2, meter.highest_ /= 2) {
      if (meter.lowest_ & 1) r[i] = a;
      if (meter.highest_ & 1) r[i] = b;
    }
    return status;
  }

  static inline Meter* active_;
  RudBrngProperties* row_;
  RudBrngProperties original_;
  int64_t budget_;
  uint16_t lowest_, highest_;
};

class Variates {
 public:
  static constexpr int kLongestRequest = 2100;  // more than two of the methods' blocks

  Variates(Input& input, RudStreamState* stream)
      : input_(input),
        stream_(stream),
        n_(input.count(12, kLongestRequest)),
        method_(input.below(3) | (input.flag() ? QOX_RNG_ACCURATE : 0)) {}

  int draw() {
    switch (input_.below(3)) {
      case 0: return discrete();
      case 1: return continuous<double>();
      default: return continuous<float>();
    }
  }

  // False after integers that the distribution cannot take.
  bool in_support() const { return in_support_; }

 private:
  template <class T>
  T finite() {
    const T value = input_.real<T>();
    return std::isfinite(value) ? value : 0;
  }
  template <class T>
  T positive() {
    const T value = std::abs(finite<T>());
    return value > 0 ? value : 1;
  }
  double fraction() {
    const double value = positive<double>();
    return value < 1 ? value : value > 1 ? std::min(1 / value, 1 - 0x1p-53) : 0.5;
  }
  double probability() { return input_.rarely() ? input_.flag() : fraction(); }
  int up_to(int most) {
    const int64_t value = input_.below(input_.pick({1 << 8, 1 << 16, INT32_MAX})) % (int64_t{most} + 1);
    return input_.rarely() ? most - value : value;
  }

  template <class T>
  int continuous() {
    const Array<T> r(n_);
    const T a = finite<T>(), scale = positive<T>(), shape = positive<T>();
    const auto call = [&](auto single, auto twin, auto... parameters) {
      return by_precision<T>(single, twin)(method_, stream_, n_, r.data(), parameters...);
    };
    switch (input_.below(13)) {
      case 0: {
        // Ends of both signs can lie further apart than the largest number.
        const T b = a < 0 ? scale : is_finite(a + scale) ? a + scale : std::numeric_limits<T>::max();
        return uniform<T>(r, a, b);
      }
      case 1: return call(_rudsRngGaussian, _ruddRngGaussian, a, scale);
      case 2: return call(_rudsRngExponential, _ruddRngExponential, a, scale);
      case 3: return call(_rudsRngLaplace, _ruddRngLaplace, a, scale);
      case 4: return call(_rudsRngGumbel, _ruddRngGumbel, a, scale);
      case 5: return call(_rudsRngCauchy, _ruddRngCauchy, a, scale);
      case 6: return call(_rudsRngRayleigh, _ruddRngRayleigh, a, scale);
      case 7: return call(_rudsRngWeibull, _ruddRngWeibull, shape, a, scale);
      case 8: return call(_rudsRngLognormal, _ruddRngLognormal, finite<T>(), shape, a, scale);
      case 9: return call(_rudsRngGamma, _ruddRngGamma, shape, a, scale);
      case 10: return call(_rudsRngChiSquare, _ruddRngChiSquare, 1 + up_to(INT32_MAX - 1));
      case 11: return call(_rudsRngBeta, _ruddRngBeta, shape, positive<T>(), a, scale);
      default: return normal_vectors<T>();
    }
  }

  // On any finite interval, however wide. Narrower than 2^-958 (2^-94 in float) the rules' steps are
  // subnormal and round too coarsely to keep every number inside, so only wider intervals are held to it.
  template <class T>
  int uniform(const Array<T>& r, T a, T b) {
    const int status =
        by_precision<T>(_rudsRngUniform, _ruddRngUniform)(method_, stream_, n_, r.data(), a, b);
    const bool is_wide = b - a >= by_precision<T>(0x1p-94f, 0x1p-958);
    in_support_ = status < 0 || !is_wide || std::ranges::all_of(r, [&](T x) { return a <= x && x <= b; });
    return status;
  }

  template <class T>
  int normal_vectors() {
    const int d = 1 + input_.below(12), storage = input_.below(3);
    const int factor_sizes[] = {d * d, d * (d + 1) / 2, d};
    const auto mean = input_.reals<T>(d, Pattern::kScattered);
    const auto factor = input_.reals<T>(factor_sizes[storage], Pattern::kScattered);
    const Array<T> r(n_ * d);
    return by_precision<T>(_rudsRngGaussianMV, _ruddRngGaussianMV)(method_, stream_, n_, r.data(), d, storage,
                                                                   mean.data(), factor.data());
  }

  int integers(int lowest, int highest, auto distribution, auto... parameters) {
    const Array<int32_t> r(n_);
    const int status = distribution(method_, stream_, n_, r.data(), parameters...);
    in_support_ = status < 0 || std::ranges::all_of(r, [&](int k) { return lowest <= k && k <= highest; });
    return status;
  }

  int discrete() {
    const int size = up_to(INT32_MAX);
    switch (input_.below(9)) {
      case 0: return integers(0, size, _rudiRngBinomial, size, probability());
      case 1: {
        const int sample = up_to(size), marked = up_to(size);
        return integers(std::max(sample - (size - marked), 0), std::min(sample, marked),
                        _rudiRngHypergeometric, size, sample, marked);
      }
      case 2: return integers(0, INT32_MAX, _rudiRngPoisson, size + positive<double>());
      case 3: {
        constexpr double kLargestMean = 2e9;  // the variates must fit their type
        const auto means = input_.reals<double>(n_, Pattern::kScattered);
        for (double& mean : means) mean = std::fmin(mean, kLargestMean);
        return integers(0, INT32_MAX, _rudiRngPoissonV, means.data());
      }
      case 4: {
        const double successes = size + positive<double>(), p = fraction();
        n_ = negative_binomial_count(successes, p);
        return integers(0, INT32_MAX, _rudiRngNegbinomial, successes, p);
      }
      case 5: return integers(0, INT32_MAX, _rudiRngGeometric, fraction());
      case 6: return integers(0, 1, _rudiRngBernoulli, probability());
      case 7: {
        const int lowest = -1 - up_to(INT32_MAX);
        return integers(lowest, size - 1, _rudiRngUniform, lowest, size);
      }
      default: return multinomial(size);
    }
  }

  // For each 2048 variates the negative binomial's table walks as far as the largest of them, about the
  // count times the mean where a is small, and up to 2^31 for one variate far out. Where that mean is large
  // the count is cut, so that the regime stays within the time limit and is still tried at its largest means.
  int negative_binomial_count(double a, double p) const {
    constexpr double kLongestWalk = 0x1p24;
    const double q = 1 - p, mean = a * q / p, mode = a > 1 ? (a - 1) * q / p : 0;
    const bool by_table = mode < 100 && mean < 0x1p30 / 100;
    if (!by_table || mean * n_ <= kLongestWalk) return n_;
    return std::max(1, static_cast<int>(kLongestWalk / mean));
  }

  int multinomial(int trials) {
    const int k = input_.below(8);
    n_ %= 5;  // a row can take as many uniform numbers as the root of its trials, several times over
    const auto p = input_.reals<double>(k, Pattern::kUnitInterval);
    const double total = input_.rarely() ? 1 : std::accumulate(p.begin(), p.end(), 0.0);
    for (double& share : p) share /= total;
    const Array<int32_t> r(n_ * k);
    const int status = _rudiRngMultinomial(method_, stream_, n_, r.data(), trials, k, p.data());
    // Where p sums below 1, a trial whose uniform number lies past the sum, or is 0, counts in no category,
    // so the rows may hold fewer trials than asked for; never more.
    const int64_t counted = std::accumulate(r.begin(), r.end(), int64_t{0}), asked = int64_t{n_} * trials;
    const bool may_fall_short = std::accumulate(p.begin(), p.end(), 0.0) < 1;
    in_support_ = status < 0 || ((counted == asked || (may_fall_short && counted < asked)) &&
                                 std::ranges::all_of(r, [](int count) { return count >= 0; }));
    return status;
  }

  Input& input_;
  RudStreamState* stream_;
  int n_, method_;
  bool in_support_ = true;
};

}  // namespace qox::fuzz
