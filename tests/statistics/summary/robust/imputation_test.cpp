/*
 * Checks multiple imputation by replaying the library's own random draws in plain arithmetic and
 * comparing the numbers. Chain sets up and runs a job; chain_normals reproduces its variates,
 * which PlainChain consumes step by step for two variables and completed consumes for one
 * imputation of many variables. The replay works only if variates are taken in exactly the
 * library's order: the gaps first, then the covariance, then the mean. Further tests cover
 * singular input, the memory taken by each step and the state left when that memory is refused.
 */
#include <numeric>

#include <qox/random.h>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class Imputation : public testing::Test {};
TYPED_TEST_SUITE(Imputation, Precisions);

// Negation flips the NaN's sign bit, and Chain counts only NaNs whose sign bit is set. A plain
// kNan is therefore left out of the stated number of gaps.
constexpr double kMissing = -kNan;

template <class T>
struct Chain : Job<T> {
  Chain(const Sample& sample, int imputations, int steps, int layout = SS_STORAGE_COLS)
      : Job<T>(sample.p, layout) {
    const int missing =
        std::ranges::count_if(sample.values, [](double x) { return std::isnan(x) && std::signbit(x); });
    // Each step stores p means and p(p + 1)/2 covariances, p(p + 3)/2 values together. With p = 2
    // that is 5, so two imputations of two steps need 20.
    const int estimates = imputations * steps * sample.p * (sample.p + 3) / 2;
    this->observe(sample);
    this->set_integers(SS_PARAM_MI_PARAM_COUNT, {5});
    // The first entry bounds the EM iterations and the last must equal the number of gaps in the
    // observations. Tests that replace this vector have to keep the order.
    this->set_reals(SS_PARAM_MI_PARAMS, {60, T(steps), 1e-13, T(imputations), T(missing)});
    this->set_integers(SS_PARAM_MI_SIM_COUNT, {imputations * missing});
    this->set_reals(SS_PARAM_MI_SIM_VALS, std::vector<T>(imputations * missing));
    this->set_integers(SS_PARAM_MI_EST_COUNT, {estimates});
    this->set_reals(SS_PARAM_MI_EST, std::vector<T>(estimates));
  }
  int run() { return COMPUTE(*this, MissingValues, 0, SS_METHOD_IMPUTATION); }
};

// The variates that every chain draws.
template <class T>
std::vector<T> chain_normals(int count) {
  // Every call starts a new stream from this seed, so each result begins with the same variates
  // whatever count is asked for. Index k is thus the k-th variate that a chain draws.
  const uint32_t seed[] = {0, 0x40000};
  RudStreamState* stream;
  __rudNewStreamEx(&stream, QOX_BRNG_MCG59, 2, seed);
  std::vector<T> normals(count);
  Job<T>::pick(_rudsRngGaussian, _ruddRngGaussian)(QOX_RNG_GAUSSIAN_ICDF, stream, count, normals.data(), 0,
                                                   1);
  __rudDeleteStream(&stream);
  return normals;
}

// A chain over two variables of which only the second has gaps, written out.
template <class T>
struct PlainChain {
  // The first four members are the prior, and their order matters because a test assigns them as
  // an aggregate. The defaults stand for no prior: with weight 0 the shift adds nothing to the
  // scale, and the first step moves the mean all the way to the sample's.
  Vector prior_mean{0, 0};
  Matrix scale{{0, 0}, {0, 0}};
  long double weight = 0;
  int degrees = 2;
  Vector mean = {}, simulated = {}, estimates = {};
  Matrix cov = {};
  std::vector<T> normals = chain_normals<T>(20000);
  int drawn = 0;

  // The access is checked, so running out of variates throws. Four steps on 600 observations with
  // 100 gaps each take 12424 without a prior and 12480 with one, within the 20000 drawn.
  long double normal() { return normals.at(drawn++); }
  long double chi(int count) {
    long double squares = 0;
    while (count-- > 0) squares += std::pow(normal(), 2);
    return std::sqrt(squares);
  }

