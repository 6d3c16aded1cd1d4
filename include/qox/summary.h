/* Summary statistics of multivariate data.
 *
 * A task holds pointers to the caller's data, parameters and result arrays, never copies. Create
 * one, point it at arrays with the editors, call compute routines, and delete it. The arrays must
 * outlive their use and may change between calls. One task serves one call at a time.
 *
 * Routines with an `s` work on floats and those with a `d` on doubles; use the precision that
 * created the task. Integers are passed as `const void*`: they are int64_t in a task created with
 * a non-zero `int64_flag` and int32_t otherwise. Every routine returns SS_OK or a status below.
 */
#ifndef QOX_SUMMARY_H
#define QOX_SUMMARY_H

#include <stdint.h>

#include <qox/core.h>

QOX_BEGIN_API

typedef struct SSTask SSTask;

/* Statuses. */
enum {
  SS_OK = 0,
  SS_ERROR_PARAMETER_ID = -3,       /* the id does not belong to this editor */
  SS_ERROR_MEMORY = -4000,          /* an allocation failed; the results mean nothing */
  SS_ERROR_OBS_STORAGE = -4003,     /* not an SS_STORAGE_ code */
  SS_ERROR_METHOD = -4029,          /* the method is unknown or cannot give the estimates */
  SS_ERROR_TASK = -4031,            /* no task, or no handle for a new one; checked first */
  SS_ERROR_NO_STORAGE_CODE = -4044, /* an array needs a storage code and has none */

  /* Statuses of single routines. */
  SS_UNCHANGED = 4029,                 /* the correlation matrix needed no repair */
  SS_ERROR_TOO_FEW_KEPT = -4026,       /* too few observations kept; see each robust routine */
  SS_ERROR_NO_GROUP_INDICES = -4030,   /* the group numbers or the group flags are missing */
  SS_ERROR_RANK = -4033,               /* a covariance matrix has no positive eigenvalue */
  SS_ERROR_MI_PARAM_LENGTH = -4050,    /* imputation takes five parameters */
  SS_ERROR_MI_NOTHING_TO_DRAW = -4051, /* no imputations, or no missing values */
  SS_ERROR_MI_SIM_LENGTH = -4058,      /* the simulated values have the wrong length */
  SS_ERROR_MI_EST_LENGTH = -4059,      /* the estimates have the wrong length */
  SS_ERROR_MI_NO_OUTPUT = -4060,       /* neither simulated values nor estimates */
  SS_ERROR_MI_MISSING_COUNT = -4063,   /* the stated number of missing values is wrong */
  SS_ERROR_NO_STREAM_QUANT_PARAM_COUNT = -4064,
  SS_ERROR_STREAM_QUANT_ACCURACY = -4067, /* not in (0, 1] */
  SS_ERROR_COR_BEYOND_REPAIR = -4072,     /* every eigenvalue is below 1e-14 (float: 1e-6) */
  SS_ERROR_PARTIAL_COV_SPLIT = -4073,     /* no variable to keep, or none to condition on */
  SS_ERROR_IN_PLACE_SELECTION = -4085,    /* a sort in place cannot select variables */

  /* A step of linear algebra or a random draw failed, mostly on singular or non-finite data. */
  SS_ERROR_ROBUST_EIGENVALUES = -5000,
  SS_ERROR_PARTIAL_COV_FACTOR = -5010,
  SS_ERROR_PARTIAL_COV_INVERSE = -5011,
  SS_ERROR_MI_CONDITIONAL_FACTOR = -5021,
  SS_ERROR_MI_CONDITIONAL_DRAW = -5022,
  SS_ERROR_MI_POSTERIOR_DRAW = -5023,
  SS_ERROR_MI_POSTERIOR_FACTOR = -5024,
  SS_ERROR_MI_POSTERIOR_INVERSE = -5025,
  SS_ERROR_COR_EIGENVALUES = -5030,
  SS_ERROR_COV_EIGENVALUES = -5040,
  SS_ERROR_COV_FACTOR = -5041,
  SS_ERROR_COV_INVERSE = -5042,

