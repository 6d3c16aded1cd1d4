// The driver is tested once, through a few functions, for all that are built on it.
#include <cfenv>
#include <cstring>
#include <limits>
#include <numeric>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// An exponential is not negative, so this value cannot be mistaken for a result.
constexpr float kGuard = -7;

// The one-element call serves as reference, so the tests compare the driver with itself across
// lengths and strides, not with the C library.
float exp_alone(float x) {
  _vyxsExp(1, &x, &x);
  return x;
}

TEST(Driver, EveryLengthAndStrideGivesTheSameElements) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  // Starting in the middle leaves room both ways: 40 elements reach 39 places back at stride -1
  // and 78 forward at stride 2, inside the 200.
  constexpr int kMiddle = 100;
  std::vector<float> a(2 * kMiddle);
  // Each 23rd value overflows, so special elements land at varying places in the blocks; 115, for
  // one, is element 15 at stride 1.
  for (size_t i = 0; i < a.size(); ++i) a[i] = i % 23 == 0 ? 1000 : 0.1f * i;

  // Lengths -1 and 0 must leave the guards in place.
  for (int n = -1; n <= 40; ++n) {
    for (const int inca : {1, 2, 0, -1}) {
      for (const int incr : {1, 2, 0, -1}) {
        std::vector<float> r(a.size(), kGuard), expected = r;
        // At result stride 0 each element overwrites the one before, so the last of them is
        // expected to remain.
        for (int i = 0; i < n; ++i) expected[kMiddle + i * incr] = exp_alone(a[kMiddle + i * inca]);
        _vyxsExpI(n, &a[kMiddle], inca, &r[kMiddle], incr);
        ASSERT_EQ(r, expected) << "n " << n << ", strides " << inca << " and " << incr;
      }
    }
    // The vector is empty for n of -1, but the call still gets the negative length.
    std::vector<float> in_place(a.begin(), a.begin() + std::max(n, 0)), expected = in_place;
    std::ranges::transform(expected, expected.begin(), exp_alone);
    _vyxsExp(n, in_place.data(), in_place.data());
    ASSERT_EQ(in_place, expected);
  }
}

TEST(Driver, BatchesOfStagesStopAtSpecialElementsAndWorkInPlace) {
  std::vector<double> a(301), expected(a.size());
  // 2 lies outside the domain of atanh, while i / 400.0 stays below 1. The specials include two
  // neighbours and the last element.
  for (size_t i = 0; i < a.size(); ++i) a[i] = i == 64 || i == 65 || i == 131 || i == 300 ? 2 : i / 400.0;
  const Reports reports(VYX_ERRMODE_CALLBACK);
  for (size_t i = 0; i < a.size(); ++i) _vyxdAtanh(1, &a[i], &expected[i]);
  _vyxdAtanh(a.size(), a.data(), a.data());

  // The results at 2 are NaN, which == would reject, hence the comparison by identical.
  EXPECT_TRUE(std::ranges::equal(a, expected, [](double x, double y) { return identical(x, y); }));
  std::vector<int> indices;
  for (const VyxErrorContext& report : reports.seen) indices.push_back(report.index);
  // The recorder is live for the reference calls too: four one-element calls report index 0 each,
  // and then the long call reports its own positions.
  EXPECT_EQ(indices, (std::vector{0, 0, 0, 0, 64, 65, 131, 300}));
}

TEST(Driver, ReportsComeInOrderAndReplacementsStay) {
  const std::vector<int> special = {0, 1, 7, 8, 19, 20};
  std::vector<Values> arguments(21, 0.0);
  // Each special argument is different, so a replacement stored at the wrong element would show.
  for (const int i : special) arguments[i] = 1000.0 + i;

  for (const int stride : {1, 3}) {
    const Reports reports(0, [](VyxErrorContext& context) {
      EXPECT_EQ(context.res1, kInf);
      context.res1 = -context.arg1;
      return 0;
    });
    const auto results = FUNCTION(dExp)(VYX_SLOT_HA, stride, arguments);
    // Comparing the whole sequence checks the order and also that no element is reported twice or
    // left out.
    EXPECT_TRUE(std::ranges::equal(reports.seen, special, {}, &VyxErrorContext::index));
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i][0], arguments[i][0] == 0 ? 1 : -arguments[i][0]);
  }
}

// How a kernel stores its results: in blocks of `contiguous` or `strided` elements, and what is left after
// them `tail` elements at a time where it is contiguous, one by one where it is strided.
struct Blocking {
  int contiguous, strided, tail;
};

