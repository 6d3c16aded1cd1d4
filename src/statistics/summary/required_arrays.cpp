/*
 * Turns the requested estimates and the road into a bit set of arrays by way of a rule table, then
 * copies from the task just the pointers whose bits are set. A null pointer inside the set becomes
 * an error status, while an array outside it comes out null even if the task holds one. Matrices
 * are filled in two steps: the first sets their data pointers, and the second reads those pointers
 * to decide which matrices need an order and a storage code, so it must run after the first.
 */
#include "statistics/summary/required_arrays.hpp"

namespace qox::summary {
namespace {

// Sets of arrays.
enum : uint32_t {
  kNeedMean = 1 << 0,
  kNeedRaw2 = 1 << 1,
  kNeedRaw3 = 1 << 2,
  kNeedRaw4 = 1 << 3,
  kNeedCentral2 = 1 << 4,
  kNeedCentral3 = 1 << 5,
  kNeedCentral4 = 1 << 6,
  kNeedCov = 1 << 7,
  kNeedCor = 1 << 8,
  kNeedKurtosis = 1 << 9,
  kNeedSkewness = 1 << 10,
  kNeedVariation = 1 << 11,
  kNeedSum = 1 << 12,
  kNeedRawSum2 = 1 << 13,
  kNeedRawSum3 = 1 << 14,
  kNeedRawSum4 = 1 << 15,
  kNeedCentralSum2 = 1 << 16,
  kNeedCentralSum3 = 1 << 17,
  kNeedCentralSum4 = 1 << 18,
  kNeedCrossProd = 1 << 19,
  // This bit has no array behind it; a rule sets it to make the whole request fail.
  kRefused = 1 << 20,  // Sums are the input of a conversion and cannot be its result.

