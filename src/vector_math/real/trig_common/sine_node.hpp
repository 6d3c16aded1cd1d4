// One row of a sine table.
#pragma once

namespace qox::vm {

// The cosine and the sine of a node B, each as head + tail. The cosine's head is a power of two or zero, so
// that products with it are exact.
template <class V>
struct SineNode {
  V cos_head, cos_tail;
  V sin_head, sin_tail;
};

}  // namespace qox::vm
