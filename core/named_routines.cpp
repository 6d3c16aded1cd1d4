// The routines that the kernel library looks up by name.
#include <string_view>

#include <qox/core.h>

// Name and address come from one token, so they cannot drift apart.
#define QOX_NAMED(routine) \
  { #routine, reinterpret_cast < void*>(routine) }

// Returns an untyped address, which the caller must cast back to the routine's exact type. `name`
// must be a terminated string, not null.
void* qox_serv_load_thread_fun(const char* name) {
  const struct {
    std::string_view name;
    void* address;
  } routines[] = {
      QOX_NAMED(qox_rud_serv_threader_for),
      QOX_NAMED(qox_rud_serv_threader_get_num_threads_limit),
      QOX_NAMED(qox_lapack_ps_sdttrfb),
      QOX_NAMED(qox_lapack_ps_ddttrfb),
      QOX_NAMED(qox_lapack_sdttrsb),
      QOX_NAMED(qox_lapack_ddttrsb),
      QOX_NAMED(qox_lapack_ps_sdtsvb),
      QOX_NAMED(qox_lapack_ps_ddtsvb),
      QOX_NAMED(qox_blas_strmm),
      QOX_NAMED(qox_blas_dtrmm),
      QOX_NAMED(qox_blas_sptrmm),
      QOX_NAMED(qox_blas_dptrmm),
  };
  // The match is exact and case-sensitive; an unknown name gives null.
  for (const auto& routine : routines) {
    if (routine.name == name) return routine.address;
  }
  return nullptr;
}
