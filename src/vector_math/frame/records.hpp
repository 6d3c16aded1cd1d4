// One declaration makes a function's kernels, its dispatch and cost records and its legacy entry points, for
// both layouts. It stands at global scope and lists each distinct kernel as (processor, accuracy, cost,
// algorithm), with a second algorithm if the strided kernel has its own:
//
//   QOX_VYX_FUNCTION(d, Exp, UNARY, (H8, LA, 8.727, ExpLow), (EX, HA, 12.409, ExpHigh), ...)
//   QOX_VYX_FUNCTION(d, Expm1, UNARY, (EX, HA, 50.14, Expm1<double>, Expm1Strided<double>))
//
// The shapes are those of <qox/vector_math/kernels.h>; kernel_driver.hpp says what an algorithm is.
#pragma once

#include <initializer_list>

#include "vector_math/frame/kernel_driver.hpp"

namespace qox::vm {

// A dispatch record. Callers may write to it, so its slots are read at every call.
template <class Kernel>
using VyxKernelTable = Kernel* [VYX_SLOTS];

namespace records {

template <class Value>
struct Slotted {
  int slot;
  Value value;
};

// An accuracy without a kernel of its own takes that of the next more accurate class.
template <class Value>
consteval Value in_slot(int slot, std::initializer_list<Slotted<Value>> given) {
  for (const auto& entry : given) {
    if (entry.slot == slot) return entry.value;
  }
  return in_slot(slot == VYX_SLOT_EP ? VYX_SLOT_LA : VYX_SLOT_HA, given);
}

template <class ContiguousAlgorithm, class StridedAlgorithm = ContiguousAlgorithm>
struct Layouts {
  using ForContiguous = ContiguousAlgorithm;
  using ForStrided = StridedAlgorithm;
};

// Unit strides go to the contiguous kernel, unless the strided one keeps the caller's environment.
template <class Algorithm>
constexpr bool forwards(auto... strides) {
  return driver::environment_of<Algorithm>().style != Style::kCaller && ((strides == 1) && ...);
}

template <class T>
inline Contiguous<T> view(T* data) {
  return Contiguous<T>(data);
}
template <class T>
inline Strided<T> view(T* data, int stride) {
  return {data, stride};
}
template <class Array>
inline BothArrays<Array> both(Array first, Array second) {
  return {first, second};
}

}  // namespace records
}  // namespace qox::vm

// clang-format off

// For each shape: its parameters by name, its scalars, its strides, and its arrays, results first.
#define QOX_NAMES_UNARY             n, a, r
#define QOX_NAMES_UNARY_I           n, a, inca, r, incr
#define QOX_SCALARS_UNARY
#define QOX_STRIDES_UNARY           inca, incr
#define QOX_ARRAYS_UNARY(VIEW)      VIEW(r), VIEW(a)

#define QOX_NAMES_BINARY            n, a, b, r
#define QOX_NAMES_BINARY_I          n, a, inca, b, incb, r, incr
#define QOX_SCALARS_BINARY
#define QOX_STRIDES_BINARY          inca, incb, incr
#define QOX_ARRAYS_BINARY(VIEW)     VIEW(r), VIEW(a), VIEW(b)

#define QOX_NAMES_TWO_RESULTS        n, a, r1, r2
#define QOX_NAMES_TWO_RESULTS_I      n, a, inca, r1, incr1, r2, incr2
#define QOX_SCALARS_TWO_RESULTS
#define QOX_STRIDES_TWO_RESULTS      inca, incr1, incr2
#define QOX_ARRAYS_TWO_RESULTS(VIEW) both(VIEW(r1), VIEW(r2)), VIEW(a)

#define QOX_NAMES_WITH_SCALAR       n, a, b, r
#define QOX_NAMES_WITH_SCALAR_I     n, a, inca, b, r, incr
#define QOX_SCALARS_WITH_SCALAR     qox::vm::as_element(b)
#define QOX_STRIDES_WITH_SCALAR     QOX_STRIDES_UNARY
#define QOX_ARRAYS_WITH_SCALAR      QOX_ARRAYS_UNARY

#define QOX_NAMES_LINEAR_FRACTION   n, a, b, scalea, shifta, scaleb, shiftb, r
#define QOX_NAMES_LINEAR_FRACTION_I n, a, inca, b, incb, scalea, shifta, scaleb, shiftb, r, incr
#define QOX_SCALARS_LINEAR_FRACTION scalea, shifta, scaleb, shiftb
#define QOX_STRIDES_LINEAR_FRACTION QOX_STRIDES_BINARY
#define QOX_ARRAYS_LINEAR_FRACTION  QOX_ARRAYS_BINARY

#define QOX_NAMES_TO_REAL           QOX_NAMES_UNARY
#define QOX_NAMES_TO_REAL_I         QOX_NAMES_UNARY_I
#define QOX_SCALARS_TO_REAL
#define QOX_STRIDES_TO_REAL         QOX_STRIDES_UNARY
#define QOX_ARRAYS_TO_REAL          QOX_ARRAYS_UNARY

#define QOX_NAMES_FROM_REAL         QOX_NAMES_UNARY
#define QOX_NAMES_FROM_REAL_I       QOX_NAMES_UNARY_I
#define QOX_SCALARS_FROM_REAL
#define QOX_STRIDES_FROM_REAL       QOX_STRIDES_UNARY
#define QOX_ARRAYS_FROM_REAL        QOX_ARRAYS_UNARY

#define QOX_CONTIGUOUS_VIEW(array) view(array)
#define QOX_STRIDED_VIEW(array) view(array, inc##array)