template <class T>
std::vector<T> spread(const std::vector<T>& values, int stride) {
  // The gaps are value-initialized, so they hold zeros, an ordinary argument for some kernels and
  // a special one for others.
  std::vector<T> spread(values.size() * stride);
  for (size_t i = 0; i < values.size(); ++i) spread[i * stride] = values[i];
  return spread;
}

// The strided kernel of a slot, given the arguments; with stride 1 it hands over to the contiguous one.
template <class T, class R = T>
auto unary(void (*const (&record)[VYX_SLOTS])(int, const T*, int, R*, int), int slot, std::vector<T> a) {
  // The table is held by reference, so the slot is looked up at the call, while the arguments are
  // copied into the closure. The spread copy is a temporary that lives until the kernel returns.
  return [&record, slot, a](int stride, R* r) {
    record[slot](static_cast<int>(a.size()), spread(a, stride).data(), stride, r, stride);
  };
}
template <class T>
auto binary(void (*const (&record)[VYX_SLOTS])(int, const T*, int, const T*, int, T*, int), int slot,
            std::vector<T> a, std::vector<T> b) {
  return [&record, slot, a, b](int stride, T* r) {
    record[slot](static_cast<int>(a.size()), spread(a, stride).data(), stride, spread(b, stride).data(),
                 stride, r, stride);
  };
}
template <class T>
auto with_scalar(void (*const (&record)[VYX_SLOTS])(int, const T*, int, T, T*, int), int slot,
                 std::vector<T> a, T b) {
  return [&record, slot, a, b](int stride, T* r) {
    record[slot](static_cast<int>(a.size()), spread(a, stride).data(), stride, b, r, stride);
  };
}

// `n` values of `ordinary`, with `special` in the given places.
template <class T>
std::vector<T> with_specials(int n, T ordinary, T special, std::initializer_list<int> places) {
  std::vector<T> values(n, ordinary);
  for (const int i : places) values[i] = special;
  return values;
}

// While an element is reported, r holds the results of the earlier blocks, the earlier reported elements of
// its own block and its own, and nothing else: the rest of its block is stored once, after the block's last
// report, so that it overwrites what a callback wrote there. A reported element keeps what the callback
// left in its own place.
template <class R>
void expect_written_in_blocks(const char* name, Blocking blocking, int n, auto run) {
  // Two byte patterns tell apart a place not yet stored and a place that a callback wrote to.
  constexpr unsigned char kSentinel = 0xA5, kMarker = 0x5A;
  const auto same = [](const R& x, const R& y) { return std::memcmp(&x, &y, sizeof(R)) == 0; };
  R sentinel, marker;
  std::memset(&sentinel, kSentinel, sizeof(R));
  std::memset(&marker, kMarker, sizeof(R));
  for (const int stride : {1, 2}) {
    const int block = stride == 1 ? blocking.contiguous : blocking.strided;
    const int tail = stride == 1 ? blocking.tail : 1;
    // With n 37, blocks of 16 and a tail of 4, the blocks end at 32: element 20 belongs to the
    // block from 16, element 33 to the group from 32, and element 36 to a group of its own.
    const auto first_of_block = [&](int i) {
      const int blocks_end = n / block * block;
      return i < blocks_end ? i / block * block : blocks_end + (i - blocks_end) / tail * tail;
    };
    const auto end_of_block = [&](int first) {
      return std::min(n, first + (first < n / block * block ? block : tail));
    };
    // This run takes no replacements, so it shows what the kernel itself computes for each
    // element, the reported ones included.
    std::vector<R> plain(n * stride, sentinel);
    {
      const Reports quiet(VYX_ERRMODE_IGNORE);
      run(stride, plain.data());
    }
    std::vector<R> r(n * stride, sentinel);
    struct Report {
      int element, other;
      std::vector<R> seen;
    };
    std::vector<Report> reports_seen;
    const Reports reports(0, [&](VyxErrorContext& context) {
      const int e = context.index, first = first_of_block(e);
      // The neighbour is the first of the block, or the second when the first is the one reported.
      // A block of one element has none, which is recorded as -1.
      const int other = e == first ? e + 1 : first;
      // The whole of r is copied before the callback changes anything, so the snapshot shows just
      // what the kernel had stored by then.
      reports_seen.push_back({e, other < end_of_block(first) ? other : -1, r});
      context.res1 = 42;
      if (other < end_of_block(first)) r[other * stride] = marker;
      return 0;
    });
    run(stride, r.data());

    // Replays the calls: whole blocks are stored as they finally stand, a reported element as computed before
    // its report and as the callback left it after, a callback's marker where it was put.
    std::vector<R> model(n * stride, sentinel);
    int stored = 0;
    // Nothing is copied for a second report in the same block. When a later block reports, the
    // finished block is copied whole, which also removes its markers from the model.
    const auto store_up_to = [&](int end) {
      for (; stored < end; ++stored) model[stored * stride] = r[stored * stride];
    };
    for (const auto& [e, other, seen] : reports_seen) {
      store_up_to(first_of_block(e));
      // The kernel's own result must already be in place when its report arrives.
      model[e * stride] = plain[e * stride];
      EXPECT_TRUE(std::ranges::equal(seen, model, same))
          << name << ", stride " << stride << ": while element " << e << " is reported";
      // The value comes from the final r, so a replacement has to be there by the next report and
      // still be there at the end.
      model[e * stride] = r[e * stride];
      if (other >= 0) model[other * stride] = marker;
    }
    // Elements without a report must end as in the plain run, so a marker left on one of them
    // fails here.
    std::vector<R> expected = plain;
    for (const auto& report : reports_seen) {
      const int e = report.element;
      EXPECT_FALSE(same(r[e * stride], plain[e * stride])) << name << ": the replacement of " << e;
      expected[e * stride] = r[e * stride];
    }
    EXPECT_TRUE(std::ranges::equal(r, expected, same)) << name << ", stride " << stride;
    // Without a report the checks above would pass without testing anything.
    EXPECT_FALSE(reports_seen.empty()) << name;
  }
}

