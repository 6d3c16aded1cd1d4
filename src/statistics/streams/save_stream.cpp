#include <cstdio>
#include <cstring>

#include "statistics/streams/image_format.hpp"
#include "statistics/streams/registry.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/stream.hpp"
#include "statistics/streams/stream_file.hpp"

namespace qox::rng {
namespace {

struct FileSink {
  std::FILE* file;

  bool write(const void* bytes, size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
  }
  bool write_reserved(uint16_t field) { return write(&field, sizeof field); }
};

struct MemorySink {
  std::byte* next;

  bool write(const void* bytes, size_t count) {
    if (count != 0) std::memcpy(next, bytes, count);
    next += count;
    return true;
  }
  // The caller's bytes stay as they are.
  bool write_reserved(uint16_t field) {
    next += sizeof field;
    return true;
  }
};

ImageHeader header_of(const RudStreamState* stream) {
  return {.tag = kImageTag,
          .header_bytes = sizeof(ImageHeader),
          .reserved_1 = 0,
          .state_bytes = static_cast<uint32_t>(state_bytes(stream->brng)),
          .chunk_count = static_cast<uint16_t>(__rudGetNumChunks(stream)),
          .reserved_2 = 0,
          .brng = stream->brng};
}

template <class Sink>
int write_image(const RudStreamState* stream, Sink sink) {
  const auto put = [&](const auto&... fields) { return (sink.write(&fields, sizeof fields) && ...); };
  const ImageHeader header = header_of(stream);
  bool written = put(header.tag, header.header_bytes) && sink.write_reserved(header.reserved_1) &&
                 put(header.state_bytes, header.chunk_count) && sink.write_reserved(header.reserved_2) &&
                 put(header.brng) && sink.write(state_of(stream), header.state_bytes);
  for (const RudChunk* chunk = stream->chunks; written && chunk; chunk = chunk->next)
    written = put(chunk->id, chunk->entry_id, chunk->size) && sink.write(chunk->data, chunk->size);
  return written ? QOX_RNG_OK : QOX_RNG_ERROR_FILE_WRITE;
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

// An abstract stream consists of addresses, which mean nothing outside its process. A stream that cannot
// run, such as a quasi-random one whose set-up stopped, would give an image that no load takes: it is not
// saved, and gives what it gives to a request for numbers.

int __rudSaveStreamF(const RudStreamState* stream, const char* name, int name_length) {
  if (is_abstract_id(stream->brng)) return QOX_RNG_ERROR_INVALID_GENERATOR;
  if (!is_sound_state(stream)) return QOX_RNG_ERROR_BAD_ARGUMENT;
  return with_file(name, name_length, "wb",
                   [&](std::FILE* file) { return write_image(stream, FileSink{file}); });
}

int __rudSaveStreamM(const RudStreamState* stream, void* memory) {
  if (is_abstract_id(stream->brng)) return QOX_RNG_ERROR_INVALID_GENERATOR;
  if (!is_sound_state(stream)) return QOX_RNG_ERROR_BAD_ARGUMENT;
  return write_image(stream, MemorySink{static_cast<std::byte*>(memory)});
}

int __rudGetStreamSize(const RudStreamState* stream) {
  size_t size = sizeof(ImageHeader) + state_bytes(stream->brng);
  for (const RudChunk* chunk = stream->chunks; chunk; chunk = chunk->next)
    size += kChunkRecordBytes + chunk->size;
  return static_cast<int>(size);
}
