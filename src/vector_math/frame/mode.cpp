// The thread's mode word.
#include <qox/vector_math/service.h>

namespace {

// Zero until the thread first asks for it. A mode in use always has an accuracy, so it is never zero.
constinit thread_local VyxMode vyxMode = 0;

constexpr VyxMode kUnnamedField = 0x30000;  // kept for callers; nothing here reads it
constexpr VyxMode kSettableFields[] = {VYX_ACCURACY_MASK, VYX_ERRMODE_MASK, VYX_FLUSH_DENORMALS_MASK,
                                       VYX_TRAP_MASK, kUnnamedField};

// `mode`, with each field replaced that is not zero in `change`.
VyxMode merged(VyxMode mode, VyxMode change) {
  for (const VyxMode field : kSettableFields) {
    if ((change & field) != 0) mode = (mode & ~field) | (change & field);
  }
  return mode;
}

[[gnu::cold, gnu::noinline]] VyxMode initialise_mode() {
  const int64_t named = qox_vyx_kernel_ReadEnvVarMode();
  VyxMode mode = named == -1 ? 0 : static_cast<VyxMode>(named);
  if ((mode & VYX_ACCURACY_MASK) == 0) mode |= VYX_HA;
  if ((mode & VYX_ERRMODE_MASK) == 0) mode |= VYX_ERRMODE_DEFAULT;
  return vyxMode = mode;
}

}  // namespace

VyxMode qox_vyx_kernel_GetMode() { return vyxMode != 0 ? vyxMode : initialise_mode(); }

VyxMode qox_vyx_kernel_SetMode(VyxMode mode) {
  const VyxMode previous = qox_vyx_kernel_GetMode();
  vyxMode = merged(previous, mode);
  return previous;
}

int qox_vyx_kernel_GetTTableIndex() {
  return qox_vyx_kernel_GetTTableIndexM(nullptr, qox_vyx_kernel_GetMode());
}

int qox_vyx_kernel_GetTTableIndexM(const void* /*unused*/, VyxMode mode) {
  return static_cast<int>(mode & VYX_ACCURACY_MASK) - 1;
}

VyxMode _vyxGetMode() { return qox_vyx_kernel_GetMode(); }
VyxMode _vyxSetMode(VyxMode mode) { return qox_vyx_kernel_SetMode(mode); }
