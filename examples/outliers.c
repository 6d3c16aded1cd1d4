/* Medians and outliers of a small data set with two faulty readings. */
#include <stdio.h>

#include <qox/summary.h>

/* Fills a table with regular readings, spoils one in each column, and runs two computations on one
   task, medians first and then outlier detection. The results land in local arrays, so they
   outlive the task. */
enum { VARIABLES = 2, OBSERVATIONS = 40 };

int main(void) {
  double x[OBSERVATIONS][VARIABLES], medians[VARIABLES], weights[OBSERVATIONS];
  const int p = VARIABLES, n = OBSERVATIONS, layout = SS_STORAGE_COLS, one = 1;
  const double half = 0.5;
  const ThreadingOps* threading = qox_core_threading_ops();
  SSTask* task;
  int outliers = 0;

  for (int i = 0; i < n; ++i) {
    x[i][0] = 20 + 0.1 * (i % 8);
    x[i][1] = 55 + 0.3 * (i % 5);
  }
  /* Replaces 20.7 in a column that runs from 20 to 20.7; the next line replaces 55.9 in one that
     runs from 55 to 56.2. */
  x[7][0] = 95;
  x[23][1] = 0;

  if (__ruddSSNewTask(&task, &p, &n, &layout, &x[0][0], NULL, NULL, 0) != SS_OK) return 1;
  __ruddSSEditQuantiles(task, &one, &half, medians, NULL, NULL);
  __ruddSSEditOutDetect(task, NULL, NULL, weights);
  int status = _ruddSSQuantiles(task, SS_EST_QUANTILES, SS_METHOD_FAST, threading);
  if (status == SS_OK) status = _ruddSSOutliersDetection(task, 0, SS_METHOD_BACON, threading);
  __rudSSDeleteTask(&task);
  if (status != SS_OK) return 1;

  printf("medians: %g, %g\n", medians[0], medians[1]);
  for (int i = 0; i < n; ++i) {
    /* Weight 0 marks an outlier. */
    if (weights[i] != 0) continue;
    printf("observation %d (%g, %g) is an outlier\n", i, x[i][0], x[i][1]);
    ++outliers;
  }
  return outliers == 2 ? 0 : 1;
}
