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
  QOX_DF_BAD_DATA_HINT = -1026,        /* a deciding data hint is unusable; site hints are never refused */
  QOX_DF_BAD_INTERPOLATION_LAYOUT = -1028,
  QOX_DF_BAD_INTEGRATION_LAYOUT = -1034,
  QOX_DF_BAD_AUX_FLAG = -1036,
  QOX_DF_NULL_OUTPUT = -1037,  /* queries only: other null outputs are not checked */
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
 * otherwise int32_t. After QOX_DF_NO_MEMORY a non-null *task must still be deleted. A null `task`
 * gives QOX_DF_NULL_TASK, as a null task does to every function below, before anything else is read. */
int qox_df_kernel_dNewTask1D(DFTask1D** task, int64_t nx, const double* x, int64_t xhint, int64_t ny,
                             const double* y, int64_t yhint, uint32_t int64_flag);
int qox_df_kernel_sNewTask1D(DFTask1D** task, int64_t nx, const float* x, int64_t xhint, int64_t ny,
                             const float* y, int64_t yhint, uint32_t int64_flag);

/* Releases a task of either precision and sets *task to null. */
int qox_df_kernel_DeleteTask(DFTask1D** task);

/* Describes the spline and where its coefficients go: order * (nx - 1) for each function, one
 * function after another (order * nx for a Subbotin spline). A null coeff keeps the earlier
 * storage. Arguments accepted before a failing one stay set. ic_type and coeff_hint are stored
 * unchecked (an unknown one gives 0 here), but a non-zero ic_type needs a non-null ic, and ic_type 0 a
 * null one. A coeff_hint with the bit of QOX_DF_STORAGE_SEPARATE set counts as SEPARATE, here and in the
 * constructions, which check neither. iEditVal refuses an unknown coeff_hint, but takes any ic_type with
 * the KNOTS bit set. A Subbotin construction needs the KNOTS bit of ic_type. */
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
 * equal first and last values, and a non-null bc when the type is DEFAULT or HERMITE; the Hermite and
 * default cubic splines read bc[0] under PERIODIC, so they need it whatever the type. */

/* The broken line through the values. */
int qox_df_kernel_dDFLinearSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                    const ThreadingOps* threading);
int qox_df_kernel_sDFLinearSpline1D(const DFTask1D* task, int64_t format, int64_t method,
                                    const ThreadingOps* threading);

/* A quadratic spline with a continuous slope. Type DEFAULT joins its pieces at the breakpoints and
 * needs FIRST_MIDPOINT. Type SUBBOTIN has nx pieces that join at one knot inside each cell
 * (QOX_DF_IC_KNOTS; the midpoints if ic is null), with FREE_END or a derivative at each end. An interior
 * knot outside its cell gives QOX_DF_BAD_IC; a NaN one is not caught and gives NaN coefficients. */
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

/* ---- Cell search ----
 *
 * Cell 0 lies left of x[0], cell i is [x[i-1], x[i]), and cell nx lies right of x[nx-1], which itself
 * belongs to cell nx - 1. On a uniform partition cells are found by formula, so a site within rounding
 * of a breakpoint may get the neighbouring cell. Any site, even a NaN, gets a cell in 0..nx. */

/* Site hints. Any other value means no property and is no fault. A search takes each hint only when it
 * is given alone; interpolation and integration take SORTED so too, but generate sites whenever the bit
 * of UNIFORM is set. So with UNIFORM | SORTED interpolation reads two ends, and a search n_sites sites. */
enum {
  QOX_DF_SITES_ANY = 0,
  QOX_DF_SITES_UNIFORM = 4,  /* `sites` holds the first and the last of evenly spaced sites; the last
                                generated one is the first plus n - 1 steps, within rounding of it */
  QOX_DF_SITES_SORTED = 0x40 /* a promise that the sites ascend */
};

/* Entries of a data hint, an optional array of five numbers. It is read only when no other hint and no
 * routine has decided the search. */
enum {
  QOX_DF_HINT_HAS_LIKELY_CELL = 1, /* 0 or 1 */
  QOX_DF_HINT_LIKELY_CELL = 4      /* in 0..nx: the cell that the sites cluster round */
};

