/*
 * Offers the quick sort and selection templates as plain functions for floats and doubles, the
 * sorts also over strided elements; the sorts return 0 whatever the data.
 */
#include "statistics/summary/sorting/quick_sort.hpp"

#include <qox/sorting.h>

#include "statistics/summary/observations.hpp"

using namespace qox::summary;

int __rudsQSort(int64_t n, float* a) {
  quick_sort(a, n);
  return 0;
}

int __ruddQSort(int64_t n, double* a) {
  quick_sort(a, n);
  return 0;
}

int __rudsQSortStep(int64_t n, float* a, int64_t stride) {
  quick_sort(Strided<float>{a, stride}, n);
  return 0;
}

int __ruddQSortStep(int64_t n, double* a, int64_t stride) {
  quick_sort(Strided<double>{a, stride}, n);
  return 0;
}

// Reorders `a` on the way; k must lie in 0 to n - 1.
float __rudsQSortSelect(int64_t n, float* a, int64_t k) { return quick_select(a, n, k); }

double __ruddQSortSelect(int64_t n, double* a, int64_t k) { return quick_select(a, n, k); }
