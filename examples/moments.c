/* Means, variances and a correlation of data that arrive in two blocks. */
#include <math.h>
#include <stdio.h>

#include <qox/summary.h>

int main(void) {
  /* Each block has three observations of two variables. */
  const double blocks[2][6] = {{1, 2, 2, 1, 3, 4}, {4, 3, 5, 6, 6, 5}};
  const int32_t p = 2, n = 3, layout = SS_STORAGE_COLS, storage = SS_MATRIX_FULL;
  double mean[2], cor[4];
  double weight_sums[2] = {0, 0}; /* makes each call continue the one before */

  SSTask* task;
  int status = __ruddSSNewTask(&task, &p, &n, &layout, blocks[0], NULL, NULL, 0);
  if (status != SS_OK) return 1;
  __ruddSSEditCovCor(task, mean, NULL, NULL, cor, &storage);
  __ruddSSEditTask(task, SS_PARAM_ACCUM_WEIGHTS, weight_sums);

  for (int block = 0; block < 2 && status == SS_OK; ++block) {
    __ruddSSEditTask(task, SS_PARAM_OBS, blocks[block]);
    status = _ruddSSBasic(task, SS_EST_MEAN | SS_EST_COR, SS_METHOD_1PASS, qox_core_threading_ops());
  }
  __rudSSDeleteTask(&task);
  if (status != SS_OK) return 1;

  printf("means %g and %g, variances %g and %g, correlation %g\n", mean[0], mean[1], cor[0], cor[3], cor[1]);
  return fabs(cor[1] - 29.0 / 35) < 1e-14 ? 0 : 1;
}