/* A user's search of *n >= 0 sites. cells and found hold what they held before the call: in the search
 * kernels of 64-bit cells and with returned 64-bit cells, cells is the caller's own array. The routine
 * sets every found[i], non-zero where cells[i] is final and 0 where the library is to find the cell,
 * starting from cells[i], which may hold anything. It returns a negative status
 * to end the call, QOX_DF_ALL_CELLS_FOUND to declare every cell final, or else 0 or a status of its own.
 * side is null, except in integration. It may be called on several threads at once. */
typedef int (*qox_df_dSearchCallback)(const int64_t* n, const double* sites, int64_t* cells, int32_t* found,
                                      void* params, const int32_t* side);
typedef int (*qox_df_sSearchCallback)(const int64_t* n, const float* sites, int64_t* cells, int32_t* found,
                                      void* params, const int32_t* side);

/* Writes the cell of every site, as int64_t or int32_t by the task's int64_flag. `method` is not read;
 * data_hint and search may be null, and so may threading below 32 sites or with a routine, but cells
 * may not. The routine gets 128 sites at a time and then the rest, even if none is left; its last status
 * is returned. */
int qox_df_kernel_dDFSearch1D(const DFTask1D* task, int64_t method, int64_t n_sites, const double* sites,
                              int64_t site_hint, const double* data_hint, void* cells,
                              qox_df_dSearchCallback search, void* search_params,
                              const ThreadingOps* threading);
int qox_df_kernel_sDFSearch1D(const DFTask1D* task, int64_t method, int64_t n_sites, const float* sites,
                              int64_t site_hint, const float* data_hint, void* cells,
                              qox_df_sSearchCallback search, void* search_params,
                              const ThreadingOps* threading);

/* ---- Interpolation ---- */

/* What to do about cells (compute_type). Values are computed in every case. */
enum {
  QOX_DF_COMPUTE_VALUES = 1,
  QOX_DF_COMPUTE_CELLS = 2, /* may be added: also write the cell of every site */
  QOX_DF_CELLS_GIVEN = 4    /* alone: take the cells from the caller, and do not search */
};

/* Result layouts, outermost index first. 0 and QOX_DF_STORAGE_SEPARATE mean the first. */
enum {
  QOX_DF_FUNCTION_SITE_DERIVATIVE = 0x10,
  QOX_DF_FUNCTION_DERIVATIVE_SITE = 0x20,
  QOX_DF_SITE_FUNCTION_DERIVATIVE = 0x100,
  QOX_DF_SITE_DERIVATIVE_FUNCTION = 0x200
};

/* A user's evaluation of *n sites, each with the piece that the spline would use (for a look-up table,
 * its cell). It fills results by function, then site, then requested order, and returns a negative
 * status to end the call. reserved is null. It may be called on several threads at once. */
typedef int (*qox_df_dInterpCallback)(const int64_t* n, const int64_t* pieces, const double* sites,
                                      double* results, void* params, const void* reserved);
typedef int (*qox_df_sInterpCallback)(const int64_t* n, const int64_t* pieces, const float* sites,
                                      float* results, void* params, const void* reserved);

/* Evaluates every function at every site. Any non-zero deriv_flags[k], not only 1, requests the
 * derivative of order k, for k below n_derivs; with no flag set the value is computed. Only requested
 * orders take up room in result, and those beyond the degree are 0. deriv_flags and cells are int64_t or
 * int32_t by the task's int64_flag. One site of a task with at most one linear, quadratic or cubic
 * function, without generated sites, returned cells or a search routine, takes a short path that counts
 * only flags equal to 1, so it never writes more than the non-zero flags ask; there a negative n_derivs
 * asks for nothing in single precision, which writes nothing and returns 0 (a routine given for the site
 * is still called), while double precision takes it, as every other path does, for the value. `method` is
 * not read. A task without functions, served by routines alone, counts as having one. sites while n_sites
 * is above 0, deriv_flags while n_derivs is above 0, result, and cells when they are exchanged, may not be
 * null; data_hint may.
 *
 * Sites left of x[0], right of x[nx-1] and between them go to the routine given for them; where that is
 * null they go to the spline, whose end pieces continue outwards. A task of order 0 that is neither a
 * step function nor a look-up table needs all three. The status is that of the latest evaluation on the
 * calling thread, a routine's or the spline's own 0: a routine's positive status is returned only if its
 * group was the last that the calling thread evaluated. A failure leaves partial results.
 *
 * threading may be null for up to 31 sites if integers are 32-bit and no cells are exchanged. */