  /* The task parameter of that name is missing or has a bad value. */
  SS_ERROR_DIM = -4001,
  SS_ERROR_NOBS = -4002,
  SS_ERROR_INDICES = -4004,
  SS_ERROR_WEIGHTS = -4005,
  SS_ERROR_MEAN = -4006,
  SS_ERROR_RAW_MOM2 = -4007,
  SS_ERROR_RAW_MOM3 = -4008,
  SS_ERROR_RAW_MOM4 = -4009,
  SS_ERROR_CENTRAL_MOM2 = -4010,
  SS_ERROR_CENTRAL_MOM3 = -4011,
  SS_ERROR_CENTRAL_MOM4 = -4012,
  SS_ERROR_KURTOSIS = -4013,
  SS_ERROR_SKEWNESS = -4014,
  SS_ERROR_MIN = -4015,
  SS_ERROR_MAX = -4016,
  SS_ERROR_VARIATION = -4017,
  SS_ERROR_COV = -4018,
  SS_ERROR_COR = -4019,
  SS_ERROR_ACCUM_WEIGHTS = -4020,
  SS_ERROR_QUANT_ORDERS = -4021,
  SS_ERROR_QUANT_ORDER_COUNT = -4022,
  SS_ERROR_QUANTILES = -4023,
  SS_ERROR_ORDER_STATS = -4024,
  SS_ERROR_ROBUST_COV = -4027,
  SS_ERROR_ROBUST_MEAN = -4028,
  SS_ERROR_OBS = -4032,
  SS_ERROR_POOLED_COV = -4034,
  SS_ERROR_POOLED_MEAN = -4035,
  SS_ERROR_GROUP_COVS = -4036,
  SS_ERROR_GROUP_MEANS = -4037,
  SS_ERROR_GROUP_INDICES = -4038,
  SS_ERROR_OUTLIER_PARAMS = -4039,
  SS_ERROR_OUTLIER_PARAM_COUNT = -4040,
  SS_ERROR_OUTLIER_WEIGHTS = -4041,
  SS_ERROR_ROBUST_PARAMS = -4042,
  SS_ERROR_ROBUST_PARAM_COUNT = -4043,
  SS_ERROR_PARTIAL_COV_ROLES = -4045,
  SS_ERROR_PARTIAL_COV = -4046,
  SS_ERROR_PARTIAL_COR = -4047,
  SS_ERROR_MI_PARAMS = -4048,
  SS_ERROR_MI_PARAM_COUNT = -4049,
  SS_ERROR_MI_INIT_EST_COUNT = -4052,
  SS_ERROR_MI_INIT_EST = -4053,
  SS_ERROR_MI_SIM_VALS = -4054,
  SS_ERROR_MI_SIM_COUNT = -4055,
  SS_ERROR_MI_EST_COUNT = -4056,
  SS_ERROR_MI_EST = -4057,
  SS_ERROR_MI_PRIOR_COUNT = -4061,
  SS_ERROR_MI_PRIOR = -4062,
  SS_ERROR_STREAM_QUANT_PARAMS = -4065,
  SS_ERROR_STREAM_QUANT_PARAM_COUNT = -4066,
  SS_ERROR_STREAM_QUANT_ORDERS = -4068,
  SS_ERROR_STREAM_QUANT_ORDER_COUNT = -4069,
  SS_ERROR_STREAM_QUANTILES = -4070,
  SS_ERROR_PARAM_COR = -4071,
  SS_ERROR_SUM = -4074,
  SS_ERROR_RAW_SUM2 = -4075,
  SS_ERROR_RAW_SUM3 = -4076,
  SS_ERROR_RAW_SUM4 = -4077,
  SS_ERROR_CENTRAL_SUM2 = -4078,
  SS_ERROR_CENTRAL_SUM3 = -4079,
  SS_ERROR_CENTRAL_SUM4 = -4080,
  SS_ERROR_CROSS_PROD = -4081,
  SS_ERROR_MEDIAN_ABS_DEV = -4082,
  SS_ERROR_MEAN_ABS_DEV = -4083,
  SS_ERROR_SORTED_OBS = -4084
};

/* Layouts of the observations, for variable j of p and observation i of n. */
enum {
  SS_STORAGE_ROWS = 0x10000, /* a row per variable: obs[j * n + i] */
  SS_STORAGE_COLS = 0x20000  /* a column per variable: obs[i * p + j] */
};

/* Storage of a symmetric matrix of order p. The basic statistics and the pooled and partial covariances
 * read only the two low bits of a code (3 reads as upper packed); the other routines refuse codes above 2. */
enum {
  SS_MATRIX_FULL = 0,     /* p * p values */
  SS_MATRIX_L_PACKED = 1, /* p * (p + 1) / 2 values: the lower triangle, row by row */
  SS_MATRIX_U_PACKED = 2  /* p * (p + 1) / 2 values: the upper triangle, row by row */
};

/* Estimates, to be combined with `|`. */
#define SS_EST_MEAN (UINT64_C(1) << 0)
#define SS_EST_RAW2 (UINT64_C(1) << 1)
#define SS_EST_RAW3 (UINT64_C(1) << 2)
#define SS_EST_RAW4 (UINT64_C(1) << 3)
#define SS_EST_CENTRAL2 (UINT64_C(1) << 4)
#define SS_EST_CENTRAL3 (UINT64_C(1) << 5)
#define SS_EST_CENTRAL4 (UINT64_C(1) << 6)
#define SS_EST_KURTOSIS (UINT64_C(1) << 7)
#define SS_EST_SKEWNESS (UINT64_C(1) << 8)
#define SS_EST_VARIATION (UINT64_C(1) << 9)
#define SS_EST_MIN (UINT64_C(1) << 10)
#define SS_EST_MAX (UINT64_C(1) << 11)
#define SS_EST_COV (UINT64_C(1) << 12)
#define SS_EST_COR (UINT64_C(1) << 13)
#define SS_EST_POOLED_COV (UINT64_C(1) << 14)
#define SS_EST_GROUP_COVS (UINT64_C(1) << 15)
#define SS_EST_QUANTILES (UINT64_C(1) << 16)
#define SS_EST_ORDER_STATS (UINT64_C(1) << 17)
#define SS_EST_PARTIAL_COV (UINT64_C(1) << 20)
#define SS_EST_PARTIAL_COR (UINT64_C(1) << 21)
#define SS_EST_SUM (UINT64_C(1) << 25)
#define SS_EST_RAW_SUM2 (UINT64_C(1) << 26)
#define SS_EST_RAW_SUM3 (UINT64_C(1) << 27)
#define SS_EST_RAW_SUM4 (UINT64_C(1) << 28)
#define SS_EST_CENTRAL_SUM2 (UINT64_C(1) << 29)
#define SS_EST_CENTRAL_SUM3 (UINT64_C(1) << 30)
#define SS_EST_CENTRAL_SUM4 (UINT64_C(1) << 31)
#define SS_EST_CROSS_PROD (UINT64_C(1) << 32)
#define SS_EST_MEDIAN_ABS_DEV (UINT64_C(1) << 33)
#define SS_EST_MEAN_ABS_DEV (UINT64_C(1) << 34)
#define SS_EST_POOLED_MEAN (UINT64_C(1) << 35)
#define SS_EST_GROUP_MEANS (UINT64_C(1) << 36)

