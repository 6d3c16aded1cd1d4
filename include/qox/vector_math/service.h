/* The per-thread state of vector math: its mode, its error status and its error callback. */
#ifndef QOX_VECTOR_MATH_SERVICE_H
#define QOX_VECTOR_MATH_SERVICE_H

#include <stdint.h>

#include <qox/api.h>
#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* The processor variant that this library serves: 5, for SSE4.2. */
int dll_cpu_version(void);

/* ---- Mode ---- */

/* One value of each field, ORed together. A thread starts with what the environment variable QOX_VYX_MODE
 * names, such as "VYX_LA,VYX_ERRMODE_ERRNO", and otherwise with VYX_HA | VYX_ERRMODE_DEFAULT. The variable
 * takes the names below but VYX_DOUBLE_CONSISTENT, which it spells VYX_DOUBLE_CONSISTEN, and those of the
 * flush field and the masks; any other item makes the whole value malformed. It ORs all its items, within a
 * field too: "VYX_LA,VYX_HA" gives VYX_EP. */
typedef uint32_t VyxMode;

enum {
  VYX_ACCURACY_MASK = 0xF,
  VYX_DEFAULT_PRECISION = 0,
  VYX_LA = 1, /* low accuracy: within 4 ulp */
  VYX_HA = 2, /* high accuracy: within 1 ulp */
  VYX_EP = 3, /* enhanced performance: about half of the bits */

  /* Stored for the caller; only the environment variable sets it (VYX_DOUBLE_CONSISTENT as
   * VYX_DOUBLE_CONSISTEN). */
  VYX_FLOAT_CONSISTENT = 0x10,
  VYX_DOUBLE_CONSISTENT = 0x20,
  VYX_RESTORE = 0x30,

  VYX_ERRMODE_MASK = 0xFF00,
  VYX_ERRMODE_IGNORE = 0x100,    /* alone: only store the status */
  VYX_ERRMODE_ERRNO = 0x200,     /* set errno */
  VYX_ERRMODE_STDERR = 0x400,    /* print a message */
  VYX_ERRMODE_EXCEPT = 0x800,    /* raise the x87 exception */
  VYX_ERRMODE_CALLBACK = 0x1000, /* call the thread's callback */
  VYX_ERRMODE_NOERR = 0x2000,    /* alone: do nothing at all */
  VYX_ERRMODE_DEFAULT = VYX_ERRMODE_ERRNO | VYX_ERRMODE_EXCEPT | VYX_ERRMODE_CALLBACK,

  VYX_FLUSH_DENORMALS_MASK = 0x3C0000,
  /* Subnormal arguments and results count as zero in the vector arithmetic. What a kernel computes on the
   * x87 unit or on the bits of its operands keeps them: NextAfter's results, Fmod of a subnormal dividend
   * below its divisor, exact remainders by a subnormal divisor, and Powr's exponent, among others that the
   * guide names function by function. */
  VYX_FLUSH_DENORMALS_ON = 0x280000,
  VYX_FLUSH_DENORMALS_OFF = 0x140000,

  /* With VYX_ERRMODE_EXCEPT, the exceptions whose reports deliver SIGFPE at once. A flag left in the x87
   * status word traps later, at the next x87 instruction after the caller unmasks it. */
  VYX_TRAP_MASK = 0xF000000,
  VYX_TRAP_INVALID = 0x1000000,
  VYX_TRAP_DIVBYZERO = 0x2000000,
  VYX_TRAP_OVERFLOW = 0x4000000,
  VYX_TRAP_UNDERFLOW = 0x8000000
};

VyxMode qox_vyx_kernel_GetMode(void);
/* Replaces the fields that are not zero in `mode`, unchecked, and returns the previous mode. */
VyxMode qox_vyx_kernel_SetMode(VyxMode mode);

/* The slot of a dispatch record for the thread's accuracy, or for that of a given mode: its accuracy minus 1,
 * unchecked, so -1 for VYX_DEFAULT_PRECISION, which is no slot. */
int qox_vyx_kernel_GetTTableIndex(void);
int qox_vyx_kernel_GetTTableIndexM(const void* unused, VyxMode mode);

/* The mode bits that QOX_VYX_MODE names, or -1 if it is unset or malformed. */
int64_t qox_vyx_kernel_ReadEnvVarMode(void);