int qox_df_kernel_dDFInterpolate1D(const DFTask1D* task, int64_t compute_type, int64_t method,
                                   int64_t n_sites, const double* sites, int64_t site_hint, int64_t n_derivs,
                                   const void* deriv_flags, const double* data_hint, double* result,
                                   int64_t result_hint, void* cells, qox_df_dInterpCallback left,
                                   void* left_params, qox_df_dInterpCallback right, void* right_params,
                                   qox_df_dInterpCallback interior, void* interior_params,
                                   qox_df_dSearchCallback search, void* search_params,
                                   const ThreadingOps* threading);
int qox_df_kernel_sDFInterpolate1D(const DFTask1D* task, int64_t compute_type, int64_t method,
                                   int64_t n_sites, const float* sites, int64_t site_hint, int64_t n_derivs,
                                   const void* deriv_flags, const float* data_hint, float* result,
                                   int64_t result_hint, void* cells, qox_df_sInterpCallback left,
                                   void* left_params, qox_df_sInterpCallback right, void* right_params,
                                   qox_df_sInterpCallback interior, void* interior_params,
                                   qox_df_sSearchCallback search, void* search_params,
                                   const ThreadingOps* threading);

/* ---- Integration ---- */

/* A user's integration of one range (*n is 1) with *lower <= *upper, which may be empty. It writes the
 * integrals of all ny functions, and returns a negative status to end the call. reserved is null. It may be
 * called on several threads at once. */
typedef int (*qox_df_dIntegrCallback)(const int64_t* n, const int64_t* lower_cell, const double* lower,
                                      const int64_t* upper_cell, const double* upper, double* integrals,
                                      void* params, const void* reserved);
typedef int (*qox_df_sIntegrCallback)(const int64_t* n, const int64_t* lower_cell, const float* lower,
                                      const int64_t* upper_cell, const float* upper, float* integrals,
                                      void* params, const void* reserved);

/* Integrates every function from left_limits[i] to right_limits[i], for each of n_pairs pairs. A reversed
 * pair gives the negative, a NaN limit a NaN; but a zero integral may be +0 in both orders, where a linear,
 * cubic or higher-order spline on given breakpoints is integrated without routines. The integral of
 * function j is result[i * ny + j] if result_hint is QOX_DF_STORAGE_DEFAULT or COLUMNS, and
 * result[j * n_pairs + i] if it is ROWS or SEPARATE; result may not be null.
 *
 * Each side has its own site hint and optional data hint. If both data hints name a likely cell, the stretch
 * between the two is integrated only once. `method` is not read; threading must not be null.
 *
 * The parts of a range left of x[0], right of x[nx-1] and between them go, in that order, to the routine
 * given for them; where that is null they go to the spline, whose end pieces continue outwards. A task of
 * order 0 that is no step function needs all three, and a look-up table has no integral. *side tells the
 * search routine whether it has left limits (0) or right limits (1). A positive status of an integration
 * routine is returned only from the last 128 pairs or fewer, if the calling thread ran them, and so, in
 * double for a task without functions, is that of the search routine on the right limits; a failure leaves
 * partial results. */
int qox_df_kernel_dDFIntegrate1D(
    const DFTask1D* task, int64_t method, int64_t n_pairs, const double* left_limits, int64_t left_limit_hint,
    const double* right_limits, int64_t right_limit_hint, const double* left_data_hint,
    const double* right_data_hint, double* result, int64_t result_hint, qox_df_dIntegrCallback left,
    void* left_params, qox_df_dIntegrCallback right, void* right_params, qox_df_dIntegrCallback interior,
    void* interior_params, qox_df_dSearchCallback search, void* search_params, const ThreadingOps* threading);
