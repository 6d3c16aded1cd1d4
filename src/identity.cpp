#include <qox/vector_math.h>

int dll_cpu_version() {
  constexpr int kSse42Variant = 5;
  return kSse42Variant;
}
