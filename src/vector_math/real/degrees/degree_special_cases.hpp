// The sine and the cosine of one finite angle in degrees, for the lanes that the kernels leave over.
#pragma once

namespace qox::vm {

// For an integer x; correctly rounded.
double sine_of_whole_degrees(double x);
double cosine_of_whole_degrees(double x);

// For |x| > 2^26; to about half an ulp.
double sine_of_many_degrees(double x);

// For |x| < 2^-964.
double sine_of_tiny_degrees(double x);

}  // namespace qox::vm
