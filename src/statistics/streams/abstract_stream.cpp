// Streams that serve the caller's own numbers from a ring buffer, which a callback refills.
#include <algorithm>
#include <type_traits>

#include "common/fp_environment.hpp"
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

// A caller's number as a fraction of its range, for the requests that the map in one step cannot spread:
// the distance from the low end divided by the width, formed where neither can overflow nor meet a
// subnormal operand. A range with an end in the top binade is taken on halves. A range near zero is counted
// in units of the smallest subnormal number: every number in it is a whole count of them, below 2^1022
// (2^126 for floats), so the counts are exact and normal, whatever the flush mode.
template <class T>
class FractionOfRange {
 public:
  explicit FractionOfRange(Range<T> range) {
    if (std::max(biased_exponent(range.low), biased_exponent(range.high)) == 2 * kExponentBias<T>) {
      form_ = Form::kHalves;
      low_ = range.low / 2;
      width_ = range.high / 2 - low_;
    } else if (std::max(magnitude(range.low), magnitude(range.high)) < power_of_two<T>(-kFractionBits<T>)) {
      form_ = Form::kCounts;
      low_ = count_of_least(range.low);
      width_ = count_of_least(range.high) - low_;
    } else {
      form_ = Form::kPlain;
      low_ = range.low;
      width_ = range.high - low_;
    }
  }

  T operator()(T u) const {
    switch (form_) {
      case Form::kHalves: return (u / 2 - low_) / width_;
      case Form::kCounts: return (count_of_least(u) - low_) / width_;
      default: return (u - low_) / width_;
    }
  }

 private:
  enum class Form { kPlain, kHalves, kCounts };

  // x over the smallest subnormal number. The count of a subnormal number is its fraction field; a normal
  // number is scaled by 2^1074 (2^149) in two exact steps.
  static T count_of_least(T x) {
    constexpr int kShift = kExponentBias<T> + kFractionBits<T> - 1;
    if (biased_exponent(x) == 0) {
      const T count = static_cast<T>(static_cast<SignedBits<T>>(to_bits(x) & kFractionMask<T>));
      return sign_bit(x) ? -count : count;
    }
    return x * power_of_two<T>(kShift / 2) * power_of_two<T>(kShift - kShift / 2);
  }

  Form form_;
  T low_, width_;
};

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
      const T low = range.low, range_width = range.high - range.low, width = b - a,
              scale = width / range_width;
      if (maps_in_one_step(scale, range_width, width)) [[likely]]
        return generate(n, r, [=](auto u) { return (u - low) * scale + a; });
      return uniform_from_fractions(n, r, a, width);
    }
    return QOX_RNG_ERROR_WRONG_OUTPUT_TYPE;
  }

 private:
  // (u - low) * scale + a spreads the caller's numbers over [a, b) while the scale is a normal number, or 0
  // where a = b. On a caller's range far narrower than [a, b) the scale overflows, and a directed rounding
  // takes it to the largest number rather than to infinity. On one far wider it underflows: a subnormal
  // scale is off by up to half the smallest subnormal number, which moves no result by more than that only
  // on a range at most 1 wide, and a flush mode takes it as zero. u - low overflows on a range wider than the
  // largest number. Under a flush mode, too, a range narrower than 2^53 (2^24) smallest normal numbers holds
  // numbers or differences that would be taken as zero.
  bool maps_in_one_step(T scale, T range_width, T width) const {
    constexpr T kNarrowestUnflushed = kSmallestNormal<T> * power_of_two<T>(kFractionBits<T> + 1);
    if (scale == 0 && width == 0) return is_finite(range_width);
    const T size = magnitude(scale);
    const bool scale_kept =
        size >= kSmallestNormal<T> ? size < kLargestFinite<T> : size > 0 && range_width <= 1 && !flushing();
    return scale_kept &&
           (range_width < kLargestFinite<T> || range.high / 2 - range.low / 2 <= kLargestFinite<T> / 2) &&
           (range_width >= kNarrowestUnflushed || !flushing());
  }
  static bool flushing() { return (mxcsr::read() & mxcsr::kFlushDenormals) != 0; }

  // Each number as a fraction of the caller's range, times the width of [a, b), one lane at a time.
  [[gnu::cold, gnu::noinline]] int uniform_from_fractions(int n, T* r, T a, T width) {
    const FractionOfRange<T> fraction(range);
    const auto map = [=](T u) { return fraction(u) * width + a; };
    return generate(n, r, [=]<class V>(V u) {
      if constexpr (Simd<V>) {
        for (int lane = 0; lane < kLanes<T>; ++lane) u[lane] = map(u[lane]);
        return u;
      } else {
        return map(u);
      }
    });
  }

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

  // How many of the `left` numbers that the last refill wrote beyond the request, from `position` on in a
  // ring of `size`, the next request can serve. It counts only those numbers: a callback that lowered its
  // maximum wrote fewer than the free entries, and those it did not write hold no unread number. The record
  // keeps no size but the buffer's, by which the next request wraps; on a ring that the callback shrank, the
  // numbers past its end would wrap to entries that it never wrote, so they are dropped.
  int still_unread(int left, int position, int size) const {
    return size == capacity ? left : std::min(left, size - position);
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
      if (unread < 0 || unread > maximum) return QOX_RNG_ERROR_BAD_REFILL;
      if (unread == 0) return QOX_RNG_ERROR_EMPTY_REFILL;
      // A callback that wrote numbers may also have left a size larger than the buffer, which the ring
      // would then read past, or claim more numbers than the ring it left holds: those would have
      // overwritten its own first ones, which the ring would then serve a second time. Only a count of
      // numbers is judged so, and a callback that wrote none is reported as such whatever size it left. A
      // maximum above the size is taken as it stands, since only the count, bounded by both, reaches the
      // ring and the record.
      if (size > capacity || unread > size) return QOX_RNG_ERROR_BAD_REFILL;
      write_index = static_cast<int>((int64_t{write_index} + unread) % size);
      taken = std::min(n, unread);
      position = read_ring(position, taken, size, r, convert);
    }
    read_index = position;
    free_count = capacity - still_unread(unread - taken, position, size);
    return QOX_RNG_OK;
  }
};

template <class T>
int new_abstract_stream(RudStreamState** stream, RudBrngId id, int n, T* buffer,
                        RudAbstractStreamCallback callback, auto... bounds) {
  // A negative size is taken: no count can then lie between 0 and the maximum, so every refill fails. A NaN
  // end passes too, and gives NaNs.
  if (n == 0 || !buffer || !callback) return QOX_RNG_ERROR_BAD_ARGUMENT;
  if constexpr (Real<T>)
    if ((... >= bounds)) return QOX_RNG_ERROR_BAD_ARGUMENT;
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
