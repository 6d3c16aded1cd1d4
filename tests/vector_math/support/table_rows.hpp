// Compares a row of a generated table with its known values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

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

// The row, or the part of it that starts here, begins with the known values.
template <class T>
bool begins_with(const T* row, std::initializer_list<std::type_identity_t<T>> known) {
  return std::equal(known.begin(), known.end(), row);
}

}  // namespace qox::test
