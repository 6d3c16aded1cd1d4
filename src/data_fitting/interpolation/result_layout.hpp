// Where the number for a site, a function and a derivative goes in the caller's result.
#pragma once

#include <cstdint>
#include <optional>

#include <qox/data_fitting.h>

namespace qox::fitting {

// The distances between neighbours along each of the three indices.
struct ResultLayout {
  int64_t function_stride;
  int64_t site_stride;
  int64_t derivative_stride;
  bool in_place;  // the order in which rows are evaluated, so that nothing is copied
};

// Empty for an unknown hint.
inline std::optional<ResultLayout> result_layout(int64_t hint, int64_t sites, int64_t functions,
                                                 int64_t orders) {
  switch (hint) {
    case QOX_DF_STORAGE_DEFAULT:
    case QOX_DF_STORAGE_SEPARATE:
    case QOX_DF_FUNCTION_SITE_DERIVATIVE: return ResultLayout{sites * orders, orders, 1, true};
    case QOX_DF_FUNCTION_DERIVATIVE_SITE: return ResultLayout{orders * sites, 1, sites, false};
    case QOX_DF_SITE_FUNCTION_DERIVATIVE: return ResultLayout{orders, functions * orders, 1, false};
    case QOX_DF_SITE_DERIVATIVE_FUNCTION: return ResultLayout{1, orders * functions, functions, false};
    default: return std::nullopt;
  }
}

template <class T>
struct Results {
  T* data;
  ResultLayout layout;

  T* at(int64_t function, int64_t site) const {
    return data + function * layout.function_stride + site * layout.site_stride;
  }

  // Files n rows of `orders` numbers, which belong to the sites from `first` on.
  void store(int64_t function, int64_t first, int64_t n, int64_t orders, const T* rows) const {
    for (int64_t k = 0; k < orders; ++k) {
      T* to = at(function, first) + k * layout.derivative_stride;
      for (int64_t i = 0; i < n; ++i) to[i * layout.site_stride] = rows[i * orders + k];
    }
  }
};

}  // namespace qox::fitting
