// The process-wide, reference-counted table of read-only chunk data.
#pragma once

#include <qox/random.h>

namespace qox::rng {

// What must agree before a chunk may use the data of an entry that exists already.
enum class Match { kEntryId, kEntryIdAndContent };

// Gives the chunk a reference to the entry of its id, which is made from the chunk's data if there
// is none. Where that is not possible the id is cleared, so a chunk with an id always holds one.
void share_data(RudChunk& chunk, Match match);

// Drops one reference; false if the id is not in the table.
bool drop_shared_data(const uint64_t* entry_id);

inline bool is_shared(const uint64_t* entry_id) {
  RudGlobRODataEntry* entry = nullptr;
  return __rudFindGlobRODataTableEntry(&entry, entry_id) == QOX_RNG_OK;
}

inline void make_private(RudChunk& chunk) { chunk.entry_id[0] = chunk.entry_id[1] = 0; }

}  // namespace qox::rng
