// The format of saved streams, and what the loaders do with images that break it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/core_faults.hpp"
#include "support/streams.hpp"

namespace qox::test {
namespace {

// Words are copied in the host's byte order, so 0x474E5202 becomes the bytes 02 52 4E 47 on a
// little-endian machine.
Image bytes_of(const Words& words) {
  Image bytes(4 * words.size());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The image is taken by value, so kImage stays intact and calls can be nested. The offset counts
// bytes.
Image with_word(Image image, size_t offset, uint32_t word) {
  std::memcpy(&image.at(offset), &word, sizeof word);
  return image;
}

// MCG31 at x = 7, with one chunk of id 20.
const Image kImage =
    bytes_of({0x474E5202, 20, 8, 1, QOX_BRNG_MCG31, 7, 1132489760, 20, 0, 0, 0, 0, 4, 0xABCD});
// Byte 48 is word 12 of kImage: five header words, two of state, the chunk's id and four words of
// entry id come before its size, 4.
constexpr size_t kChunkSizeOffset = 48;

class SavedStream : public testing::Test {
 protected:
  ~SavedStream() override { std::filesystem::remove(path); }

  void write_file(const Image& image) {
    // The temporary closes at the end of the statement, so the bytes have been flushed before a
    // loader opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  }
  Image read_file() {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // These check that a stream comes back just when the status is 0, and that nothing else is left.
  static int checked_load(auto load) {
    const AllocationWatch watch;
    // The handle starts at a dummy on the stack, so a loader that fails without setting it to null
    // is caught. The dummy must not be deleted, hence the deletion only on status 0.
    RudStreamState stale{};
    RudStreamState* stream = &stale;
    const int status = load(&stream);
    EXPECT_EQ(stream == nullptr, status < 0);
    // A forged size such as 0x7FFFFFFF must be turned down before it is used as the size of an
    // allocation.
    EXPECT_LT(watch.largest_request(), 100'000u);
    if (status == 0) __rudDeleteStream(&stream);
    return status;
  }
  int file_status(const Image& image) {
    write_file(image);
    return checked_load([&](auto handle) { return __rudLoadStreamF(handle, path.c_str(), -1); });
  }
  static int memory_status(const Image& image) {
    return checked_load([&](auto handle) { return __rudLoadStreamM(handle, image.data()); });
  }

  const std::string path = testing::TempDir() + "saved_stream_" + std::to_string(getpid());
};

TEST_F(SavedStream, HasTheSameBytesInMemoryAndInAFile) {
  Stream stream, from_file;
  ASSERT_EQ(__rudLoadStreamM(stream.handle(), kImage.data()), 0);
  EXPECT_EQ(stream.image(), kImage);

  // The name runs on past the length passed, so a callee that looked for the terminator would use
  // another file, and read_file would miss it.
  const std::string unterminated = path + "and more";
  ASSERT_EQ(__rudSaveStreamF(stream, unterminated.data(), path.size()), 0);
  EXPECT_EQ(read_file(), kImage);
  ASSERT_EQ(__rudLoadStreamF(from_file.handle(), unterminated.data(), path.size()), 0);
  EXPECT_EQ(from_file.image(), kImage);

  // Saving to memory writes just the low halves of the words at bytes 4 and 12, 20 and 1 here; the
  // filling survives in the upper halves.
  Image soiled(kImage.size(), 0xEE);
  __rudSaveStreamM(stream, soiled.data());
  EXPECT_EQ(soiled, with_word(with_word(kImage, 4, 0xEEEE0014), 12, 0xEEEE0001));
}

TEST_F(SavedStream, OlderVersionsLoad) {
  // The first image keeps the state size, 8, in the upper half of its second word and has a header
  // of four words. The second also lacks the chunk's entry id, which must come back as zeros.
  const Image images[] = {
      bytes_of({0x474E5201, 8 << 16, 1, QOX_BRNG_MCG31, 7, 1132489760, 20, 0, 0, 0, 0, 4, 0xABCD}),
      bytes_of({0x474E5200, 8 << 16, 1, QOX_BRNG_MCG31, 7, 1132489760, 20, 4, 0xABCD}),
  };
  for (const Image& image : images) {
    Stream stream;
    ASSERT_EQ(__rudLoadStreamM(stream.handle(), image.data()), 0);
    EXPECT_EQ(stream.image(), kImage);
  }
  // With the version after the letters, only a stream without chunks can be read.
  const Image version_last = with_word(images[0], 0, 0x01474E52);
  EXPECT_EQ(file_status(version_last), -1103);
  // With the chunk count at byte 8 set to 0, the bytes of the chunk still in the file do no harm.
  EXPECT_EQ(file_status(with_word(version_last, 8, 0)), 0);
}

TEST_F(SavedStream, BadHeadersAreRefused) {
  const struct {
    size_t offset;
    uint32_t word;
    int status;
  } cases[] = {{0, 0x474E5203, -1111}, {0, 0x03474E52, -1111},         {0, 0x474E5302, -1110}, {4, 19, -1110},
               {8, 12, -1110},         {16, QOX_BRNG_WH + 300, -1110}, {16, 0x80000000, -1110}};
  // A file load tells an unknown version, -1111, from other bad headers, -1110; a memory load
  // gives -1200 for both.
  for (const auto& [offset, word, status] : cases) {
    EXPECT_EQ(file_status(with_word(kImage, offset, word)), status) << offset;
    EXPECT_EQ(memory_status(with_word(kImage, offset, word)), -1200) << offset;
  }
  // The header size is held to a minimum rather than to exactly 20: 24 loads, while 19 above does
  // not.
  EXPECT_EQ(file_status(with_word(kImage, 4, 24)), 0);
}

TEST_F(SavedStream, ShortFilesAreRefused) {
  for (size_t size = 0; size < kImage.size(); ++size)
    EXPECT_EQ(file_status(Image(kImage.begin(), kImage.begin() + size)), -1103) << size;
  // The sizes are one byte more than the four present, the largest signed value, and one that is
  // -1 when read as signed.
  for (const uint32_t size : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    EXPECT_EQ(file_status(with_word(kImage, kChunkSizeOffset, size)), -1103);
}

TEST_F(SavedStream, StatesThatWouldIndexOutOfRangeAreRefused) {
  const struct {
    int id;
    size_t word;  // of the state
    uint32_t last_good, bad;
  } cases[] = {
      {QOX_BRNG_R250, 250, 249, 250},
      {1, 251, 249, 250},
      {QOX_BRNG_MT19937, 624, 624, 625},
      {QOX_BRNG_MT19937, 624, 0, ~0u},
      {QOX_BRNG_MT2203 + 5, 69, 69, 70},
      {QOX_BRNG_SFMT19937, 624, 624, 628},
      {QOX_BRNG_SFMT19937, 624, 4, 6},
      {QOX_BRNG_SFMT19937, 628, 0, 1},
      {QOX_BRNG_SFMT19937, 628, 0, ~0u},
      {QOX_BRNG_SFMT19937, 629, 3, 4},
      {QOX_BRNG_ARS5, 8, 4, 5},
      {QOX_BRNG_PHILOX4X32X10, 6, 3, 4},
      {QOX_BRNG_SOBOL, 1, 40, 41},
      {277, 1, 1, 0},
      {QOX_BRNG_SOBOL, 2, 2, 3},
      {QOX_BRNG_SOBOL, 3, 2, 3},
      {QOX_BRNG_NIEDERREITER, 1, 318, 319},
      {278, 3, 2, 3},
  };
  for (const auto& [id, word, last_good, bad] : cases) {
    if (id == QOX_BRNG_ARS5 && !__rudCPUisAES()) continue;
    SCOPED_TRACE(testing::Message() << std::hex << id << ", word " << std::dec << word);
    const Image image = Stream(id, {3}).image();
    const size_t offset = kImageHeaderBytes + 4 * word;
    EXPECT_EQ(file_status(with_word(image, offset, bad)), -1110);
    EXPECT_EQ(memory_status(with_word(image, offset, bad)), -1200);
    Stream stream;
    ASSERT_EQ(__rudLoadStreamM(stream.handle(), with_word(image, offset, last_good).data()), 0);
    // Drawing words makes the generator use the accepted index; 700 is more than the 624 words of
    // the longest state index tested for the Mersenne twisters, so they must also refill.
    stream.words(700);
  }
}

TEST_F(SavedStream, AbstractStreamsAreNeitherSavedNorLoaded) {
  uint32_t buffer[1];
  Stream stream;
  ASSERT_EQ(__rudiNewAbstractStream(stream.handle(), 1, buffer, [](auto...) { return 1; }), 0);
  EXPECT_EQ(__rudSaveStreamM(stream, nullptr), -1000);
  EXPECT_EQ(__rudSaveStreamF(stream, path.c_str(), -1), -1000);
  // The refusal has to come before the file is opened, or an empty one would be left behind.
  EXPECT_FALSE(std::filesystem::exists(path));

  Words forged = {0x474E5202, 20, 32, 0, QOX_BRNG_IABSTRACT};
  append(forged, stream.state());
  EXPECT_EQ(file_status(bytes_of(forged)), -1110);
  EXPECT_EQ(memory_status(bytes_of(forged)), -1200);
}

TEST_F(SavedStream, FileAndMemoryFailuresAreReported) {
  EXPECT_EQ(checked_load([&](auto handle) { return __rudLoadStreamF(handle, "x", 0); }), -1101);
  EXPECT_EQ(__rudSaveStreamF(Stream(QOX_BRNG_MCG31), "", -1), -1101);
  EXPECT_EQ(__rudSaveStreamF(Stream(QOX_BRNG_MCG31), "/dev/full", -1), -1100);  // found on flushing
  // A larger state may hit the full device before the final flush, so just the sign of the status
  // is checked.
  EXPECT_LT(__rudSaveStreamF(Stream(QOX_BRNG_NIEDERREITER), "/dev/full", -1), 0);

  write_file(kImage);
  fail_each_allocation(-4, [&] {
    Stream stream;
    const int status = __rudLoadStreamF(stream.handle(), path.data(), path.size());
    EXPECT_EQ(stream == nullptr, status < 0);
    return status;
  });
}

}  // namespace
}  // namespace qox::test