TEST(Driver, ABlockIsWrittenAfterItsReports) {
  const float kFloatMax = std::numeric_limits<float>::max();
  constexpr double kHuge = 1e300;
  const std::vector<double> erfc = {0, 30, 28, 1e300}, cosd = {10, kInf, 20, kInf, 30, 40, 50, 60};
  expect_written_in_blocks<float>(
      "sExp", {16, 16, 4}, 20,
      unary(qox_vyx_kernel_sExpI_ttab, VYX_SLOT_HA, with_specials(20, 1.0f, 100.0f, {5, 6, 17})));
  // Four elements make one contiguous block but not a strided one of 8, so the strided run treats
  // them one by one.
  expect_written_in_blocks<double>("dErfc", {4, 8, 2}, 4,
                                   unary(qox_vyx_kernel_dErfcI_ttab, VYX_SLOT_HA, erfc));
  expect_written_in_blocks<double>("dCosd", {8, 8, 2}, 8,
                                   unary(qox_vyx_kernel_dCosdI_ttab, VYX_SLOT_HA, cosd));

  // A block and a tail of each, with specials at both ends of a block and in the tail.
  constexpr int n = 37;
  // 37 is 32 + 4 + 1: elements 0 and 31 are the ends of a block of 32, 33 lies inside a tail group
  // of four, and 36 is left alone.
  const std::initializer_list<int> places = {0, 3, 31, 33, 36};
  const auto floats = [&](float special) { return with_specials(n, 0.5f, special, places); };
  const auto doubles = [&](double special) { return with_specials(n, 0.5, special, places); };
  // R appears in no parameter, so it cannot be deduced, and each row has to name it through
  // operator().
  const auto row = [&]<class R>(const char* name, Blocking blocking, auto run) {
    expect_written_in_blocks<R>(name, blocking, n, run);
  };
  row.operator()<float>("sExp LA", {32, 32, 4}, unary(qox_vyx_kernel_sExpI_ttab, VYX_SLOT_LA, floats(100)));
  row.operator()<float>("sExp EP", {16, 32, 4}, unary(qox_vyx_kernel_sExpI_ttab, VYX_SLOT_EP, floats(100)));
  row.operator()<double>("dExp", {16, 8, 2}, unary(qox_vyx_kernel_dExpI_ttab, VYX_SLOT_HA, doubles(1000)));
  // A contiguous block of 1 has no neighbour to mark, so at stride 1 this row checks only that
  // each result is stored before the next element is reported.
  row.operator()<float>("sExpm1", {1, 4, 1}, unary(qox_vyx_kernel_sExpm1I_ttab, VYX_SLOT_HA, floats(100)));
  row.operator()<double>("dExpm1", {1, 2, 1}, unary(qox_vyx_kernel_dExpm1I_ttab, VYX_SLOT_HA, doubles(1000)));
  row.operator()<double>("dLog1p", {1, 2, 1}, unary(qox_vyx_kernel_dLog1pI_ttab, VYX_SLOT_HA, doubles(-2)));
  row.operator()<float>("sLog1p LA", {32, 32, 4},
                        unary(qox_vyx_kernel_sLog1pI_ttab, VYX_SLOT_LA, floats(-1)));
  row.operator()<float>("sLn EP", {32, 16, 4}, unary(qox_vyx_kernel_sLnI_ttab, VYX_SLOT_EP, floats(0)));
  row.operator()<float>("sInv", {1, 4, 1}, unary(qox_vyx_kernel_sInvI_ttab, VYX_SLOT_HA, floats(0)));
  row.operator()<double>("dInv", {16, 2, 2}, unary(qox_vyx_kernel_dInvI_ttab, VYX_SLOT_HA, doubles(0)));
  row.operator()<double>("dSqrt", {16, 8, 2}, unary(qox_vyx_kernel_dSqrtI_ttab, VYX_SLOT_HA, doubles(-1)));
  row.operator()<float>("sSqrt LA", {16, 4, 4}, unary(qox_vyx_kernel_sSqrtI_ttab, VYX_SLOT_LA, floats(-1)));
  row.operator()<double>("dInvCbrt", {16, 8, 2},
                         unary(qox_vyx_kernel_dInvCbrtI_ttab, VYX_SLOT_HA, doubles(0)));
  row.operator()<float>("sPowx", {16, 16, 4},
                        with_scalar(qox_vyx_kernel_sPowxI_ttab, VYX_SLOT_HA, floats(-1), 2.5f));
  row.operator()<double>("dPowx EP", {16, 16, 2},
                         with_scalar(qox_vyx_kernel_dPowxI_ttab, VYX_SLOT_EP, doubles(-1), 2.5));
  row.operator()<float>("sErfc", {16, 8, 4}, unary(qox_vyx_kernel_sErfcI_ttab, VYX_SLOT_HA, floats(30)));
  row.operator()<double>("dCdfNorm", {4, 4, 2},
                         unary(qox_vyx_kernel_dCdfNormI_ttab, VYX_SLOT_HA, doubles(-40)));
  row.operator()<float>("sErfInv", {16, 16, 4}, unary(qox_vyx_kernel_sErfInvI_ttab, VYX_SLOT_HA, floats(2)));
  row.operator()<float>("sErfcInv", {1, 4, 1}, unary(qox_vyx_kernel_sErfcInvI_ttab, VYX_SLOT_HA, floats(3)));
  // The step from the largest float towards infinity overflows, which makes it the special case
  // here.
  row.operator()<float>("sNextAfter", {8, 4, 4},
                        binary(qox_vyx_kernel_sNextAfterI_ttab, VYX_SLOT_HA, floats(kFloatMax),
                               std::vector<float>(n, INFINITY)));
  row.operator()<float>("sSind", {32, 32, 4},
                        unary(qox_vyx_kernel_sSindI_ttab, VYX_SLOT_HA, floats(INFINITY)));
  row.operator()<double>("dTand", {8, 4, 2}, unary(qox_vyx_kernel_dTandI_ttab, VYX_SLOT_HA, doubles(kInf)));
  row.operator()<float>("sDiv", {1, 4, 1},
                        binary(qox_vyx_kernel_sDivI_ttab, VYX_SLOT_HA, std::vector<float>(n, 1), floats(0)));
  row.operator()<float>(
      "sRemainder", {4, 8, 4},
      binary(qox_vyx_kernel_sRemainderI_ttab, VYX_SLOT_HA, std::vector<float>(n, 1), floats(0)));
  row.operator()<double>(
      "dFmod", {8, 8, 2},
      binary(qox_vyx_kernel_dFmodI_ttab, VYX_SLOT_HA, std::vector<double>(n, 1), doubles(0)));
  row.operator()<float>("sSinh EP", {16, 32, 4}, unary(qox_vyx_kernel_sSinhI_ttab, VYX_SLOT_EP, floats(100)));
  row.operator()<float>("sAcos", {8, 16, 4}, unary(qox_vyx_kernel_sAcosI_ttab, VYX_SLOT_HA, floats(2)));
  row.operator()<double>("dAtanh", {8, 8, 2}, unary(qox_vyx_kernel_dAtanhI_ttab, VYX_SLOT_HA, doubles(2)));
  row.operator()<float>("sAtan2pi", {16, 8, 4},
                        binary(qox_vyx_kernel_sAtan2piI_ttab, VYX_SLOT_HA, floats(0), floats(0)));

  const auto complex_floats = [&](float special) {
    return with_specials(n, VyxComplexFloat{0.5f, 0.5f}, VyxComplexFloat{special, special}, places);
  };
  const auto complex_doubles = [&](double special) {
    return with_specials(n, VyxComplexDouble{0.5, 0.5}, VyxComplexDouble{special, special}, places);
  };
  row.operator()<VyxComplexFloat>("cExp", {8, 8, 1},
                                  unary(qox_vyx_kernel_cExpI_ttab, VYX_SLOT_HA, complex_floats(1000)));
  row.operator()<VyxComplexDouble>("zExp LA", {1, 4, 1},
                                   unary(qox_vyx_kernel_zExpI_ttab, VYX_SLOT_LA, complex_doubles(1000)));
  row.operator()<VyxComplexDouble>("zExp HA", {1, 4, 1},
                                   unary(qox_vyx_kernel_zExpI_ttab, VYX_SLOT_HA, complex_doubles(1000)));
  row.operator()<VyxComplexFloat>(
      "cMul", {1, 2, 1},
      binary(qox_vyx_kernel_cMulI_ttab, VYX_SLOT_HA, complex_floats(1e30f), complex_floats(1e30f)));
  // The sum of the parts, 3.4e308, is beyond the largest double, about 1.8e308.
  row.operator()<VyxComplexDouble>(
      "zAdd", {4, 4, 1},
      binary(qox_vyx_kernel_zAddI_ttab, VYX_SLOT_HA, complex_doubles(1.7e308), complex_doubles(1.7e308)));
  row.operator()<VyxComplexFloat>(
      "cDiv", {1, 2, 1},
      binary(qox_vyx_kernel_cDivI_ttab, VYX_SLOT_HA, complex_floats(1e30f), complex_floats(1e-30f)));
  row.operator()<VyxComplexDouble>(
      "zMul", {1, 1, 1},
      binary(qox_vyx_kernel_zMulI_ttab, VYX_SLOT_HA, complex_doubles(kHuge), complex_doubles(kHuge)));
}

