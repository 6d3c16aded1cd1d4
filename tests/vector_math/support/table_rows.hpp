// Compares a row of a generated table with its known values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "common/double_double.hpp"

namespace qox::test {

template <class T>
bool holds(Pair<T> row, Pair<T> known) {
  return row.hi == known.hi && row.lo == known.lo;
}

template <class T, size_t kColumns>
bool holds(const T (&row)[kColumns], const std::type_identity_t<T> (&known)[kColumns]) {
  return std::ranges::equal(row, known);
}

}  // namespace qox::test
