// Batches of 4096 double or integer variates from MT19937, beside GSL and libstdc++ on theirs.
#define HAVE_INLINE  // for gsl_rng_uniform
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <memory>
#include <random>
#include <sstream>

#include <qox/random.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times one batch of random variates per run for a range of distributions. Each row joins a
// closure over our generator stream with closures over the peers' generators, set to the same
// distribution. Generators are made when the row is built and carry on from run to run, so
// creating and seeding them is not timed. Results go to static arrays, one per element type, which
// contenders of the same type overwrite in turn.
constexpr int kBatch = 4096;
constexpr int kComponents = 4;  // of a vector variate

// Scalar rows fill the first 4096 elements; vector rows fill all 16384, four for each variate.
template <class T>
alignas(64) T results[kBatch * kComponents];

// Keeps the peers' results, which nothing reads, from being optimised away.
void keep(void* array) { asm volatile("" : : "r"(array) : "memory"); }

// type_identity_t keeps the trailing arguments out of deduction, so the types come from the
// distribution's own signature. A literal 0 or 1 is then converted to the type the routine takes,
// where deducing int from it would clash with a double parameter. Pointer arguments are kept as
// pointers, so their arrays must outlive the closure.
template <class T, class... Parameters>
std::function<void()> ours(int (*distribution)(int, RudStreamState*, int, T*, Parameters...), int method,
                           std::type_identity_t<Parameters>... parameters) {
  RudStreamState* state;
  __rudNewStreamEx(&state, QOX_BRNG_MT19937, 0, nullptr);
  // std::function needs a closure that can be copied, so copies share the stream and the last one
  // deletes it. The deleter is wrapped in a lambda because __rudDeleteStream takes the address of
  // the pointer.
  const std::shared_ptr<RudStreamState> stream(state, [](RudStreamState* s) { __rudDeleteStream(&s); });
  return [=] { distribution(method, stream.get(), kBatch, results<T>, parameters...); };
}

// draw(generator, i) makes variate i.
Contender gsl_loop(auto draw) {
  // Copies of this closure share one generator and continue one sequence.
  return {"GSL", [=, generator = std::shared_ptr<gsl_rng>(gsl_rng_alloc(gsl_rng_mt19937), gsl_rng_free)] {
            for (int i = 0; i < kBatch; ++i) draw(generator.get(), i);
          }};
}

Contender gsl(auto distribution, auto... parameters) {
  return gsl_loop([=](gsl_rng* generator, int i) {
    // The type GSL returns picks the array: unsigned counts from gsl_ran_poisson go to
    // results<unsigned>. Calling keep on each variate forces each store to be made.
    auto x = distribution(generator, parameters...);
    results<decltype(x)>[i] = x;
    keep(results<decltype(x)>);
  });
}

template <class Distribution>
Contender standard(Distribution distribution) {
  // The engine and the distribution live in the closure and change with each draw, so it must be
  // mutable. Unlike in gsl_loop, a copy carries its own state and goes its own way from there.
  return {"libstdc++", [=, engine = std::mt19937()]() mutable {
            auto* r = results<typename Distribution::result_type>;
            for (int i = 0; i < kBatch; ++i) r[i] = distribution(engine);
            keep(r);
          }};
}

// An item is one variate, which in the vector rows means a whole vector.
void row(std::string name, std::function<void()> our_batch, std::vector<Contender> peers, double goal = 1) {
  compare({name, kBatch, our_batch, peers, goal});
}

std::string named(const char* name, auto... parameters) {
  std::ostringstream text;
  ((text << name), ..., (text << ' ' << parameters));
  return text.str();
}

