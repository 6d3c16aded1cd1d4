// The exhaustive survey. A double-precision reference screens all floats, and the oracle is asked only about
// those that might be the worst so far.
#include "common/floating_point.hpp"
#include "vector_math/support/survey.hpp"

namespace qox::test {
namespace {

constexpr int kChunk = 1 << 12;

// Cheap, and never below the error that `Survey::error_of` would find from the same reference.
double rough_error(float result, double reference, Bound bound) {
  if (is_nan(result) || is_nan(reference)) return is_nan(result) == is_nan(reference) ? 0 : kInf;
  if (!is_finite(result)) return result == static_cast<float>(reference) ? 0 : kInf;
  const double size = std::max(magnitude(reference), double{kSmallestNormal<float>});
  const double error = magnitude(result - reference);
  if (!bound.is_relative)
    return is_finite(size) ? error * 0x1p23 / keep_bits(size, kExponentMask<double>) : kInf;
  return error <= std::numeric_limits<float>::denorm_min() && size == kSmallestNormal<float>
             ? 0
             : error / magnitude(reference);
}

}  // namespace

void Survey::screen(Kernel kernel, std::span<const float> arguments, int part,
                    std::span<const double> reference) {
  float results[2][kChunk];
  row_.function.run_floats(kernel.slot, kernel.strided, arguments, results[0], results[1]);
  const Bound limit = bound(kernel);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (rough_error(results[part][i], reference[i], limit) <= worst_error(kernel)) continue;
    const Values x = arguments[i];
    Exact exact = {reference[i], reference[i]};
    const Sample sample = {x, exact, part, kernel.slot, false};
    if (error_of(kernel, sample, results[part][i]) <= worst_error(kernel)) continue;
    exact = row_.oracle(x);
    measure(kernel, sample,
            row_.options.second_in_double ? Values{results[0][i], results[1][i]} : Values{results[0][i]});
  }
}

void Survey::add_every_float() {
  const Reports quiet(VYX_ERRMODE_NOERR);
  const std::vector<Kernel> kernels = distinct_kernels();
  const std::array references = {row_.options.in_double, row_.options.second_in_double};
  float arguments[kChunk];
  double reference[kChunk];

  constexpr int64_t kPatterns = int64_t{1} << 32;
  for (int64_t first = 0; first < kPatterns; first += kChunk) {
    for (int i = 0; i < kChunk; ++i) arguments[i] = from_bits(static_cast<uint32_t>(first + i));
    if (!is_finite(arguments[0])) continue;
    for (int part = 0; part < 2 && references[part] != nullptr; ++part) {
      std::ranges::transform(arguments, reference, references[part]);
      for (const Kernel kernel : kernels) screen(kernel, arguments, part, reference);
    }
  }
  tried_ = kPatterns;
}

}  // namespace qox::test
