/*
 * Runs each special case in the slots, layouts and flush modes that its `when` allows, and checks
 * results, error reports and allocations. `check` walks the combinations and hands each to
 * `check_case`, which calls the kernel once per error mode with the case placed among ordinary
 * neighbours. `expect_no_flags` separately checks that single-element calls leave given
 * floating-point exception flags clear.
 */
#include <cfenv>

#include "support/core_faults.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr int kLength = 35;
constexpr int kPlaces[] = {5, kLength - 1};  // inside a block, and in a partial group
constexpr double kNeighbour = 0.75;

// A group in which the case sets no bit does not restrict it: a case with only `kHA` set runs in
// that slot alone, but in both layouts and both flush modes.
bool holds(const SpecialCase& c, unsigned flag, unsigned group) {
  return (c.when & group) == 0 || (c.when & flag) != 0;
}

bool matches(const Values& results, const SpecialCase& c, bool is_single) {
  const double unit =
      is_single ? std::numeric_limits<float>::denorm_min() : std::numeric_limits<double>::denorm_min();
  return std::ranges::equal(results, c.results, [&](double result, double expected) {
    if (is_single) expected = static_cast<float>(expected);
    if ((c.when & kNanBits) != 0 && std::isnan(expected)) {
      return std::bit_cast<uint64_t>(result) == std::bit_cast<uint64_t>(expected);
    }
    // Without `kRoughly`, and for zeros, infinities and NaNs even with it, the result must be
    // identical, the sign of zero included.
    if ((c.when & kRoughly) == 0 || !std::isfinite(expected) || expected == 0)
      return identical(result, expected);
    // The tolerance is 2^-10 relative, so 8 allows 0.0078125, but at least one smallest subnormal.
    // That minimum would let zero pass for the smallest subnormal, hence the separate test.
    return result != 0 && std::abs(result - expected) <= std::max(unit, std::abs(expected) * 0x1p-10);
  });
}

void check_case(const SpecialRow& row, const SpecialCase& c, int slot, bool strided, bool flushing) {
  const Function& function = row.function;
  ASSERT_EQ(c.arguments.size(), function.argument_parts);
  Values neighbour = c.arguments;
  // The trailing scalar parts keep the case's values in the neighbours too; only the parts before
  // them become ordinary.
  std::fill(neighbour.begin(), neighbour.end() - function.scalar_parts, kNeighbour);
  std::vector<Values> arguments(kLength, neighbour);
  for (const int place : kPlaces) arguments[place] = c.arguments;

  const std::string name =
      std::string("v") + function.name + (strided && row.strided_name_ends_in_i ? "I" : "");
  for (const VyxMode error_mode : {VYX_ERRMODE_CALLBACK, VYX_ERRMODE_NOERR}) {
    const Reports reports(error_mode | flush_mode(flushing));
    const AllocationWatch allocations;
    const auto results = function(slot, strided ? 2 : 1, arguments);
    ASSERT_EQ(allocations.requests(), 0) << "the kernel allocated";
    for (const int place : kPlaces) {
      ASSERT_TRUE(matches(results[place], c, function.is_single))
          << "result " << to_string(results[place]) << ", expected " << to_string(c.results);
      if (error_mode == VYX_ERRMODE_NOERR) continue;
      // A case with a status may be reported once at most at its place, and one without a status
      // not at all. The comparison of codes below then demands the report where a status is
      // expected.
      ASSERT_LE(std::ranges::count(reports.seen, place, &VyxErrorContext::index), c.status != 0)
          << "reported";
      const auto report = std::ranges::find(reports.seen, place, &VyxErrorContext::index);
      ASSERT_EQ(report == reports.seen.end() ? 0 : report->code, c.status);
      ASSERT_TRUE(c.status == 0 || report->func_name == name) << "reported as " << report->func_name;
    }
  }
}

}  // namespace

void check(const SpecialRow& row) {
  for (const SpecialCase& c : row.cases) {
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      for (const When layout : {kContiguous, kStrided}) {
        for (const When flush : {kNotFlushing, kFlushing}) {
          // `1 << slot` is tested against the accuracy flags, so their bits must follow the slot
          // numbers.
          if (!holds(c, 1 << slot, kLA | kHA | kEP) || !holds(c, layout, kContiguous | kStrided) ||
              !holds(c, flush, kNotFlushing | kFlushing)) {
            continue;
          }
          SCOPED_TRACE(testing::Message()
                       << row.function.name << (layout == kStrided ? "I " : " ") << kSlotNames[slot]
                       << (flush == kFlushing ? ", flushing," : "") << " at " << to_string(c.arguments));
          check_case(row, c, slot, layout == kStrided, flush == kFlushing);
        }
      }
    }
  }
}

void expect_no_flags(std::span<const QuietCase> cases, int flags) {
  for (const QuietCase& c : cases) {
    for (const int slot : c.slots) {
      for (const Values& x : c.arguments) {
        const std::vector<Values> arguments(1, x);
        const PreparedCall call = c.function.prepare(slot, 1, arguments);
        // Cleared after `prepare` and tested straight after `run`, so that only flags raised by
        // the call itself count.
        std::feclearexcept(FE_ALL_EXCEPT);
        call.run();
        EXPECT_EQ(std::fetestexcept(flags), 0)
            << c.function.name << ' ' << kSlotNames[slot] << " at " << to_string(x);
      }
    }
  }
}

}  // namespace qox::test
