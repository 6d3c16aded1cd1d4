// The three standard reactions to a reported element: errno, a message and an x87 exception.
#include <cerrno>

#include "common/core_services.hpp"
#include "common/fp_environment.hpp"
#include "vector_math/frame/errors.hpp"

namespace qox::vm {
namespace {

int errno_for(int status) {
  switch (status) {
    case VYX_ERR_ACCESS: return EACCES;
    case VYX_ERR_BAD_ARGUMENT: return EINVAL;
    case kNoError: return 0;
    case kDomain: return EDOM;
    case kSingularity:
    case kOverflow:
    case kUnderflow: return ERANGE;
    default: return EFAULT;
  }
}

bool is_element_error(int status) { return status >= kDomain && status <= kUnderflow; }

// Numbers in the core library's message catalogue. The four element errors follow one another, and so do the
// lines of each report: one for every argument, then one for every result.
constexpr int kStandardError = 1;
constexpr int kBadArgumentMessage = 748;
constexpr int kAccessMessage = 749;
constexpr int kDomainMessage = 750;
constexpr int kUnknownErrorMessage = 754;
constexpr int kFirstValueMessage[2][2] = {{755, 757}, {760, 763}};  // [two arguments][two results]

// The record does not say how many arguments or results there are; a repeated or zero one is taken as absent.
bool is_a_second_value(double first, double second) {
  return to_bits(second) != to_bits(first) && second != 0;
}

void print_values(const VyxErrorContext& context) {
  const bool two_arguments = is_a_second_value(context.arg1, context.arg2);
  const bool two_results = is_a_second_value(context.res1, context.res2);
  int message = kFirstValueMessage[two_arguments][two_results];
  const auto print = [&](double value) {
    qox_serv_print(kStandardError, message++, 2, context.index, value);
  };
  print(context.arg1);
  if (two_arguments) print(context.arg2);
  print(context.res1);
  if (two_results) print(context.res2);
}

void print_report(const VyxErrorContext& context) {
  const int status = context.code;
  if (status == VYX_ERR_ACCESS) {
    qox_serv_print(kStandardError, kAccessMessage, 1, context.func_name);
  } else if (status == VYX_ERR_BAD_ARGUMENT) {
    qox_serv_print(kStandardError, kBadArgumentMessage, 2, context.func_name, context.index);
  } else if (status != kNoError) {
    const int heading = is_element_error(status) ? kDomainMessage + (status - kDomain) : kUnknownErrorMessage;
    qox_serv_print(kStandardError, heading, 1, context.func_name);
    print_values(context);
  }
}

// The processor's format. An exception has the same bit in the control word's masks and the status word's
// flags.
struct X87Environment {
  uint32_t control, status, tags_and_pointers[5];
};

constexpr struct {
  Status status;
  VyxMode trap;
  uint32_t bit;
} kExceptions[] = {
    {kDomain, VYX_TRAP_INVALID, 0x01},
    {kSingularity, VYX_TRAP_DIVBYZERO, 0x04},
    {kOverflow, VYX_TRAP_OVERFLOW, 0x08},
    {kUnderflow, VYX_TRAP_UNDERFLOW, 0x10},
};

// Loads an environment in which the exception is pending, unmasked if it is to trap. The load that then puts
// the original back delivers it. The C library's routines for this would touch MXCSR too.
void raise_exception(int status, VyxMode mode) {
  uint32_t flag = 0, trapping = 0;
  for (const auto& exception : kExceptions) {
    if (status == exception.status) flag = exception.bit;
    if ((mode & exception.trap) != 0) trapping |= exception.bit;
  }

  X87Environment original;
  asm volatile("fnstenv %0" : "=m"(original));
  X87Environment pending = original;
  pending.control &= ~trapping;
  pending.status = (pending.status & ~x87::kExceptionMasks) | flag;
  original.control |= x87::kExceptionMasks;
  original.status |= flag;
  asm volatile("fldenv %0\n\tfldenv %1" : : "m"(pending), "m"(original) : "memory");
}

}  // namespace

void _vyxStdErrorHandler(const VyxErrorContext& context) {
  const VyxMode mode = qox_vyx_kernel_GetMode();
  if ((mode & VYX_ERRMODE_ERRNO) != 0) errno = errno_for(context.code);
  if ((mode & VYX_ERRMODE_STDERR) != 0) print_report(context);
  if ((mode & VYX_ERRMODE_EXCEPT) != 0) raise_exception(context.code, mode);
}

}  // namespace qox::vm
