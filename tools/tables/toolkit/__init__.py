"""What the table generators share: rounding and splitting, polynomial fits, and writing C++."""

from .fit import chebyshev_fit, chebyshev_points, fit_around, largest_error, least_squares_fit, remez_fit
from .output import Output, f32, f64, f80, hex32, hex64
from .rounding import (AWAY, DOWN, NEAREST, TOWARD_ZERO, UP, double_bits, double_from_bits, float_bits,
                       float_from_bits, split, to_bits, to_double, to_float, to_grid, to_long_double)

WORKING_PRECISION = 320
