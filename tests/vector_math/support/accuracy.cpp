#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr int kStride = 3;

// The grid of a precision.
struct Format {
  int digits;
  long double smallest_normal, largest;

  template <class T>
  static Format of() {
    return {std::numeric_limits<T>::digits, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
  }
  long double ulp(long double x) const {
    return std::ldexp(1.0L, std::ilogb(std::clamp(std::abs(x), smallest_normal, largest)) + 1 - digits);
  }
  // Infinity stands for the first power of two beyond the range, and so does every larger number.
  long double bounded(long double x) const {
    return std::clamp(x, -largest - ulp(largest), largest + ulp(largest));
  }
  bool is_subnormal(long double x) const { return x != 0 && std::abs(x) < smallest_normal; }
};

// In the unit of the bound.
double error_of(double result, long double exact, long double allowance, Bound bound, const Format& format) {
  if (std::isnan(result) || std::isnan(exact)) return std::isnan(result) == std::isnan(exact) ? 0 : kInf;
  if (bound.limit == 0 && result == 0 && exact == 0)
    return std::signbit(result) == std::signbit(exact) ? 0 : kInf;
  exact = format.bounded(exact);
  long double error = std::abs(format.bounded(result) - exact) - allowance;
  if (format.is_subnormal(exact) && bound.limit > 0) {
    const long double unit = format.ulp(0);
    if (bound.is_relative) error -= unit;
    if (error <= unit) error = std::min(error, bound.limit * unit);
  }
  if (error <= 0) return 0;
  return error / (bound.is_relative ? std::abs(exact) : format.ulp(exact));
}

struct Worst {
  double error = 0;
  Values arguments, results;
  long double exact = 0;
  bool flushing = false;
};

// The worst error of each kernel of a row, over any number of batches.
class Survey {
 public:
  explicit Survey(const AccuracyRow& row)
      : row_(row), format_(row.function.is_single ? Format::of<float>() : Format::of<double>()) {}

  void add(const std::vector<Values>& arguments) {
    std::vector<Exact> exact;
    for (const Values& x : arguments) exact.push_back(row_.oracle(x));
    for (const bool flushing : {false, true}) {
      const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        const auto contiguous = run(slot, 1, arguments), strided = run(slot, kStride, arguments);
        for (size_t i = 0; i < arguments.size(); ++i) {
          measure(false, {arguments[i], exact[i], 0, slot, flushing}, contiguous[i]);
          if (row_.options.strided) {
            measure(true, {arguments[i], exact[i], 0, slot, flushing}, strided[i]);
          } else {
            ASSERT_TRUE(identical(contiguous[i], strided[i]))
                << kSlotNames[slot] << ": the layouts differ at " << to_string(arguments[i]);
          }
        }
      }
    }
  }

  void conclude(bool print) const {
    for (const bool strided : {false, true}) {
      if (strided && !row_.options.strided) continue;
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        const Worst& worst = worst_[strided][slot];
        const std::string kernel = row_.function.name + std::string(strided ? "I " : " ") + kSlotNames[slot];
        const char* unit = bound(strided, slot).is_relative ? " relative" : " ulp";
        EXPECT_LE(worst.error, bound(strided, slot).limit)
            << kernel << (worst.flushing ? ", flushing" : "") << ": error in" << unit << " at "
            << to_string(worst.arguments) << "\n  result " << to_string(worst.results) << "\n  exact  "
            << to_string(static_cast<double>(worst.exact));
        if (print && row_.function.has_own_kernel[slot]) {
          std::cout << kernel << ": " << worst.error << unit << " at " << to_string(worst.arguments) << '\n';
        }
      }
    }
  }

 private:
  Bound bound(bool strided, int slot) const { return (strided ? *row_.options.strided : row_.bounds)[slot]; }

  std::vector<Values> run(int slot, int stride, const std::vector<Values>& arguments) const {
    const auto control_words = [] {
      return std::pair(x87::control_word(), mxcsr::read() & mxcsr::kControlBits);
    };
    const auto before = control_words();
    auto results = row_.function(slot, stride, arguments);
    EXPECT_EQ(control_words(), before);
    return results;
  }

  // Flushing changes the question when an argument is subnormal, and the answer when the result is or nearly
  // is.
  bool is_flushed(const Sample& sample) const {
    const auto subnormal = [&](long double x) { return format_.is_subnormal(x); };
    return sample.flushing && (std::ranges::any_of(sample.arguments, subnormal) ||
                               subnormal(sample.exact[sample.part] * (1 - 0x1p-10L)));
  }

  void measure(bool strided, Sample sample, const Values& results) {
    Worst& worst = worst_[strided][sample.slot];
    for (sample.part = 0; sample.part < results.size(); ++sample.part) {
      if (is_flushed(sample)) continue;
      const long double exact = sample.exact[sample.part];
      const long double allowance = row_.options.allowance ? row_.options.allowance(sample) : 0;
      const double error =
          error_of(results[sample.part], exact, allowance, bound(strided, sample.slot), format_);
      if (error > worst.error) worst = {error, sample.arguments, results, exact, sample.flushing};
    }
  }

  const AccuracyRow& row_;
  Format format_;
  Worst worst_[2][VYX_SLOTS];
};

}  // namespace

void check(const AccuracyRow& row) {
  const char* asked = std::getenv("QOX_SAMPLES");
  const int64_t samples = asked ? std::atoll(asked) / row.ranges.size() : row.options.samples_per_range;
  // Odd lengths, so that tails are tried too; short ones where a scalar parameter has to vary.
  const int batch = row.function.scalar_parts > 0 ? 37 : 499;

  Survey survey(row);
  Random random;
  for (const Sampler& range : row.ranges) {
    for (int64_t left = samples; left > 0 && !testing::Test::HasFailure(); left -= batch) {
      survey.add(row.function.draw(range, random, std::min<int64_t>(batch, left)));
    }
  }
  survey.conclude(asked != nullptr);
}

}  // namespace qox::test
