// A partition of more than 2^32 breakpoints. Its arrays are sparse mappings that read as zero and cost
// only the pages written, so only the pieces that the sites use are given coefficients: a piece index
// cut to 32 bits anywhere on the way reads zeros or another piece's numbers.
#include <sys/mman.h>

#include "data_fitting/interpolation/interpolation_call.hpp"

namespace qox::test {
namespace {

class SparseDoubles {
 public:
  explicit SparseDoubles(int64_t n) : bytes_(n * sizeof(double)) {
    void* address =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = address == MAP_FAILED ? nullptr : static_cast<double*>(address);
  }
  SparseDoubles(const SparseDoubles&) = delete;
  SparseDoubles& operator=(const SparseDoubles&) = delete;
  ~SparseDoubles() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }

  double* data() const { return data_; }

 private:
  size_t bytes_;
  double* data_;
};

// Breakpoints 0, 1, ..., nx - 1, given by their ends.
constexpr int64_t kNx = (int64_t{1} << 32) + 3;
constexpr double kLast = kNx - 1;

struct WideSite {
  double t;
  int64_t piece;             // of a polynomial
  int64_t step_right_piece;  // of the step continuous from the right
  int group;                 // 1 left of the partition, 2 inside, 3 right of it
};

constexpr int64_t k31 = int64_t{1} << 31, k32 = int64_t{1} << 32;
constexpr WideSite kSites[] = {
    {-3, 0, 0, 1},
    {0, 0, 0, 2},
    {k31 - 0.5, k31 - 1, k31 - 1, 2},
    {k31 + 0.25, k31, k31, 2},
    {k32 - 0.75, k32 - 1, k32 - 1, 2},
    {k32 + 0.5, k32, k32, 2},
    {kLast - 0.5, kNx - 2, kNx - 2, 2},
    {kLast, kNx - 2, kNx - 1, 2},
    {kLast + 5, kNx - 2, kNx - 1, 3},
};

// Piece e of the linear spline is e + 1/4 + (t - e) / 2, exact at every site here.
double linear_value(const WideSite& site) {
  const double e = static_cast<double>(site.piece);
  return e + 0.25 + (site.t - e) / 2;
}

// Each routine answers with the piece of every site, above its group's mark.
double routine_answer(int group, int64_t piece) { return group * 0x1p40 + static_cast<double>(piece); }

template <int kGroup>
int answer_piece(const int64_t* n, const int64_t* pieces, const double*, double* results, void*,
                 const void*) {
  for (int64_t i = 0; i < *n; ++i) results[i] = routine_answer(kGroup, pieces[i]);
  return QOX_DF_OK;
}

// Finds the cell of every other site itself and leaves the rest to the uniform formula.
int find_every_other_cell(const int64_t* n, const double* sites, int64_t* cells, int32_t* found, void*,
                          const int32_t*) {
  for (int64_t i = 0; i < *n; ++i) {
    const double t = sites[i];
    found[i] = i % 2 == 0;
    if (found[i]) cells[i] = t < 0 ? 0 : t == kLast ? kNx - 1 : t > kLast ? kNx : static_cast<int64_t>(t) + 1;
  }
  return QOX_DF_OK;
}

// 9 sites take the general path, which a partition this wide always does; 1000 take the caller's threads.
TEST(SparseWidePartition, SplineAndRoutinesGetWholePiecesOnAnyThreads) {
  SparseDoubles coefficients(2 * (kNx - 1)), values(kNx);
  ASSERT_NE(coefficients.data(), nullptr);
  ASSERT_NE(values.data(), nullptr);
  for (const WideSite& site : kSites) {
    coefficients.data()[2 * site.piece] = static_cast<double>(site.piece) + 0.25;
    coefficients.data()[2 * site.piece + 1] = 0.5;
  }
  const double ends[] = {0, kLast};
  const OwnedTask linear = new_task(kNx, ends, QOX_DF_X_UNIFORM, false, 1, values.data());
  const OwnedTask step_right = new_task(kNx, ends, QOX_DF_X_UNIFORM, false, 1, values.data());
  ASSERT_EQ(qox_df_kernel_dEditPPSpline1D(linear.get(), 2, 0, 0, nullptr, 0, nullptr, coefficients.data(), 0),
            QOX_DF_OK);
  ASSERT_EQ(qox_df_kernel_dEditPPSpline1D(step_right.get(), 0, QOX_DF_TYPE_STEP_RIGHT, 0, nullptr, 0, nullptr,
                                          nullptr, 0),
            QOX_DF_OK);

  for (const int64_t n : {9, 1000}) {
    std::vector<double> sites;
    for (int64_t i = 0; i < n; ++i) sites.push_back(kSites[i % std::size(kSites)].t);
    for (const bool search : {false, true}) {
      Interpolation<double> plain{.sites = sites, .threading = threads(3)};
      if (search) plain.search = find_every_other_cell;
      ASSERT_EQ(plain.run(linear), QOX_DF_OK);
      std::vector<double> expected;
      for (int64_t i = 0; i < n; ++i) expected.push_back(linear_value(kSites[i % std::size(kSites)]));
      EXPECT_EQ(plain.result, expected) << "n " << n << ", search routine " << search;

      for (const bool step : {false, true}) {
        Interpolation<double> routed = plain;
        routed.left.call = answer_piece<1>;
        routed.interior.call = answer_piece<2>;
        routed.right.call = answer_piece<3>;
        ASSERT_EQ(routed.run(step ? step_right : linear), QOX_DF_OK);
        expected.clear();
        for (int64_t i = 0; i < n; ++i) {
          const WideSite& site = kSites[i % std::size(kSites)];
          expected.push_back(routine_answer(site.group, step ? site.step_right_piece : site.piece));
        }
        EXPECT_EQ(routed.result, expected) << "n " << n << ", search routine " << search << ", step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
