/* Gives four workers their own parts of one random sequence, and lets one of them stop and resume. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <qox/random.h>

enum { WORKERS = 4, BATCH = 1000, BATCHES = 1000 };

static void check(int status) {
  if (status < 0) {
    fprintf(stderr, "status %d\n", status);
    exit(EXIT_FAILURE);
  }
}

/* Counts how many of BATCH random points of the unit square fall inside the unit circle. */
static int count_hits(RudStreamState* stream) {
  RudBrngProperties generator;
  double xy[2 * BATCH];
  int hits = 0;
  check(__rudGetBrngProperties(__rudGetStreamStateBrng(stream), &generator));
  check(generator.dGenerate(stream, 2 * BATCH, xy, 0.0, 1.0));
  for (int i = 0; i < 2 * BATCH; i += 2) hits += xy[i] * xy[i] + xy[i + 1] * xy[i + 1] < 1.0;
  return hits;
}

/* The loaded stream goes on exactly where the saved one stood. */
static void save_and_reload(RudStreamState** stream) {
  void* image = malloc(__rudGetStreamSize(*stream));
  check(image ? __rudSaveStreamM(*stream, image) : QOX_RNG_ERROR_NO_MEMORY);
  __rudDeleteStream(stream);
  check(__rudLoadStreamM(stream, image));
  free(image);
}

int main(void) {
  const uint32_t seed = 2027;
  long hits = 0;
  /* The turns of this loop share nothing, so they could as well be threads or processes. */
  for (int worker = 0; worker < WORKERS; ++worker) {
    const uint64_t start[] = {0, worker}; /* worker * 2^64 */
    RudStreamState* stream;
    check(__rudNewStreamEx(&stream, QOX_BRNG_PHILOX4X32X10, 1, &seed));
    check(__rudSkipAheadStreamEx(stream, 2, start));
    for (int batch = 0; batch < BATCHES; ++batch) {
      if (worker == 0 && batch == BATCHES / 2) save_and_reload(&stream);
      hits += count_hits(stream);
    }
    __rudDeleteStream(&stream);
  }

  const double estimate = 4.0 * hits / (WORKERS * BATCHES * BATCH);
  printf("pi is about %.4f\n", estimate);
  return fabs(estimate - 3.14159) < 0.005 ? EXIT_SUCCESS : EXIT_FAILURE;
}
