// The exhaustive survey. A double-precision reference screens all floats, and the oracle is asked only about
// those that might be the worst so far.
#include "common/simd.hpp"
#include "vector_math/support/survey.hpp"

namespace qox::test {
namespace {

// Even, as screen takes two lanes at a time, and a power of two, so that sign and exponent are the
// same throughout a chunk.
constexpr int kChunk = 1 << 12;

// The lanes whose error may exceed `worst`, other than subnormal results within a unit of their grid.
Mask<double> may_be_worse(F64x2 result, F64x2 reference, Bound bound, double worst) {
  const F64x2 size = max(splat(double{kSmallestNormal<float>}), magnitude(reference));
  // For a reference of 3 the exponent bits alone give 2, and 2 * 2^-23 is the spacing of floats
  // there. The floor in size keeps this spacing at 2^-149 or more.
  const F64x2 unit =
      bound.is_relative ? magnitude(reference) : keep_bits(size, kExponentMask<double>) * 0x1p-23;
  const F64x2 subnormal_slack = zero_unless(size == kSmallestNormal<float>, splat(worst > 0 ? 0x1p-149 : 0));
  const Mask<double> close =
      (magnitude(result - reference) <= max(unit * worst, subnormal_slack)) & (size < kInf);
  // An infinite reference is never close, so an overflow passes here, if the result is the
  // infinity to which the reference narrows.
  const Mask<double> same_infinity = (result == widen_low(narrow(reference))) & (magnitude(result) == kInf);
  return ~(close | same_infinity | ((result != result) & (reference != reference)));
}

}  // namespace

void Survey::screen(Kernel kernel, std::span<const float> arguments, int part,
                    std::span<const double> reference) {
  float results[2][kChunk];
  row_.function.run_floats(kernel.slot, kernel.strided, arguments, results[0], results[1]);
  const Bound limit = bound(kernel);
  const auto examine = [&](size_t i) {
    const Values x = arguments[i];
    Exact exact = {reference[i], reference[i]};
    const Sample sample = {x, exact, part, kernel.slot, false};
    // The reference stands in for the exact value, so the oracle is spared unless the lane would
    // set a new worst.
    if (error_of(kernel, sample, results[part][i]) <= worst_error(kernel)) return;
    // The sample refers to exact, so the oracle's answer reaches measure without a new sample.
    exact = row_.oracle(x);
    measure(kernel, sample,
            row_.options.second_in_double ? Values{results[0][i], results[1][i]} : Values{results[0][i]});
  };
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const F64x2 result = {results[part][i], results[part][i + 1]};
    const unsigned doubtful =
        lane_bits(may_be_worse(result, load(&reference[i]), limit, worst_error(kernel)));
    if (doubtful & 1) examine(i);
    if (doubtful & 2) examine(i + 1);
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
    // The infinities, 0x7F800000 and 0xFF800000, are multiples of 4096, so no chunk mixes finite
    // and non-finite floats.
    if (!is_finite(arguments[0])) continue;
    for (int part = 0; part < 2 && references[part] != nullptr; ++part) {
      std::ranges::transform(arguments, reference, references[part]);
      for (const Kernel kernel : kernels) screen(kernel, arguments, part, reference);
    }
  }
  // Replaces the count of sampled arguments instead of adding to it.
  tried_ = kPatterns;
}

}  // namespace qox::test
