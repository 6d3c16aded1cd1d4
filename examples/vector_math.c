/* Exponentials of an array, with a callback that saturates where they overflow. */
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

  qox_vyx_kernel_SetErrorCallBack(saturate);
  _vyxdExp(4, x, y);
  for (int i = 0; i < 4; ++i) printf("exp(%g) = %.17g\n", x[i], y[i]);

  return y[0] == 1 && y[3] == DBL_MAX ? 0 : 1;
}