  // Cumulative sets: a central quantity of order k taken from the data needs the mean and each raw
  // moment up to k, so kNeedRawTo3 covers the mean, raw2 and raw3.
  kNeedRawTo2 = kNeedMean | kNeedRaw2,
  kNeedRawTo3 = kNeedRawTo2 | kNeedRaw3,
  kNeedRawTo4 = kNeedRawTo3 | kNeedRaw4,
};

struct Rule {
  uint64_t estimate;
  uint32_t always;     // On every road.
  uint32_t from_data;  // When the observations are read.
  // Taken instead of `from_data`, not in addition to it.
  uint32_t by_conversion;
  // Defaults to 0, so only the central sums spell it out.
  uint32_t when_fast = 0;  // Besides `from_data`.
};

// clang-format off
constexpr Rule kRules[] = {
    {SS_EST_MEAN,     kNeedMean,     0,           kNeedSum},
    {SS_EST_RAW2,     kNeedRaw2,     0,           kNeedRawSum2},
    {SS_EST_RAW3,     kNeedRaw3,     0,           kNeedRawSum3},
    {SS_EST_RAW4,     kNeedRaw4,     0,           kNeedRawSum4},
    {SS_EST_CENTRAL2, kNeedCentral2, kNeedRawTo2, kNeedCentralSum2},
    {SS_EST_CENTRAL3, kNeedCentral3, kNeedRawTo3, kNeedCentralSum3},
    {SS_EST_CENTRAL4, kNeedCentral4, kNeedRawTo4, kNeedCentralSum4},
    {SS_EST_COV,      kNeedCov,      kNeedMean,   kNeedCrossProd},
    {SS_EST_COR,      kNeedCor,      kNeedMean,   kNeedCrossProd},

    {SS_EST_KURTOSIS,  kNeedKurtosis  | kNeedCentral2 | kNeedCentral4, kNeedRawTo4, kNeedMean},
    {SS_EST_SKEWNESS,  kNeedSkewness  | kNeedCentral2 | kNeedCentral3, kNeedRawTo3, kNeedMean},
    {SS_EST_VARIATION, kNeedVariation | kNeedCentral2,                 kNeedRawTo2, kNeedMean},

    {SS_EST_SUM,          0, kNeedSum,                     kRefused},
    {SS_EST_RAW_SUM2,     0, kNeedRawSum2,                 kRefused},
    {SS_EST_RAW_SUM3,     0, kNeedRawSum3,                 kRefused},
    {SS_EST_RAW_SUM4,     0, kNeedRawSum4,                 kRefused},
    {SS_EST_CENTRAL_SUM2, 0, kNeedCentralSum2 | kNeedMean, kRefused, kNeedRawTo2},
    {SS_EST_CENTRAL_SUM3, 0, kNeedCentralSum3 | kNeedMean, kRefused, kNeedRawTo3},
    {SS_EST_CENTRAL_SUM4, 0, kNeedCentralSum4 | kNeedMean, kRefused, kNeedRawTo4},
    {SS_EST_CROSS_PROD,   0, kNeedCrossProd   | kNeedMean, kRefused},
};
// clang-format on

uint32_t needed_arrays(uint64_t estimates, Road road) {
  // For example, SS_EST_CENTRAL3 gives central3, mean, raw2 and raw3 when the data are read, but
  // central3 and the third central sum by conversion. Rules are joined by OR, so an array shared
  // by several estimates is counted once.
  uint32_t needed = 0;
  for (const Rule& rule : kRules) {
    if (!(estimates & rule.estimate)) continue;
    needed |= rule.always | (road == Road::kConversion ? rule.by_conversion : rule.from_data);
    if (road == Road::kFast) needed |= rule.when_fast;
  }
  return needed;
}

}  // namespace

template <class T>
int find_required_arrays(const Task<T>& task, uint64_t estimates, Road road, RequiredArrays<T>& arrays) {
  const uint32_t needed = needed_arrays(estimates, road);
  int status = SS_OK;
  const auto take = [&](uint32_t member, T* array, int null_status) -> T* {
    if (!(needed & member)) return nullptr;
    // Only the first missing array sets the status; the later calls still run, so `arrays` is
    // filled even when an error is returned.
    if (!array && status == SS_OK) status = null_status;
    return array;
  };

  // The order here is the order in which missing arrays are reported.
  arrays.moments = {take(kNeedMean, task.mean, SS_ERROR_MEAN),
                    take(kNeedRaw2, task.raw_mom2, SS_ERROR_RAW_MOM2),
                    take(kNeedRaw3, task.raw_mom3, SS_ERROR_RAW_MOM3),
                    take(kNeedRaw4, task.raw_mom4, SS_ERROR_RAW_MOM4),
                    take(kNeedCentral2, task.central_mom2, SS_ERROR_CENTRAL_MOM2),
                    take(kNeedCentral3, task.central_mom3, SS_ERROR_CENTRAL_MOM3),
                    take(kNeedCentral4, task.central_mom4, SS_ERROR_CENTRAL_MOM4)};
  // Only the pointer is set here; the order and storage in the matrix are not yet meaningful.
  arrays.cov.data = take(kNeedCov, task.cov, SS_ERROR_COV);
  arrays.cor.data = take(kNeedCor, task.cor, SS_ERROR_COR);
  arrays.kurtosis = take(kNeedKurtosis, task.kurtosis, SS_ERROR_KURTOSIS);
  arrays.skewness = take(kNeedSkewness, task.skewness, SS_ERROR_SKEWNESS);
  arrays.variation = take(kNeedVariation, task.variation, SS_ERROR_VARIATION);
  // The entries follow the order of `moments`, since `has_slot` reads both with one index. Braced
  // initialisers are evaluated from left to right, which keeps the reporting order.
  arrays.sums = {take(kNeedSum, task.sum, SS_ERROR_SUM),
                 take(kNeedRawSum2, task.raw_sum2, SS_ERROR_RAW_SUM2),
                 take(kNeedRawSum3, task.raw_sum3, SS_ERROR_RAW_SUM3),
                 take(kNeedRawSum4, task.raw_sum4, SS_ERROR_RAW_SUM4),
                 take(kNeedCentralSum2, task.central_sum2, SS_ERROR_CENTRAL_SUM2),
                 take(kNeedCentralSum3, task.central_sum3, SS_ERROR_CENTRAL_SUM3),
                 take(kNeedCentralSum4, task.central_sum4, SS_ERROR_CENTRAL_SUM4)};
  arrays.cross_prod.data = take(kNeedCrossProd, task.cross_prod, SS_ERROR_CROSS_PROD);
  // The null array turns a set refusal bit into SS_ERROR_METHOD. Coming last, it yields to the
  // status of any missing array.
  take(kRefused, nullptr, SS_ERROR_METHOD);
  return status;
}

template <class T>
int read_matrix_shapes(const Task<T>& task, int64_t p, RequiredArrays<T>& arrays) {
  const auto read_shape = [&](SymmetricMatrix<T>& matrix, const void* storage) {
    // A matrix that the request does not require counts as complete, so its storage code may be
    // absent.
    if (!matrix.data) return true;
    if (!storage) return false;
    matrix = {matrix.data, p, matrix_storage_of(task.integer(storage))};
    return true;
  };
  // The chain stops at the first missing code, leaving the matrices after it without a shape.
  const bool complete = read_shape(arrays.cross_prod, task.cross_prod_storage) &&
                        read_shape(arrays.cov, task.cov_storage) && read_shape(arrays.cor, task.cor_storage);
  return complete ? SS_OK : SS_ERROR_NO_STORAGE_CODE;
}

// The template bodies are visible only in this source file, so other element types would need
// their own instantiation here.
template int find_required_arrays(const Task<float>&, uint64_t, Road, RequiredArrays<float>&);
template int find_required_arrays(const Task<double>&, uint64_t, Road, RequiredArrays<double>&);
template int read_matrix_shapes(const Task<float>&, int64_t, RequiredArrays<float>&);
template int read_matrix_shapes(const Task<double>&, int64_t, RequiredArrays<double>&);

}  // namespace qox::summary