TEST(Driver, UnitStridesGoThroughTheSlotOfTheKernelsOwnAccuracy) {
  // The stub writes -n, which no logarithm of 100 gives, so the result tells which kernel ran.
  const auto original = std::exchange(qox_vyx_kernel_dLog10_ttab[VYX_SLOT_LA],
                                      [](int n, const double*, double* r) { *r = -n; });
  double a = 100, forwarded = 0, own = 0;
  _vyxdLog10I_26(1, &a, 1, &forwarded, 1);  // the EP slot holds the LA kernel
  // A result stride of 2 keeps the call in the strided kernel, which computes log10(100) itself.
  _vyxdLog10I_26(1, &a, 1, &own, 2);
  // The table is shared by the whole program, so the real kernel goes back before anything is
  // checked.
  qox_vyx_kernel_dLog10_ttab[VYX_SLOT_LA] = original;
  EXPECT_EQ(forwarded, -1);
  EXPECT_NEAR(own, 2, 1e-15);
}

// Neither the spare lanes of a tail nor what a special lane computes on the way may leave a flag.
TEST(Driver, KernelsInTheCallersEnvironmentRaiseNoStrayFlags) {
  const struct {
    Function function;
    double x;
    // By default no flag may be left; a row that names a flag is checked for that one alone.
    int stray = FE_ALL_EXCEPT;
  } cases[] = {
      {FUNCTION(sExpm1), 0},
      {FUNCTION(dLog1p), 0x1p-1074},
      {FUNCTION(sInv), 4},
      {FUNCTION(sPow2o3), 0, FE_UNDERFLOW},
      {FUNCTION(sPow2o3), kInf, FE_OVERFLOW},
  };
  for (const auto& c : cases) {
    const std::vector<Values> arguments(1, c.x);
    const PreparedCall call = c.function.prepare(VYX_SLOT_HA, 1, arguments);
    // Flags are cleared after the preparation, so only the call can leave one.
    std::feclearexcept(FE_ALL_EXCEPT);
    call.run();
    EXPECT_EQ(std::fetestexcept(c.stray), 0) << c.function.name << " at " << c.x;
  }
}