void add_closed_forms() {
  const std::vector normal_peers = {gsl(gsl_ran_gaussian_ziggurat, 1), standard(std::normal_distribution())};
  // The lambda calls gsl_rng_uniform directly, so the inline definition can be used.
  row("Uniform", ours(_ruddRngUniform, 0, 0, 1),
      {gsl([](gsl_rng* g) { return gsl_rng_uniform(g); }), standard(std::uniform_real_distribution())});
  row("Gaussian, Box-Muller", ours(_ruddRngGaussian, 0, 0, 1), normal_peers, 0);
  row("Gaussian, Box-Muller2", ours(_ruddRngGaussian, 1, 0, 1), normal_peers, 0);
  row("Gaussian, inversion", ours(_ruddRngGaussian, 2, 0, 1), normal_peers, 2);
  // The float batch is set against the same peers, which still draw doubles.
  row("Gaussian, inversion, float", ours(_rudsRngGaussian, 2, 0, 1), normal_peers, 2);
  row("Exponential", ours(_ruddRngExponential, 0, 0, 1),
      {gsl(gsl_ran_exponential, 1), standard(std::exponential_distribution())});
  row("Laplace", ours(_ruddRngLaplace, 0, 0, 1), {gsl(gsl_ran_laplace, 1)});
  row("Gumbel", ours(_ruddRngGumbel, 0, 0, 1),
      {gsl(gsl_ran_gumbel1, 1, 1), standard(std::extreme_value_distribution())});
  row("Cauchy", ours(_ruddRngCauchy, 0, 0, 1),
      {gsl(gsl_ran_cauchy, 1), standard(std::cauchy_distribution())});
  row("Rayleigh", ours(_ruddRngRayleigh, 0, 0, 1), {gsl(gsl_ran_rayleigh, 1)});
  // GSL takes the scale before the shape, the standard library the shape first with a scale of 1
  // by default.
  row("Weibull", ours(_ruddRngWeibull, 0, 2.5, 0, 1),
      {gsl(gsl_ran_weibull, 1, 2.5), standard(std::weibull_distribution(2.5))});
  row("Lognormal", ours(_ruddRngLognormal, 1, 0, 1, 0, 1),
      {gsl(gsl_ran_lognormal, 0, 1), standard(std::lognormal_distribution())});
}

void add_gamma_family() {
  // Shapes on both sides of 1, since gamma samplers commonly treat a shape below 1 separately.
  for (const double alpha : {0.3, 0.8, 4.5})
    row(named("Gamma", alpha), ours(_ruddRngGamma, 0, alpha, 0, 1),
        {gsl(gsl_ran_gamma, alpha, 1), standard(std::gamma_distribution(alpha))});
  for (const int nu : {3, 6, 21})
    row(named("ChiSquare", nu), ours(_ruddRngChiSquare, 0, nu),
        {gsl(gsl_ran_chisq, nu), standard(std::chi_squared_distribution<double>(nu))});
  // The first pair fixes the element type, so the braced ones after it convert to pairs of
  // doubles. The standard library has no beta distribution, so GSL is the only peer.
  for (const auto& [p, q] : {std::pair(0.3, 0.5), {0.8, 0.9}, {0.5, 3}, {2, 5}})
    row(named("Beta", p, q), ours(_ruddRngBeta, 0, p, q, 0, 1), {gsl(gsl_ran_beta, p, q)});
}

