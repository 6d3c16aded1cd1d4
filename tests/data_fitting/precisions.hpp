// Choosing between the float and the double twin in a test that is written once for both.
#pragma once

#include <gtest/gtest.h>

#include <type_traits>

namespace qox::test {

using Precisions = testing::Types<float, double>;

template <class T>
constexpr auto pick(auto for_float, auto for_double) {
  if constexpr (std::is_same_v<T, float>) {
    return for_float;
  } else {
    return for_double;
  }
}

// The exported function qox_df_kernel_s<name> or qox_df_kernel_d<name>, by T.
#define QOX_TWIN(T, name) ::qox::test::pick<T>(qox_df_kernel_s##name, qox_df_kernel_d##name)

}  // namespace qox::test
