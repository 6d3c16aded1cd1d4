/* A natural cubic spline through sin x: values, slopes and cells at a few sites, with the end values held
 * constant outside the table. */
#include <math.h>
#include <stdio.h>

#include <qox/data_fitting.h>

/* Tabulates the sine at 65 even breakpoints on [0, 4], has one task build the spline into
   coefficients, and evaluates it at four sites. The two sites outside the table are left to hold,
   which fills in the end value it is handed. Each value is then checked against the sine; the
   slopes are only printed. */
enum { kBreakpoints = 65, kSites = 4, kOrders = 2 };

/* Answers with the constant that params points to, and slope 0. */
static int hold(const int64_t* n, const int64_t* pieces, const double* sites, double* results, void* params,
                const void* reserved) {
  (void)pieces, (void)sites, (void)reserved;
  for (int64_t i = 0; i < *n; ++i) {
    /* Each site owns kOrders neighbouring results, value first and slope second, which matches
       result[site][order]. */
    results[kOrders * i] = *(const double*)params;
    results[kOrders * i + 1] = 0;
  }
  return QOX_DF_OK;
}

int main(void) {
  const double ends[] = {0, 4};
  double y[kBreakpoints], coefficients[4 * (kBreakpoints - 1)];
  for (int i = 0; i < kBreakpoints; ++i) y[i] = sin(ends[1] * i / (kBreakpoints - 1));

  const double sites[kSites] = {-1, 0.3, 2.1, 7};
  const int32_t value_and_slope[kOrders] = {1, 1};
  double result[kSites][kOrders];
  int32_t cells[kSites];

  const ThreadingOps* threading = qox_core_threading_ops();
  DFTask1D* task = NULL;
  /* Each call builds on the ones before it, so || stops at the first non-zero status and skips the
     rest. */
  const int failed =
      qox_df_kernel_dNewTask1D(&task, kBreakpoints, ends, QOX_DF_X_UNIFORM, 1, y, QOX_DF_STORAGE_ROWS, 0) ||
      qox_df_kernel_dEditPPSpline1D(task, QOX_DF_ORDER_CUBIC, QOX_DF_TYPE_NATURAL, QOX_DF_BC_NOT_A_KNOT, NULL,
                                    QOX_DF_IC_NONE, NULL, coefficients, QOX_DF_STORAGE_ROWS) ||
      qox_df_kernel_dDFNaturalCubicSpline1D(task, 0, 0, threading) ||
      qox_df_kernel_dDFInterpolate1D(task, QOX_DF_COMPUTE_VALUES | QOX_DF_COMPUTE_CELLS, 0, kSites, sites,
                                     QOX_DF_SITES_ANY, kOrders, value_and_slope, NULL, &result[0][0],
                                     QOX_DF_FUNCTION_SITE_DERIVATIVE, cells, hold, &y[0], hold,
                                     &y[kBreakpoints - 1], NULL, NULL, NULL, NULL, threading);
  qox_df_kernel_DeleteTask(&task);
  if (failed) return 1;

  for (int i = 0; i < kSites; ++i) {
    /* Site 7 is clamped to 4, so its held value must equal sin 4; site -1 likewise must give sin
       0. */
    const double t = fmin(fmax(sites[i], ends[0]), ends[1]);
    printf("site %4.1f  cell %2d  value %9.6f  slope %9.6f\n", sites[i], (int)cells[i], result[i][0],
           result[i][1]);
    if (fabs(result[i][0] - sin(t)) > 1e-6) return 1;
  }
  return 0;
}
