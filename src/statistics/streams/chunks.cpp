/*
 * Manages the linked list of data chunks that hang on a stream. A node enters at the head through
 * link_chunk, where share_data settles which data it uses, and leaves through unlink_chunk, which
 * frees data only if it is not shared. Copying walks the source from its head and pushes each node
 * in turn, so the copy's list runs in the opposite order.
 */
#include "statistics/streams/chunks.hpp"

#include <limits>

#include "common/core_services.hpp"
#include "statistics/streams/shared_data.hpp"

namespace qox::rng {
namespace {

// Puts a node like `chunk` at the head of the list. On failure the data stays the caller's.
int link_chunk(RudStreamState* stream, const Chunk& chunk, Match match) {
  auto* node = static_cast<Chunk*>(allocate(sizeof(Chunk)));
  if (!node) return QOX_RNG_ERROR_NO_MEMORY;
  *node = chunk;
  // This may point the node at data already held under the same entry id, so afterwards node->data
  // can differ from chunk.data.
  share_data(*node, match);
  node->next = stream->chunks;
  stream->chunks = node;
  return QOX_RNG_OK;
}

// The same for data that is ours: it is freed unless the new node ends up using it.
int link_owned_chunk(RudStreamState* stream, const Chunk& chunk, Match match) {
  const int status = link_chunk(stream, chunk, match);
  // The status is tested first: after a failure the head is an older node or null, and must not be
  // read as the new one.
  if (status < 0 || stream->chunks->data != chunk.data) deallocate(chunk.data);
  return status;
}

int link_copy(RudStreamState* stream, const Chunk& original) {
  // Shared data gains another node but no second block; private data is duplicated below.
  if (is_shared(original.entry_id)) return link_chunk(stream, original, Match::kEntryId);
  Chunk copy = original;
  copy.data = allocate(copy.size);
  if (!copy.data) return QOX_RNG_ERROR_NO_MEMORY;
  qox_serv_memcpy_s(copy.data, copy.size, original.data, original.size);
  return link_owned_chunk(stream, copy, Match::kEntryId);
}

// Takes out and frees the node that `link` points to.
void unlink_chunk(RudChunk*& link) {
  // `link` is the head pointer or a node's `next` field, so both cases are spliced alike. The next
  // pointer must be read before the node is freed.
  RudChunk* chunk = link;
  link = chunk->next;
  if (!drop_shared_data(chunk->entry_id)) deallocate(chunk->data);
  deallocate(chunk);
}

bool is_written_by_library(uint32_t id) {
  return (id >= kFloatGaussianChunk && id <= kFloatGammaChunk) || id == kNiederreiterChunk ||
         id == kSobolVectorChunk;
}

}  // namespace

void* add_zeroed_chunk(RudStreamState* stream, uint32_t id, size_t size, Sharing sharing) {
  // A size of 2^31 is refused and 2^31 - 1 passes, so the narrowing to uint32_t below loses
  // nothing.
  if (size > std::numeric_limits<int32_t>::max()) return nullptr;
  void* data = allocate_zeroed(size);
  if (!data) return nullptr;
  Chunk chunk{{id, static_cast<uint32_t>(size), data, nullptr, {}}, false};
  if (sharing == Sharing::kSharedWithCopies) __rudGenerateNewGlobalRODataTableEntryId(chunk.entry_id, data);
  return link_owned_chunk(stream, chunk, Match::kEntryId) == QOX_RNG_OK ? data : nullptr;
}

// Keeps the `kept` nodes with this id nearest the head, the newest ones. With three of them and
// kept = 1, the first is passed over and the other two go. After a removal `link` already points
// to the next node, so it is not advanced.
void delete_chunks_after(RudStreamState* stream, uint32_t id, int kept) {
  for (RudChunk** link = &stream->chunks; *link;) {
    if ((*link)->id == id && kept-- <= 0) {
      unlink_chunk(*link);
    } else {
      link = &(*link)->next;
    }
  }
}

// An image can claim any entry id, so the claim alone must not reach another stream's data.
int add_loaded_chunk(RudStreamState* stream, RudChunk loaded) {
  if (is_written_by_library(loaded.id)) make_private(loaded);
  // This takes over the loaded data even on failure, so the caller must not free it.
  return link_owned_chunk(stream, {loaded, true}, Match::kEntryIdAndContent);
}

}  // namespace qox::rng

using namespace qox::rng;

int __rudAddChunk(RudStreamState* stream, uint32_t id, const uint64_t* entry_id, void* data, uint32_t size) {
  Chunk chunk{{id, size, data, nullptr, {}}, false};
  if (entry_id) {
    chunk.entry_id[0] = entry_id[0];
    chunk.entry_id[1] = entry_id[1];
  }
  return link_chunk(stream, chunk, Match::kEntryId);
}

void* __rudSearchChunk(const RudStreamState* stream, uint32_t id) {
  const Chunk* chunk = find_chunk(stream, id);
  return chunk ? chunk->data : nullptr;
}

int __rudGetNumChunks(const RudStreamState* stream) {
  int count = 0;
  for (const RudChunk* chunk = stream->chunks; chunk; chunk = chunk->next) ++count;
  return count;
}

void __rudDeleteChunksById(RudStreamState* stream, uint32_t id) { delete_chunks_after(stream, id, 0); }

void __rudDeleteChunks(RudStreamState* stream) {
  while (stream->chunks) unlink_chunk(stream->chunks);
}

// `destination` must not still point to the source's nodes, since a failure deletes its whole
// list, including chunks it had before the call.
int __rudCopyChunks(RudStreamState* destination, const RudStreamState* source) {
  for (const RudChunk* chunk = source->chunks; chunk; chunk = chunk->next) {
    if (const int status = link_copy(destination, *static_cast<const Chunk*>(chunk)); status < 0) {
      __rudDeleteChunks(destination);
      return status;
    }
  }
  return QOX_RNG_OK;
}
