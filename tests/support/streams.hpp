// A random stream that deletes itself, and draws through its registry row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <qox/random.h>

namespace qox::test {

using Words = std::vector<uint32_t>;
using Image = std::vector<uint8_t>;

// Record byte k is byte k + 4 of a saved stream.
inline constexpr size_t kImageHeaderBytes = 20;

class Stream {
 public:
  Stream() = default;
  explicit Stream(int id, const Words& seed = {}) {
    EXPECT_EQ(__rudNewStreamEx(&stream_, id, static_cast<int>(seed.size()), seed.data()), 0);
  }
  // The copy gets a handle of its own, so each object deletes its own stream.
  Stream(const Stream& other) { EXPECT_EQ(__rudCopyStream(&stream_, other), 0); }
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    // The handle is null after default construction, unless a call filled it through handle().
    if (stream_) __rudDeleteStream(&stream_);
  }

  operator RudStreamState*() const { return stream_; }
  RudStreamState* operator->() const { return stream_; }
  // For library calls that write a stream into the handle; the destructor then deletes it.
  RudStreamState** handle() { return &stream_; }

  RudBrngProperties row() const {
    RudBrngProperties properties{};
    EXPECT_EQ(__rudGetBrngProperties(stream_->brng, &properties), 0);
    return properties;
  }

  // n integer outputs, of one or more words each.
  Words words(int n) {
    // With WordBytes of 8, three outputs take 3 * 8 / 4 = 6 words. Widening n first keeps the
    // product from overflowing an int.
    Words r(size_t(n) * row().WordBytes / 4);
    EXPECT_EQ(row().iGenerate(stream_, n, r.data()), 0);
    return r;
  }

  template <class T>
  std::vector<T> uniform(int n, T a = 0, T b = 1) {
    std::vector<T> r(n);
    // Only float draws from the single precision generator; any other type takes the double one.
    if constexpr (std::is_same_v<T, float>) {
      EXPECT_EQ(row().sGenerate(stream_, n, r.data(), a, b), 0);
    } else {
      EXPECT_EQ(row().dGenerate(stream_, n, r.data(), a, b), 0);
    }
    return r;
  }

  void skip(uint64_t count) { EXPECT_EQ(__rudSkipAheadStream(stream_, count), 0); }
  void skip_long(const std::vector<uint64_t>& count) {
    EXPECT_EQ(__rudSkipAheadStreamEx(stream_, static_cast<int>(count.size()), count.data()), 0);
  }

  Image image() const {
    Image bytes(__rudGetStreamSize(stream_));
    EXPECT_EQ(__rudSaveStreamM(stream_, bytes.data()), 0);
    return bytes;
  }

  // The generator's part of the record.
  Words state() const {
    // StateSize includes the common header, and the generator's words begin right after it. With a
    // 16-byte header and a StateSize of 48, that is 32 / 4 = 8 words.
    Words words((row().StateSize - sizeof *stream_) / 4);
    std::memcpy(words.data(), stream_ + 1, 4 * words.size());
    return words;
  }

 private:
  RudStreamState* stream_ = nullptr;
};

template <class T>
void append(std::vector<T>& all, const std::vector<T>& more) {
  // The two vectors must be distinct, since a vector cannot insert a range of itself.
  all.insert(all.end(), more.begin(), more.end());
}

// The next n results of a callable.
template <class T = uint32_t>
std::vector<T> take(size_t n, auto&& next) {
  std::vector<T> values(n);
  for (T& value : values) value = static_cast<T>(next());
  return values;
}

}  // namespace qox::test
