// The two fields of an 80-bit long double, and a choice between two such numbers.
//
// The x87 unit stores them separately, and a load that matches neither must wait until the store is complete.
// GCC widens the load of the exponent and copies operands in other pieces, which doubles the time of a short
// function; hence the assembly. No SSE register can hold the operand: offering one ("x") merely lets the
// compiler keep it as a value and use whichever copy is in memory.
#pragma once

#include <cstdint>

namespace qox {

// With its leading bit, which this format stores.
inline uint64_t significand_of(long double x) {
  uint64_t significand;
  asm("movq %1, %0" : "=r"(significand) : "ox"(x));
  return significand;
}

// The sign in bit 15, above the biased exponent.
inline int sign_and_exponent(long double x) {
  int word;
  asm("movzwl %H1, %0" : "=r"(word) : "ox"(x));
  return word;
}

// `condition ? a : b` by a conditional move: for choices that follow no pattern, such as signs and quadrants,
// which a branch would miss half the time, and without the trip through memory that indexing a pair of them
// takes.
inline long double chosen(bool condition, long double a, long double b) {
  asm("test %2, %2\n\tfcmovne %1, %0" : "+t"(b) : "u"(a), "q"(condition) : "cc");
  return b;
}

}  // namespace qox
