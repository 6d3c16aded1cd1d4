// The thread's error status and callback, and the reporters that kernels call for a special element.
#include "vector_math/frame/errors.hpp"

#include <utility>

#include "common/fp_environment.hpp"

namespace qox::vm {
namespace {

// Keeps each thread's last error status, its callback and the origin of its indices, and applies
// the error mode when a kernel reports an element. A report records the status, widens the
// element's arguments and results to double in a context, offers this to the callback and then to
// the standard handler, and writes the results back. The C entry points for the element types all
// lead to one template, and IndicesFrom sets the origin for routines that work in pieces.
constinit thread_local int vyxErrStatus = 0;
constinit thread_local VyxErrorCallBack vyxErrorCallBack = nullptr;
constinit thread_local const void* vyxInterfInputVecorPointer = nullptr;

constexpr int kLongestName = 47;
constexpr VyxMode kHandlerModes =
    VYX_ERRMODE_NOERR | VYX_ERRMODE_EXCEPT | VYX_ERRMODE_STDERR | VYX_ERRMODE_ERRNO | VYX_ERRMODE_IGNORE;

using HalfBits = uint16_t;

double widened(std::floating_point auto part) { return part; }
// A half arrives as its bit pattern, so it is reinterpreted before it is widened: 0x3C00 becomes
// 1.0, where a plain integer conversion would give 15360.
double widened(HalfBits part) { return std::bit_cast<_Float16>(part); }

// Converts with denormals-are-zero cleared, so that a subnormal part is shown and put back at its true value;
// a flush-to-zero mode stays. Reading such a part raises the denormal flag, which the kernel's environment,
// taking the part as zero, would not have raised, so that flag is dropped again.
class ExactConversions {
 public:
  ExactConversions() : saved_(mxcsr::read()) {
    if (saved_ & mxcsr::kDenormalsAreZero) mxcsr::load(saved_ & ~mxcsr::kDenormalsAreZero);
  }
  ExactConversions(const ExactConversions&) = delete;
  ExactConversions& operator=(const ExactConversions&) = delete;
  ~ExactConversions() {
    asm volatile("" : : : "memory");
    // The saved word still holds the flags from before, and those raised meanwhile are added to
    // it, except the denormal flag. If denormals-are-zero was clear on entry, nothing was changed
    // and nothing is restored.
    if (saved_ & mxcsr::kDenormalsAreZero)
      mxcsr::load(saved_ | (mxcsr::read() & mxcsr::kFlags & ~mxcsr::kDenormalFlag));
  }

