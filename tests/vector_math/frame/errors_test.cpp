/*
 * Calls the kernel error reporters directly with hand-made elements and checks the traces they
 * leave: thread status, errno, x87 flags, stderr text, contexts and rewritten results. Most tests
 * hold a Reports object while a reporter runs, and several then read the contexts collected in its
 * `seen`, in call order. A context holds doubles, so float and half elements are widened on the
 * way in and narrowed on the way back, and many tests aim at that round trip. One test goes
 * through a public function instead, because it needs a real overflow to trap.
 */
#include <algorithm>
#include <csignal>
#include <cstring>

#include "common/fp_environment.hpp"
#include "vector_math/frame/fresh_thread.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// Callers read this struct by offset, so the layout is pinned. The name has at most 104 - 40 = 64
// bytes, and 144 - 112 = 32 bytes remain from arg1_im on, room for four doubles.
static_assert(sizeof(VyxErrorContext) == 144 && offsetof(VyxErrorContext, func_name) == 40 &&
              offsetof(VyxErrorContext, func_name_len) == 104 && offsetof(VyxErrorContext, arg1_im) == 112);

// fnstsw is the form that does not wait, so reading the status word cannot itself set off a
// pending x87 exception. The mask drops the bits that are not exception flags.
int x87_flags() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status & x87::kExceptionMasks;
}

// A final r of 1 means the callback did not run or its values were dropped, and 2 means they were
// written back. A callback that returns 1 suppresses errno, the x87 flag and the write-back, but
// the status is stored all the same. NOERR alone stores nothing, yet gives way when ERRNO is named
// beside it. Bad argument and access errors set errno but leave the result alone.
TEST(Reporters, TheErrorModeDecidesWhatHappens) {
  // Differs from each status and errno value expected below, so a store that should not happen
  // shows up.
  constexpr int kUntouched = 99;
  const struct {
    VyxMode mode;
    int status, callback_returns;
    int stored, error_number, x87_flag;
    double result;
  } cases[] = {
      {VYX_ERRMODE_NOERR, 3, 0, kUntouched, kUntouched, 0, 1},
      {VYX_ERRMODE_IGNORE, 3, 0, 3, kUntouched, 0, 1},
      {VYX_ERRMODE_NOERR | VYX_ERRMODE_ERRNO, 3, 0, 3, ERANGE, 0, 1},
      {VYX_ERRMODE_CALLBACK, 3, 0, 3, kUntouched, 0, 2},
      {VYX_ERRMODE_DEFAULT, 3, 1, 3, kUntouched, 0, 1},
      {VYX_ERRMODE_DEFAULT, VYX_ERR_DOMAIN, 0, 1, EDOM, 0x01, 2},
      {VYX_ERRMODE_DEFAULT | VYX_TRAP_INVALID, VYX_ERR_SINGULARITY, 0, 2, ERANGE, 0x04, 2},
      {VYX_ERRMODE_DEFAULT, VYX_ERR_OVERFLOW, 0, 3, ERANGE, 0x08, 2},
      {VYX_ERRMODE_DEFAULT, VYX_ERR_UNDERFLOW, 0, 4, ERANGE, 0x10, 2},
      {VYX_ERRMODE_DEFAULT, 0, 0, 0, 0, 0, 2},
      {VYX_ERRMODE_DEFAULT, 7, 0, 7, EFAULT, 0, 2},
      {VYX_ERRMODE_DEFAULT, VYX_ERR_BAD_ARGUMENT, 0, -1, EINVAL, 0, 1},
      {VYX_ERRMODE_DEFAULT, VYX_ERR_ACCESS, 0, -2, EACCES, 0, 1},
  };
  for (const auto& c : cases) {
    // A new thread keeps the mode and status of one case from leaking into the next.
    in_fresh_thread(nullptr, [&] {
      SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << ", status " << c.status);
      const Reports reports(c.mode, [&](VyxErrorContext& context) {
        context.res1 = 2;
        // Both result pointers name r, so a final 2 rather than 3 also shows that the first result
        // is the one that stays.
        context.res2 = 3;
        return c.callback_returns;
      });
      double a = 5, r = 1;
      _vyxSetErrStatus(kUntouched);
      x87::clear_flags();
      // Set last, since the calls before it might change errno. For the same reason it is the
      // first thing checked afterwards.
      errno = kUntouched;
      qox_vyx_kernel_dError(c.status, 0, &a, &a, &r, &r, "vdTest");
      EXPECT_EQ(errno, c.error_number);
      EXPECT_EQ(x87_flags(), c.x87_flag);
      EXPECT_EQ(_vyxClearErrStatus(), c.stored);
      EXPECT_EQ(_vyxGetErrStatus(), 0);
      EXPECT_EQ(r, c.result);
    });
  }
}