// MACRO(context..., item...) for each of up to three parenthesised items.
#define QOX_OPEN(...) __VA_ARGS__
#define QOX_CALL(MACRO, ...) MACRO(__VA_ARGS__)
#define QOX_EACH_3(MACRO, context, item) QOX_CALL(MACRO, QOX_OPEN context, QOX_OPEN item)
#define QOX_EACH_2(MACRO, context, item, ...) \
  QOX_EACH_3(MACRO, context, item) __VA_OPT__(QOX_EACH_3(MACRO, context, __VA_ARGS__))
#define QOX_EACH(MACRO, context, item, ...) \
  QOX_EACH_3(MACRO, context, item) __VA_OPT__(QOX_EACH_2(MACRO, context, __VA_ARGS__))

#define QOX_KERNEL_NAME_LA(name, cpu) qox_vyx_kernel_##name##_##cpu##LAynn
#define QOX_KERNEL_NAME_HA(name, cpu) qox_vyx_kernel_##name##_##cpu##HAynn
#define QOX_KERNEL_NAME_EP(name, cpu) qox_vyx_kernel_##name##_##cpu##EPnnn

#define QOX_DEFINE_KERNELS(t, name, SHAPE, cpu, accuracy, cost, ...)                                   \
  void QOX_KERNEL_NAME_##accuracy(name, cpu) QOX_VYX_SHAPE_##t(QOX_VYX_##SHAPE) {                      \
    using namespace qox::vm::records;                                                                  \
    using Algorithm = Layouts<__VA_ARGS__>::ForContiguous;                                             \
    qox::vm::driver::run(Algorithm{QOX_SCALARS_##SHAPE}, n, {"v" #name, "v" #name "I"}, true,          \
                         QOX_ARRAYS_##SHAPE(QOX_CONTIGUOUS_VIEW));                                     \
  }                                                                                                    \
  void QOX_KERNEL_NAME_##accuracy(name##I, cpu) QOX_VYX_SHAPE_##t(QOX_VYX_##SHAPE##_I) {               \
    using namespace qox::vm::records;                                                                  \
    using Algorithm = Layouts<__VA_ARGS__>::ForStrided;                                                \
    if (forwards<Algorithm>(QOX_STRIDES_##SHAPE)) {                                                    \
      return qox_vyx_kernel_##name##_ttab[VYX_SLOT_##accuracy](QOX_NAMES_##SHAPE);                     \
    }                                                                                                  \
    qox::vm::driver::run(Algorithm{QOX_SCALARS_##SHAPE}, n, {"v" #name, "v" #name "I"}, false,         \
                         QOX_ARRAYS_##SHAPE(QOX_STRIDED_VIEW));                                        \
  }

#define QOX_SLOTTED_KERNEL(name, cpu, accuracy, ...) {VYX_SLOT_##accuracy, QOX_KERNEL_NAME_##accuracy(name, cpu)},
#define QOX_SLOTTED_COST(name, cpu, accuracy, cost, ...) {VYX_SLOT_##accuracy, cost##f},
#define QOX_FILL_SLOTS(Value, ...)                                 \
  {qox::vm::records::in_slot<Value>(VYX_SLOT_LA, {__VA_ARGS__}),   \
   qox::vm::records::in_slot<Value>(VYX_SLOT_HA, {__VA_ARGS__}),   \
   qox::vm::records::in_slot<Value>(VYX_SLOT_EP, {__VA_ARGS__})}

// One dispatch record, its cost record, and its four entry points, which pass `arguments` on.
#define QOX_DEFINE_RECORD(t, name, kernel_shape, entry_shape, arguments, ...)                               \
  constinit qox::vm::VyxKernelTable<void QOX_VYX_SHAPE_##t(kernel_shape)> qox_vyx_kernel_##name##_ttab =    \
      QOX_FILL_SLOTS(void (*) QOX_VYX_SHAPE_##t(kernel_shape), QOX_EACH(QOX_SLOTTED_KERNEL, (name), __VA_ARGS__)); \
  constinit const VyxKernelCost qox_vyx_kernel_##name##_ctab =                                              \
      QOX_FILL_SLOTS(float, QOX_EACH(QOX_SLOTTED_COST, (name), __VA_ARGS__));                               \
  void _vyx##name QOX_VYX_SHAPE_##t(entry_shape) { qox_vyx_kernel_##name##_ttab[VYX_SLOT_HA] arguments; }   \
  void _vyx##name##_HA QOX_VYX_SHAPE_##t(entry_shape) { qox_vyx_kernel_##name##_ttab[VYX_SLOT_HA] arguments; } \
  void QOX_VYX_LA_NAME_##t(name) QOX_VYX_SHAPE_##t(entry_shape) { qox_vyx_kernel_##name##_ttab[VYX_SLOT_LA] arguments; } \
  void QOX_VYX_EP_NAME_##t(name) QOX_VYX_SHAPE_##t(entry_shape) { qox_vyx_kernel_##name##_ttab[VYX_SLOT_EP] arguments; }

#define QOX_VYX_FUNCTION(t, Func, SHAPE, ...)                                                                  \
  QOX_EACH(QOX_DEFINE_KERNELS, (t, t##Func, SHAPE), __VA_ARGS__)                                               \
  QOX_DEFINE_RECORD(t, t##Func, QOX_VYX_##SHAPE, QOX_VYX_##SHAPE, (QOX_NAMES_##SHAPE), __VA_ARGS__)            \
  QOX_DEFINE_RECORD(t, t##Func##I, QOX_VYX_##SHAPE##_I, QOX_VYX_##SHAPE##_I, (QOX_NAMES_##SHAPE##_I), __VA_ARGS__)

// clang-format on
