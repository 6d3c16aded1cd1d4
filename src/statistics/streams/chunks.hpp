// The library's own view of the chunks on a stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qox/random.h>

namespace qox::rng {

// The ids are stored in saved streams.
enum ChunkId : uint32_t {
  kFloatGaussianChunk = 1,
  kDoubleGaussianChunk = 2,
  kPoissonChunk = 3,
  kNegativeBinomialChunk = 4,
  kBinomialChunk = 5,
  kHypergeometricChunk = 6,
  kDoubleGammaChunk = 7,
  kFloatGammaChunk = 8,
  kSobolDirectionsChunk = 9,
  kNiederreiterChunk = 10,
  kSobolVectorChunk = 13,
};

// Every node of a stream's list is one of these.
struct Chunk : RudChunk {
  // The data came from a saved stream, so neither its size nor its content can be trusted. Copies
  // of the stream keep the mark; whoever rebuilds the data may clear it.
  bool from_image;
};

// The first chunk with this id, or null.
inline Chunk* find_chunk(const RudStreamState* stream, uint32_t id) {
  RudChunk* chunk = stream->chunks;
  while (chunk && chunk->id != id) chunk = chunk->next;
  return static_cast<Chunk*>(chunk);
}

enum class Sharing { kPrivate, kSharedWithCopies };

// Hangs `size` new bytes, all zero, on the stream and returns them. Returns null, with nothing
// changed, if memory runs out or the size is beyond what a saved stream can hold.
void* add_zeroed_chunk(RudStreamState* stream, uint32_t id, size_t size, Sharing sharing = Sharing::kPrivate);

// Deletes the chunks with this id, except the first `kept` of them.
void delete_chunks_after(RudStreamState* stream, uint32_t id, int kept);

// Hangs a chunk read from a saved stream. Its data is taken over whatever the outcome.
int add_loaded_chunk(RudStreamState* stream, RudChunk loaded);

}  // namespace qox::rng