TEST(ReportersDeathTest, ATrapBitDeliversTheSignal) {
  // This style runs the test again in a new process instead of carrying on from a bare fork, which
  // matters in a binary that also starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto overflow = [] {
    // With the default action the signal ends the process, which is what KilledBySignal looks for.
    // An inherited handler could catch it instead.
    std::signal(SIGFPE, SIG_DFL);
    _vyxSetMode(VYX_TRAP_OVERFLOW);
    // exp overflows a double beyond about 709.78, so 1000 is certain to do so.
    double x = 1000;
    _vyxdExp(1, &x, &x);
  };
  EXPECT_EXIT(overflow(), testing::KilledBySignal(SIGFPE), "");
}

TEST(Reporters, MessagesListTheValuesThatDiffer) {
  const Reports reports(VYX_ERRMODE_STDERR);
  float a = 2, b = 3, zero = 0, r1 = 4, r2 = 5;
  testing::internal::CaptureStderr();
  // The second argument is zero and both results are the same element, so each kind gets one line
  // without "first" or "second".
  qox_vyx_kernel_sError(VYX_ERR_DOMAIN, 0, &a, &zero, &r1, &r1, "vsOne");
  qox_vyx_kernel_sError(7, 0, &a, &b, &r1, &r2, "vsTwo");
  // The pointers are null, so a bad argument must be reported from the name and index alone,
  // without reading an element.
  qox_vyx_kernel_sError(VYX_ERR_BAD_ARGUMENT, 4, nullptr, nullptr, nullptr, nullptr, "vsBad");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qox: domain error in vsOne\n  element 0: argument 2\n  element 0: result 4\n"
            "qox: unknown error in vsTwo\n  element 0: first argument 2\n  element 0: second argument 3\n"
            "  element 0: first result 4\n  element 0: second result 5\n"
            "qox: bad argument in vsBad, index 4\n");
}

// A second value counts when its bits differ from the first's and it is not a zero of either sign.
TEST(Reporters, MessagesCountValuesByTheirBits) {
  const Reports reports(VYX_ERRMODE_STDERR);
  // The two NaNs differ only in their lowest bits. They print alike, and a floating-point compare
  // would call even identical NaNs different.
  const double nan = std::bit_cast<double>(0x7FF8000000000001),
               other_nan = std::bit_cast<double>(0x7FF8000000000002);
  double a[] = {2, -0.0, nan, other_nan}, r = 4;
  testing::internal::CaptureStderr();
  qox_vyx_kernel_dError(VYX_ERR_DOMAIN, 0, a, a + 1, &r, &r, "vdZero");
  // At index 0 the strides play no part, so both arguments are a[2] and just one is listed.
  qox_vyx_kernel_dErrorI(VYX_ERR_DOMAIN, 0, a + 2, 1, a + 2, 0, &r, 1, &r, 1, "vdSame");
  qox_vyx_kernel_dError(VYX_ERR_DOMAIN, 0, a + 2, a + 3, &r, &r, "vdTwo");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qox: domain error in vdZero\n  element 0: argument 2\n  element 0: result 4\n"
            "qox: domain error in vdSame\n  element 0: argument nan\n  element 0: result 4\n"
            "qox: domain error in vdTwo\n  element 0: first argument nan\n  element 0: second argument nan\n"
            "  element 0: result 4\n");
}

