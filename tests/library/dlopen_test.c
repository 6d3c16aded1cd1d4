/* A program that is linked to neither library can open both and use the per-thread state. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
  void* core = argc == 3 ? dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL) : NULL;
  void* kernels = core ? dlopen(argv[2], RTLD_NOW) : NULL;
  if (!kernels) return puts(argc == 3 ? dlerror() : "usage: test_dlopen <core> <kernels>"), 1;

  void (**exp_record)(int, const double*, double*) = dlsym(kernels, "qox_vyx_kernel_dExp_ttab");
  int (*error_status)(void) = dlsym(kernels, "qox_vyx_kernel_GetErrStatus");
  double x[] = {0, 1000};
  exp_record[1](2, x, x);
  return x[0] == 1 && error_status() == 3 ? 0 : 1;
}