int qox_df_kernel_sDFIntegrate1D(const DFTask1D* task, int64_t method, int64_t n_pairs,
                                 const float* left_limits, int64_t left_limit_hint, const float* right_limits,
                                 int64_t right_limit_hint, const float* left_data_hint,
                                 const float* right_data_hint, float* result, int64_t result_hint,
                                 qox_df_sIntegrCallback left, void* left_params, qox_df_sIntegrCallback right,
                                 void* right_params, qox_df_sIntegrCallback interior, void* interior_params,
                                 qox_df_sSearchCallback search, void* search_params,
                                 const ThreadingOps* threading);

/* ---- Search kernels ----
 *
 * One block of n sites on the calling thread, without a task. Forms 32 write int32_t cells, forms 64 and
 * 64Pack int64_t cells, and the forms without a suffix int32_t cells only if of the two flags below
 * QOX_DF_FLAG_CALLER_CELLS alone is set. data_hint is not read, and bin_count only by the hybrid search.
 * The status is 0 unless a user's routine is called. */

enum { QOX_DF_FLAG_INT64 = 1, QOX_DF_FLAG_CALLER_CELLS = 2 };

#define QOX_DF_SEARCH_KERNEL_TYPE(name, real, callback, start, cell)                                         \
  typedef int name(int64_t nx, const real* x, int64_t n, const real* sites, start* start_cell,               \
                   const real* data_hint, int64_t bin_count, const int64_t* bin_table, cell* cells,          \
                   int64_t flags, callback search, void* search_params, const int32_t* side, int32_t* found, \
                   real parameter)
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_dSearchKernel, double, qox_df_dSearchCallback, int64_t, void);
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_dSearchKernel32, double, qox_df_dSearchCallback, int32_t, int32_t);
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_dSearchKernel64, double, qox_df_dSearchCallback, int64_t, int64_t);
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_sSearchKernel, float, qox_df_sSearchCallback, int64_t, void);
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_sSearchKernel32, float, qox_df_sSearchCallback, int32_t, int32_t);
QOX_DF_SEARCH_KERNEL_TYPE(qox_df_sSearchKernel64, float, qox_df_sSearchCallback, int64_t, int64_t);
#undef QOX_DF_SEARCH_KERNEL_TYPE

/* By formula. x holds the two ends; parameter is the number of cells per unit length. Between ends, 0 or
 * normal, whose own cells per unit length are subnormal, the caller's denormals-are-zero does not make a
 * subnormal parameter 0, and under its flush-to-zero a parameter of 0 is taken as 1 / h, with the step
 * h = (x[1] - x[0]) / (nx - 1), formed without flushing, where that is subnormal. */
qox_df_dSearchKernel qox_df_kernel_dDFUniformSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFUniformSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFUniformSearch1D64, qox_df_kernel_dDFUniformSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFUniformSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFUniformSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFUniformSearch1D64, qox_df_kernel_sDFUniformSearch1D64Pack;

/* A walk from a guess by position; parameter is (nx - 1) / (x[nx-1] - x[0]). */
qox_df_dSearchKernel qox_df_kernel_dDFQuasiUniformSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFQuasiUniformSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFQuasiUniformSearch1D64, qox_df_kernel_dDFQuasiUniformSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFQuasiUniformSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFQuasiUniformSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFQuasiUniformSearch1D64, qox_df_kernel_sDFQuasiUniformSearch1D64Pack;

/* A walk to the right over ascending sites. *start_cell is 0 for the first block and carries on to the next.
 */
qox_df_dSearchKernel qox_df_kernel_dDFSortedSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFSortedSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFSortedSearch1D64, qox_df_kernel_dDFSortedSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFSortedSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFSortedSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFSortedSearch1D64, qox_df_kernel_sDFSortedSearch1D64Pack;

/* A walk from the likely cell, which is the parameter. */
qox_df_dSearchKernel qox_df_kernel_dDFPeakSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFPeakSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFPeakSearch1D64, qox_df_kernel_dDFPeakSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFPeakSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFPeakSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFPeakSearch1D64, qox_df_kernel_sDFPeakSearch1D64Pack;

