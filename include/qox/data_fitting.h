/* Data fitting: one-dimensional splines.
 *
 * A task describes a partition of nx breakpoints, ny functions sampled on it, and the spline wanted
 * for each. It borrows the caller's arrays and never copies or frees them. Create a task, describe
 * the spline with EditPPSpline1D, construct it, then search, interpolate or integrate.
 *
 * Functions whose name has a `d` take double data, those with an `s` float data; a task must be
 * used in the precision it was created in. Any number of threads may read one task at once, but it
 * must not be edited or deleted meanwhile. docs/data_fitting.md is the guide.
 */
#ifndef QOX_DATA_FITTING_H
#define QOX_DATA_FITTING_H

#include <stdint.h>

#include <qox/core.h>

/* The record behind a task handle is private. */
typedef struct DFTask1D DFTask1D;

QOX_BEGIN_API

/* ---- Statuses ---- */

enum {
  QOX_DF_OK = 0,
  QOX_DF_ALL_CELLS_FOUND = 1000, /* from a user's search routine: no site is left open */

  QOX_DF_NULL_TASK = -1000,
  QOX_DF_NO_MEMORY = -1001,
  QOX_DF_BAD_METHOD = -1002, /* construction method or spline type not supported */
  QOX_DF_BAD_NX = -1004,     /* too few breakpoints, or too many */
  QOX_DF_NO_BREAKPOINTS = -1005,
  QOX_DF_BAD_X_HINT = -1006,
  QOX_DF_BAD_NY = -1007,
  QOX_DF_NO_VALUES = -1008,
  QOX_DF_BAD_Y_HINT = -1009,
  QOX_DF_BAD_ORDER = -1010,
  QOX_DF_BAD_TYPE = -1011,
  QOX_DF_BAD_IC_TYPE = -1012,
  QOX_DF_BAD_IC = -1013, /* internal conditions missing or invalid */
  QOX_DF_BAD_BC_TYPE = -1014,
  QOX_DF_NO_BC = -1015,
  QOX_DF_NO_COEFFICIENTS = -1016,
  QOX_DF_BAD_COEFFICIENT_HINT = -1017,
  QOX_DF_NOT_PERIODIC = -1018, /* a function's first and last values differ */
  QOX_DF_BAD_ATTRIBUTE = -1019,
  QOX_DF_BAD_FUNCTION_INDEX = -1020,
  QOX_DF_NOT_A_BREAKPOINT = -1022,     /* look-up: a site is not a breakpoint */
  QOX_DF_BAD_DERIVATIVE_COUNT = -1024, /* look-up: more than one order requested */
  QOX_DF_VALUE_NOT_REQUESTED = -1025,  /* look-up: only a derivative requested */
  QOX_DF_BAD_DATA_HINT = -1026,
  QOX_DF_BAD_INTERPOLATION_LAYOUT = -1028,
  QOX_DF_BAD_INTEGRATION_LAYOUT = -1034,
  QOX_DF_BAD_AUX_FLAG = -1036,
  QOX_DF_NULL_OUTPUT = -1037,
  QOX_DF_SOLVER_FAILED = -1500 /* a tridiagonal system could not be solved */
};

/* ---- Describing the data and the spline ---- */

/* Partition hints (xhint). */
enum {
  QOX_DF_X_ANY = 0,
  QOX_DF_X_IRREGULAR = 1,
  QOX_DF_X_NEARLY_UNIFORM = 2, /* the search starts from a guess by position */
  QOX_DF_X_UNIFORM = 4         /* x holds only the two ends */
};

/* Storage of function values (yhint) and of coefficients (coeff_hint). Coefficients are always
 * stored function by function; of their hints only SEPARATE makes a difference. */
enum {
  QOX_DF_STORAGE_DEFAULT = 0,    /* as ROWS */
  QOX_DF_STORAGE_ROWS = 0x10,    /* function j at breakpoint i is y[j * nx + i] */
  QOX_DF_STORAGE_COLUMNS = 0x20, /* function j at breakpoint i is y[i * ny + j] */
  QOX_DF_STORAGE_SEPARATE = 0x80 /* the array is function 0's; give the others with EditIdxPtr */
};

/* Spline orders: the number of coefficients of a piece. */
enum {
  QOX_DF_ORDER_NONE = 0, /* step functions, look-up tables and user-defined splines */
  QOX_DF_ORDER_LINEAR = 2,
  QOX_DF_ORDER_QUADRATIC = 3,
  QOX_DF_ORDER_CUBIC = 4
};

/* Spline types. The construction function that is called decides which cubic is built. */
enum {
  QOX_DF_TYPE_DEFAULT = 0,
  QOX_DF_TYPE_SUBBOTIN = 1, /* order 3 */
  QOX_DF_TYPE_NATURAL = 2,  /* order 4 */
  QOX_DF_TYPE_HERMITE = 3,
  QOX_DF_TYPE_BESSEL = 4,
  QOX_DF_TYPE_AKIMA = 5,
  QOX_DF_TYPE_HYMAN = 9,
  QOX_DF_TYPE_LOOK_UP = 6, /* order 0 */
  QOX_DF_TYPE_STEP_RIGHT = 7,
  QOX_DF_TYPE_STEP_LEFT = 8
};