 private:
  uint32_t saved_;
};

template <class T>
void widen_element(T element, double& re, double& im) {
  // For a real type `im` is left alone and keeps the 0 that the context was cleared to.
  if constexpr (std::is_class_v<T>) {
    re = widened(element.re);
    im = widened(element.im);
  } else {
    re = widened(element);
  }
}

// The part that was `before`, was shown to the report as `shown` and came back as `value`. An unchanged
// number is put back as it was: under flush-to-zero, a subnormal would not survive narrowing.
template <class T>
T narrowed(double value, double shown, T before) {
  // Bits are compared because == would take -0 for +0 and lose a callback's change of sign. A NaN
  // goes through the conversion even if nobody changed it.
  if (!is_nan(value) && to_bits(value) == to_bits(shown)) return before;
  if constexpr (std::is_same_v<T, HalfBits>) {
    return std::bit_cast<HalfBits>(static_cast<_Float16>(value));
  } else {
    return static_cast<T>(value);
  }
}

template <class T>
T narrowed_element(Complex<double> value, Complex<double> shown, T before) {
  if constexpr (std::is_class_v<T>) {
    return {narrowed(value.re, shown.re, before.re), narrowed(value.im, shown.im, before.im)};
  } else {
    return narrowed(value.re, shown.re, before);
  }
}

// The index as the caller counts it: from the start of its whole vector, if it has named one.
int callers_index(int index, const void* piece, size_t element_size) {
  if (vyxInterfInputVecorPointer == nullptr) return index;
  // If the vector of floats starts 4000 bytes before this piece, index 3 becomes 3 + 4000 / 4 =
  // 1003. The difference is unsigned, so the piece must not start before the named pointer.
  const uintptr_t bytes =
      reinterpret_cast<uintptr_t>(piece) - reinterpret_cast<uintptr_t>(vyxInterfInputVecorPointer);
  return static_cast<int>(index + bytes / element_size);
}

VyxErrorContext new_context(int status, int index, const char* name) {
  VyxErrorContext context;
  // Clearing comes first: the name loop counts up from a zero length, and fields that a report
  // does not fill read as 0.
  std::memset(&context, 0, sizeof context);
  context.code = status;
  context.index = index;
  // The loop variable is a reference to the context's own length field, so the count is stored as
  // the name is copied. Names are cut at kLongestName characters.
  for (int& length = context.func_name_len; length < kLongestName && name[length] != '\0'; ++length) {
    context.func_name[length] = name[length];
  }
  return context;
}

}  // namespace

const void* interface_input_pointer() { return vyxInterfInputVecorPointer; }

template <class T>
void report(int status, int index, Strided<const T> a1, Strided<const T> a2, Strided<T> r1, Strided<T> r2,
            const char* name) {
  // Under NOERR even the thread's status stays as it was, while IGNORE records the status and does
  // nothing more. A later report overwrites the status of an earlier one.
  const VyxMode error_mode = qox_vyx_kernel_GetMode() & VYX_ERRMODE_MASK;
  if (error_mode == VYX_ERRMODE_NOERR) return;
  vyxErrStatus = status;
  if (error_mode == VYX_ERRMODE_IGNORE) return;

  VyxErrorContext context = new_context(status, callers_index(index, a1.data, sizeof(T)), name);
  // These two statuses come with no element to show: the arrays are then neither read nor written,
  // and the context's values stay 0.
  const bool has_element = status != VYX_ERR_BAD_ARGUMENT && status != VYX_ERR_ACCESS;
  // Uses the index within this piece, not the caller's index that the context carries, since the
  // array pointers belong to the piece.
  const auto element_of = [index](auto array) -> auto& { return array.data[index * array.stride]; };
  T first_result{}, second_result{};
  if (has_element) {
    // The guard ends with this block, so the callback and the handler run with the denormal
    // setting that the kernel had.
    const ExactConversions exact;
    first_result = element_of(r1);
    second_result = element_of(r2);
    widen_element(element_of(a1), context.arg1, context.arg1_im);
    widen_element(element_of(a2), context.arg2, context.arg2_im);
    widen_element(first_result, context.res1, context.res1_im);
    widen_element(second_result, context.res2, context.res2_im);
  }
  // Copies of what the callback is about to see; it may edit the context, and comparing with these
  // tells later which parts it changed.
  const Complex<double> first_shown = {context.res1, context.res1_im},
                        second_shown = {context.res2, context.res2_im};

  const bool has_callback = (error_mode & VYX_ERRMODE_CALLBACK) != 0 && vyxErrorCallBack != nullptr;
  // A nonzero return ends the report here: the standard handler is not called and edits to the
  // context are dropped, but whatever the callback stored in the arrays itself stays.
  if (has_callback && vyxErrorCallBack(&context) != 0) return;
  if ((error_mode & kHandlerModes) != 0) _vyxStdErrorHandler(context);

  // A function of one result passes its array twice, and then the first result counts.
  if (has_element) {
    const ExactConversions exact;
    // After a callback that returned 0, the context decides: an unedited result gets back the
    // value read before the call, over anything the callback wrote directly to that element.
    element_of(r2) = narrowed_element({context.res2, context.res2_im}, second_shown, second_result);
    element_of(r1) = narrowed_element({context.res1, context.res1_im}, first_shown, first_result);
  }
}

// Only the outermost guard on a thread names the start. A nested one finds the pointer set, leaves
// it alone and must not clear it on the way out.
IndicesFrom::IndicesFrom(const void* start) : named_here_(vyxInterfInputVecorPointer == nullptr) {
  if (named_here_) vyxInterfInputVecorPointer = start;
}

IndicesFrom::~IndicesFrom() {
  if (named_here_) vyxInterfInputVecorPointer = nullptr;
}

}  // namespace qox::vm

