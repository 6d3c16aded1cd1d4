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

// How the kernels take their arrays, which a caller's kernels see: the sine-cosine kernel writes the sines or
// the cosines over the angles, the other to an array of their own, and the logarithm of the u1 is taken in
// place or apart.
struct PolarArrays {
  bool sines_over_angles;
  bool ln_in_place;
};

// Box and Muller's transform of at most kBlock / 2 pairs (u1, u2) into the pairs of standard normal numbers
// sqrt(-2 ln u1) (sin 2 pi u2, cos 2 pi u2). The caller's error callback must settle ln 0.
template <class T>
void normal_pairs(int count, const T* uniform_pairs, T* normals, PolarArrays arrays);

}  // namespace qox::rng