/* Methods. */
enum {
  SS_METHOD_FAST = 0x1,           /* power sums about zero; loses accuracy when the mean dwarfs the spread */
  SS_METHOD_1PASS = 0x2,          /* running means and central sums; stable */
  SS_METHOD_SPECTRAL = 0x4,       /* repair of a correlation matrix through its eigenvalues */
  SS_METHOD_TBS = 0x8,            /* robust covariance by translated-biweight S-estimation */
  SS_METHOD_IMPUTATION = 0x10,    /* missing values by EM and data augmentation */
  SS_METHOD_BACON = 0x20,         /* outliers by growing a clean subset */
  SS_METHOD_STREAM = 0x40,        /* streaming quantiles: absorb a block, then estimate */
  SS_METHOD_STREAM_ABSORB = 0x80, /* streaming quantiles: only absorb a block */
  SS_METHOD_GIVEN_MEAN = 0x100,   /* central sums about the values in the task's mean array */
  SS_METHOD_CP_TO_COVCOR = 0x200, /* covariance and correlation from stored cross-products */
  SS_METHOD_SUM_TO_MOM = 0x400,   /* moments from stored sums */
  SS_METHOD_RADIX = 0x100000      /* sorted observations */
};

/* How outlier detection chooses its first subset: the observations nearest to... */
enum {
  SS_BACON_START_MAHALANOBIS = 1, /* the mean, by Mahalanobis distance */
  SS_BACON_START_MEDIAN = 2       /* the median, by Euclidean distance */
};

/* Parameter ids. Integer parameters are set by __rudiSSEditTask, real ones by __rudsSSEditTask or
 * __ruddSSEditTask. */
