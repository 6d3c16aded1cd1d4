// One entry for every method and regime of the univariate distributions, and for each side of its limits.
#pragma once

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <qox/random.h>

namespace qox::test {

using Cdf = std::function<double(double)>;

struct Law {
  Cdf cdf;
  double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();
  double allowance = 0;  // in the distribution function, for a method that is approximate by design
};

struct Entry {
  std::string name;
  bool is_discrete;
  Law law;
  // Appends n variates, whatever the status.
  std::function<int(RudStreamState*, int n, std::vector<double>&)> draw;

  friend std::ostream& operator<<(std::ostream& out, const Entry& entry) { return out << entry.name; }
};

const std::vector<Entry>& catalogue();

Law poisson_law(double lambda);
Law binomial_law(int trials, double p);

// The Kolmogorov distance, taken at a few hundred of the sample's quantiles.
double distance(std::vector<double> sample, const Cdf& cdf);

}  // namespace qox::test