using namespace qox::vm;

// Defines, for one element type, the instantiation of `report` that kernels link to and two C
// functions: ErrorI takes a stride for each array, and Error calls it with strides of 1.
#define QOX_DEFINE_REPORTERS(t, T)                                                                     \
  template void qox::vm::report(int, int, Strided<const T>, Strided<const T>, Strided<T>, Strided<T>,  \
                                const char*);                                                          \
  void qox_vyx_kernel_##t##ErrorI(int status, int index, const T* a1, int inc1, const T* a2, int inc2, \
                                  T* r1, int incr1, T* r2, int incr2, const char* name) {              \
    report<T>(status, index, {a1, inc1}, {a2, inc2}, {r1, incr1}, {r2, incr2}, name);                  \
  }                                                                                                    \
  void qox_vyx_kernel_##t##Error(int status, int index, const T* a1, const T* a2, T* r1, T* r2,        \
                                 const char* name) {                                                   \
    qox_vyx_kernel_##t##ErrorI(status, index, a1, 1, a2, 1, r1, 1, r2, 1, name);                       \
  }

QOX_DEFINE_REPORTERS(h, HalfBits)
QOX_DEFINE_REPORTERS(s, float)
QOX_DEFINE_REPORTERS(d, double)
QOX_DEFINE_REPORTERS(c, VyxComplexFloat)
QOX_DEFINE_REPORTERS(z, VyxComplexDouble)

int qox_vyx_kernel_GetErrStatus() { return vyxErrStatus; }
int qox_vyx_kernel_SetErrStatus(int status) { return std::exchange(vyxErrStatus, status); }
int qox_vyx_kernel_ClearErrStatus() { return qox_vyx_kernel_SetErrStatus(kNoError); }

VyxErrorCallBack qox_vyx_kernel_GetErrorCallBack() { return vyxErrorCallBack; }
VyxErrorCallBack qox_vyx_kernel_ClearErrorCallBack() { return qox_vyx_kernel_SetErrorCallBack(nullptr); }

// Keeps the mode's callback bit in step with the pointer, as `report` calls back only if both are
// set. Returns the previous callback, so that a caller can put it back.
VyxErrorCallBack qox_vyx_kernel_SetErrorCallBack(VyxErrorCallBack callback) {
  const VyxMode without_callback = qox_vyx_kernel_GetMode() & ~VYX_ERRMODE_CALLBACK;
  qox_vyx_kernel_SetMode(callback != nullptr ? without_callback | VYX_ERRMODE_CALLBACK : without_callback);
  return std::exchange(vyxErrorCallBack, callback);
}

// Returns the new pointer, unlike the setters above, which return the previous value. Null makes
// indices count from each call's own array again.
const void* qox_vyx_kernel_SetInterfInputVectorPointer(const void* base) {
  return vyxInterfInputVecorPointer = base;
}

int _vyxGetErrStatus() { return qox_vyx_kernel_GetErrStatus(); }
int _vyxSetErrStatus(int status) { return qox_vyx_kernel_SetErrStatus(status); }
int _vyxClearErrStatus() { return qox_vyx_kernel_ClearErrStatus(); }
VyxErrorCallBack _vyxGetErrorCallBack() { return qox_vyx_kernel_GetErrorCallBack(); }
VyxErrorCallBack _vyxSetErrorCallBack(VyxErrorCallBack callback) {
  return qox_vyx_kernel_SetErrorCallBack(callback);
}
VyxErrorCallBack _vyxClearErrorCallBack() { return qox_vyx_kernel_ClearErrorCallBack(); }
const void* _vyxSetInterfInputVectorPointer(const void* base) {
  return qox_vyx_kernel_SetInterfInputVectorPointer(base);
}
