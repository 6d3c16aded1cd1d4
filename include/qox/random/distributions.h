/* Variates of the continuous and discrete distributions. Include <qox/random.h>; docs/distributions.md is
 * the guide.
 *
 * Each function writes n >= 0 variates to r and returns QOX_RNG_OK, QOX_RNG_ERROR_NO_MEMORY if it keeps a
 * set-up on the stream and cannot make room for it, or the status of a uniform draw that failed. After a
 * failure r holds intermediate values. Parameters are not checked unless that is said: one outside its
 * distribution's domain gives no status, and the call may give any variates, crash or never return. */
#ifndef QOX_RANDOM_DISTRIBUTIONS_H
#define QOX_RANDOM_DISTRIBUTIONS_H

#include <stdint.h>

#include <qox/api.h>

QOX_BEGIN_API

struct RudStreamState;

/* The method word. A distribution with one method takes QOX_RNG_METHOD_DEFAULT. */
enum RudMethod {
  QOX_RNG_METHOD_DEFAULT = 0,

  QOX_RNG_GAUSSIAN_BOX_MULLER = 0,  /* one variate from two uniform numbers */
  QOX_RNG_GAUSSIAN_BOX_MULLER2 = 1, /* two from two; an odd one waits on the stream */
  QOX_RNG_GAUSSIAN_ICDF = 2,        /* one from one, by inversion; the fastest */

  QOX_RNG_LOGNORMAL_BOX_MULLER2 = 0,
  QOX_RNG_LOGNORMAL_ICDF = 1,

  QOX_RNG_POISSON_PTPE = 0,   /* exact */
  QOX_RNG_POISSON_NORMAL = 1, /* approximate: one uniform number for each variate */

  /* Added to a method: clamp the variates that rounding would put outside the support. */
  QOX_RNG_ACCURATE = 0x40000000
};

/* How the lower triangular factor T of a covariance matrix is stored. */
enum RudFactorStorage {
  QOX_RNG_FACTOR_FULL = 0,    /* T(i, j) is t[i * d + j]; the rest of t is not read */
  QOX_RNG_FACTOR_PACKED = 1,  /* column by column, each from the diagonal down */
  QOX_RNG_FACTOR_DIAGONAL = 2 /* T(i, i) is t[i] */
};

/* ---- Continuous distributions ---- */

/* Uniform in [a, b], b only by rounding. */
int _rudsRngUniform(int method, struct RudStreamState* stream, int n, float* r, float a, float b);
int _ruddRngUniform(int method, struct RudStreamState* stream, int n, double* r, double a, double b);

/* Normal with mean a and standard deviation sigma. An unlisted method is QOX_RNG_ERROR_BAD_ARGUMENT. */
int _rudsRngGaussian(int method, struct RudStreamState* stream, int n, float* r, float a, float sigma);
int _ruddRngGaussian(int method, struct RudStreamState* stream, int n, double* r, double a, double sigma);

/* n normal vectors of d components each, with mean a and covariance T T', by a Gaussian method. Returns
 * QOX_RNG_ERROR_BAD_METHOD if the core library lacks the triangular multiply. */
int _rudsRngGaussianMV(int method, struct RudStreamState* stream, int n, float* r, int d, int storage,
                       const float* a, const float* t);
int _ruddRngGaussianMV(int method, struct RudStreamState* stream, int n, double* r, int d, int storage,
                       const double* a, const double* t);

/* Exponential: a - beta ln u, for a uniform u. */
int _rudsRngExponential(int method, struct RudStreamState* stream, int n, float* r, float a, float beta);
int _ruddRngExponential(int method, struct RudStreamState* stream, int n, double* r, double a, double beta);

/* Laplace, with density exp(-|x - a| / beta) / (2 beta). */
int _rudsRngLaplace(int method, struct RudStreamState* stream, int n, float* r, float a, float beta);
int _ruddRngLaplace(int method, struct RudStreamState* stream, int n, double* r, double a, double beta);

/* Gumbel's distribution of minima: a + beta ln(-ln u). */
int _rudsRngGumbel(int method, struct RudStreamState* stream, int n, float* r, float a, float beta);
int _ruddRngGumbel(int method, struct RudStreamState* stream, int n, double* r, double a, double beta);

/* Cauchy with median a and half-width beta. */
int _rudsRngCauchy(int method, struct RudStreamState* stream, int n, float* r, float a, float beta);
int _ruddRngCauchy(int method, struct RudStreamState* stream, int n, double* r, double a, double beta);

/* Rayleigh: a + beta sqrt(-ln u), with no factor 2 under the root. */
int _rudsRngRayleigh(int method, struct RudStreamState* stream, int n, float* r, float a, float beta);
int _ruddRngRayleigh(int method, struct RudStreamState* stream, int n, double* r, double a, double beta);

/* Weibull: a + beta (-ln u)^(1 / alpha). */
int _rudsRngWeibull(int method, struct RudStreamState* stream, int n, float* r, float alpha, float a,
                    float beta);
int _ruddRngWeibull(int method, struct RudStreamState* stream, int n, double* r, double alpha, double a,
                    double beta);

