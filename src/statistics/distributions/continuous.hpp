// The continuous distributions that others build on, for float and double.
#pragma once

#include "statistics/distributions/frame.hpp"

namespace qox::rng {

template <class T>
int gaussian(int method, RudStreamState* stream, int n, T* r, Lane<T> mean = 0, Lane<T> sigma = 1);

template <class T>
int exponential(int method, RudStreamState* stream, int n, T* r, Lane<T> a = 0, Lane<T> beta = 1);

template <class T>
int gamma(int method, RudStreamState* stream, int n, T* r, Lane<T> alpha, Lane<T> a, Lane<T> beta);

// Box and Muller's transform of at most kBlock / 2 pairs (u1, u2) into the pairs of standard normal numbers
// sqrt(-2 ln u1) (sin 2 pi u2, cos 2 pi u2). The caller's error callback must settle ln 0.
template <class T>
void normal_pairs(int count, const T* uniform_pairs, T* normals);

}  // namespace qox::rng