/* Boundary conditions (bc_type). Add one LEFT and one RIGHT condition; their values are bc[0] and
 * bc[1]. The others stand alone. */
enum {
  QOX_DF_BC_NONE = 0,
  QOX_DF_BC_NOT_A_KNOT = 1,
  QOX_DF_BC_FREE_END = 2, /* second derivative 0 at both ends */
  QOX_DF_BC_LEFT_SLOPE = 4,
  QOX_DF_BC_RIGHT_SLOPE = 8,
  QOX_DF_BC_LEFT_SECOND_DERIVATIVE = 16,
  QOX_DF_BC_RIGHT_SECOND_DERIVATIVE = 32,
  QOX_DF_BC_PERIODIC = 64,
  QOX_DF_BC_FIRST_MIDPOINT = 128 /* bc[0] is the value in the middle of the first cell */
};

/* Internal conditions (ic_type). */
enum {
  QOX_DF_IC_NONE = 0,
  QOX_DF_IC_SLOPES = 1,             /* at the nx - 2 interior breakpoints */
  QOX_DF_IC_SECOND_DERIVATIVES = 2, /* at the nx - 2 interior breakpoints */
  QOX_DF_IC_KNOTS = 8,              /* all nx + 1 knots of a Subbotin spline */
  QOX_DF_IC_EVENLY_SPACED = 4       /* added to KNOTS: only the first and last interior knot */
};

/* Attributes of a task: first the pointers, then the integers. */
enum {
  QOX_DF_ATTR_X = 1,
  QOX_DF_ATTR_Y = 2,
  QOX_DF_ATTR_IC = 3,
  QOX_DF_ATTR_BC = 4,
  QOX_DF_ATTR_COEFFICIENTS = 5,

  QOX_DF_ATTR_NX = 14,
  QOX_DF_ATTR_X_HINT = 15,
  QOX_DF_ATTR_NY = 16,
  QOX_DF_ATTR_Y_HINT = 17,
  QOX_DF_ATTR_ORDER = 18,
  QOX_DF_ATTR_TYPE = 19,
  QOX_DF_ATTR_IC_TYPE = 20,
  QOX_DF_ATTR_BC_TYPE = 21,
  QOX_DF_ATTR_COEFFICIENT_HINT = 22,
  QOX_DF_ATTR_AUX_FLAG = 23 /* 0 or 1, kept for the caller */
};

/* ---- Tasks ---- */

/* Creates a task on nx >= 2 ascending breakpoints and ny functions (ny 0 with y null: a partition
 * alone). With int64_flag non-zero, the integers that later calls exchange by address are int64_t,
 * otherwise int32_t. After QOX_DF_NO_MEMORY a non-null *task must still be deleted. */
int qox_df_kernel_dNewTask1D(DFTask1D** task, int64_t nx, const double* x, int64_t xhint, int64_t ny,
                             const double* y, int64_t yhint, uint32_t int64_flag);
int qox_df_kernel_sNewTask1D(DFTask1D** task, int64_t nx, const float* x, int64_t xhint, int64_t ny,
                             const float* y, int64_t yhint, uint32_t int64_flag);

/* Releases a task of either precision and sets *task to null. */
int qox_df_kernel_DeleteTask(DFTask1D** task);

/* Describes the spline and where its coefficients go: order * (nx - 1) for each function, one
 * function after another (order * nx for a Subbotin spline). A null coeff keeps the earlier
 * storage. Arguments accepted before a failing one stay set. */
int qox_df_kernel_dEditPPSpline1D(DFTask1D* task, int64_t order, int64_t type, int64_t bc_type,
                                  const double* bc, int64_t ic_type, const double* ic, double* coeff,
                                  int64_t coeff_hint);
int qox_df_kernel_sEditPPSpline1D(DFTask1D* task, int64_t order, int64_t type, int64_t bc_type,
                                  const float* bc, int64_t ic_type, const float* ic, float* coeff,
                                  int64_t coeff_hint);

/* Sets a pointer attribute. Values and coefficients are divided among the functions by the counts,
 * hints, order and type of that moment. */
int qox_df_kernel_dEditPtr(DFTask1D* task, int64_t attribute, const double* address);
int qox_df_kernel_sEditPtr(DFTask1D* task, int64_t attribute, const float* address);

/* Sets the values (QOX_DF_ATTR_Y) or the coefficient storage of one function. */
int qox_df_kernel_dEditIdxPtr(DFTask1D* task, int64_t attribute, int64_t function, const double* address);
int qox_df_kernel_sEditIdxPtr(DFTask1D* task, int64_t attribute, int64_t function, const float* address);

/* Sets an integer attribute. No pointer moves: after changing nx, ny or yhint give the values and
 * coefficients again. Changing x or nx drops the task's search table, which only makes searches
 * slower; setting xhint to QOX_DF_X_IRREGULAR builds a new one. */
int qox_df_kernel_iEditVal(DFTask1D* task, int64_t attribute, int64_t value);