  // The sample is taken by value, so each step fills the original gaps afresh. The prior members
  // are overwritten with the posterior, which the next step then starts from, also across
  // imputations.
  void step(Sample data) {
    simulated.clear();
    const long double slope = cov[0][1] / cov[0][0], spread = std::sqrt(cov[1][1] - slope * cov[0][1]);
    for (double* x = data.values.data(); x != data.values.data() + data.values.size(); x += 2) {
      if (std::isnan(x[1]))
        simulated.push_back(x[1] = mean[1] + slope * (x[0] - mean[0]) + spread * normal());
    }

    const int n = data.n();
    const Scatter scatter(data, [](int) { return 1.0; });
    const Vector shift{scatter.mean[0] - prior_mean[0], scatter.mean[1] - prior_mean[1]};
    // This needs the old weight and prior mean, so it must precede their updates. With weight 50
    // and n = 600 the squared shift counts 50 * 600 / 650, about 46.2 times, and the mean then
    // moves by 600 / 650 of the shift.
    scale = make_matrix(2, [&](int i, int j) {
      return scale[i][j] + scatter.products[i][j] + shift[i] * shift[j] * weight * n / (weight + n);
    });
    weight += n;
    degrees += n;
    for (const int j : {0, 1}) prior_mean[j] += shift[j] * n / weight;

    // Declarators are evaluated from left to right, which fixes the order in which the variates
    // are used. Merging or reordering them would pair the wrong variates with the library's
    // results.
    const long double b00 = chi(degrees), b11 = chi(degrees - 1), b01 = normal(), z0 = normal(),
                      z1 = normal();
    const long double l00 = std::sqrt(scale[0][0]), l10 = scale[0][1] / l00,
                      l11 = std::sqrt(scale[1][1] - l10 * l10);
    // This is the lower Cholesky factor of the scale times the inverse of the upper triangle {b00,
    // b01; 0, b11}. Its product with its own transpose is an inverse Wishart draw, and the same
    // factor spreads the mean.
    const Matrix c{{l00 / b00, -l00 * b01 / (b00 * b11)}, {l10 / b00, (l11 - l10 * b01 / b00) / b11}};
    for (const int j : {0, 1}) mean[j] = prior_mean[j] + (c[j][0] * z0 + c[j][1] * z1) / std::sqrt(weight);
    cov = make_matrix(2, [&](int i, int j) { return c[i][0] * c[j][0] + c[i][1] * c[j][1]; });
    estimates.insert(estimates.end(), {mean[0], mean[1], cov[0][0], cov[0][1], cov[1][1]});
  }
};

TYPED_TEST(Imputation, FollowsItsClosedFormForTwoVariables) {
  Sample sample = normal_sample(2, 600);
  // Both scatters must be taken before the gaps are set below. The second leaves out the 100
  // observations with i % 6 == 1, the very ones that lose their second value.
  const Scatter all(sample, [](int) { return 1.0; }),
      complete(sample, [](int i) { return i % 6 == 1 ? 0.0 : 1.0; });
  for (int i = 1; i < 600; i += 6) sample.values[2 * i + 1] = kMissing;
  const double tolerance = sizeof(TypeParam) == 4 ? 1e-4 : 1e-10;

  for (const bool with_prior : {false, true}) {
    Chain<TypeParam> chain(sample, 2, 2, kLayouts[with_prior]);
    PlainChain<TypeParam> plain;
    if (with_prior) {
      chain.set_integers(SS_PARAM_MI_PRIOR_COUNT, {7});
      // The order is the two means, the weight, the degrees of freedom and the upper triangle of
      // the scale. The plain chain takes 9 degrees for the 9.5 given here, so the fraction is
      // expected to be dropped.
      chain.set_reals(SS_PARAM_MI_PRIOR, {1, -2, 50, 9.5, 30, 10, 20});
      plain = {{1, -2}, {{30, 10}, {10, 20}}, 50, 9};
    }
    ASSERT_EQ(chain.run(), SS_OK);

    // EM ends at the first variable's own estimates and the regression on the complete cases.
    const Matrix c = complete.over(complete.weight);
    const long double slope = c[0][1] / c[0][0], variance = all.products[0][0] / 600;
    plain.mean = {all.mean[0], complete.mean[1] + slope * (all.mean[0] - complete.mean[0])};
    plain.cov = {{variance, slope * variance},
                 {slope * variance, c[1][1] + slope * slope * (variance - c[0][0])}};
    for (const int imputation : {0, 1}) {
      plain.step(sample);
      plain.step(sample);
      // The plain chain clears its simulated values at each step, so what is compared is the last
      // step of each imputation, 100 values apiece.
      expect_near(chain[SS_PARAM_MI_SIM_VALS], plain.simulated, tolerance, 100 * imputation);
    }
    expect_near(chain[SS_PARAM_MI_EST], plain.estimates, tolerance);
  }
}