enum {
  SS_PARAM_DIM = 1,                  /* integer: p, the number of variables */
  SS_PARAM_NOBS = 2,                 /* integer: n, the number of observations */
  SS_PARAM_OBS = 3,                  /* real: the p * n observed values */
  SS_PARAM_OBS_STORAGE = 4,          /* integer: their layout, an SS_STORAGE_ code */
  SS_PARAM_INDICES = 5,              /* integer: p flags; results go where a flag's low 32 bits are not 0 */
  SS_PARAM_WEIGHTS = 6,              /* real: n weights */
  SS_PARAM_MEAN = 7,                 /* real */
  SS_PARAM_RAW_MOM2 = 8,             /* real */
  SS_PARAM_RAW_MOM3 = 9,             /* real */
  SS_PARAM_RAW_MOM4 = 10,            /* real */
  SS_PARAM_CENTRAL_MOM2 = 11,        /* real */
  SS_PARAM_CENTRAL_MOM3 = 12,        /* real */
  SS_PARAM_CENTRAL_MOM4 = 13,        /* real */
  SS_PARAM_KURTOSIS = 14,            /* real */
  SS_PARAM_SKEWNESS = 15,            /* real */
  SS_PARAM_MIN = 16,                 /* real */
  SS_PARAM_MAX = 17,                 /* real */
  SS_PARAM_VARIATION = 18,           /* real */
  SS_PARAM_COV = 19,                 /* real */
  SS_PARAM_COV_STORAGE = 20,         /* integer */
  SS_PARAM_COR = 21,                 /* real */
  SS_PARAM_COR_STORAGE = 22,         /* integer */
  SS_PARAM_ACCUM_WEIGHTS = 23,       /* real: the running sums of the weights and of their squares */
  SS_PARAM_QUANT_ORDER_COUNT = 24,   /* integer */
  SS_PARAM_QUANT_ORDERS = 25,        /* real */
  SS_PARAM_QUANTILES = 26,           /* real */
  SS_PARAM_ORDER_STATS = 27,         /* real */
  SS_PARAM_GROUP_INDICES = 28,       /* integer: the group number of each observation */
  SS_PARAM_POOLED_COV_STORAGE = 29,  /* integer */
  SS_PARAM_POOLED_MEAN = 30,         /* real */
  SS_PARAM_POOLED_COV = 31,          /* real */
  SS_PARAM_GROUP_COV_INDICES = 32,   /* integer: one flag per group whose own results are wanted */
  SS_PARAM_GROUP_MEANS = 33,         /* real */
  SS_PARAM_GROUP_COV_STORAGE = 34,   /* integer */
  SS_PARAM_GROUP_COVS = 35,          /* real */
  SS_PARAM_ROBUST_COV_STORAGE = 36,  /* integer */
  SS_PARAM_ROBUST_PARAM_COUNT = 37,  /* integer */
  SS_PARAM_ROBUST_PARAMS = 38,       /* real */
  SS_PARAM_ROBUST_MEAN = 39,         /* real */
  SS_PARAM_ROBUST_COV = 40,          /* real */
  SS_PARAM_OUTLIER_PARAM_COUNT = 41, /* integer */
  SS_PARAM_OUTLIER_PARAMS = 42,      /* real */
  SS_PARAM_OUTLIER_WEIGHTS = 43,     /* real: n weights that mark the outliers */
  SS_PARAM_ORDER_STATS_STORAGE = 44, /* integer */
  SS_PARAM_PARTIAL_COV_ROLES = 45,   /* integer: the role of each variable */
  SS_PARAM_PARTIAL_COV = 46,         /* real */
  SS_PARAM_PARTIAL_COV_STORAGE = 47, /* integer */
  SS_PARAM_PARTIAL_COR = 48,         /* real */
  SS_PARAM_PARTIAL_COR_STORAGE = 49, /* integer */
  SS_PARAM_MI_PARAM_COUNT = 50,      /* integer */
  SS_PARAM_MI_PARAMS = 51,           /* real */
  SS_PARAM_MI_INIT_EST_COUNT = 52,   /* integer */
  SS_PARAM_MI_INIT_EST = 53,         /* real */
  SS_PARAM_MI_SIM_COUNT = 54,        /* integer */
  SS_PARAM_MI_SIM_VALS = 55,         /* real */
  SS_PARAM_MI_EST_COUNT = 56,        /* integer */
  SS_PARAM_MI_EST = 57,              /* real */
  SS_PARAM_MI_PRIOR_COUNT = 58,      /* integer */
  SS_PARAM_MI_PRIOR = 59,            /* real */
  SS_PARAM_PARAM_COR = 60,           /* real: the repaired correlation matrix */
  SS_PARAM_PARAM_COR_STORAGE = 61,   /* integer */
  SS_PARAM_STREAM_QUANT_PARAM_COUNT = 62, /* integer */
  SS_PARAM_STREAM_QUANT_PARAMS = 63,      /* real */
  SS_PARAM_STREAM_QUANT_ORDER_COUNT = 64, /* integer */
  SS_PARAM_STREAM_QUANT_ORDERS = 65,      /* real */
  SS_PARAM_STREAM_QUANTILES = 66,         /* real */
  SS_PARAM_SUM = 67,                      /* real */
  SS_PARAM_RAW_SUM2 = 68,                 /* real */
  SS_PARAM_RAW_SUM3 = 69,                 /* real */
  SS_PARAM_RAW_SUM4 = 70,                 /* real */
  SS_PARAM_CENTRAL_SUM2 = 71,             /* real */
  SS_PARAM_CENTRAL_SUM3 = 72,             /* real */
  SS_PARAM_CENTRAL_SUM4 = 73,             /* real */
  SS_PARAM_CROSS_PROD = 74,               /* real */
  SS_PARAM_CROSS_PROD_STORAGE = 75,       /* integer */
  SS_PARAM_MEDIAN_ABS_DEV = 76,           /* real */
  SS_PARAM_MEAN_ABS_DEV = 77,             /* real */
  SS_PARAM_SORTED_OBS = 78,               /* real */
  SS_PARAM_SORTED_OBS_STORAGE = 79        /* integer */
};

/* ---- Tasks ---- */

/* Creates a task for `*dim` variables and `*nobs` observations. `weights` and `indices` may be
 * null. So may `obs`, and `nobs` and `obs_storage` with it, to be set later or never. */
int __rudsSSNewTask(SSTask** handle, const void* dim, const void* nobs, const void* obs_storage,
                    const float* obs, const float* weights, const void* indices, uint32_t int64_flag);
int __ruddSSNewTask(SSTask** handle, const void* dim, const void* nobs, const void* obs_storage,
                    const double* obs, const double* weights, const void* indices, uint32_t int64_flag);

/* Deletes a task of either precision and stores null in the handle. */
int __rudSSDeleteTask(SSTask** handle);

/* ---- Editors ---- */

/* Points one parameter at `value`. A null value is refused with the parameter's status. Compute
 * routines write their results through the pointers given for result arrays. */
int __rudsSSEditTask(SSTask* task, int64_t parameter, const float* value);
int __ruddSSEditTask(SSTask* task, int64_t parameter, const double* value);
int __rudiSSEditTask(SSTask* task, int64_t parameter, const void* value);

/* The editors below set a group of parameters; a null argument leaves its parameter as it is. */

/* Means, and raw and central moments of orders 2 to 4. */
int __rudsSSEditMoments(SSTask* task, float* mean, float* raw_mom2, float* raw_mom3, float* raw_mom4,
                        float* central_mom2, float* central_mom3, float* central_mom4);
