// What a distribution keeps on its stream between calls. The records are saved with the stream, so their
// layouts are a storage format. A value-initialised record means that nothing is kept yet.
#pragma once

#include <cstring>
#include <new>

#include "statistics/streams/chunks.hpp"

namespace qox::rng {

// The record in the stream's chunk `id`, made anew if there is none of that size. Null if memory runs out.
template <class Record>
Record* kept_record(RudStreamState* stream, ChunkId id, size_t size = sizeof(Record)) {
  if (const Chunk* chunk = find_chunk(stream, id)) {
    if (chunk->size == size) return static_cast<Record*>(chunk->data);
    __rudDeleteChunksById(stream, id);
  }
  void* data = add_zeroed_chunk(stream, id, size);
  return data ? new (data) Record() : nullptr;
}

// The same for a set-up. One that came from a saved stream could send a search astray or never accept a
// candidate, so it is blanked; building it again gives the same variates.
template <class Record>
Record* kept_setup(RudStreamState* stream, ChunkId id, size_t size = sizeof(Record)) {
  if (Chunk* chunk = find_chunk(stream, id); chunk && chunk->from_image && chunk->size == size) {
    new (std::memset(chunk->data, 0, size)) Record();
    chunk->from_image = false;
  }
  return kept_record<Record>(stream, id, size);
}

}  // namespace qox::rng
