/* The mean and the variance of five numbers. */
#include <math.h>
#include <stdio.h>

#include <qox/summary.h>

int main(void) {
  const double x[5] = {2, 4, 4, 5, 7};
  const int32_t p = 1, n = 5, layout = SS_STORAGE_ROWS;
  double mean, raw2, variance; /* a variance needs the raw moment of order 2 beside it */

  SSTask* task;
  if (__ruddSSNewTask(&task, &p, &n, &layout, x, NULL, NULL, 0) != SS_OK) return 1;
  __ruddSSEditMoments(task, &mean, &raw2, NULL, NULL, &variance, NULL, NULL);
  const int status =
      _ruddSSBasic(task, SS_EST_MEAN | SS_EST_CENTRAL2, SS_METHOD_1PASS, qox_core_threading_ops());
  __rudSSDeleteTask(&task);
  if (status != SS_OK) return 1;

  printf("mean %g, variance %g\n", mean, variance); /* mean 4.4, variance 3.3 */
  return fabs(variance - 3.3) < 1e-14 ? 0 : 1;
}