/* Bisection within a bracket from bin_table, or over all of x if that is null. bin_count is the number M >= 0
 * of equal bins and parameter is M / (x[nx-1] - x[0]); the table holds M + 1 pairs (lo, hi) of breakpoint
 * indices with 0 <= lo < hi <= nx - 1. Pair k brackets, x[lo] <= t < x[hi], the sites t of [x[0], x[nx-1])
 * whose product (t - x[0]) * parameter, rounded in the kernel's precision, truncates to k, and the last pair
 * repeats the one before. A product beyond M, which rounding gives in float once M passes 2^23, takes pair M,
 * so any M serves in either precision; a negative bin_count counts as 0. A pair that misses its site costs a
 * bisection of all of x but never a wrong cell. Where the span is too narrow or too wide for parameter to be
 * finite and non-zero, sites take pair 0 or pair M, and the single pair (0, nx - 1) with M = 0 serves best. A
 * task's own tables take M = nx / 16 within 16..1024. */
qox_df_dSearchKernel qox_df_kernel_dDFHybridSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFHybridSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFHybridSearch1D64, qox_df_kernel_dDFHybridSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFHybridSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFHybridSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFHybridSearch1D64, qox_df_kernel_sDFHybridSearch1D64Pack;

/* One call of the user's routine, then a walk for each site left open. found has room for n flags. */
qox_df_dSearchKernel qox_df_kernel_dDFUserDefSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFUserDefSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFUserDefSearch1D64, qox_df_kernel_dDFUserDefSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFUserDefSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFUserDefSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFUserDefSearch1D64, qox_df_kernel_sDFUserDefSearch1D64Pack;

/* The same on a uniform partition: open sites go to the formula, with x and parameter as for Uniform. */
qox_df_dSearchKernel qox_df_kernel_dDFUniUserDefSearch1D;
qox_df_dSearchKernel32 qox_df_kernel_dDFUniUserDefSearch1D32;
qox_df_dSearchKernel64 qox_df_kernel_dDFUniUserDefSearch1D64, qox_df_kernel_dDFUniUserDefSearch1D64Pack;
qox_df_sSearchKernel qox_df_kernel_sDFUniUserDefSearch1D;
qox_df_sSearchKernel32 qox_df_kernel_sDFUniUserDefSearch1D32;
qox_df_sSearchKernel64 qox_df_kernel_sDFUniUserDefSearch1D64, qox_df_kernel_sDFUniUserDefSearch1D64Pack;

/* ---- Evaluation kernels ----
 *
 * One run of n sites on the calling thread, without a task; 32 and 64 are the width of `indices`. Site i
 * gets a row of row_length numbers, which the caller has cleared: row row_map[i] of result, or row i if
 * row_map is null. low_orders has the flags of orders 0 to 3; higher ones are read from deriv_flags, which
 * is int64_t if flags has QOX_DF_FLAG_INT64. step is that of a uniform partition. search_method,
 * block_size and reserved are not read.
 *
 * A plain form evaluates one function; indices are the sites' cells. A CB form evaluates all ny, their
 * rows row_stride apart, through `routine` unless that is null; indices are the sites' pieces, and x holds
 * for each site the breakpoint that its piece is written about. */

#define QOX_DF_EVALUATION_KERNEL_TYPE(name, real, callback, index)                                           \
  typedef int name(int64_t nx, const real* x, int64_t xhint, const real* ic, int64_t ic_type,                \
                   int64_t search_method, int64_t row_stride, int64_t block_size, int64_t n,                 \
                   const real* sites, const real* const* y, int64_t ny, int64_t function, int64_t yhint,     \
                   int64_t order, const real* const* coeff, const index* indices, int64_t flags,             \
                   const int64_t* row_map, real* result, int32_t reserved, int64_t n_derivs,                 \
                   const void* deriv_flags, int64_t row_length, const int64_t* low_orders, callback routine, \
                   void* params, real step)
QOX_DF_EVALUATION_KERNEL_TYPE(qox_df_dEvalKernel32, double, qox_df_dInterpCallback, int32_t);
QOX_DF_EVALUATION_KERNEL_TYPE(qox_df_dEvalKernel64, double, qox_df_dInterpCallback, int64_t);
QOX_DF_EVALUATION_KERNEL_TYPE(qox_df_sEvalKernel32, float, qox_df_sInterpCallback, int32_t);
QOX_DF_EVALUATION_KERNEL_TYPE(qox_df_sEvalKernel64, float, qox_df_sInterpCallback, int64_t);
#undef QOX_DF_EVALUATION_KERNEL_TYPE

