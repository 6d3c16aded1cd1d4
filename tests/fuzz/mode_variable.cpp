// The input is the value of QOX_VYX_MODE.
#include <string>

#include <qox/vector_math/service.h>

#include "fuzz/input.hpp"

namespace {

constexpr int64_t kNoMode = -1;
constexpr size_t kLongestValue = 255;

int64_t mode_of(const std::string& text) {
  // Not setenv, which keeps every value that it was ever given.
  std::string entry = "QOX_VYX_MODE=" + text;
  putenv(entry.data());
  const int64_t mode = qox_vyx_kernel_ReadEnvVarMode();
  unsetenv("QOX_VYX_MODE");
  return mode;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qox::fuzz::require;
  const std::string text(data, std::find(data, data + size, 0));
  const int64_t mode = mode_of(text);
  require(mode == kNoMode || (text.starts_with("VYX_") && mode == VyxMode(mode)), "only names give a mode");
  if (const size_t comma = text.find(','); comma != text.npos && text.size() <= kLongestValue) {
    require(mode == (mode_of(text.substr(0, comma)) | mode_of(text.substr(comma + 1))),
            "a list is the union of its items");
  }
  return 0;
}