TEST(Driver, ControlWordsAreSetInsideAndComeBackWithTheFlags) {
  using Words = std::pair<uint16_t, uint32_t>;  // x87 and MXCSR
  const auto current = [] { return Words{x87::control_word(), mxcsr::read() & mxcsr::kControlBits}; };
  const struct {
    void (*kernel)(int, const double*, double*);
    VyxMode mode;
    // The x87 word 0x37F and MXCSR 0x1F80 mean round-to-nearest with exceptions masked; 0x9FC0
    // adds flushing. The caller's 0x7B00 rounds toward zero with overflow and invalid unmasked,
    // and Exp replaces it by 0x1F80. Expm1 keeps the caller's rounding and flushing, only masks
    // exceptions (0xDB40 becomes 0xDFC0), and sets the x87 to 53 bits.
    Words caller, inside;
  } cases[] = {
      {_vyxdExp, 0, {0x37F, 0x1F80}, {0x37F, 0x1F80}},
      {_vyxdExp, VYX_FLUSH_DENORMALS_ON, {0x37F, 0x1F80}, {0x37F, 0x9FC0}},
      {_vyxdExp, VYX_FLUSH_DENORMALS_MASK, {0x37F, 0x9FC0}, {0x37F, 0x1F80}},
      {_vyxdExp, 0, {0xC76, 0x7B00}, {0xC7F, 0x1F80}},
      {_vyxdExpm1, VYX_FLUSH_DENORMALS_ON, {0x37F, 0x1F80}, {0x27F, 0x1F80}},
      {_vyxdExpm1, 0, {0xC76, 0xDB40}, {0x27F, 0xDFC0}},
  };
  const Words usual = current();
  for (const auto& c : cases) {
    Words inside;
    // The callback runs in the middle of the call, which makes it the place to read the words in
    // force there; exp and expm1 of 1000 overflow and so bring it about.
    const Reports reports(c.mode, [&](VyxErrorContext&) { return inside = current(), 0; });
    double x = 1000;
    // An old x87 flag has to go first: once its exception is unmasked, the next x87 instruction
    // could trap.
    x87::clear_flags();
    x87::load_control_word(c.caller.first);
    // The division flag is planted as the caller's own. It must survive the call next to the
    // overflow that the kernel raises.
    mxcsr::load(c.caller.second | FE_DIVBYZERO);
    c.kernel(1, &x, &x);
    const Words after = current();
    const uint32_t flags = mxcsr::read() & (FE_DIVBYZERO | FE_OVERFLOW);
    // The usual words come back before the checks, so that the test library does not run with the
    // caller's rounding or with exceptions unmasked.
    x87::load_control_word(usual.first);
    mxcsr::load(usual.second);

    EXPECT_EQ(inside, c.inside);
    EXPECT_EQ(after, c.caller);
    EXPECT_EQ(flags, uint32_t{FE_DIVBYZERO | FE_OVERFLOW});
  }
}