int __ruddSSEditMoments(SSTask* task, double* mean, double* raw_mom2, double* raw_mom3, double* raw_mom4,
                        double* central_mom2, double* central_mom3, double* central_mom4);

/* Sums, and raw and central power sums of orders 2 to 4. */
int __rudsSSEditSums(SSTask* task, float* sum, float* raw_sum2, float* raw_sum3, float* raw_sum4,
                     float* central_sum2, float* central_sum3, float* central_sum4);
int __ruddSSEditSums(SSTask* task, double* sum, double* raw_sum2, double* raw_sum3, double* raw_sum4,
                     double* central_sum2, double* central_sum3, double* central_sum4);

/* Covariance and correlation matrices. */
int __rudsSSEditCovCor(SSTask* task, float* mean, float* cov, const void* cov_storage, float* cor,
                       const void* cor_storage);
int __ruddSSEditCovCor(SSTask* task, double* mean, double* cov, const void* cov_storage, double* cor,
                       const void* cor_storage);

/* The matrix of central cross-products. */
int __rudsSSEditCP(SSTask* task, float* mean, float* sum, float* cross_prod, const void* cross_prod_storage);
int __ruddSSEditCP(SSTask* task, double* mean, double* sum, double* cross_prod,
                   const void* cross_prod_storage);

/* Partial covariance and correlation, and the full matrices that they come from. */
int __rudsSSEditPartialCovCor(SSTask* task, const void* partial_cov_roles, float* cov,
                              const void* cov_storage, float* cor, const void* cor_storage,
                              float* partial_cov, const void* partial_cov_storage, float* partial_cor,
                              const void* partial_cor_storage);
int __ruddSSEditPartialCovCor(SSTask* task, const void* partial_cov_roles, double* cov,
                              const void* cov_storage, double* cor, const void* cor_storage,
                              double* partial_cov, const void* partial_cov_storage, double* partial_cor,
                              const void* partial_cor_storage);

/* Quantiles and order statistics. */
int __rudsSSEditQuantiles(SSTask* task, const void* quant_order_count, const float* quant_orders,
                          float* quantiles, float* order_stats, const void* order_stats_storage);
int __ruddSSEditQuantiles(SSTask* task, const void* quant_order_count, const double* quant_orders,
                          double* quantiles, double* order_stats, const void* order_stats_storage);

/* Quantiles of a stream of observations. */
int __rudsSSEditStreamQuantiles(SSTask* task, const void* stream_quant_order_count,
                                const float* stream_quant_orders, float* stream_quantiles,
                                const void* stream_quant_param_count, const float* stream_quant_params);
int __ruddSSEditStreamQuantiles(SSTask* task, const void* stream_quant_order_count,
                                const double* stream_quant_orders, double* stream_quantiles,
                                const void* stream_quant_param_count, const double* stream_quant_params);

/* Pooled and group means and covariances. Their storage codes are set by id. */
int __rudsSSEditPooledCovariance(SSTask* task, const void* group_indices, float* pooled_mean,
                                 float* pooled_cov, const void* group_cov_indices, float* group_means,
                                 float* group_covs);
int __ruddSSEditPooledCovariance(SSTask* task, const void* group_indices, double* pooled_mean,
                                 double* pooled_cov, const void* group_cov_indices, double* group_means,
                                 double* group_covs);

/* Robust mean and covariance. */
int __rudsSSEditRCov(SSTask* task, const void* robust_cov_storage, const void* robust_param_count,
                     const float* robust_params, float* robust_mean, float* robust_cov);
int __ruddSSEditRCov(SSTask* task, const void* robust_cov_storage, const void* robust_param_count,
                     const double* robust_params, double* robust_mean, double* robust_cov);

/* Outlier detection. */
int __rudsSSEditOutDetect(SSTask* task, const void* outlier_param_count, const float* outlier_params,
                          float* outlier_weights);
int __ruddSSEditOutDetect(SSTask* task, const void* outlier_param_count, const double* outlier_params,
                          double* outlier_weights);

/* Multiple imputation of missing values. */
int __rudsSSEditMissingVals(SSTask* task, const void* mi_param_count, const float* mi_params,
                            const void* mi_init_est_count, const float* mi_init_est,
                            const void* mi_prior_count, const float* mi_prior, const void* mi_sim_count,
                            float* mi_sim_vals, const void* mi_est_count, float* mi_est);
int __ruddSSEditMissingVals(SSTask* task, const void* mi_param_count, const double* mi_params,
                            const void* mi_init_est_count, const double* mi_init_est,
                            const void* mi_prior_count, const double* mi_prior, const void* mi_sim_count,
                            double* mi_sim_vals, const void* mi_est_count, double* mi_est);

/* Repair of a correlation matrix that is not positive semidefinite. */
int __rudsSSEditMtxParametrz(SSTask* task, float* cor, const void* cor_storage, float* param_cor,
                             const void* param_cor_storage);
int __ruddSSEditMtxParametrz(SSTask* task, double* cor, const void* cor_storage, double* param_cor,
                             const void* param_cor_storage);

/* ---- Compute routines ---- */