/* Order 2. */
qox_df_dEvalKernel32 qox_df_kernel_d_LinearSplineEval32, qox_df_kernel_d_LinearSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_LinearSplineEval64, qox_df_kernel_d_LinearSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_LinearSplineEval32, qox_df_kernel_s_LinearSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_LinearSplineEval64, qox_df_kernel_s_LinearSplineEval64CB;

/* Order 3, with pieces from breakpoint to breakpoint. */
qox_df_dEvalKernel32 qox_df_kernel_d_QuadraticSplineEval32, qox_df_kernel_d_QuadraticSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_QuadraticSplineEval64, qox_df_kernel_d_QuadraticSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_QuadraticSplineEval32, qox_df_kernel_s_QuadraticSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_QuadraticSplineEval64, qox_df_kernel_s_QuadraticSplineEval64CB;

/* Order 3, with pieces from knot to knot; ic and ic_type give the knots as for the construction. */
qox_df_dEvalKernel32 qox_df_kernel_d_QuadSubbSplineEval32, qox_df_kernel_d_QuadSubbSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_QuadSubbSplineEval64, qox_df_kernel_d_QuadSubbSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_QuadSubbSplineEval32, qox_df_kernel_s_QuadSubbSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_QuadSubbSplineEval64, qox_df_kernel_s_QuadSubbSplineEval64CB;

/* Order 4, of any type. */
qox_df_dEvalKernel32 qox_df_kernel_d_CubicSplineEval32, qox_df_kernel_d_CubicSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_CubicSplineEval64, qox_df_kernel_d_CubicSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_CubicSplineEval32, qox_df_kernel_s_CubicSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_CubicSplineEval64, qox_df_kernel_s_CubicSplineEval64CB;

/* Any order. From order 11 on it may allocate. */
qox_df_dEvalKernel32 qox_df_kernel_d_ArbitrSplineEval32, qox_df_kernel_d_ArbitrSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_ArbitrSplineEval64, qox_df_kernel_d_ArbitrSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_ArbitrSplineEval32, qox_df_kernel_s_ArbitrSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_ArbitrSplineEval64, qox_df_kernel_s_ArbitrSplineEval64CB;

/* y[i] on (x[i-1], x[i]]. The plain forms take no row map. */
qox_df_dEvalKernel32 qox_df_kernel_d_StepLeftSplineEval32, qox_df_kernel_d_StepLeftSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_StepLeftSplineEval64, qox_df_kernel_d_StepLeftSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_StepLeftSplineEval32, qox_df_kernel_s_StepLeftSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_StepLeftSplineEval64, qox_df_kernel_s_StepLeftSplineEval64CB;

/* y[i] on [x[i], x[i+1]). The plain forms take no row map. */
qox_df_dEvalKernel32 qox_df_kernel_d_StepRightSplineEval32, qox_df_kernel_d_StepRightSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_StepRightSplineEval64, qox_df_kernel_d_StepRightSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_StepRightSplineEval32, qox_df_kernel_s_StepRightSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_StepRightSplineEval64, qox_df_kernel_s_StepRightSplineEval64CB;

/* y[i] at x[i], which on a uniform partition is met within 2^-40 (float: 2^-12). Nothing is written if a site
 * is no breakpoint. The CB forms too take breakpoints and cells; the plain forms take no row map. */
qox_df_dEvalKernel32 qox_df_kernel_d_LookUpSplineEval32, qox_df_kernel_d_LookUpSplineEval32CB;
qox_df_dEvalKernel64 qox_df_kernel_d_LookUpSplineEval64, qox_df_kernel_d_LookUpSplineEval64CB;
qox_df_sEvalKernel32 qox_df_kernel_s_LookUpSplineEval32, qox_df_kernel_s_LookUpSplineEval32CB;
qox_df_sEvalKernel64 qox_df_kernel_s_LookUpSplineEval64, qox_df_kernel_s_LookUpSplineEval64CB;