/* Lognormal: b + beta exp(a + sigma z), for a standard normal z. Every method word but 0, also
 * QOX_RNG_ACCURATE alone, draws z by inversion. */
int _rudsRngLognormal(int method, struct RudStreamState* stream, int n, float* r, float a, float sigma,
                      float b, float beta);
int _ruddRngLognormal(int method, struct RudStreamState* stream, int n, double* r, double a, double sigma,
                      double b, double beta);

/* Gamma with shape alpha > 0, displacement a and scale beta. */
int _rudsRngGamma(int method, struct RudStreamState* stream, int n, float* r, float alpha, float a,
                  float beta);
int _ruddRngGamma(int method, struct RudStreamState* stream, int n, double* r, double alpha, double a,
                  double beta);

/* Chi-square with nu >= 1 degrees of freedom. */
int _rudsRngChiSquare(int method, struct RudStreamState* stream, int n, float* r, int nu);
int _ruddRngChiSquare(int method, struct RudStreamState* stream, int n, double* r, int nu);

/* Beta with shapes p > 0 and q > 0, from a to a + beta. */
int _rudsRngBeta(int method, struct RudStreamState* stream, int n, float* r, float p, float q, float a,
                 float beta);
int _ruddRngBeta(int method, struct RudStreamState* stream, int n, double* r, double p, double q, double a,
                 double beta);

/* ---- Discrete distributions ---- */

/* Uniform on the integers from a to b - 1. */
int _rudiRngUniform(int method, struct RudStreamState* stream, int n, int32_t* r, int32_t a, int32_t b);

/* The generator's own integer outputs, of WordBytes bytes each. */
int _rudiRngUniformBits(int method, struct RudStreamState* stream, int n, uint32_t* r);

/* Words whose bits are all uniform. They come from MCG59, MT19937, MT2203, SFMT19937, NONDETERM, ARS5 and
 * PHILOX4X32X10; other generators give QOX_RNG_ERROR_NO_UNIFORM_WORDS. */
int _rudiRngUniformBits32(int method, struct RudStreamState* stream, int n, uint32_t* r);
int _rudiRngUniformBits64(int method, struct RudStreamState* stream, int n, uint64_t* r);

/* 1 with probability p, else 0. */
int _rudiRngBernoulli(int method, struct RudStreamState* stream, int n, int32_t* r, double p);

/* The failures before the first success, up to 2^31 - 1, for 0 < p <= 1. */
int _rudiRngGeometric(int method, struct RudStreamState* stream, int n, int32_t* r, double p);

/* The successes in ntrial >= 0 trials of probability p, for 0 <= p <= 1. */
int _rudiRngBinomial(int method, struct RudStreamState* stream, int n, int32_t* r, int ntrial, double p);

/* The marked items in a sample of s, drawn without replacement from l items of which m are marked, for s
 * and m from 0 to l. */
int _rudiRngHypergeometric(int method, struct RudStreamState* stream, int n, int32_t* r, int l, int s, int m);

/* Poisson with mean lambda. An unlisted method is QOX_RNG_ERROR_BAD_ARGUMENT. Every variate stops at 2^31 -
 * 1, and a mean from 2^31 + 2^21 on, +inf included, gives only that, without drawing. */
int _rudiRngPoisson(int method, struct RudStreamState* stream, int n, int32_t* r, double lambda);

/* Approximately Poisson, r[i] with mean lambda[i], each from one normal number. There is one method: the
 * method word is not read, and any value, 0 among them, gives the same variates. A mean of 0 or less gives
 * 0. */
int _rudiRngPoissonV(int method, struct RudStreamState* stream, int n, int32_t* r, const double* lambda);

/* The failures before success number a, which need not be whole, for a > 0 and 0 < p < 1. */
int _rudiRngNegbinomial(int method, struct RudStreamState* stream, int n, int32_t* r, double a, double p);

/* n rows of k counts: how ntrial trials fall into categories of probabilities p. Unless ntrial is 0, returns
 * QOX_RNG_ERROR_BAD_PROBABILITIES if k < 1, a probability is negative, or their sum is not within 0.001 of 1.
 */
int _rudiRngMultinomial(int method, struct RudStreamState* stream, int n, int32_t* r, int ntrial, int k,
                        const double* p);

/* ---- The core library's triangular multiplies, with 32-bit integers ----
 * B = alpha op(A) B or alpha B op(A), as in the BLAS; ap is A packed column by column. They do nothing if the
 * core library lacks the routine. */

void qox_blas4vyx_strmm(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int32_t* m, const int32_t* n, const float* alpha, const float* a,
                        const int32_t* lda, float* b, const int32_t* ldb);
void qox_blas4vyx_dtrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int32_t* m, const int32_t* n, const double* alpha, const double* a,
                        const int32_t* lda, double* b, const int32_t* ldb);
void qox_blas4vyx_sptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int32_t* m, const int32_t* n, const float* alpha, const float* ap, float* b,
                         const int32_t* ldb);
void qox_blas4vyx_dptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int32_t* m, const int32_t* n, const double* alpha, const double* ap, double* b,
                         const int32_t* ldb);

QOX_END_API

#endif
