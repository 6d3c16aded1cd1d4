// Negative binomial variates: by inversion for small modes, else by rejection, and where that has no sound
// hat as a mixture of Poisson distributions.
#include <cstddef>

#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/negative_binomial_hat.hpp"
#include "statistics/distributions/poisson.hpp"
#include "statistics/distributions/setup_chunk.hpp"
#include "statistics/distributions/table_inversion.hpp"

namespace qox::rng {
namespace {

constexpr double kSmallestRejectionMode = 100;
constexpr double kSmallestDoubleMean = 0x1p30 / 100;  // whatever the mode
// Each draw of uniforms serves up to 2048 variates of the table or a batch of 1024 candidate pairs of a hat.
constexpr int kUniformsPerDraw = 2048, kPairsPerDraw = 1024;

// A float candidate from 2^23 on has no bit below the unit: it rounds to an even number as often as to the
// odd one beside it when it lies halfway, and more variates are even than should be (at a = 50, p = 6e-6,
// a mean of 8.3e6, a chi-square test of k mod 8 fails outright). Float serves only the hats whose mass lies
// below, up to ten standard deviations above the mean.
bool fits_float(const NegativeBinomial& f) {
  constexpr double kWholeNumbersInFloat = 0x1p23;
  return f.mean() + 10 * scalar::sqrt(f.mean() / f.p) < kWholeNumbersInFloat;
}

struct NegativeBinomialTable {
  static constexpr int kEntriesFromMode = 64;
  double sums[164];

  static int pivot(const NegativeBinomial& f) {
    return f.real_mode() > 0 ? static_cast<int>(f.real_mode()) : 0;
  }
  static double next_mass(const NegativeBinomial& f, double mass, int k) {
    return (f.growth_from(k - 1) * mass) / k;
  }

  void build(const NegativeBinomial& f, double first_mass) {
    double mass = sums[0] = first_mass;
    for (int k = 1; k < pivot(f) + kEntriesFromMode; ++k) {
      mass = next_mass(f, mass, k);
      sums[k] = sums[k - 1] + mass;
    }
  }

  int draw(RudStreamState* stream, int n, int32_t* r, const NegativeBinomial& f) const {
    return draw_by_inversion<kUniformsPerDraw>(stream, n, r,
                                               {sums, pivot(f) + kEntriesFromMode, pivot(f), INT32_MAX},
                                               [=](double mass, int k) { return next_mass(f, mass, k); });
  }
};

// The parameters also tell which form the set-up has. A new chunk's are zeros, which are no distribution's;
// zeros passed all the same build a set-up rather than take the empty one as built.
struct NegativeBinomialChunk {
  double a = 0, p = 0;
  union {
    NegativeBinomialTable table = {};
    HatSetup<float> float_hat;
    HatSetup<double> double_hat;
  };

  void refresh(auto& setup, const NegativeBinomial& f, const auto&... more) {
    if (a == f.a && p == f.p && (a != 0 || p != 0)) return;
    setup.build(f, more...);
    a = f.a;
    p = f.p;
  }
};
static_assert(sizeof(NegativeBinomialChunk) == 1328);
static_assert(offsetof(NegativeBinomialChunk, float_hat.left_tail) == 648 &&
              offsetof(NegativeBinomialChunk, double_hat.left_tail) == 1280);

// Each variate is Poisson, with a mean that is a gamma variate.
int draw_mixture(RudStreamState* stream, int n, int32_t* r, const NegativeBinomial& f) {
  constexpr double kLargestPoissonMean = 2e9;
  int status = QOX_RNG_OK;
  for (int i = 0; i < n; ++i) {
    double mean;
    status = gamma(QOX_RNG_METHOD_DEFAULT, stream, 1, &mean, f.a, 0, f.q / f.p);
    if (status >= 0) status = exact_poisson(stream, 1, r + i, std::min(kLargestPoissonMean, mean));
    if (status < 0) return status;
  }
  return status;
}

// In double the method works in double throughout, from double uniform numbers: x, y, vv and the squeeze
// rounded to float would give only even variates from 2^24 on, and float uniform numbers step by 2^-24,
// which at a = 100, p = 1e-7 (a mean of 1e9) moves the rectangle's x by 18 whole numbers at a time.
template <class T>
int draw_with_hat(RudStreamState* stream, int n, int32_t* r, const NegativeBinomial& f,
                  NegativeBinomialChunk& chunk, HatSetup<T>& setup) {
  const HatOutline outline(f, f.real_mode<T>());
  if (!outline.suits(f)) return draw_mixture(stream, n, r, f);
  const CallbackScope callback(replace_ln_of_zero<T>);
  chunk.refresh(setup, f, outline);
  return draw_by_rejection<T, kPairsPerDraw>(stream, n, r, HatMethod<T>(setup, f));
}

int negative_binomial(RudStreamState* stream, int n, int32_t* r, double a, double p) {
  auto* chunk = kept_setup<NegativeBinomialChunk>(stream, kNegativeBinomialChunk);
  if (!chunk) return QOX_RNG_ERROR_NO_MEMORY;
  const QuietScope quiet;
  const NegativeBinomial f{a, p};
  if (f.mean() >= kSmallestDoubleMean || f.real_mode() >= kSmallestRejectionMode) {
    if (f.mean() >= kSmallestDoubleMean || !fits_float(f))
      return draw_with_hat(stream, n, r, f, *chunk, chunk->double_hat);
    return draw_with_hat(stream, n, r, f, *chunk, chunk->float_hat);
  }
  // The first mass goes through the power's dispatch record on every call, whether the table is built or
  // kept, so a caller's kernel there sees the same calls whatever the stream holds.
  chunk->refresh(chunk->table, f, kAccurateMath<double>.powx(p, a));
  return chunk->table.draw(stream, n, r, f);
}

}  // namespace
}  // namespace qox::rng

int _rudiRngNegbinomial(int, RudStreamState* stream, int n, int32_t* r, double a, double p) {
  return qox::rng::negative_binomial(stream, n, r, a, p);
}