// Strided double complex Exp computes in long double at 64 bits, but reports at the caller's precision.
TEST(Driver, StridedComplexExpCallsBackAtTheCallersPrecision) {
  // At stride 2 the elements are the first, third and fifth; the empty ones are gaps. Only the
  // middle one, 800 + 800i, overflows and is reported.
  const VyxComplexDouble a[] = {{0.75, 0.375}, {}, {800, 800}, {}, {0.1, 2}, {}};
  const uint16_t usual = x87::control_word();
  for (const int slot : {VYX_SLOT_LA, VYX_SLOT_HA}) {
    VyxComplexDouble expected[3];
    qox_vyx_kernel_zExpI_ttab[slot](3, a, 2, expected, 1);
    // These words set the x87 to 53 and 24 bits of precision.
    for (const uint16_t caller : {0x27F, 0x07F}) {
      std::vector<uint16_t> inside;
      const Reports reports(0, [&](VyxErrorContext&) { return inside.push_back(x87::control_word()), 0; });
      VyxComplexDouble r[3];
      x87::load_control_word(caller);
      qox_vyx_kernel_zExpI_ttab[slot](3, a, 2, r, 1);
      const uint16_t after = x87::control_word();
      x87::load_control_word(usual);
      // The vector has one entry, so this also checks that there was exactly one report.
      EXPECT_EQ(inside, std::vector{caller}) << slot << ", word " << caller;
      EXPECT_EQ(after, caller);
      for (int k = 0; k < 3; ++k) {
        // The results must match those computed under the usual word bit for bit, so the caller's
        // precision must not leak into the computation, nor into the element after the report.
        EXPECT_TRUE(identical(r[k].re, expected[k].re) && identical(r[k].im, expected[k].im))
            << slot << ", word " << caller << ", element " << k;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