TEST(Reporters, ComplexAndHalfElementsMakeTheRoundTrip) {
  const Reports reports(0, [](VyxErrorContext& context) {
    // Halves near 1 are 2^-10 apart. Rounded straight from double this goes up to 1 + 2^-10, but
    // by way of float the 2^-40 is lost and the tie goes to even, which is 1.
    context.res1 = 1 + 0x1p-11 + 0x1p-40;  // just above a tie of halves, but a tie once it is a float
    context.res2_im = -context.arg2_im;
    return 0;
  });
  const VyxComplexFloat a[] = {{0, 0}, {1, 2}}, b[] = {{0, 0}, {0, 0}, {3, 4}};
  VyxComplexFloat r1[] = {{0, 0}, {5, 6}}, r2[] = {{7, 8}};
  // Index 1 with strides 1, 2, 1 and 0 picks a[1], b[2], r1[1] and r2[0].
  qox_vyx_kernel_cErrorI(VYX_ERR_OVERFLOW, 1, a, 1, b, 2, r1, 1, r2, 0, "vcTest");
  const VyxErrorContext& seen = reports.seen.at(0);
  EXPECT_TRUE(identical({seen.arg1, seen.arg1_im, seen.arg2, seen.arg2_im}, {1, 2, 3, 4}));
  // Only res1 and res2_im were replaced, so 6 and 7 must come back as they were.
  EXPECT_TRUE(identical({r1[1].re, r1[1].im, r2[0].re, r2[0].im}, {1 + 0x1p-11, 6, 7, -4}));

  constexpr uint16_t kHalfOne = 0x3C00, kHalfMinusTwo = 0xC000;
  uint16_t half = kHalfMinusTwo;
  qox_vyx_kernel_hError(VYX_ERR_DOMAIN, 0, &half, &half, &half, &half, "vhTest");
  EXPECT_EQ(reports.seen.at(1).arg1, -2);
  EXPECT_EQ(reports.seen.at(1).arg1_im, 0);
  EXPECT_EQ(half, kHalfOne + 1);
}

TEST(Reporters, AnUntouchedFloatResultStaysSubnormalButNotSignalling) {
  const Reports reports;
  // Quieting sets bit 0x400000 and keeps the payload, as the conversion to double and back does.
  constexpr uint32_t kSubnormal = 1, kSignalling = 0x7F800001, kQuieted = 0x7FC00001;
  VyxComplexFloat z = {std::bit_cast<float>(kSubnormal), std::bit_cast<float>(kSignalling)};
  {
    const SseGuard flushing(Sse::kFlushDenormals);
    qox_vyx_kernel_cError(VYX_ERR_UNDERFLOW, 0, &z, &z, &z, &z, "vcTest");
  }
  EXPECT_EQ(std::bit_cast<uint32_t>(z.re), kSubnormal);
  EXPECT_EQ(std::bit_cast<uint32_t>(z.im), kQuieted);
}

// Denormals-are-zero in the kernel's environment neither hides a subnormal part from the callback nor keeps
// one that the callback has replaced. Flush-to-zero still applies to what the callback puts back.
TEST(Reporters, ACallbackSeesAndReplacesSubnormalPartsUnderDenormalsAreZero) {
  // Both are subnormal as floats, being below 2^-126, but normal as doubles, so the context can
  // hold them exactly.
  constexpr float s = 0x1p-149f, t = 0x1.8p-130f;
  const struct {
    uint32_t flush_bits;
    double replacement;
    float result;
  } cases[] = {
      {mxcsr::kDenormalsAreZero, 0.0, 0.0f},
      {mxcsr::kFlushDenormals, 0.0, 0.0f},
      {mxcsr::kDenormalsAreZero, t, t},
      {mxcsr::kFlushDenormals, t, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "MXCSR bits " << std::hex << c.flush_bits << ", replacement "
                                    << c.replacement);
    uint32_t word_in_callback = 0;
    const Reports reports(0, [&](VyxErrorContext& context) {
      word_in_callback = mxcsr::read() & mxcsr::kControlBits;
      // With denormals read as zero, -s and 0.0 compare equal, so a floating-point compare would
      // miss this replacement and leave the subnormal in place.
      context.res1 = context.res1_im = c.replacement;
      return 0;
    });
    const float a = s;
    float r = -s;
    const VyxComplexFloat z = {s, -s};
    VyxComplexFloat w = {-s, s};
    const uint32_t word = (mxcsr::read() & mxcsr::kControlBits) | c.flush_bits;
    const uint32_t saved = mxcsr::read();
    mxcsr::load(word);
    qox_vyx_kernel_sError(VYX_ERR_UNDERFLOW, 0, &a, &a, &r, &r, "vsTest");
    const uint32_t after_real = mxcsr::read() & mxcsr::kControlBits;
    qox_vyx_kernel_cError(VYX_ERR_UNDERFLOW, 0, &z, &z, &w, &w, "vcTest");
    const uint32_t after_complex = mxcsr::read() & mxcsr::kControlBits;
    // The full word is put back before the checks, so that they do not run with subnormals
    // flushed.
    mxcsr::load(saved);

    EXPECT_EQ(word_in_callback, word);
    EXPECT_EQ(after_real, word);
    EXPECT_EQ(after_complex, word);
    // An ASSERT, because the lines below index `seen` without a bounds check.
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_TRUE(identical({reports.seen[0].arg1, reports.seen[0].res1}, {s, -s}));
    EXPECT_TRUE(identical(
        {reports.seen[1].arg1, reports.seen[1].arg1_im, reports.seen[1].res1, reports.seen[1].res1_im},
        {s, -s, -s, s}));
    EXPECT_TRUE(identical({r, w.re, w.im}, {c.result, c.result, c.result}));
  }
}

