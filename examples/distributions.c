/* Simulates an insurer's years: a Poisson number of claims, each of a gamma-distributed size. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <qox/random.h>

/* One stream supplies first the claim counts of all years, then each year's claim sizes; their
   average yearly total decides the exit code. */
enum { YEARS = 10000, MOST_CLAIMS = 1000 };

static void check(int status) {
  if (status < 0) {
    fprintf(stderr, "status %d\n", status);
    exit(EXIT_FAILURE);
  }
}

int main(void) {
  const double claims_per_year = 40, shape = 2.5, scale = 1000;
  const uint32_t seed = 2027;
  static int32_t claims[YEARS];
  double sizes[MOST_CLAIMS], total = 0;
  RudStreamState* stream;

  check(__rudNewStreamEx(&stream, QOX_BRNG_PHILOX4X32X10, 1, &seed));
  check(_rudiRngPoisson(QOX_RNG_POISSON_PTPE, stream, YEARS, claims, claims_per_year));
  for (int year = 0; year < YEARS; ++year) {
    /* Keeps count within sizes; with a mean of 40 the cap of 1000 hardly ever applies. */
    const int count = claims[year] < MOST_CLAIMS ? claims[year] : MOST_CLAIMS;
    check(_ruddRngGamma(QOX_RNG_METHOD_DEFAULT, stream, count, sizes, shape, 0, scale));
    for (int i = 0; i < count; ++i) total += sizes[i];
  }
  __rudDeleteStream(&stream);

  const double expected = claims_per_year * shape * scale;
  printf("mean yearly cost %.0f, expected %.0f\n", total / YEARS, expected);
  /* A year's total has a standard deviation near 18,700, so the mean over 10,000 years strays by
     about 187 from 100,000, well inside 1%. */
  return fabs(total / YEARS / expected - 1) < 0.01 ? EXIT_SUCCESS : EXIT_FAILURE;
}
