// The environment variable that gives a thread its first mode: items such as "VYX_LA", separated by commas.
#include <algorithm>
#include <string_view>

#include <qox/vector_math/service.h>

#include "common/core_services.hpp"

namespace {

// Turns the text of one environment variable into a mode. The text is copied to a local buffer
// under a lock, then cut at commas, and each item is looked up by name and its bits are combined
// with the others. A read that returns zero or less gives kNoMode, as does a single unknown item.
constexpr int64_t kNoMode = -1;
constexpr std::string_view kPrefix = "VYX_";

struct VyxModeName {
  std::string_view name;
  VyxMode value;
};

// Names stand here without the common prefix and must match an item exactly, in case and in
// length; a space after a comma makes an item unknown.
constexpr VyxModeName mapModeS_N[] = {
    {"LA", VYX_LA},
    {"HA", VYX_HA},
    {"EP", VYX_EP},
    {"DEFAULT_PRECISION", VYX_DEFAULT_PRECISION},
    {"FLOAT_CONSISTENT", VYX_FLOAT_CONSISTENT},
    {"DOUBLE_CONSISTEN", VYX_DOUBLE_CONSISTENT},  // spelt so in the variable
    {"RESTORE", VYX_RESTORE},
    {"ERRMODE_IGNORE", VYX_ERRMODE_IGNORE},
    {"ERRMODE_ERRNO", VYX_ERRMODE_ERRNO},
    {"ERRMODE_STDERR", VYX_ERRMODE_STDERR},
    {"ERRMODE_EXCEPT", VYX_ERRMODE_EXCEPT},
    {"ERRMODE_CALLBACK", VYX_ERRMODE_CALLBACK},
    {"ERRMODE_NOERR", VYX_ERRMODE_NOERR},
    {"ERRMODE_DEFAULT", VYX_ERRMODE_DEFAULT},
    {"TRAP_INVALID", VYX_TRAP_INVALID},
    {"TRAP_DIVBYZERO", VYX_TRAP_DIVBYZERO},
    {"TRAP_OVERFLOW", VYX_TRAP_OVERFLOW},
    {"TRAP_UNDERFLOW", VYX_TRAP_UNDERFLOW},
};

constinit int env_read_lock = 0;

int64_t item_value(std::string_view item) {
  if (!item.starts_with(kPrefix)) return kNoMode;
  item.remove_prefix(kPrefix.size());
  const auto* found = std::ranges::find(mapModeS_N, item, &VyxModeName::name);
  return found == std::end(mapModeS_N) ? kNoMode : int64_t{found->value};
}

// kNoMode has every bit set, so one bad item spoils the whole value.
int64_t parse(std::string_view text) {
  // "VYX_LA,VYX_EP" gives VYX_LA | VYX_EP: the loop takes the first item and the return statement
  // the last. A trailing comma leaves an empty last item, which lacks the prefix and so yields
  // kNoMode.
  int64_t mode = 0;
  for (size_t comma; (comma = text.find(',')) != text.npos; text.remove_prefix(comma + 1)) {
    mode |= item_value({text.data(), comma});
  }
  return mode | item_value(text);
}

int read_variable(char* buffer, int size) {
  const qox::CoreLock lock(env_read_lock);
  return qox_serv_getenv("QOX_VYX_MODE", buffer, size);
}

}  // namespace

int64_t qox_vyx_kernel_ReadEnvVarMode() {
  char value[256];
  if (read_variable(value, sizeof value) <= 0) return kNoMode;
  // Without a terminator the search ends at the end of the array, so the view stays within the
  // buffer.
  return parse({value, std::ranges::find(value, '\0')});
}
