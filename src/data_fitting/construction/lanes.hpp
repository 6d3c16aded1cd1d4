// Loops whose body is written once and runs on whole SIMD registers, then on the odd elements left.
//
// The body takes its index as `auto`. Given a plain integer, at() and put() move one element; given
// Lanes they move a register's worth, so both give the same bits.
#pragma once

#include <cstdint>

#include "common/simd.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// The indices first, first + 1, ..., as many as a register holds.
struct Lanes {
  int64_t first;

  Lanes operator+(int64_t offset) const { return {first + offset}; }
  Lanes operator-(int64_t offset) const { return {first - offset}; }
};

template <class T, class Body>
[[gnu::always_inline]] inline void for_each_index(int64_t first, int64_t end, Body body) {
  for (; first + kLanes<T> <= end; first += kLanes<T>) body(Lanes{first});
  for (; first < end; ++first) body(first);
}

template <class T>
T at(const T* array, int64_t k) {
  return array[k];
}

template <class T>
Vec<T> at(const T* array, Lanes k) {
  return load(array + k.first);
}

template <class T>
T at(FunctionValues<T> y, int64_t k) {
  return y[k];
}

template <class T>
Vec<T> at(FunctionValues<T> y, Lanes k) {
  if constexpr (kLanes<T> == 2) {
    return Vec<T>{y[k.first], y[k.first + 1]};
  } else {
    return Vec<T>{y[k.first], y[k.first + 1], y[k.first + 2], y[k.first + 3]};
  }
}

template <class T>
void put(T* array, int64_t k, T value) {
  array[k] = value;
}

template <class T>
void put(T* array, Lanes k, Vec<T> values) {
  store(array + k.first, values);
}

template <class T>
void put(T* array, Lanes k, T value) {
  store(array + k.first, splat(value));
}

// Stores the coefficients of piece k, lowest power first.
template <class T, class... Coefficient>
void put_piece(T* coefficients, int64_t k, Coefficient... c) {
  T* out = coefficients + k * static_cast<int64_t>(sizeof...(c));
  ((*out++ = c), ...);
}

template <class T, class... Coefficient>
void put_piece(T* coefficients, Lanes k, Coefficient... c) {
#pragma GCC unroll 4
  for (int lane = 0; lane < kLanes<T>; ++lane) put_piece(coefficients, k.first + lane, c[lane]...);
}

}  // namespace qox::fitting
