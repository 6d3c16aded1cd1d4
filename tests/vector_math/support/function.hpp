// A vector function with its types erased, so that one harness and one benchmark serve every shape.
#pragma once

#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include <qox/vector_math.h>

#include "vector_math/support/samplers.hpp"

// The function whose records are qox_vyx_kernel_<name>_ttab and qox_vyx_kernel_<name>I_ttab.
#define FUNCTION(name) qox::test::Function(#name, qox_vyx_kernel_##name##_ttab, qox_vyx_kernel_##name##I_ttab)

namespace qox::test {

namespace detail {

// One parameter of a kernel, with the storage behind it: an argument array, a scalar or a result array.
template <class Parameter>
class Operand {
  using Element = std::remove_const_t<std::remove_pointer_t<Parameter>>;
  static constexpr int kParts = std::is_class_v<Element> ? 2 : 1;
  using Part = std::conditional_t<sizeof(Element) == 4 * kParts, float, double>;
  static constexpr Part kUntouched = -12345;

 public:
  static constexpr bool kIsArray = std::is_pointer_v<Parameter>;
  static constexpr bool kIsResult = std::is_same_v<Parameter, Element*>;
  static constexpr int kArgumentParts = kIsResult ? 0 : kParts;

  // An argument takes its parts from `column` on, and advances it. A result ends in a guard element.
  Operand(std::span<const Values> arguments, int stride, int& column)
      : stride_(stride), elements_(arguments.size() * stride + kIsResult) {
    std::fill_n(parts(0), elements_.size() * kParts, kUntouched);
    for (size_t i = 0; i < arguments.size(); ++i) {
      for (int part = 0; part < kArgumentParts; ++part) parts(i)[part] = arguments[i][column + part];
    }
    column += kArgumentParts;
  }

  Parameter plain() {
    if constexpr (kIsArray)
      return elements_.data();
    else
      return elements_.front();
  }
  auto strided() {
    if constexpr (kIsArray)
      return std::tuple(plain(), stride_);
    else
      return std::tuple(plain());
  }

  void append_to(std::vector<Values>& results) {
    if (!kIsResult) return;
    for (size_t i = 0; i < results.size(); ++i) {
      for (Part& part : std::span(parts(i), kParts)) results[i].push_back(std::exchange(part, kUntouched));
    }
    const auto touched = [](Part part) { return part != kUntouched; };
    if (std::any_of(parts(0), parts(0) + elements_.size() * kParts, touched)) {
      throw std::runtime_error("the kernel wrote outside its elements");
    }
  }

 private:
  Part* parts(size_t i) { return reinterpret_cast<Part*>(elements_.data() + i * stride_); }

  int stride_;
  std::vector<Element> elements_;
};

}  // namespace detail

// Arrays that are filled and ready for a kernel.
struct PreparedCall {
  std::function<void()> run;
  std::function<std::vector<Values>()> take_results;
};

// Lays the arguments out for a kernel with these parameters after the count, and calls
// `invoke(n, operand...)` on them. A scalar parameter is taken from the first element.
template <class... Parameters>
PreparedCall prepare_call(std::span<const Values> arguments, int stride, auto invoke) {
  using Operands = std::tuple<detail::Operand<Parameters>...>;
  int column = 0;
  const std::shared_ptr<Operands> operands(
      new Operands{detail::Operand<Parameters>(arguments, stride, column)...});
  const int n = static_cast<int>(arguments.size());
  const auto run = [=](auto&... operand) { invoke(n, operand...); };
  const auto take_results = [=](auto&... operand) {
    std::vector<Values> results(n);
    (operand.append_to(results), ...);
    return results;
  };
  return {[=] { std::apply(run, *operands); }, [=] { return std::apply(take_results, *operands); }};
}

struct Function {
  template <class... Parameters, class StridedKernel>
  Function(const char* name, void (*(&contiguous)[VYX_SLOTS])(int, Parameters...),
           StridedKernel* (&strided)[VYX_SLOTS])
      : name(name),
        is_single(name[0] == 's' || name[0] == 'c'),
        argument_parts((detail::Operand<Parameters>::kArgumentParts + ...)),
        scalar_parts(
            ((std::is_pointer_v<Parameters> ? 0 : detail::Operand<Parameters>::kArgumentParts) + ...)),
        has_own_kernel{contiguous[0] != contiguous[1], true,
                       contiguous[2] != contiguous[1] && contiguous[2] != contiguous[0]},
        prepare([&](int slot, int stride, std::span<const Values> arguments) {
          return prepare_call<Parameters...>(arguments, stride, [&, slot, stride](int n, auto&... operand) {
            if (stride == 1) return contiguous[slot](n, operand.plain()...);
            std::apply(strided[slot], std::tuple_cat(std::tuple(n), operand.strided()...));
          });
        }) {
    using Shape = void(Parameters...);
    if constexpr (std::is_same_v<Shape, void(const float*, float*)> ||
                  std::is_same_v<Shape, void(const float*, float*, float*)>) {
      // Walking backward reaches the strided kernel with the same arrays.
      run_floats = [&](int slot, bool backward, std::span<const float> a, float* r1,
                       [[maybe_unused]] float* r2) {
        const int n = static_cast<int>(a.size()), last = n - 1;
        if constexpr (sizeof...(Parameters) == 2) {
          backward ? strided[slot](n, &a[last], -1, r1 + last, -1) : contiguous[slot](n, a.data(), r1);
        } else {
          backward ? strided[slot](n, &a[last], -1, r1 + last, -1, r2 + last, -1)
                   : contiguous[slot](n, a.data(), r1, r2);
        }
      };
    }
  }

  // Stride 1 calls the contiguous kernel, a larger one the strided kernel.
  std::vector<Values> operator()(int slot, int stride, std::span<const Values> arguments) const {
    const PreparedCall call = prepare(slot, stride, arguments);
    call.run();
    return call.take_results();
  }

  // Arguments for one call: exact in the function's precision, and with the same scalars throughout.
  std::vector<Values> draw(const Sampler& sampler, Random& random, int count) const {
    std::vector<Values> arguments(count);
    for (Values& values : arguments) {
      values = sampler(random);
      if (values.size() != argument_parts) throw std::logic_error("the sampler does not fit the function");
      for (double& value : values) value = is_single ? static_cast<float>(value) : value;
      std::copy_n(arguments.front().end() - scalar_parts, scalar_parts, values.end() - scalar_parts);
    }
    return arguments;
  }

  const char* name;
  bool is_single;
  int argument_parts, scalar_parts;  // the scalars come last
  std::array<bool, VYX_SLOTS> has_own_kernel;
  std::function<PreparedCall(int slot, int stride, std::span<const Values> arguments)> prepare;
  // A quicker way in, for a float function of one argument.
  std::function<void(int slot, bool strided, std::span<const float> a, float* r1, float* r2)> run_floats;
};

inline constexpr const char* kSlotNames[] = {"LA", "HA", "EP"};

}  // namespace qox::test
