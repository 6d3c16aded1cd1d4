// Reading a saved stream, which is input from outside and trusted in nothing.
#include <cstdio>
#include <cstring>

#include "common/core_services.hpp"
#include "statistics/streams/chunks.hpp"
#include "statistics/streams/image_format.hpp"
#include "statistics/streams/registry.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/stream.hpp"
#include "statistics/streams/stream_file.hpp"

namespace qox::rng {
namespace {

// Counts down the bytes left in the file, so that a chunk's claimed size can be refused before
// memory is allocated for it. If seeking fails, the count starts at SIZE_MAX, too high to refuse a
// real size.
class FileSource {
 public:
  static constexpr int kBadFormat = QOX_RNG_ERROR_FILE_FORMAT;
  static constexpr int kBadVersion = QOX_RNG_ERROR_FILE_VERSION;

  explicit FileSource(std::FILE* file) : file_(file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return;
    unread_ = static_cast<size_t>(std::ftell(file));
    std::rewind(file);
  }

  bool may_hold(size_t count) const { return count <= unread_; }

  bool read(void* bytes, size_t count) {
    unread_ -= count;
    return std::fread(bytes, 1, count, file_) == count;
  }

 private:
  std::FILE* file_;
  size_t unread_ = SIZE_MAX;  // the length of a pipe is not known
};

// Reads through a moving pointer. No length comes with it, so the caller must supply a complete
// image; a wrong version and a wrong format give the same status.
struct MemorySource {
  static constexpr int kBadFormat = QOX_RNG_ERROR_MEMORY_FORMAT;
  static constexpr int kBadVersion = QOX_RNG_ERROR_MEMORY_FORMAT;

  const std::byte* next;

  bool may_hold(size_t) const { return true; }

