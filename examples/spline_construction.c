/* A cubic spline through samples of t^3, with the true slopes at both ends, is t^3 again. */
#include <math.h>
#include <stdio.h>

#include <qox/data_fitting.h>

/* Builds the spline on uneven breakpoints, prints the four coefficients of each piece and fails
   unless every cubic coefficient is 1 to within rounding. */
enum { NX = 5, ORDER = QOX_DF_ORDER_CUBIC };

int main(void) {
  const double x[NX] = {0, 1, 1.5, 3, 4};
  const double y[NX] = {0, 1, 3.375, 27, 64};
  /* The derivative 3t^2 is 0 at t = 0 and 48 at t = 4. */
  const double end_slopes[2] = {0, 48};
  double c[NX - 1][ORDER];

  DFTask1D* task = NULL;
  int status = qox_df_kernel_dNewTask1D(&task, NX, x, QOX_DF_X_ANY, 1, y, QOX_DF_STORAGE_ROWS, 0);
  if (status == QOX_DF_OK) {
    status = qox_df_kernel_dEditPPSpline1D(task, ORDER, QOX_DF_TYPE_NATURAL,
                                           QOX_DF_BC_LEFT_SLOPE + QOX_DF_BC_RIGHT_SLOPE, end_slopes,
                                           QOX_DF_IC_NONE, NULL, c[0], QOX_DF_STORAGE_DEFAULT);
  }
  if (status == QOX_DF_OK)
    status = qox_df_kernel_dDFNaturalCubicSpline1D(task, 0, 0, qox_core_threading_ops());
  qox_df_kernel_DeleteTask(&task);
  if (status != QOX_DF_OK) return 1;

  for (int i = 0; i < NX - 1; ++i) {
    /* Here u is the distance from x[i]: the piece from 1.5 should read 3.375 + 6.75 u + 4.5 u^2 +
       u^3, which is (1.5 + u)^3 expanded. */
    printf("from %-3g: %g + %g u + %g u^2 + %g u^3\n", x[i], c[i][0], c[i][1], c[i][2], c[i][3]);
    if (fabs(c[i][3] - 1) > 1e-12) return 1;
  }
  return 0;
}