// Draws the gaps of one observation. With the precision matrix K, their covariance is the inverse of K's
// block for them, and their mean falls short of its own by that inverse times K (x - mean) over the observed.
void draw_gaps(double* x, const Vector& mean, const Matrix& precision, const auto& normal) {
  std::vector<int> gaps;
  Vector pull, z;
  for (size_t j = 0; j < mean.size(); ++j) {
    if (!std::isnan(x[j])) continue;
    gaps.push_back(j);
    // One variate is taken for each gap, in the order of the variables, and none for a complete
    // observation. All pulls are formed before any gap is filled, since the NaN tests would
    // otherwise see drawn values as observed.
    z.push_back(normal());
    pull.push_back(0);
    for (size_t k = 0; k < mean.size(); ++k)
      pull.back() += std::isnan(x[k]) ? 0 : precision[j][k] * (x[k] - mean[k]);
  }
  const int count = gaps.size();
  const Matrix cov =
      inverse_of(make_matrix(count, [&](int a, int b) { return precision[gaps[a]][gaps[b]]; }));
  // The factor gets its own copy because the shift of the mean still reads whole rows of the
  // covariance. Entries above the diagonal stay stale and are never read.
  Matrix lower = cov;
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b <= a; ++b) {
      const long double rest = cov[a][b] - std::inner_product(&lower[a][0], &lower[a][b], &lower[b][0], 0.0L);
      lower[a][b] = a == b ? std::sqrt(rest) : rest / lower[b][b];
    }
    x[gaps[a]] = mean[gaps[a]] - std::inner_product(pull.begin(), pull.end(), cov[a].begin(), 0.0L) +
                 std::inner_product(z.begin(), z.begin() + a + 1, lower[a].begin(), 0.0L);
  }
}

// Draws all gaps under packed estimates, pattern by pattern in order of first appearance.
template <class T>
Sample completed(Sample sample, const T* estimates, const T* normals) {
  const int p = sample.p;
  const Vector mean(estimates, estimates + p);
  const Matrix precision = inverse_of(make_matrix(p, [&](int i, int j) {
    const int row = std::min(i, j);
    // The upper triangle lies row by row after the p means. For p = 3, element (1, 2) is at 3 + 3
    // - 0 + 1 = 7, and (2, 1) reads the same place.
    return estimates[p + row * p - row * (row - 1) / 2 + std::abs(i - j)];
  }));
  std::map<std::vector<bool>, int> first_with;
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < sample.n(); ++i) {
    std::vector<bool> pattern;
    for (int j = 0; j < p; ++j) pattern.push_back(std::isnan(sample.values[i * p + j]));
    // An emplace on a known pattern keeps the earlier index, so each pair holds the pattern's
    // first observation and its own. Patterns A, B, A, B sort to observations 0, 2, 1, 3.
    order.emplace_back(first_with.emplace(pattern, i).first->second, i);
  }
  std::ranges::sort(order);
  for (const auto& [first, i] : order)
    draw_gaps(&sample.values[i * p], mean, precision, [&] { return *normals++; });
  return sample;
}

