// Rows for functions of two arguments that must agree bit for bit with the C library or the language.
#pragma once

#include "vector_math/support/edge_cases.hpp"

namespace qox::test {

template <class T>
Sampler any_pair() {
  return either_sign(jointly({any_positive<T>(), any_positive<T>()}));
}

// Operands from the ends of the range, or of equal magnitude.
template <class T>
Sampler edge_pair() {
  return either_sign([](Random& random) {
    constexpr double kEdges[] = {0, kTiny<T>, kLeastNormal<T>, 1, 3, kHuge<T>, kInf, kNan};
    return Values{kEdges[random() % std::size(kEdges)], kEdges[random() % std::size(kEdges)]};
  });
}

template <class T>
AccuracyRow exact(Function function, auto reference, std::vector<Sampler> more_ranges = {}) {
  more_ranges.insert(more_ranges.end(),
                     {jointly({uniform(-9, 9), uniform(-9, 9)}), any_pair<T>(), edge_pair<T>()});
  const auto oracle = [=](const Values& x) {
    return Exact{reference(static_cast<T>(x[0]), static_cast<T>(x[1]))};
  };
  return {function, oracle, more_ranges, in_every_slot(ulps(0))};
}

}  // namespace qox::test
