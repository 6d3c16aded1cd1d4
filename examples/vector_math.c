/* Exponentials of an array, with a callback that saturates where they overflow, and of a complex number. */
#include <float.h>
#include <stdio.h>

#include <qox/vector_math.h>

static int saturate(VyxErrorContext* error) {
  printf("%s: status %d at element %d\n", error->func_name, error->code, error->index);
  if (error->code == VYX_ERR_OVERFLOW) error->res1 = DBL_MAX;
  return 0;
}

int main(void) {
  const double x[] = {0, 1, -2.5, 1000};
  double y[4];

  const VyxErrorCallBack previous = qox_vyx_kernel_SetErrorCallBack(saturate);
  _vyxdExp(4, x, y);
  for (int i = 0; i < 4; ++i) printf("exp(%g) = %.17g\n", x[i], y[i]);
  qox_vyx_kernel_SetErrorCallBack(previous);

  /* The status stays until it is cleared: a later call without reports leaves it standing. */
  const int status = qox_vyx_kernel_GetErrStatus(); /* VYX_ERR_OVERFLOW, from exp(1000) */
  qox_vyx_kernel_ClearErrStatus();
  _vyxdExp(3, x, y);
  const int after = qox_vyx_kernel_GetErrStatus(); /* 0: no element of this call was reported */

  const VyxComplexDouble z = {.re = 0, .im = 3.141592653589793};
  VyxComplexDouble w;
  _vyxzExp(1, &z, &w);
  printf("exp(%gi) = %g %+gi\n", z.im, w.re, w.im); /* -1 +1.22465e-16i */

  return y[0] == 1 && y[3] == DBL_MAX && status == VYX_ERR_OVERFLOW && after == 0 && w.re == -1 ? 0 : 1;
}
