/*
 * Measures how far vector kernels stray from the results of an oracle and fails a test when the
 * worst error exceeds its bound. check draws batches from the ranges of a row and passes them to
 * Survey::add, which runs each slot that has its own kernel, in both layouts, without and with
 * flushing. There measure scales each error and keeps the largest in worst_ by layout and slot.
 * After the last batch expect_within_bounds judges these records, and print can list them.
 */
#include <ctime>

#include "common/fp_environment.hpp"
#include "vector_math/support/survey.hpp"

namespace qox::test {
namespace {

constexpr int kStride = 3;

std::vector<Values> run(const Function& function, int slot, int stride,
                        const std::vector<Values>& arguments) {
  // Only the modes must survive a kernel. The status flags of MXCSR are masked off, as ordinary
  // arithmetic raises them.
  const auto control_words = [] {
    return std::pair(x87::control_word(), mxcsr::read() & mxcsr::kControlBits);
  };
  const auto before = control_words();
  auto results = function(slot, stride, arguments);
  EXPECT_EQ(control_words(), before);
  return results;
}

// Flushing changes the question when an argument is subnormal, and the answer when the result is or nearly
// is.
bool is_flushed(const Sample& sample, const Format& format) {
  const auto subnormal = [&](long double x) { return format.is_subnormal(x); };
  // The factor widens the test to results just above the least normal number: one that is 1 +
  // 2^-11 times as large still counts as flushed.
  return sample.flushing && (std::ranges::any_of(sample.arguments, subnormal) ||
                             subnormal(sample.exact[sample.part] * (1 - 0x1p-10L)));
}

int64_t setting(const char* variable, int64_t otherwise) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::atoll(value) : otherwise;
}

}  // namespace

Survey::Survey(const AccuracyRow& row)
    : row_(row), format_(row.function.is_single ? Format::of<float>() : Format::of<double>()) {}

// In the unit of the kernel's bound.
double Survey::error_of(Kernel kernel, const Sample& sample, double result) const {
  const auto [limit, is_relative] = bound(kernel);
  const long double exact = format_.bounded(sample.exact[sample.part]);
  if (std::isnan(result) || std::isnan(exact)) return std::isnan(result) == std::isnan(exact) ? 0 : kInf;
  // Only a limit of 0 makes the sign of a zero count.
  if (limit == 0 && result == 0 && exact == 0) return std::signbit(result) == std::signbit(exact) ? 0 : kInf;

  long double error = std::abs(format_.bounded(result) - exact);
  if (row_.options.allowance) error -= row_.options.allowance(sample);
  // Near zero the grid step is the unit. With ulps(4) an error of 0.9 steps counts as 0.5, and one
  // of 1.2 steps stays 1.2; a relative bound has one step taken off instead.
  if (format_.is_subnormal(exact) && limit > 0) {
    const long double unit = format_.ulp(0);
    if (is_relative) {
      error -= unit;
    } else if (error <= unit) {
      error = std::min(error, std::min(limit, 0.5) * unit);
    }
  }
  // The allowance or the step may have taken the error below 0, which counts as exact.
  return error <= 0 ? 0 : error / (is_relative ? std::abs(exact) : format_.ulp(exact));
}

// The sample is a copy because its part advances in the loop; is_flushed and error_of read that
// part. On a tie the earlier worst case stays.
void Survey::measure(Kernel kernel, Sample sample, const Values& results) {
  Worst& worst = worst_[kernel.strided][kernel.slot];
  for (sample.part = 0; sample.part < results.size(); ++sample.part) {
    if (is_flushed(sample, format_)) continue;
    const double error = error_of(kernel, sample, results[sample.part]);
    if (error > worst.error)
      worst = {error, sample.arguments, results, sample.exact[sample.part], sample.flushing};
  }
}

void Survey::add(const std::vector<Values>& arguments) {
  std::vector<Exact> exact;
  for (const Values& x : arguments) exact.push_back(row_.oracle(x));
  tried_ += std::ssize(arguments);

  for (const bool flushing : {false, true}) {
    const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      if (!row_.function.has_own_kernel[slot]) continue;
      const auto contiguous = run(row_.function, slot, 1, arguments),
                 strided = run(row_.function, slot, kStride, arguments);
      for (size_t i = 0; i < arguments.size(); ++i) {
        const Sample sample = {arguments[i], exact[i], 0, slot, flushing};
        measure({slot, false}, sample, contiguous[i]);
        if (row_.options.strided) {
          measure({slot, true}, sample, strided[i]);
        } else {
          // Without bounds of their own the strided kernels are held to the same bits, and a
          // failure here ends the drawing in check.
          ASSERT_TRUE(identical(contiguous[i], strided[i]))
              << kSlotNames[slot] << ": the layouts differ at " << to_string(arguments[i]);
        }
      }
    }
  }
}

std::vector<Kernel> Survey::distinct_kernels() const {
  std::vector<Kernel> kernels;
  for (const bool strided : {false, true}) {
    for (const int slot : {VYX_SLOT_HA, VYX_SLOT_LA, VYX_SLOT_EP}) {
      if (row_.function.has_own_kernel[slot] && (!strided || row_.options.strided))
        kernels.push_back({slot, strided});
    }
  }
  return kernels;
}

void Survey::expect_within_bounds() const {
  for (const Kernel kernel : distinct_kernels()) {
    const Worst& worst = worst_[kernel.strided][kernel.slot];
    EXPECT_LE(worst.error, bound(kernel).limit)
        << name_of(kernel) << ' ' << kSlotNames[kernel.slot] << (worst.flushing ? ", flushing" : "") << ": "
        << unit(kernel) << " error at " << to_string(worst.arguments) << "\n  result "
        << to_string(worst.results) << "\n  exact  " << to_string(static_cast<double>(worst.exact));
  }
}

void Survey::print() const {
  for (const Kernel kernel : distinct_kernels()) {
    const Worst& worst = worst_[kernel.strided][kernel.slot];
    std::printf("worst: %s %s %.6g %s%s %ld", name_of(kernel).c_str(), kSlotNames[kernel.slot], worst.error,
                unit(kernel), row_.options.allowance ? "*" : "", tried_);
    for (const double argument : worst.arguments) std::printf(" %a", argument);
    std::puts("");
  }
}

void check(const AccuracyRow& row) {
  const int64_t asked = setting("QOX_SAMPLES", 0);
  const bool every_float = row.options.in_double != nullptr && setting("QOX_EVERY_FLOAT", 0) != 0;
  // Three ranges at 4000 samples ask for 12000. A round of 499 from each adds 1497, and the total
  // is tested only between rounds, so nine rounds try 13473.
  const int64_t samples =
      asked > 0 && !every_float ? asked : row.options.samples_per_range * std::ssize(row.ranges);
  // clock counts processor time, and the default of a million seconds is in effect no limit.
  const std::clock_t deadline = std::clock() + setting("QOX_SECONDS", 1'000'000) * CLOCKS_PER_SEC;
  // Odd lengths, so that tails are tried too; short ones where a scalar parameter has to vary.
  const int batch = std::min(row.function.scalar_parts > 0 ? 37 : 499, row.options.samples_per_range);

  Survey survey(row);
  Random random;
  while (survey.arguments_tried() < samples && std::clock() < deadline && !testing::Test::HasFailure()) {
    for (const Sampler& range : row.ranges) survey.add(row.function.draw(range, random, batch));
  }
  if (every_float) survey.add_every_float();
  survey.expect_within_bounds();
  if (asked > 0) survey.print();
}

}  // namespace qox::test