// Many patterns, one of them large and one with nothing observed.
TYPED_TEST(Imputation, WideDataAreCompletedRepeatablyAndInOrder) {
  constexpr int p = 70, n = 4000;
  Sample sample = normal_sample(p, n);
  std::mt19937 random;
  for (int e = 0; e < p * n; ++e) {
    const int i = e / p, j = e % p;
    if (i == 5 || (i < 40 ? random() % 4 == 0 : i % 2 == 0 && (j == 1 || j == 2 || j == 66)))
      sample.values[e] = kMissing;
  }
  Chain<TypeParam> chain(sample, 2, 1), again(sample, 2, 1, SS_STORAGE_ROWS);
  for (auto* each : {&chain, &again}) {
    std::vector<TypeParam> parameters = (*each)[SS_PARAM_MI_PARAMS];
    parameters[0] = 8;
    each->set_reals(SS_PARAM_MI_PARAMS, parameters);
    ASSERT_EQ(each->run(), SS_OK);
  }
  const std::vector<TypeParam>& simulated = chain[SS_PARAM_MI_SIM_VALS];
  EXPECT_EQ(again[SS_PARAM_MI_SIM_VALS], simulated);

  // The run completes the observations in place and leaves the last imputation there, hence the
  // second half. The simulated values lie observation by observation, although they are drawn
  // pattern by pattern.
  size_t next = simulated.size() / 2;
  for (int e = 0; e < p * n; ++e)
    ASSERT_EQ(chain[SS_PARAM_OBS][e], std::isnan(sample.values[e]) ? simulated[next++] : sample.values[e]);

  // The second imputation follows from the first estimates, and from the variates after the first step's.
  const int missing = simulated.size() / 2, first_step = missing + p * (p + n) + p;
  const std::vector<TypeParam> normals = chain_normals<TypeParam>(first_step + missing);
  expect_near(chain[SS_PARAM_OBS],
              completed(sample, chain[SS_PARAM_MI_EST].data(), &normals[first_step]).values,
              kTolerance<TypeParam>);

  // Those estimates are drawn about the moments of the first imputation, with standard errors near 0.03.
  next = 0;
  for (double& x : sample.values) x = std::isnan(x) ? simulated[next++] : x;
  const Scatter moments(sample, [](int) { return 1.0; });
  expect_near(chain[SS_PARAM_MI_EST], moments.mean, 0.1);
  expect_near(chain[SS_PARAM_MI_EST], stored_as(moments.covariance(), SS_MATRIX_U_PACKED), 0.16, p);
  // No gaps are left after the first run, so the stated count no longer matches.
  EXPECT_EQ(chain.run(), SS_ERROR_MI_MISSING_COUNT);
}

TYPED_TEST(Imputation, StartsFromTheGivenEstimatesAndReportsSingularity) {
  // One iteration from mean 10 and variance 4 completes the sums to 14 and 114.
  Chain<TypeParam> chain({1, {1, 3, kMissing}}, 1, 1);
  // The gap contributes 10 to the sum and 100 + 4 to the sum of squares: 1 + 3 + 10 = 14 and 1 + 9
  // + 104 = 114. Divided by 3 they give the mean and variance expected below.
  chain.set_reals(SS_PARAM_MI_PARAMS, {1, 1, 0, 1, 1});
  chain.set_reals(SS_PARAM_MI_INIT_EST, {10, 4});
  ASSERT_EQ(chain.run(), SS_OK);
  EXPECT_NEAR(chain[SS_PARAM_MI_SIM_VALS][0],
              14.0 / 3 + std::sqrt(38 - 196.0 / 9) * chain_normals<TypeParam>(1)[0], 1e-4);

  EXPECT_EQ(Chain<TypeParam>({2, {1, kNan, 2, 5, 4, 1, 3, kMissing}}, 1, 1).run(),
            SS_ERROR_MI_CONDITIONAL_FACTOR);
  // The first variable is constantly 0, so without a prior the first pivot of the posterior's
  // scale matrix is 0.
  EXPECT_EQ(Chain<TypeParam>({2, {0, 2, 0, 5, 0, 1, 0, kMissing}}, 1, 1).run(), SS_ERROR_MI_POSTERIOR_FACTOR);
}