  bool read(void* bytes, size_t count) {
    std::memcpy(bytes, next, count);
    next += count;
    return true;
  }
};

// The fold reads from left to right and stops at the first failure, so the order of the arguments
// is the order of the bytes.
bool read_fields(auto& source, auto&... fields) { return (source.read(&fields, sizeof fields) && ...); }

// The layout goes by the first byte alone, even where the version follows the letters.
uint32_t layout_version(const ImageHeader& header) { return header.tag & 0xFF; }

// The tag is read alone because its first byte decides what follows: 16 more bytes in version 2,
// 12 in the old layout.
bool read_header(auto& source, ImageHeader& header) {
  if (!read_fields(source, header.tag)) return false;
  if (layout_version(header) == kImageVersion)
    return read_fields(source, header.header_bytes, header.reserved_1, header.state_bytes, header.chunk_count,
                       header.reserved_2, header.brng);
  OldImageFields old;
  if (!read_fields(source, old)) return false;
  // An old image has no header size; the current one is filled in so that check_header can judge
  // both layouts by one rule.
  header = {header.tag, sizeof header, 0, old.state_bytes, old.chunk_count, 0, old.brng};
  return true;
}

template <class Source>
int check_header(const ImageHeader& header) {
  // The bytes 02 'R' 'N' 'G' make the tag 0x474E5202, with the letters in the upper 24 bits; 'R'
  // 'N' 'G' 01 make 0x01474E52, with the version on top.
  const bool version_is_first = header.tag >> 8 == kImageLetters;
  if (!version_is_first && (header.tag & 0xFFFFFF) != kImageLetters) return Source::kBadFormat;
  const uint32_t version = version_is_first ? header.tag & 0xFF : header.tag >> 24;
  if (version > kImageVersion) return Source::kBadVersion;
  // The state of an abstract stream would name memory to read and a function to call.
  const bool is_loadable = is_valid_id(header.brng) && !is_abstract_id(header.brng) &&
                           header.state_bytes == state_bytes(header.brng) &&
                           header.header_bytes >= sizeof header;
  return is_loadable ? QOX_RNG_OK : Source::kBadFormat;
}

int check_processor(uint32_t id) {
  if (id == QOX_BRNG_NONDETERM && !__rudCPUisRDRAND()) return QOX_RNG_ERROR_NO_RDRAND;
  if (id == QOX_BRNG_ARS5 && !__rudCPUisAES()) return QOX_RNG_ERROR_NO_AES;
  return QOX_RNG_OK;
}

int read_chunk(auto& source, uint32_t version, RudStreamState* stream) {
  RudChunk chunk{};
  // In version 0 the entry id keeps the zero of the initialiser. Where the letters come first, the
  // layout version is 'R', or 82, so a chunk in such an image gives a read error.
  const bool has_size = version <= kImageVersion && read_fields(source, chunk.id) &&
                        (version == 0 || read_fields(source, chunk.entry_id)) &&
                        read_fields(source, chunk.size);
  if (!has_size || !source.may_hold(chunk.size)) return QOX_RNG_ERROR_FILE_READ;
  chunk.data = allocate(chunk.size);
  if (!chunk.data) return QOX_RNG_ERROR_NO_MEMORY;
  // The block is freed here only if its read fails; once filled, it is handed to add_loaded_chunk.
  if (source.read(chunk.data, chunk.size)) return add_loaded_chunk(stream, chunk);
  deallocate(chunk.data);
  return QOX_RNG_ERROR_FILE_READ;
}

// A failure may leave a partly built stream in the handle.
template <class Source>
int read_image(Source source, RudStreamState** stream) {
  ImageHeader header;
  if (!read_header(source, header)) return QOX_RNG_ERROR_FILE_READ;
  // The header is judged first, because allocation goes by its generator id and the next read by
  // its state size, which must equal the generator's own.
  if (const int status = check_header<Source>(header); status < 0) return status;
  if (const int status = allocate_stream(stream, header.brng); status < 0) return status;
  if (!source.read(state_of(*stream), header.state_bytes)) return QOX_RNG_ERROR_FILE_READ;
  if (const int status = check_processor(header.brng); status < 0) return status;
  for (int i = 0; i < header.chunk_count; ++i)
    if (const int status = read_chunk(source, layout_version(header), *stream); status < 0) return status;
  return is_sound_state(*stream) ? QOX_RNG_OK : Source::kBadFormat;
}

// The handle is still null if the failure came before allocation, as when the header was rejected,
// and then there is nothing to delete.
int delete_on_failure(int status, RudStreamState** stream) {
  if (status < 0 && *stream) __rudDeleteStream(stream);
  return status;
}

}  // namespace

// Ids that share a family share a check. A generator without a case here passes with any state.
bool is_sound_state(const RudStreamState* stream) {
  switch (family_of(stream->brng)) {
    case QOX_BRNG_R250: return r250_is_sound(stream);
    case QOX_BRNG_SOBOL: return sobol_is_sound(stream);
    case QOX_BRNG_NIEDERREITER: return niederreiter_is_sound(stream);
    case QOX_BRNG_MT19937: return mt19937_is_sound(stream);
    case QOX_BRNG_MT2203: return mt2203_is_sound(stream);
    case QOX_BRNG_SFMT19937: return sfmt19937_is_sound(stream);
    case QOX_BRNG_ARS5: return ars5_is_sound(stream);
    case QOX_BRNG_PHILOX4X32X10: return philox_is_sound(stream);
    default: return true;
  }
}

}  // namespace qox::rng

using namespace qox::rng;

// The handle is cleared first, since delete_on_failure takes a non-null one for a stream to
// delete.
int __rudLoadStreamF(RudStreamState** stream, const char* name, int name_length) {
  *stream = nullptr;
  const auto read = [&](std::FILE* file) { return read_image(FileSource(file), stream); };
  return delete_on_failure(with_file(name, name_length, "rb", read), stream);
}

int __rudLoadStreamM(RudStreamState** stream, const void* memory) {
  *stream = nullptr;
  const MemorySource source{static_cast<const std::byte*>(memory)};
  return delete_on_failure(read_image(source, stream), stream);
}