TEST(Reporters, IndicesCountFromTheNamedVectorAndNamesAreCut) {
  const Reports reports;
  VyxComplexDouble whole[104] = {};
  whole[103].re = 9;
  EXPECT_EQ(_vyxSetInterfInputVectorPointer(whole), whole);
  // Element 3 counted from whole + 100 is reported as 103, counted from the named vector. Of the
  // 60 characters 47 are kept, and a terminator must follow them for the string compare to hold.
  qox_vyx_kernel_zError(1, 3, whole + 100, whole, whole, whole, std::string(60, 'x').c_str());
  // The stride moves the element that is read, not the index that is reported.
  whole[102].re = 7;
  qox_vyx_kernel_zErrorI(1, 1, whole + 100, 2, whole, 0, whole, 0, whole, 0, "");
  _vyxSetInterfInputVectorPointer(nullptr);
  EXPECT_EQ(reports.seen.at(0).index, 103);
  EXPECT_EQ(reports.seen.at(0).arg1, 9);
  EXPECT_EQ(reports.seen.at(0).func_name, std::string(47, 'x'));
  EXPECT_EQ(reports.seen.at(0).func_name_len, 47);
  EXPECT_EQ(reports.seen.at(1).index, 101);
  EXPECT_EQ(reports.seen.at(1).arg1, 7);
  EXPECT_EQ(reports.seen.at(1).func_name_len, 0);
}

// Leaves garbage where the next call's frames will lie.
[[gnu::noinline]] void soil_the_stack() {
  unsigned char junk[8192];
  std::memset(junk, 0xA5, sizeof junk);
  // Makes the compiler assume the array is read, otherwise the memset could be dropped as a dead
  // store.
  asm volatile("" : : "r"(junk) : "memory");
}

TEST(Reporters, FieldsThatAReportLeavesOutAreZero) {
  const Reports reports;
  float a = 2, r = 3;
  soil_the_stack();
  qox_vyx_kernel_sError(VYX_ERR_BAD_ARGUMENT, 1, &a, &a, &r, &r, "vsBad");
  soil_the_stack();
  qox_vyx_kernel_sError(VYX_ERR_DOMAIN, 0, &a, &a, &r, &r, "vsDomain");

  const auto all_zero = [](std::initializer_list<double> fields) {
    // Compares bits, so that -0.0 does not pass for a cleared field.
    return std::ranges::all_of(fields, [](double field) { return std::bit_cast<uint64_t>(field) == 0; });
  };
  const VyxErrorContext& bad = reports.seen.at(0);
  EXPECT_TRUE(
      all_zero({bad.arg1, bad.arg2, bad.res1, bad.res2, bad.arg1_im, bad.arg2_im, bad.res1_im, bad.res2_im}));
  const VyxErrorContext& domain = reports.seen.at(1);
  EXPECT_TRUE(all_zero({domain.arg1_im, domain.arg2_im, domain.res1_im, domain.res2_im}));
  for (const VyxErrorContext& context : reports.seen) {
    EXPECT_TRUE(std::all_of(context.func_name + context.func_name_len, std::end(context.func_name),
                            [](char c) { return c == 0; }));
  }
}

TEST(Reporters, OffsetsBeyond31BitsFindTheirElement) {
  const Reports reports;
  // Element 3 lies 3 * 2^30 = 3221225472 elements on, which a 32-bit int would wrap to
  // -1073741824.
  constexpr int kStride = 1 << 30;
  double element = 42;
  // Points 24 GiB below `element`, so only the correctly computed offset lands on it. The product
  // begins with a size_t and therefore does not overflow an int.
  auto* base =
      reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(&element) - 3 * sizeof(double) * kStride);
  qox_vyx_kernel_dErrorI(1, 3, base, kStride, base, kStride, base, kStride, base, kStride, "vdTest");
  EXPECT_EQ(reports.seen.at(0).arg1, 42);
}

}  // namespace
}  // namespace qox::test
