/* A tour of the four areas: what is the right to buy a share for 1 in a year's time worth?
 *
 * The share will cost Y = exp(sigma Z) for a standard normal Z. The right pays max(Y - 1, 0), and the mean of
 * that is the area under P(Y > t) from t = 1 on. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <qox/data_fitting.h>
#include <qox/random.h>
#include <qox/summary.h>
#include <qox/vector_math.h>

enum { kSamples = 1000000, kPieces = 64 };
static const double kSigma = 0.25;
static const double kRange[] = {1, 4}; /* hardly any price lies above it */

static void check(int status) {
  if (status < 0) {
    fprintf(stderr, "status %d\n", status);
    exit(EXIT_FAILURE);
  }
}

/* Prints a result beside its known value; they may differ by the sampling error. */
static void report(const char* what, double found, double known) {
  printf("  %-28s %9.5f %9.5f\n", what, found, known);
  if (!(fabs(found - known) < 1e-3)) exit(EXIT_FAILURE);
}

static void draw_normals(double* x) {
  const uint32_t seed = 2027;
  RudStreamState* stream;
  check(__rudNewStreamEx(&stream, QOX_BRNG_PHILOX4X32X10, 1, &seed));
  check(_ruddRngGaussian(QOX_RNG_GAUSSIAN_ICDF, stream, kSamples, x, 0, kSigma));
  __rudDeleteStream(&stream);
}

static void summarise(const double* x, double known_mean, double known_variance) {
  const int32_t variables = 1, observations = kSamples, layout = SS_STORAGE_ROWS;
  double mean, raw_moment2, variance;
  SSTask* task;
  check(__ruddSSNewTask(&task, &variables, &observations, &layout, x, NULL, NULL, 0));
  check(__ruddSSEditMoments(task, &mean, &raw_moment2, NULL, NULL, &variance, NULL, NULL));
  check(_ruddSSBasic(task, SS_EST_MEAN | SS_EST_CENTRAL2, SS_METHOD_FAST, qox_core_threading_ops()));
  __rudSSDeleteTask(&task);
  report("mean", mean, known_mean);
  report("variance", variance, known_variance);
}

/* The share of the prices above each of the evenly spaced breakpoints. */
static void tabulate_tail(const double* prices, double* tail) {
  for (int i = 0; i <= kPieces; ++i) {
    const double t = kRange[0] + (kRange[1] - kRange[0]) * i / kPieces;
    int above = 0;
    for (int j = 0; j < kSamples; ++j) above += prices[j] > t;
    tail[i] = (double)above / kSamples;
  }
}

static double area_under_spline(const double* y) {
  const ThreadingOps* threading = qox_core_threading_ops();
  double coefficients[4 * kPieces], area;
  DFTask1D* task;
  check(qox_df_kernel_dNewTask1D(&task, kPieces + 1, kRange, QOX_DF_X_UNIFORM, 1, y, QOX_DF_STORAGE_ROWS, 0));
  check(qox_df_kernel_dEditPPSpline1D(task, QOX_DF_ORDER_CUBIC, QOX_DF_TYPE_NATURAL, QOX_DF_BC_NOT_A_KNOT,
                                      NULL, QOX_DF_IC_NONE, NULL, coefficients, QOX_DF_STORAGE_ROWS));
  check(qox_df_kernel_dDFNaturalCubicSpline1D(task, 0, 0, threading));
  check(qox_df_kernel_dDFIntegrate1D(task, 0, 1, &kRange[0], QOX_DF_SITES_ANY, &kRange[1], QOX_DF_SITES_ANY,
                                     NULL, NULL, &area, QOX_DF_STORAGE_ROWS, NULL, NULL, NULL, NULL, NULL,
                                     NULL, NULL, NULL, threading));
  qox_df_kernel_DeleteTask(&task);
  return area;
}

int main(void) {
  static double x[kSamples];
  const double growth = exp(kSigma * kSigma / 2);
  printf("  %-28s %9s %9s\n", "", "found", "known");

  printf("Draw %d normal variates X with standard deviation %g\n", kSamples, kSigma);
  draw_normals(x);
  summarise(x, 0, kSigma * kSigma);

  printf("Turn them into prices Y = exp X\n");
  _vyxdExp(kSamples, x, x);
  summarise(x, growth, growth * growth * (growth * growth - 1));

  printf("Fit a cubic spline to P(Y > t) and integrate it from 1 on\n");
  double tail[kPieces + 1];
  tabulate_tail(x, tail);
  report("worth of the right to buy", area_under_spline(tail), growth * erfc(-kSigma / sqrt(2)) / 2 - 0.5);
  return EXIT_SUCCESS;
}
