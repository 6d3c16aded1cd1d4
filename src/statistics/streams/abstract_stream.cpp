// Streams that serve the caller's own numbers from a ring buffer, which a callback refills.
#include <type_traits>

#include "common/simd.hpp"
#include "statistics/streams/generator.hpp"
#include "statistics/streams/stream.hpp"

namespace qox::rng {
namespace {

// The interval in which the caller's numbers lie. Words have none.
template <class T>
struct Range {
  T low, high;
};
template <>
struct Range<uint32_t> {};

// The seed words of an abstract stream are the addresses of its constructor's arguments, or for the buffer
// and the callback the arguments themselves.
class AddressReader {
 public:
  explicit AddressReader(const uint32_t* words) : next_(words) {}

  template <class Pointer>
  Pointer take() {
    Pointer pointer;
    std::memcpy(&pointer, next_, sizeof pointer);
    next_ += sizeof pointer / sizeof *next_;
    return pointer;
  }

 private:
  const uint32_t* next_;
};

template <class T>
struct AbstractStream {
  static constexpr bool kReadsCallersNumbers = true;  // a draw cannot be taken back

  RudStreamState header;
  int32_t capacity;
  int32_t read_index;
  int32_t free_count;  // entries that hold no unread number
  [[no_unique_address]] Range<T> range;
  T* buffer;
  RudAbstractStreamCallback callback;

  int seed(Seed words) {
    AddressReader arguments(words.data());
    capacity = free_count = *arguments.take<const int*>();
    read_index = 0;
    buffer = arguments.take<T*>();
    if constexpr (Real<T>) range = {*arguments.take<const T*>(), *arguments.take<const T*>()};
    callback = arguments.take<RudAbstractStreamCallback>();
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) {
    if constexpr (std::is_same_v<T, uint32_t>) return generate(n, r, [](auto same) { return same; });
    return QOX_RNG_ERROR_WRONG_OUTPUT_TYPE;
  }

  // Whether the scale of the caller's numbers onto [a, b) is infinite, when every number it gives is
  // infinite or a NaN. Under a directed rounding b - a overflows for ends that cannot be halved exactly.
  template <class Wanted>
  bool overflows([[maybe_unused]] Wanted a, [[maybe_unused]] Wanted b) const {
    if constexpr (std::is_same_v<T, Wanted>) return !is_finite((b - a) / (range.high - range.low));
    return false;
  }

  template <class Wanted>
  int uniform(int n, Wanted* r, [[maybe_unused]] Wanted a, [[maybe_unused]] Wanted b) {
    if constexpr (std::is_same_v<T, Wanted>) {
      const T low = range.low, scale = (b - a) / (range.high - range.low);
      return generate(n, r, [=](auto u) { return (u - low) * scale + a; });
    }
    return QOX_RNG_ERROR_WRONG_OUTPUT_TYPE;
  }

 private:
  // Converts `count` numbers from `position` on in a ring of `size`, and returns the position after them.
  int read_ring(int position, int count, int size, T* r, auto convert) const {
    for (position %= size; count > 0;) {
      const int run = std::min(count, size - position);
      const T* from = buffer + position;
      int i = 0;
      for (; i <= run - kLanes<T>; i += kLanes<T>) store(r + i, convert(load(from + i)));
      for (; i < run; ++i) r[i] = convert(from[i]);
      r += run;
      count -= run;
      position = (position + run) % size;
    }
    return position;
  }

  // The record changes only once the whole request is served.
  int generate(int n, T* r, auto convert) {
    if (!buffer) return QOX_RNG_ERROR_NULL_POINTER;
    if (n <= 0) return QOX_RNG_OK;
    int unread = capacity - free_count;
    int taken = std::min(n, unread);
    int position = read_ring(read_index, taken, capacity, r, convert);

    int size = capacity, maximum = capacity, write_index = position;  // the callback may change all three
    while (n > taken) {
      n -= taken;
      r += taken;
      int minimum = std::min(n, maximum);
      unread = callback(&header, &size, buffer, &minimum, &maximum, &write_index);
      if (size > capacity || maximum < 1 || maximum > size || unread < 0 || unread > maximum)
        return QOX_RNG_ERROR_BAD_REFILL;
      if (unread == 0) return QOX_RNG_ERROR_EMPTY_REFILL;
      write_index = static_cast<int>((int64_t{write_index} + unread) % size);
      taken = std::min(n, unread);
      position = read_ring(position, taken, size, r, convert);
    }
    read_index = position;
    free_count = maximum - (unread - taken);
    return QOX_RNG_OK;
  }
};

template <class T>
int new_abstract_stream(RudStreamState** stream, RudBrngId id, int n, T* buffer,
                        RudAbstractStreamCallback callback, auto... bounds) {
  if (n <= 0 || !buffer || !callback) return QOX_RNG_ERROR_BAD_ARGUMENT;
  if constexpr (Real<T>)
    if (!(... < bounds)) return QOX_RNG_ERROR_BAD_ARGUMENT;
  const void* addresses[] = {&n, buffer, &bounds..., reinterpret_cast<void*>(callback)};
  constexpr int kWordsPerAddress = 2;
  return create_stream(stream, id, kWordsPerAddress * std::size(addresses), addresses);
}

}  // namespace

QOX_EXPORT_GENERATOR(iAbstract, AbstractStream<uint32_t>)
QOX_EXPORT_GENERATOR(sAbstract, AbstractStream<float>)
QOX_EXPORT_GENERATOR(dAbstract, AbstractStream<double>)

}  // namespace qox::rng

using qox::rng::new_abstract_stream;

int __rudiNewAbstractStream(RudStreamState** stream, int n, uint32_t* buffer,
                            RudAbstractStreamCallback callback) {
  return new_abstract_stream(stream, QOX_BRNG_IABSTRACT, n, buffer, callback);
}

int __rudsNewAbstractStream(RudStreamState** stream, int n, float* buffer, float a, float b,
                            RudAbstractStreamCallback callback) {
  return new_abstract_stream(stream, QOX_BRNG_SABSTRACT, n, buffer, callback, a, b);
}

int __ruddNewAbstractStream(RudStreamState** stream, int n, double* buffer, double a, double b,
                            RudAbstractStreamCallback callback) {
  return new_abstract_stream(stream, QOX_BRNG_DABSTRACT, n, buffer, callback, a, b);
}