/* Reads a pointer attribute (of function 0 for values and coefficients); null if never set. */
int qox_df_kernel_dQueryPtr(const DFTask1D* task, int64_t attribute, const double** address);
int qox_df_kernel_sQueryPtr(const DFTask1D* task, int64_t attribute, const float** address);

/* Reads the value or coefficient pointer of one function; null if never set. */
int qox_df_kernel_dQueryIdxPtr(const DFTask1D* task, int64_t attribute, int64_t function,
                               const double** address);
int qox_df_kernel_sQueryIdxPtr(const DFTask1D* task, int64_t attribute, int64_t function,
                               const float** address);

/* Reads an integer attribute into an int64_t or an int32_t, by the task's int64_flag. */
int qox_df_kernel_iQueryVal(const DFTask1D* task, int64_t attribute, void* value);

/* ---- Construction ----
 *
 * Each function writes the coefficients of every function of the task. Piece i is the polynomial
 * c[0] + c[1] (t - x[i]) + c[2] (t - x[i])^2 + ..., with c = coeff + order * i. `format` is not
 * read; pass 0 for it and for `method`. Large problems run on the threads of `threading`.
 *
 * The cubic kinds take NOT_A_KNOT, FREE_END, PERIODIC, or a derivative at each end. PERIODIC needs
 * equal first and last values, and a non-null bc when the type is DEFAULT or HERMITE. */

/* The broken line through the values. */
int qox_df_kernel_dDFLinearSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                    const ThreadingOps* threading);
int qox_df_kernel_sDFLinearSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                    const ThreadingOps* threading);

/* A quadratic spline with a continuous slope. Type DEFAULT joins its pieces at the breakpoints and
 * needs FIRST_MIDPOINT. Type SUBBOTIN has nx pieces that join at one knot inside each cell
 * (QOX_DF_IC_KNOTS; the midpoints if ic is null), with FREE_END or a derivative at each end. */
int qox_df_kernel_dDFQuadraticSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                       const ThreadingOps* threading);
int qox_df_kernel_sDFQuadraticSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                       const ThreadingOps* threading);

/* The cubic spline with a continuous second derivative. NOT_A_KNOT needs nx >= 3. */
int qox_df_kernel_dDFNaturalCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);
int qox_df_kernel_sDFNaturalCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);

/* Akima's spline, which does not ring beside a jump in the data. nx >= 5; also takes BC_NONE. */
int qox_df_kernel_dDFAkimaCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                        const ThreadingOps* threading);
int qox_df_kernel_sDFAkimaCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                        const ThreadingOps* threading);

/* The slope at a breakpoint is that of the parabola through it and its neighbours. nx >= 4. */
int qox_df_kernel_dDFBesselCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                         const ThreadingOps* threading);
int qox_df_kernel_sDFBesselCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                         const ThreadingOps* threading);

/* Bessel's slopes, limited so that every cell but the two at the ends is monotone. nx >= 4. */
int qox_df_kernel_dDFHymanCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                        const ThreadingOps* threading);
int qox_df_kernel_sDFHymanCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                        const ThreadingOps* threading);

/* ic gives the slopes at the interior breakpoints, the same for every function. Under PERIODIC
 * bc[0] is the slope at both ends. nx >= 3. */
int qox_df_kernel_dDFHermiteCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);
int qox_df_kernel_sDFHermiteCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);

/* ic gives the second derivatives at the interior breakpoints, the same for every function; the
 * slope may jump there. Under PERIODIC bc[0] is the second derivative at both ends. nx >= 3. */
int qox_df_kernel_dDFDefaultCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);
int qox_df_kernel_sDFDefaultCubicSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                          const ThreadingOps* threading);

/* ---- Tridiagonal systems ----
 *
 * The core library's routines without pivoting, with 32-bit integers. dl, d and du are the sub-,
 * main and super-diagonal of a matrix of order *n; b holds *nrhs columns, *ldb apart. *info becomes
 * 0 on success, and is left alone if the core library lacks the routine. */

/* Factors the matrix in place. */
void ddttrfb_4kel(const int32_t* n, double* dl, double* d, const double* du, int32_t* info);
void sdttrfb_4kel(const int32_t* n, float* dl, float* d, const float* du, int32_t* info);

/* Overwrites b with the solutions, given the factors. trans is "N". */
void ddttrsb_4kel(const char* trans, const int32_t* n, const int32_t* nrhs, const double* dl, const double* d,
                  const double* du, double* b, const int32_t* ldb, int32_t* info);
void sdttrsb_4kel(const char* trans, const int32_t* n, const int32_t* nrhs, const float* dl, const float* d,
                  const float* du, float* b, const int32_t* ldb, int32_t* info);

/* Factors and solves. */
void ddtsvb_4kel(const int32_t* n, const int32_t* nrhs, double* dl, double* d, const double* du, double* b,
                 const int32_t* ldb, int32_t* info);
void sdtsvb_4kel(const int32_t* n, const int32_t* nrhs, float* dl, float* d, const float* du, float* b,
                 const int32_t* ldb, int32_t* info);

QOX_END_API

#endif