// Each posterior step takes its three p x p matrices in one block and gives it back. Refused, it ends the
// chain there, with what the earlier steps wrote and the last imputation of the step that stopped.
TYPED_TEST(Imputation, TakesThePosteriorMatricesForEachStepAlone) {
  using T = TypeParam;
  constexpr int p = 3, kImputations = 2;
  constexpr size_t kBlockBytes = 3 * p * p * sizeof(T);
  Sample sample = normal_sample(p, 40);
  for (int i = 0; i < 40; i += 4) sample.values[p * i + 1] = kMissing;
  const auto posterior_blocks = [&](const std::vector<size_t>& sizes) {
    std::vector<int64_t> at;
    for (size_t k = 0; k < sizes.size(); ++k)
      if (sizes[k] == kBlockBytes) at.push_back(k + 1);
    return at;
  };

  int64_t requests[2];
  for (const int steps : {3, 6}) {
    Chain<T> chain(sample, kImputations, steps);
    const AllocationWatch watch;
    ASSERT_EQ(chain.run(), SS_OK);
    requests[steps / 6] = watch.requests();
    EXPECT_EQ(posterior_blocks(watch.first_requests(64)).size(), static_cast<size_t>(kImputations * steps));
  }
  // Three more steps in each of two imputations add exactly six requests, so a step allocates
  // nothing besides its block.
  EXPECT_EQ(requests[1] - requests[0], kImputations * 3);

  Chain<T> whole(sample, kImputations, 3);
  std::vector<size_t> sizes;
  {
    const AllocationWatch watch;
    ASSERT_EQ(whole.run(), SS_OK);
    sizes = watch.first_requests(64);
  }
  Chain<T> stopped(sample, kImputations, 3);
  {
    // The third block belongs to the third step of the first imputation. Two steps have then
    // stored 2 * 9 estimates, and the 10 gaps of that imputation are already written.
    const AllocationWatch watch(posterior_blocks(sizes).at(2));
    EXPECT_EQ(stopped.run(), SS_ERROR_MEMORY);
  }
  const std::vector<T>&estimates = stopped[SS_PARAM_MI_EST], &simulated = stopped[SS_PARAM_MI_SIM_VALS];
  const size_t packed = p * (p + 3) / 2, missing = simulated.size() / kImputations;
  for (size_t k = 0; k < estimates.size(); ++k)
    EXPECT_EQ(estimates[k], k < 2 * packed ? whole[SS_PARAM_MI_EST][k] : 0) << k;
  for (size_t k = 0; k < simulated.size(); ++k)
    EXPECT_EQ(simulated[k], k < missing ? whole[SS_PARAM_MI_SIM_VALS][k] : 0) << k;
}

// Up to 1024 variables the normal variates of the mean lie on the stack; from 1025 on the step's block holds
// them after its three matrices. Only the first variable is observed, which keeps the sweeps short, and the
// prior's scale matrix makes the posterior's whole.
TEST(ImputationBlock, HoldsTheMeansVariatesFromOverAThousandVariables) {
  for (const int p : {1024, 1025}) {
    Sample sample{p, std::vector<double>(2 * p, kMissing)};
    sample.values[0] = 1;
    sample.values[p] = 2;
    std::vector<double> prior(p, 0);
    prior.insert(prior.end(), {1, static_cast<double>(p)});
    for (int i = 0; i < p; ++i) {
      for (int j = i; j < p; ++j) prior.push_back(i == j);
    }
    Chain<double> chain(sample, 1, 1);
    chain.set_integers(SS_PARAM_MI_PRIOR_COUNT, {static_cast<int64_t>(prior.size())});
    chain.set_reals(SS_PARAM_MI_PRIOR, prior);
    const AllocationWatch watch;
    ASSERT_EQ(chain.run(), SS_OK) << p;
    // For 1025 variables this is 3 * 1025 * 1025 + 1025 = 3152900 values. Exactly one request may
    // have this size, as the chain takes a single step.
    const size_t block = (3 * p * p + (p > 1024 ? p : 0)) * sizeof(double);
    EXPECT_EQ(std::ranges::count(watch.first_requests(64), block), 1) << p;
  }
}

}  // namespace
}  // namespace qox::test
