// Multinomial vectors. Independent Poisson counts are multinomial given their total, so a row starts from
// counts whose total is expected to fall a little short, and the missing trials are added one by one.
#include <numeric>

#include "common/scratch.hpp"
#include "statistics/distributions/poisson.hpp"

namespace qox::rng {
namespace {

// The sum of the probabilities, or NaN if one of them is not a probability.
double checked_sum(int k, const double* p) {
  const bool are_valid = std::all_of(p, p + k, [](double x) { return x >= 0; });
  return are_valid ? std::accumulate(p, p + k, 0.0) : kQuietNan<double>;
}

double expected_poisson_total(int ntrial, int k) {
  const double root = kFastestMath<double>.sqrt(ntrial);
  return root >= k ? ntrial - k : ntrial - (root + kFastestMath<double>.sqrt(k - root));
}

class Multinomial {
 public:
  // `room` is for 2 k numbers.
  Multinomial(int ntrial, int k, const double* p, double sum, double* room)
      : ntrial_(ntrial), k_(k), means_(room), sums_(room + k) {
    // Where p sums above 1, means of p times the total would add up to more than ntrial for many trials, and
    // nearly every row would be drawn again without end; there the means take the shares of p instead.
    const double total = expected_poisson_total(ntrial, k);
    double running = 0;
    for (int j = 0; j < k; ++j) {
      room[j] = (sum > 1 ? p[j] / sum : p[j]) * total;
      room[j + int64_t{k}] = running += p[j];
      if (p[j] > 0) {
        first_possible_ = std::min(first_possible_, j);
        last_possible_ = j;
      }
    }
  }

  int draw_row(RudStreamState* stream, int32_t* row) const {
    if (is_sparse()) {
      std::fill_n(row, k_, 0);
      return add_trials(stream, ntrial_, row);
    }
    for (;;) {
      const int status = poisson_with_means(stream, k_, row, means_);
      if (status < 0) return status;
      const int64_t missing = ntrial_ - std::accumulate(row, row + k_, int64_t{0});
      if (missing > 0) return add_trials(stream, static_cast<int>(missing), row);
      if (missing == 0) return status;
    }
  }

 private:
  // With so few trials a Poisson count for each category would be wasted.
  bool is_sparse() const { return ntrial_ <= 16 && k_ >= 16 * ntrial_; }

  // The first category whose sum reaches u above the sum before it, or none. A uniform above the whole sum
  // of p, which may fall short of 1, reaches none: such a trial is not counted, and the row then holds fewer
  // than ntrial. A uniform of 0 lies above no sum either, and where p sums below 1 it counts nowhere too.
  // Where p sums to 1 or more, though, every other uniform finds a category, and a row would fall short of
  // ntrial for a generator's 0 alone; there 0 goes to the first category that can occur.
  int category_of(double u) const {
    const double whole = sums_[last_possible_];
    if (u == 0) return whole >= 1 ? first_possible_ : kNoCategory;
    if (!(u <= whole)) return kNoCategory;
    int first = first_possible_;
    for (int choices = last_possible_ - first + 1; choices > 1; choices -= choices / 2)
      first += (sums_[first + choices / 2 - 1] < u) * (choices / 2);
    return first;
  }

  // The uniforms of all the trials come from one draw.
  int add_trials(RudStreamState* stream, int trials, int32_t* row) const {
    const Scratch<double> uniforms(std::max(trials, 1));
    if (!uniforms) return QOX_RNG_ERROR_NO_MEMORY;
    const int status = draw_uniform(stream, trials, uniforms.data());
    if (status < 0) return status;
    for (int i = 0; i < trials; ++i)
      if (const int j = category_of(uniforms.data()[i]); j != kNoCategory) ++row[j];
    return status;
  }

  static constexpr int kNoCategory = -1;

  int ntrial_, k_;
  const double *means_, *sums_;
  int first_possible_ = INT32_MAX, last_possible_ = 0;
};

int multinomial(RudStreamState* stream, int n, int32_t* r, int ntrial, int k, const double* p) {
  if (ntrial == 0) {
    std::fill_n(r, int64_t{n} * k, 0);
    return QOX_RNG_OK;
  }
  const double sum = k >= 1 ? checked_sum(k, p) : 0;
  if (is_nan(sum) || sum < 0.999 || sum > 1.001) return QOX_RNG_ERROR_BAD_PROBABILITIES;
  if (k == 1) {
    std::fill_n(r, n, ntrial);
    return QOX_RNG_OK;
  }

  const Scratch<double> room(2, k);
  if (!room) return QOX_RNG_ERROR_NO_MEMORY;
  const Multinomial rows(ntrial, k, p, sum, room.data());
  int status = QOX_RNG_OK;
  for (int64_t i = 0; i < n && status >= 0; ++i) status = rows.draw_row(stream, r + i * k);
  return status;
}

}  // namespace
}  // namespace qox::rng

int _rudiRngMultinomial(int, RudStreamState* stream, int n, int32_t* r, int ntrial, int k, const double* p) {
  return qox::rng::multinomial(stream, n, r, ntrial, k, p);
}
