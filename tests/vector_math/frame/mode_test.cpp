/*
 * Checks how a thread's mode word comes about: first from QOX_VYX_MODE, then through the set call
 * and through installing or clearing a callback. Tests that touch the mode run their body in a
 * fresh thread, so each case begins from the environment and leaves nothing behind. The last test
 * covers the version number and the exported constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include <qox/vector_math.h>

#include "vector_math/frame/fresh_thread.hpp"

namespace qox::test {
namespace {

TEST(Mode, EachThreadStartsFromTheEnvironment) {
  // Grows by 7 characters to exactly 245. The 251 characters of `fits` are accepted, while the 258
  // of `too_long` are refused.
  std::string longest;
  while (longest.size() < 245) longest += "VYX_LA,";
  const std::string fits = longest + "VYX_LA", ends_in_v = longest.substr(0, 238) + "VYX_ERRMODE_ERR,V";
  const std::string too_long = longest + "VYX_LA,VYX_LA";
  // Names are ORed together, so LA with HA gives 3, the same as EP. One unknown, empty, padded or
  // lower-case item voids the whole variable (-1) and the default 0x1A02 applies. Fields not named
  // keep their defaults: 0x4000200 becomes 0x4000202.
  const struct {
    const char* variable;
    int64_t named;
    VyxMode mode;
  } cases[] = {
      {nullptr, -1, 0x1A02},
      {"", -1, 0x1A02},
      {"VYX_EP", 3, 0x1A03},
      {"VYX_LA,VYX_HA", 3, 0x1A03},
      {"VYX_DEFAULT_PRECISION", 0, 0x1A02},
      {"VYX_ERRMODE_ERRNO,VYX_TRAP_OVERFLOW", 0x4000200, 0x4000202},
      {"VYX_ERRMODE_DEFAULT,VYX_ERRMODE_NOERR", 0x3A00, 0x3A02},
      {"VYX_FLOAT_CONSISTENT,VYX_DOUBLE_CONSISTEN", 0x30, 0x1A32},
      {fits.c_str(), 1, 0x1A01},
      {"VYX_DOUBLE_CONSISTENT", -1, 0x1A02},
      {"VYX_LA,", -1, 0x1A02},
      {",VYX_LA", -1, 0x1A02},
      {"VYX_LA, VYX_EP", -1, 0x1A02},
      {"VYX_LA,VYX_FLUSH_DENORMALS_ON", -1, 0x1A02},
      {"vyx_la", -1, 0x1A02},
      {ends_in_v.c_str(), -1, 0x1A02},
      {too_long.c_str(), -1, 0x1A02},
  };
  for (const auto& c : cases) {
    in_fresh_thread(c.variable, [&] {
      SCOPED_TRACE(c.variable ? c.variable : "unset");
      EXPECT_EQ(qox_vyx_kernel_ReadEnvVarMode(), c.named);
      // The index is the low four bits less one, so 0x1A32 gives 1.
      EXPECT_EQ(qox_vyx_kernel_GetTTableIndex(), static_cast<int>(c.mode & 0xF) - 1);
      EXPECT_EQ(_vyxGetMode(), c.mode);
    });
  }
}

TEST(Mode, TheVariableTakesEveryNameOfTheGuide) {
  // The consistency name for doubles is accepted without its last letter; the test above shows the
  // full spelling refused. The last two rows are constants that the variable does not take.
  const struct {
    const char* variable;
    int64_t named;
  } names[] = {
      {"VYX_LA", VYX_LA},
      {"VYX_HA", VYX_HA},
      {"VYX_EP", VYX_EP},
      {"VYX_DEFAULT_PRECISION", VYX_DEFAULT_PRECISION},
      {"VYX_FLOAT_CONSISTENT", VYX_FLOAT_CONSISTENT},
      {"VYX_DOUBLE_CONSISTEN", VYX_DOUBLE_CONSISTENT},
      {"VYX_RESTORE", VYX_RESTORE},
      {"VYX_ERRMODE_IGNORE", VYX_ERRMODE_IGNORE},
      {"VYX_ERRMODE_ERRNO", VYX_ERRMODE_ERRNO},
      {"VYX_ERRMODE_STDERR", VYX_ERRMODE_STDERR},
      {"VYX_ERRMODE_EXCEPT", VYX_ERRMODE_EXCEPT},
      {"VYX_ERRMODE_CALLBACK", VYX_ERRMODE_CALLBACK},
      {"VYX_ERRMODE_NOERR", VYX_ERRMODE_NOERR},
      {"VYX_ERRMODE_DEFAULT", VYX_ERRMODE_DEFAULT},
      {"VYX_TRAP_INVALID", VYX_TRAP_INVALID},
      {"VYX_TRAP_DIVBYZERO", VYX_TRAP_DIVBYZERO},
      {"VYX_TRAP_OVERFLOW", VYX_TRAP_OVERFLOW},
      {"VYX_TRAP_UNDERFLOW", VYX_TRAP_UNDERFLOW},
      {"VYX_FLUSH_DENORMALS_OFF", -1},
      {"VYX_ACCURACY_MASK", -1},
  };
  for (const auto& name : names) {
    in_fresh_thread(name.variable, [&] {
      SCOPED_TRACE(name.variable);
      EXPECT_EQ(qox_vyx_kernel_ReadEnvVarMode(), name.named);
    });
  }
}

TEST(Mode, SettingReplacesTheFieldsThatAreNamed) {
  // Each step starts from the result of the one before. ERRNO replaces the whole error field,
  // turning 0x1A01 into 0x201, while bits that name no field change nothing. In the last step the
  // overflow trap displaces the invalid one.
  const struct {
    VyxMode change, result;
  } steps[] = {
      {VYX_LA, 0x1A01},
      {0xF0C000F0, 0x1A01},
      {VYX_ERRMODE_ERRNO, 0x201},
      {VYX_FLUSH_DENORMALS_ON | VYX_TRAP_INVALID, 0x1280201},
      {0x1A02, 0x1281A02},  // a saved mode cannot take a field back to zero
      {VYX_FLUSH_DENORMALS_OFF | VYX_TRAP_OVERFLOW | 0x20000, 0x4161A02},
  };
  in_fresh_thread(nullptr, [&] {
    VyxMode before = 0x1A02;
    for (const auto& step : steps) {
      // The exchange yields the previous result, which the set call must return, and stores the
      // new one for the next step.
      EXPECT_EQ(_vyxSetMode(step.change), std::exchange(before, step.result));
      EXPECT_EQ(qox_vyx_kernel_GetMode(), step.result);
    }
  });
  EXPECT_EQ(qox_vyx_kernel_GetTTableIndexM(nullptr, 0x1A03), VYX_SLOT_EP);
  // Precision bits of zero name no table, hence 0 - 1 = -1.
  EXPECT_EQ(qox_vyx_kernel_GetTTableIndexM(nullptr, VYX_ERRMODE_DEFAULT | VYX_DEFAULT_PRECISION), -1);
}

TEST(Mode, TheCallbackSwitchesItsBitUnlessItIsTheLast) {
  in_fresh_thread("VYX_ERRMODE_ERRNO", [] {
    const VyxErrorCallBack callback = [](VyxErrorContext*) { return 0; };
    EXPECT_EQ(_vyxSetErrorCallBack(callback), nullptr);
    EXPECT_EQ(_vyxGetErrorCallBack(), callback);
    EXPECT_EQ(_vyxGetMode(), 0x1202u);
    EXPECT_EQ(_vyxClearErrorCallBack(), callback);
    EXPECT_EQ(_vyxGetMode(), 0x202u);

    // Now the callback bit is the only error bit. Clearing it would leave the error field empty,
    // so it stays, unlike the step from 0x1202 to 0x202 above.
    _vyxSetMode(VYX_ERRMODE_CALLBACK);
    _vyxClearErrorCallBack();
    EXPECT_EQ(_vyxGetMode(), 0x1002u);
  });
}

TEST(Identity, VariantAndConstants) {
  EXPECT_EQ(dll_cpu_version(), 5);
  // The division also tests the sign of zero: a negative zero would turn both infinities round.
  EXPECT_EQ(qox_vyx_constant_float_one / qox_vyx_constant_float_zero, INFINITY);
  EXPECT_EQ(qox_vyx_constant_double_minus_one / qox_vyx_constant_double_zero,
            qox_vyx_constant_double_neg_infinity);
}

}  // namespace
}  // namespace qox::test
