// The harness for all vector functions. A family's test file is two tables:
//
//   ACCURACY_ROWS(ExpLog, {FUNCTION(dExp), mpfr_exp, {uniform(-745, 709)}, {ulps(4), ulps(1), bits(26)}});
//   SPECIAL_ROWS(ExpLog, {FUNCTION(dExp), {{710, kInf, VYX_ERR_OVERFLOW}, {-kInf, 0}}});
//
// Every row runs in all three slots, contiguous and strided, with denormals flushed and not.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <optional>

#include "vector_math/support/function.hpp"
#include "vector_math/support/oracle.hpp"
#include "vector_math/support/reports.hpp"

namespace qox::test {

// ---- Accuracy ----

// The largest error allowed. A subnormal result may always be off by one unit of its grid, unless the bound
// is 0.
struct Bound {
  double limit;
  bool is_relative;
};
constexpr Bound ulps(double limit) { return {limit, false}; }
constexpr Bound relative(double limit) { return {limit, true}; }
inline Bound bits(double correct) { return relative(std::exp2(-correct)); }

using Bounds = std::array<Bound, VYX_SLOTS>;  // LA, HA, EP
constexpr Bounds in_every_slot(Bound bound) { return {bound, bound, bound}; }

// Part of the true result at one argument, for a row's `allowance` to judge.
struct Sample {
  const Values& arguments;
  const Exact& exact;
  int part, slot;
  bool flushing;
};

struct AccuracyOptions {
  // The function in double precision, for a float function of one argument: the long mode tries every float.
  double (*in_double)(double) = nullptr;
  double (*second_in_double)(double) = nullptr;  // for the second of two results
  // Given if the strided kernels have algorithms of their own. Otherwise they must give the same bits.
  std::optional<Bounds> strided = {};
  // An absolute error that is not counted, where a function is known to exceed its class.
  std::function<long double(const Sample&)> allowance = {};
  int samples_per_range = 4000;
};

// An allowance for kernels whose smallest results lose their low parts when denormals are flushed.
template <class T>
long double flushed_low_parts(const Sample& sample) {
  return sample.flushing ? 2.0L * std::numeric_limits<T>::min() : 0;
}

struct AccuracyRow {
  Function function;
  Oracle oracle;
  std::vector<Sampler> ranges;
  Bounds bounds;
  AccuracyOptions options = {};
};

// The long mode is set from the environment. With QOX_SAMPLES=n a row takes about n samples, for at most
// QOX_SECONDS, and prints its worst errors; with QOX_EVERY_FLOAT=1 it also tries every float if it can.
void check(const AccuracyRow& row);

// ---- Special values ----

// When a case holds, and how closely. With no flag of a group given, it holds for all of that group.
enum When : unsigned {
  kLA = 1 << VYX_SLOT_LA,
  kHA = 1 << VYX_SLOT_HA,
  kEP = 1 << VYX_SLOT_EP,
  kContiguous = 1 << 3,
  kStrided = 1 << 4,
  kNotFlushing = 1 << 5,
  kFlushing = 1 << 6,
  kRoughly = 1 << 7,  // to ten bits or one subnormal unit, instead of bit for bit
  kNanBits = 1 << 8,  // a NaN result with the sign and payload of the expected one, not any NaN
};

struct SpecialCase {
  Values arguments, results;
  int status = 0;
  unsigned when = 0;
};

struct SpecialRow {
  Function function;
  std::vector<SpecialCase> cases;
  bool strided_name_ends_in_i = false;
};

// Checks each case's results, status and report, inside a block and in the tail, and that the results are the
// same when nothing is reported.
void check(const SpecialRow& row);

// Elements that must leave none of a set of flags, each computed alone in each of the given slots.
struct QuietCase {
  Function function;
  std::vector<int> slots;
  std::vector<Values> arguments;
};
void expect_no_flags(std::span<const QuietCase> cases, int flags);

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A quiet NaN whose payload survives narrowing to a float.
constexpr double nan_with_payload(uint64_t payload) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(kNan) | payload << 29);
}
// Two that differ in sign and payload, to tell which one a result carries.
inline constexpr double kPayloadNan = nan_with_payload(5), kOtherPayloadNan = -nan_with_payload(6);

// The neighbours of x in its own precision.
template <std::floating_point T>
T above(T x) {
  return std::nextafter(x, static_cast<T>(kInf));
}
template <std::floating_point T>
T below(T x) {
  return std::nextafter(x, static_cast<T>(-kInf));
}

// Draws each of these points, and its two neighbours.
template <class T>
Sampler beside(std::vector<T> points) {
  return [=](Random& random) {
    const T point = points[random() % points.size()];
    return std::array{below(point), point, above(point)}[random() % 3];
  };
}

// ---- Registration: one test per row, named <family><kind>.<function> ----

template <class Row>
bool register_rows(const char* suite, const char* file, int line, const std::vector<Row>& rows);

}  // namespace qox::test

#define ACCURACY_ROWS(family, ...)                                                       \
  const bool k##family##AccuracyRows = qox::test::register_rows<qox::test::AccuracyRow>( \
      #family "Accuracy", __FILE__, __LINE__, {__VA_ARGS__})
#define SPECIAL_ROWS(family, ...)                                                      \
  const bool k##family##SpecialRows = qox::test::register_rows<qox::test::SpecialRow>( \
      #family "SpecialValues", __FILE__, __LINE__, {__VA_ARGS__})