/* ---- Integration kernels ----
 *
 * One run of n_pairs pairs on the calling thread, without a task, given the cell of every limit. step is that
 * of a uniform partition. The limit hints, the data hints and int64_flag are not read.
 *
 * A plain form writes the integrals of one function to result[0..n_pairs-1], calls no routine and returns 0,
 * or QOX_DF_NO_MEMORY from a Subbotin form.
 * With has_span set it may use two sums for function j: span_sums[2 * j], the integral over the cells from
 * span_lo_next = span_lo + 1 to span_hi - 1, and span_sums[2 * j + 1], that over the cells from span_lo to
 * span_hi = span_hi_next - 1. Then 1 <= span_lo and span_lo + 2 <= span_hi <= nx - 2.
 *
 * A CB form fills n_pairs + 1 rows of ny numbers: row 0 is the routines' output, row i + 1 the integrals over
 * pair i. It returns the status of the last routine called, or 0. */

#define QOX_DF_INTEGRATION_KERNEL_TYPES(name, real, callback)                                               \
  typedef int name(int64_t nx, const real* x, int64_t xhint, const real* const* coeff, int64_t n_pairs,     \
                   const real* left_limits, const int64_t* left_cells, const real* right_limits,            \
                   const int64_t* right_cells, const real* ic, int64_t ic_type, const real* const* y,       \
                   int64_t ny, int64_t function, int64_t yhint, int64_t order, int64_t left_limit_hint,     \
                   int64_t right_limit_hint, const real* left_data_hint, const real* right_data_hint,       \
                   real* result, callback left, void* left_params, callback right, void* right_params,      \
                   callback interior, void* interior_params, int64_t has_span, int64_t span_lo,             \
                   int64_t span_lo_next, int64_t span_hi, int64_t span_hi_next, const real* span_sums,      \
                   real step);                                                                              \
  typedef int name##CB(int64_t nx, const real* x, int64_t xhint, const real* const* coeff, int64_t n_pairs, \
                       const real* left_limits, const int64_t* left_cells, const real* right_limits,        \
                       const int64_t* right_cells, const real* ic, int64_t ic_type, const real* const* y,   \
                       int64_t ny, int64_t yhint, int64_t order, const real* left_data_hint,                \
                       const real* right_data_hint, real* rows, callback left, void* left_params,           \
                       callback right, void* right_params, callback interior, void* interior_params,        \
                       int64_t int64_flag, real step)
QOX_DF_INTEGRATION_KERNEL_TYPES(qox_df_dIntegrKernel, double, qox_df_dIntegrCallback);
QOX_DF_INTEGRATION_KERNEL_TYPES(qox_df_sIntegrKernel, float, qox_df_sIntegrCallback);
#undef QOX_DF_INTEGRATION_KERNEL_TYPES

/* Order 2. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegrateLinearSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegrateLinearSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegrateLinearSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegrateLinearSplineCB;

/* Order 3, with pieces from breakpoint to breakpoint. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegrateQuadSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegrateQuadSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegrateQuadSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegrateQuadSplineCB;

/* Order 3, with pieces from knot to knot; ic and ic_type give the knots as for the construction. A span is
 * ignored. With ic given and both KNOTS and EVENLY_SPACED set, every call, also one without pairs, forms the
 * nx + 1 knots in memory from the allocator, and without it returns QOX_DF_NO_MEMORY having written nothing
 * and called no routine. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegrateSubbSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegrateSubbSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegrateSubbSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegrateSubbSplineCB;

/* Order 4, of any type. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegrateCubSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegrateCubSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegrateCubSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegrateCubSplineCB;

/* Any order. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegrateArbSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegrateArbSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegrateArbSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegrateArbSplineCB;

/* y[i] on (x[i-1], x[i]]. */
qox_df_dIntegrKernel qox_df_kernel_d_IntegratePwLSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegratePwLSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegratePwLSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegratePwLSplineCB;

/* y[i] on [x[i], x[i+1]). */
qox_df_dIntegrKernel qox_df_kernel_d_IntegratePwRSpline;
qox_df_dIntegrKernelCB qox_df_kernel_d_IntegratePwRSplineCB;
qox_df_sIntegrKernel qox_df_kernel_s_IntegratePwRSpline;
qox_df_sIntegrKernelCB qox_df_kernel_s_IntegratePwRSplineCB;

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
