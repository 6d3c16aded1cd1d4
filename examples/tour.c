#include <stdio.h>

#include <qox/vector_math.h>

int main(void) {
  printf("Kernel library for processor variant %d\n", dll_cpu_version());
  return 0;
}
