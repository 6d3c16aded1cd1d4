// A digital sequence in base 2, which is all that a Sobol or Niederreiter stream is once it is set up.
//
// A coordinate is a 32-bit fraction. In each dimension, point i is the xor of the direction numbers picked by
// the bits of i's Gray code, so that consecutive points differ by a single one. Point 0 is never delivered.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qox::rng {

inline constexpr int kDigits = 32;
inline constexpr uint32_t kAllComponents = 0xFFFFFFFF;
inline constexpr uint32_t kLastIndex = 0xFFFFFFFF;

// The direction numbers of one dimension.
using Directions = std::array<uint32_t, kDigits>;

// A polynomial over GF(2) is a word whose bit k is the coefficient of x^k.
inline uint32_t degree_of(uint32_t polynomial) { return std::bit_width(polynomial | 1) - 1; }

// Planes start on 64-byte boundaries, and each has room beyond its last dimension.
constexpr size_t plane_width_for(size_t dimension) { return 16 * (dimension / 16 + 1); }

struct Position {
  uint32_t index;  // of the current point
  uint32_t dimension;
  uint32_t selected;  // the only component that is delivered, or kAllComponents
  uint32_t owed;      // if the current point has been delivered in part, its components still to come
};

// A view of a stream's arrays, which lie in its record or in its chunks. The direction numbers are kept
// twice: by dimension (rows) for repositioning, and by digit (planes) for stepping a whole point.
struct Sequence {
  Position& position;
  uint32_t* point;
  uint32_t* rows;
  size_t row_stride;
  uint32_t* planes;
  size_t plane_width;

  // Fills the arrays from directions_of(k) for each dimension k, and stands at point 1.
  void set_up(uint32_t dimension, auto directions_of) const {
    for (uint32_t k = 0; k < dimension; ++k) set_directions(k, directions_of(k));
    position = {.index = 1, .dimension = dimension, .selected = kAllComponents, .owed = 0};
  }

  int select(uint32_t component) const;
  int skip(uint64_t count) const;

  // Takes back the values delivered since the stream stood at `earlier`.
  void go_back(Position earlier) const;

  // These write the next n > 0 values. The index must be able to grow by n.
  void generate(int n, uint32_t* r) const;
  template <class T>
  void generate(int n, T* r, T a, T b) const;

  // Numbers between which every value of generate(n, r, a, b) lies.
  template <class T>
  static std::array<T, 4> extreme_numbers(T a, T b);
  // The least step between the values of consecutive words, of the rule that scales whole words.
  template <class T>
  static T smallest_step(T a, T b);

 private:
  void set_directions(uint32_t component, const Directions& directions) const;
  uint32_t coordinate(uint32_t index, uint32_t component) const;
};

}  // namespace qox::rng