void add_discrete() {
  // The standard bounds are inclusive, so 999 gives the same thousand values as GSL's 0 to 999.
  row("Uniform integers", ours(_rudiRngUniform, 0, 0, 1000),
      {gsl(gsl_rng_uniform_int, 1000), standard(std::uniform_int_distribution(0, 999))});
  row("Uniform words", ours(_rudiRngUniformBits32, 0),
      {gsl(gsl_rng_get), standard(std::uniform_int_distribution<uint32_t>())});
  row("Bernoulli", ours(_rudiRngBernoulli, 0, 0.3),
      {gsl(gsl_ran_bernoulli, 0.3), standard(std::bernoulli_distribution(0.3))});
  // GSL counts the trials up to and including the success, the standard library the failures
  // before it, so their values differ by one.
  row("Geometric", ours(_rudiRngGeometric, 0, 0.2),
      {gsl(gsl_ran_geometric, 0.2), standard(std::geometric_distribution(0.2))});
  for (const int trials : {20, 1000, 1'000'000})
    row(named("Binomial", trials), ours(_rudiRngBinomial, 0, trials, 0.3),
        {gsl(gsl_ran_binomial, 0.3, trials), standard(std::binomial_distribution(trials, 0.3))});
  // GSL wants the two groups rather than the total: 400 marked and 600 others make up our 1000.
  for (const int s : {10, 200})
    row(named("Hypergeometric", s), ours(_rudiRngHypergeometric, 0, 1000, s, 400),
        {gsl(gsl_ran_hypergeometric, 400, 600, s)});
  // The exact and the approximate method face the same peers.
  for (const double lambda : {0.5, 10.0, 50.0, 1000.0}) {
    const std::vector peers = {gsl(gsl_ran_poisson, lambda), standard(std::poisson_distribution(lambda))};
    row(named("Poisson", lambda), ours(_rudiRngPoisson, 0, lambda), peers);
    row(named("Poisson, approximate,", lambda), ours(_rudiRngPoisson, 1, lambda), peers);
  }
  // The mean is a * 0.6 / 0.4, so 7.5 and 750. GSL takes the probability first.
  for (const int a : {5, 500})
    row(named("Negbinomial", a), ours(_rudiRngNegbinomial, 0, a, 0.4),
        {gsl(gsl_ran_negative_binomial, 0.4, a), standard(std::negative_binomial_distribution(a, 0.4))});
}

void add_vector_variates() {
  // Static, because our closure keeps only the pointer and the GSL lambda reads the array without
  // capturing it.
  static double means[kBatch];
  // Means run from 0.5 to 39.5 and repeat every 40 variates: variate 85 has mean 5.5.
  for (int i = 0; i < kBatch; ++i) means[i] = 0.5 + i % 40;
  row("PoissonV", ours(_rudiRngPoissonV, 0, means),
      {gsl_loop([](gsl_rng* g, int i) { results<unsigned>[i] = gsl_ran_poisson(g, means[i]); })});

  static constexpr double kShares[kComponents] = {0.1, 0.2, 0.3, 0.4};
  row("Multinomial", ours(_rudiRngMultinomial, 0, 100, kComponents, kShares),
      {gsl_loop([](gsl_rng* g, int i) {
        // Variate i owns four places in a row, so variate 3 fills elements 12 to 15.
        gsl_ran_multinomial(g, kComponents, 100, kShares, results<unsigned> + i * kComponents);
      })});

  // A lower triangular factor L in row order. The covariance is L times its transpose, which gives
  // variances 4, 5, 6 and 7. kShares serves as the mean vector.
  static constexpr double kFactor[] = {2, 0, 0, 0, 1, 2, 0, 0, 1, 1, 2, 0, 1, 1, 1, 2};
  const auto gsl_normal_vector = [](gsl_rng* g, int i) {
    // GSL views only wrap the arrays, so making them for each variate copies no data.
    const auto mean = gsl_vector_const_view_array(kShares, kComponents);
    const auto factor = gsl_matrix_const_view_array(kFactor, kComponents, kComponents);
    auto r = gsl_vector_view_array(results<double> + i * kComponents, kComponents);
    gsl_ran_multivariate_gaussian(g, &mean.vector, &factor.matrix, &r.vector);
  };
  row("GaussianMV", ours(_ruddRngGaussianMV, 2, kComponents, QOX_RNG_FACTOR_FULL, kShares, kFactor),
      {gsl_loop(gsl_normal_vector)});
}

}  // namespace

void add_rows() {
  add_closed_forms();
  add_gamma_family();
  add_discrete();
  add_vector_variates();
}

}  // namespace qox::bench
