// The message catalogue. Messages are asked for by number; their texts live here.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include <qox/core.h>

namespace {

// A text's place in the table decides its number: 755 is index 7. Inserting a line would renumber
// those after it, and equal texts, such as 755 and 757, have to stay separate.
constexpr int kFirstMessage = 748;
constexpr const char* kFormats[] = {
    "qox: bad argument in %s, index %d",
    "qox: bad memory access in %s",
    "qox: domain error in %s",
    "qox: singularity in %s",
    "qox: overflow in %s",
    "qox: underflow in %s",
    "qox: unknown error in %s",
    "  element %d: argument %.17g",
    "  element %d: result %.17g",
    "  element %d: argument %.17g",
    "  element %d: first result %.17g",
    "  element %d: second result %.17g",
    "  element %d: first argument %.17g",
    "  element %d: second argument %.17g",
    "  element %d: result %.17g",
    "  element %d: first argument %.17g",
    "  element %d: second argument %.17g",
    "  element %d: first result %.17g",
    "  element %d: second result %.17g",
};

}  // namespace

// `count` only anchors `va_start`. The format alone decides what is read, so callers must pass
// matching types: `int` for %d, `double` for %.17g.
void qox_serv_print(int /*target*/, int message, int count, ...) {
  const int saved_errno = errno;
  char line[256];
  int length;
  if (message >= kFirstMessage && message < kFirstMessage + std::ssize(kFormats)) {
    va_list arguments;
    va_start(arguments, count);
    length = std::vsnprintf(line, sizeof line, kFormats[message - kFirstMessage], arguments);
    va_end(arguments);
  } else {
    // Numbers outside 748 to 766 print without their arguments, whose types are unknown.
    length = std::snprintf(line, sizeof line, "qox: message %d", message);
  }
  // `vsnprintf` returns the full length even when it cuts the text, and a negative value on
  // failure. A length of 300 becomes 255, where the newline replaces the terminator.
  length = std::clamp<int>(length, 0, sizeof line - 1);
  line[length] = '\n';
  // One write per line keeps the lines of different threads apart.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length + 1);
  errno = saved_errno;
}