/* Moments, sums, skewness, excess kurtosis, variation, covariance, correlation and cross-products.
 *
 * `method` is one of SS_METHOD_FAST, SS_METHOD_1PASS and SS_METHOD_GIVEN_MEAN, or asks for a
 * conversion that reads no observations. An unknown method gives SS_ERROR_METHOD even before a null
 * task is refused. Most estimates need further arrays beside their own (a variance needs the mean and
 * the raw moment of order 2); a missing one is reported by its status.
 * With SS_PARAM_ACCUM_WEIGHTS set, and zeroed before the first call, each call continues from the
 * results of the one before, so that data can be fed in blocks.
 *
 * Weights are not checked. The fast method needs a positive total and the one-pass method a running total
 * that is never zero. With a total of zero or below, the status is SS_OK and the covariance is not divided:
 * the one-pass method leaves the central cross-products, and the fast method its mean as the weighted sum
 * sum(w x) and its covariance as sum(w x x') - W m m', where m is that undivided mean.
 *
 * The diagonal of the correlation matrix holds the variances. */
int _rudsSSBasic(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSBasic(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* SS_EST_MIN and SS_EST_MAX, by SS_METHOD_FAST or SS_METHOD_1PASS. The values already in the result
 * arrays take part, so fill them first, for instance with infinities. NaNs are passed over. */
int _rudsSSMinmax(SSTask* task, uint64_t estimates, uint32_t method);
int _ruddSSMinmax(SSTask* task, uint64_t estimates, uint32_t method);

/* SS_EST_QUANTILES and SS_EST_ORDER_STATS, by SS_METHOD_FAST. The quantile of order q interpolates the
 * sorted values at position q (n - 1). The k-th selected variable writes row or column k. */
int _rudsSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* Sorts each selected variable into the sorted observations, by SS_METHOD_RADIX. These may be the
 * observations themselves, if the layouts agree and the task has no indices. */
int _rudsSSSort(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSSort(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* The weighted quantile of the first order, for every variable. */
int _rudsSSWMedian(SSTask* task);
int _ruddSSWMedian(SSTask* task);

/* Adds the observations, which may be none, to a summary kept in the task. With SS_METHOD_STREAM it
 * then estimates the quantiles of all so far; with SS_METHOD_STREAM_ABSORB it does not. The one
 * parameter, in (0, 1], is the accuracy of the ranks as a share of the count. */
int _rudsSSStreamQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSStreamQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* Frees that summary, so that the next call starts a new stream. Deleting the task does this too. */
void __rudSQuantilesFreeBuffers(SSTask* task);

/* SS_EST_MEDIAN_ABS_DEV and SS_EST_MEAN_ABS_DEV, by SS_METHOD_FAST. Only the second uses the weights;
 * with SS_METHOD_GIVEN_MEAN it is taken about the task's means. Asked for both, the first is written
 * before the arguments of the second are looked at. */
int _rudsSSMAD(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSMAD(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* Multiple imputation under a normal model, by SS_METHOD_IMPUTATION. A missing value is a quiet NaN
 * with the sign bit set; the last draws REPLACE THESE IN THE OBSERVATIONS. The five parameters are the
 * limit of EM iterations, the steps per imputation, EM's accuracy, the number of imputations and the
 * number of missing values. Each step draws its parameters in 3 p^2 values (p more from p = 1025) that
 * it takes for itself and gives back; refused them, the call ends with SS_ERROR_MEMORY, with the results
 * of the earlier steps and the imputation of this one written. */
int _rudsSSMissingValues(SSTask* task, uint64_t estimates, uint32_t method);
int _ruddSSMissingValues(SSTask* task, uint64_t estimates, uint32_t method);

/* Gives each outlier the weight 0 and every other observation its own weight, by SS_METHOD_BACON. Needs
 * n >= 5 p. The three optional parameters are an SS_BACON_START_ code, the significance level, and the
 * relative change of the subset's size at which to stop. A final subset of 4 p or fewer gives
 * SS_ERROR_TOO_FEW_KEPT; an iteration that keeps nothing gives SS_ERROR_RANK (SS_ERROR_COV_FACTOR if p = 1).
 */
int _rudsSSOutliersDetection(SSTask* task, uint64_t estimates, uint32_t method,
                             const ThreadingOps* threading);
int _ruddSSOutliersDetection(SSTask* task, uint64_t estimates, uint32_t method,
                             const ThreadingOps* threading);

/* A mean and covariance that resist outliers, by SS_METHOD_TBS. Needs n > 2 p. The four optional
 * parameters are the breakdown point, the rejection probability, the accuracy and the iteration limit. */
int _rudsSSRobustCovariance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSRobustCovariance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* SS_EST_POOLED_MEAN, SS_EST_POOLED_COV, SS_EST_GROUP_MEANS and SS_EST_GROUP_COVS, by SS_METHOD_1PASS.
 * A covariance brings its mean with it. The k-th flagged group writes the k-th mean and matrix. */
int _rudsSSPooledCovariance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSPooledCovariance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* SS_EST_PARTIAL_COV and SS_EST_PARTIAL_COR of the variables with role 1, given those with role -1, by
 * SS_METHOD_FAST. Reads the task's covariance matrix, or failing that its correlation matrix.
 * Correlation matrices have the variances on their diagonals. Conditioning variances beyond 2^-500 or 2^500
 * (float 2^-60 or 2^60) are scaled by powers of two before their block is inverted, unless the caller
 * flushes subnormal results or reads subnormal operands as zero; an inverse that still leaves the range
 * gives SS_ERROR_PARTIAL_COV_INVERSE. */
int _rudsSSPartialCovariance(SSTask* task, uint64_t estimates, uint32_t method);
int _ruddSSPartialCovariance(SSTask* task, uint64_t estimates, uint32_t method);

/* Makes the correlation matrix positive definite, by SS_METHOD_SPECTRAL. Its diagonal is taken as 1
 * in every storage. Returns SS_UNCHANGED, and copies the matrix with a unit diagonal, if it already was. */
int _rudsSSCorParametrization(SSTask* task, uint64_t estimates, uint32_t method);
int _ruddSSCorParametrization(SSTask* task, uint64_t estimates, uint32_t method);

/* Mahalanobis distances for a request that is set in the task's record, which no editor does. Only the
 * task is read, and nothing is checked. */
int _rudsSSMahDistance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);
int _ruddSSMahDistance(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading);

/* ---- Building blocks ---- */

/* Makes sure that a full symmetric matrix can be inverted: if its least eigenvalue is not safely
 * positive, a hundredth of the next positive one is added to the diagonal. Overwrites a[i + j * p] for
 * i < j. */
int __rudsTestCovRank(int64_t p, float* a);
int __ruddTestCovRank(int64_t p, double* a);

/* Inverts a symmetric matrix in place, reading and writing a[i + j * p] for i >= j. Up to three variables a
 * closed form serves, which inverts every matrix whose determinant is not zero, indefinite ones too. A float
 * matrix is inverted by it in float wherever the products and sums of that arithmetic stay normal and finite
 * and the determinant lies in [2^-126, 2^126] with a certain sign; other small matrices take the form in
 * double, scaled by powers of two to a diagonal near 1 where it would leave the range or lose bits to the
 * caller's flushing of subnormals. The closed forms lose what the determinant cancels: an element of the
 * inverse is within c units of 2^-24 (double 2^-53) of the largest times the larger of the condition number
 * k, in the maximum norm, and R, the sum of the magnitudes of the determinant's terms over the determinant.
 * Where the sign of the determinant is not certain after rounding, which R above about 2^48 allows, the
 * matrix may be singular and fails. From four variables the Cholesky factorisation serves, for positive
 * definite matrices, scaled by one power of two where the diagonal lies beyond 2^-500 or 2^500 (float 2^-60
 * or 2^60); there an element is within c k units of the largest, and a matrix singular as stored can pass the
 * factorisation by its roundings, with an inverse of them. In 3.6 billion inversions of up to three variables
 * (224 million matrices, each in every rounding and flush mode, most of them near the identity, with zeros on
 * the diagonal, nearly singular, scaled far apart or with a determinant near 2^-1022), c stayed below 9, and
 * below 7 rounded to nearest, but for a nearly singular double matrix whose inverse lies at the foot of the
 * normal range: 10.7 under the caller's FTZ, rounding upward; for a double whose determinant is subnormal,
 * which the form keeps to 50 bits or more where the caller's flush modes are off, below 14 (nearest 10). In
 * 51.2 million inversions of 4 to 6 variables in each precision (3.2 million matrices, each in every rounding
 * and flush mode: near the identity, random, nearly singular and with correlations near 1, at scale 1, across
 * the range, near 2^-500 and 2^500 (float 2^-60 and 2^60) and spread in scale), c stayed below 6 rounded to
 * nearest and below 9 in a directed rounding (5.4 and 8.0 found, in both precisions) wherever k 2^-24 (double
 * k 2^-53) was below 1/2; beyond, where a matrix is singular to working precision, it has no bound: 331
 * (float) and 846 (double) were found. A matrix whose inverse has an element beyond the range, in any
 * rounding, and any that cannot be inverted give SS_ERROR_COV_FACTOR; so can an indefinite matrix at extreme
 * scale, with off-diagonal elements far larger than its diagonal or with a zero on it. Elements of the
 * inverse below the normal range are flushed where the caller flushes subnormal results, and kept where it
 * only reads subnormal operands as zero. From four variables, where the diagonal lies within 2^-500 and 2^500
 * (float 2^-60 and 2^60), the factorisation reads operands as such a caller does: a subnormal value may count
 * as zero there, which keeps the inverse within the accuracy above; and at every scale it reads a subnormal
 * diagonal element as zero, and fails. */
int __rudsInvCov(int64_t p, float* a);
int __ruddInvCov(int64_t p, double* a);

/* ln |Gamma(x)|; +infinity at the poles. It computes on the x87 unit as the caller left it: within one ulp
 * at the unit's default precision of 64 bits, but not at 53 bits. There the worst errors found, in 2.2e6
 * random arguments a range, were 25.3 ulps on [2.25, 4) (at 3.9816809528390094), 18.7 on [-20, 0), 10.9 on
 * [4, 1000), 4.8 on (0, 2.25) and 3.0 above 1000, with arguments up to 1e300. */
double __ruddLGamma(double x);

/* The chi-square distribution with `nu` degrees of freedom: distribution function, density, quantile. At x =
 * +infinity the distribution function is 1 and the density 0. Each holds ten digits at every shape: against
 * the incomplete gamma functions in long double (the distribution function and the quantile from nu = 2^24 on
 * against their uniform expansion in 130 digits), for nu from 2^-1074 to 2^60, x from 8 standard deviations
 * below the mean to 8 above (below nu = 1e-3, from 1e-300 to 1000) and p from 1e-300 to 1 - 1e-10, rounding
 * to nearest on the SSE and x87 units, the density is within 1e-10 of its value where that is a normal
 * number, the distribution function within 1e-10 of its smaller tail (of the upper one down to 1e-4; 1.1e-10
 * where a sound form judges the sums, below) and the quantile within 1e-10 of x. In a directed rounding, on
 * either unit or both, each is within 2e-10. The worst errors below, as round bounds, were found rounding to
 * nearest over two samples of each function, of 240,000 and 300,000 points, a third of them within 2% of a
 * change of form and a sixth of the distribution function's within 2% of x = 2 (the distribution function
 * below nu = 1e-3, and where x / 2 is rounded, over 4.3 million); in a directed rounding they were up to 3.2
 * times as large, the quantile's 1.9e-10 at nu = 6.9 and p just above 2^-17 the largest.
 * - The distribution function is 1 at every positive x below nu = 2^-89, where the upper tail lies below
 *   2^-80. From there it sums its series or continued fraction below nu = 51200: within 3e-11 from nu = 2^-13
 *   to 1e-3, 2.5e-11 from there to 0.01, 1.5e-12 from there to 1024 (the worst of each just below x = 2),
 *   2.5e-11 from there to 16384 and 6.5e-11 from there to 51200. From 51200 on it comes from the uniform
 *   expansion about the mean, within 7e-13. It stays within [0, 1]. Below nu = 2^-13 and x = 2, and where x /
 *   2 falls below the normal range and is rounded (to zero at x = 2^-1074, or by the caller's flushing below
 *   x = 2^-1021, or inexactly at an odd subnormal x), the sums stand unless they leave ten digits as judged
 *   against (x / 2)^a / Gamma(1 + a) for a = nu / 2, times a series in x / 2 for the small shapes, which is
 *   taken then: there, and below nu = 2^-13 at every x, it is within 1.1e-10 in every rounding. Where P lies
 *   below the normal range it is mostly 0, as the sums take no factor below e^-709.78, and at times a
 *   subnormal number; under the caller's DAZ a subnormal x gives 0, as x = 0 does.
 * - The density keeps its ten-digit constant -ln 2 / 2 below nu = 4.98, which costs it 2.0e-11 nu (1e-10 just
 *   below 4.98, 2e-13 below 1e-3, but 1e-10 at an odd subnormal nu = m 2^-1074 with m from 1.004e10 on, whose
 *   half keeps its rounding of 1 / m); up to 47104 it takes the constant in full, within 6.7e-11 (2e-13 below
 *   16, 2.5e-11 below 16384); from 47104 on, the form of the expansion, within 2e-14. At nu = 2^-1074, whose
 *   half rounds to zero, where the caller's flushing takes the half of nu to zero, and at an odd subnormal nu
 *   = m 2^-1074 with m below 1.004e10, whose half is rounded by 1 / m of itself, it is nu e^(-x / 2) / (2 x),
 *   the density there to every digit. Under the caller's DAZ a subnormal x gives 0.
 * - The quantile searches for the root of the upper tail 1 - p below nu = 2^19. As 1 - p holds p only to
 *   2^-54, its error grows as 1 / p: within 4e-12 from nu = 7 on, 4.1e-11 at nu = 6.5 and p = 2^-17, and
 *   9.1e-11 just above p = 2^-7 at nu = 0.014 and just above nu = 2^-13. Below p = 2^-17, and below p = 2^-7
 *   for nu from 2^-21 to 6.5, it is solved on the lower tail, within 3e-13. Below nu = 2^-13 the upper tail
 *   would lose about 2e-15 / nu wherever the quantile lies below 4, and there it comes from the small-shape
 *   form of the distribution function instead, within 2e-12 (1.5e-13 below nu = 2^-21). From nu = 2^19 on,
 *   the inverted expansion serves, within 3e-13 of x, an error that falls as nu^-2 (5e-16 from 2^24 on).
 *   Under the caller's DAZ a subnormal p gives 0.
 * Every call takes under a millisecond; the slowest, the search just below nu = 2^19, took 0.59 ms. At nu = 0
 * the distribution function and the density are 0, the distribution function at every nu below it too, and so
 * are both at a subnormal nu that the caller's DAZ reads as zero. At nu = 2^-1074, and under flushing to zero
 * at every nu below 2^-1021 (a subnormal nu that the caller's DAZ reads as zero among them), the quantile is
 * +0: for every probability in (0, 1) it lies below 2^-1075 there. The three compute ln Gamma on the x87 unit
 * at 64 bits whatever precision the caller set, keeping the caller's rounding, and put the caller's control
 * word back. */
double __ruddChi2CDF(double nu, double x);
double __ruddChi2PDF(double nu, double x);
double __ruddChi2ICDF(double nu, double probability);

QOX_END_API

#endif