/* ---- Errors. Kernels return nothing: they report special elements one by one, as the mode asks. ---- */

enum {
  VYX_ERR_ACCESS = -2, /* this and the next are for callers that check arguments */
  VYX_ERR_BAD_ARGUMENT = -1,
  VYX_ERR_DOMAIN = 1,
  VYX_ERR_SINGULARITY = 2,
  VYX_ERR_OVERFLOW = 3,
  VYX_ERR_UNDERFLOW = 4
};

/* One reported element. A function of one argument or result shows it twice. */
typedef struct VyxErrorContext {
  int code;
  int index;
  double arg1, arg2;
  double res1, res2; /* written back to the result arrays */
  char func_name[64];
  int func_name_len;
  double arg1_im, arg2_im, res1_im, res2_im; /* the imaginary parts of complex elements */
} VyxErrorContext;

/* May change the results and return 0. Any other return value ends the report and keeps the kernel's
 * result. */
typedef int (*VyxErrorCallBack)(VyxErrorContext* context);

/* The status of the thread's last report. The setters return what they replace. */
int qox_vyx_kernel_GetErrStatus(void);
int qox_vyx_kernel_SetErrStatus(int status);
int qox_vyx_kernel_ClearErrStatus(void);

/* The thread's callback. The setters return what they replace. A callback sets VYX_ERRMODE_CALLBACK; null, or
 * clearing, clears it unless it is the only bit of the error mode. Then it stays, and reports only store the
 * status. */
VyxErrorCallBack qox_vyx_kernel_GetErrorCallBack(void);
VyxErrorCallBack qox_vyx_kernel_SetErrorCallBack(VyxErrorCallBack callback);
VyxErrorCallBack qox_vyx_kernel_ClearErrorCallBack(void);

/* For a caller that hands over a long vector in pieces: reported indices count from `base` until it is set
 * to null. Returns `base`. */
const void* qox_vyx_kernel_SetInterfInputVectorPointer(const void* base);

/* Report element `index`, whose result is already stored, as the kernels do. The h forms take the bits of
 * half-precision elements. */
#define QOX_VYX_DECLARE_REPORTERS(t, T)                                                                \
  void qox_vyx_kernel_##t##Error(int status, int index, const T* a1, const T* a2, T* r1, T* r2,        \
                                 const char* name);                                                    \
  void qox_vyx_kernel_##t##ErrorI(int status, int index, const T* a1, int inc1, const T* a2, int inc2, \
                                  T* r1, int incr1, T* r2, int incr2, const char* name);
QOX_VYX_DECLARE_REPORTERS(h, uint16_t)
QOX_VYX_DECLARE_REPORTERS(s, float)
QOX_VYX_DECLARE_REPORTERS(d, double)
QOX_VYX_DECLARE_REPORTERS(c, VyxComplexFloat)
QOX_VYX_DECLARE_REPORTERS(z, VyxComplexDouble)
#undef QOX_VYX_DECLARE_REPORTERS

/* ---- The same services under the short prefix of the entry points (_vyxdExp), for programs that call
 * everything by those names; each is its qox_vyx_kernel_ twin under another name ---- */

VyxMode _vyxGetMode(void);
VyxMode _vyxSetMode(VyxMode mode);
int _vyxGetErrStatus(void);
int _vyxSetErrStatus(int status);
int _vyxClearErrStatus(void);
VyxErrorCallBack _vyxGetErrorCallBack(void);
VyxErrorCallBack _vyxSetErrorCallBack(VyxErrorCallBack callback);
VyxErrorCallBack _vyxClearErrorCallBack(void);
const void* _vyxSetInterfInputVectorPointer(const void* base);

/* ---- Constants that a compiler cannot fold ---- */

extern const float qox_vyx_constant_float_zero, qox_vyx_constant_float_one, qox_vyx_constant_float_minus_one;
extern const float qox_vyx_constant_float_infinity, qox_vyx_constant_float_pos_infinity,
    qox_vyx_constant_float_neg_infinity;
extern const double qox_vyx_constant_double_zero, qox_vyx_constant_double_one,
    qox_vyx_constant_double_minus_one;
extern const double qox_vyx_constant_double_infinity, qox_vyx_constant_double_pos_infinity,
    qox_vyx_constant_double_neg_infinity;

QOX_END_API

#endif
