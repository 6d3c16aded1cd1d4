#include "statistics/streams/shared_data.hpp"

#include <atomic>
#include <cstring>
#include <span>

#include "common/core_services.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kTableEntries = 128;
constexpr uint32_t kEntriesForChunks = kTableEntries - 1;  // the last is only given on request

constinit RudGlobRODataEntry entries[kTableEntries] = {};  // those in use come first
constinit uint32_t entry_count = 0;
constinit std::atomic<bool> table_is_locked = false;

bool is_key(const uint64_t* entry_id) { return entry_id && (entry_id[0] | entry_id[1]) != 0; }

// The only way to the table: the lock is held for as long as this object lives.
class LockedTable {
 public:
  LockedTable() {
    while (table_is_locked.exchange(true, std::memory_order_acquire)) __builtin_ia32_pause();
  }
  ~LockedTable() { table_is_locked.store(false, std::memory_order_release); }
  LockedTable(const LockedTable&) = delete;
  LockedTable& operator=(const LockedTable&) = delete;

  uint32_t size() const { return entry_count; }

  RudGlobRODataEntry* find(const uint64_t* entry_id) const {
    for (RudGlobRODataEntry& entry : std::span(entries, entry_count))
      if (entry.entry_id[0] == entry_id[0] && entry.entry_id[1] == entry_id[1]) return &entry;
    return nullptr;
  }

  RudGlobRODataEntry* append(const uint64_t* entry_id, void* data, uint32_t size) {
    entries[entry_count] = {{entry_id[0], entry_id[1]}, 1, size, data};
    return &entries[entry_count++];
  }

  void remove(RudGlobRODataEntry& entry) { entry = entries[--entry_count]; }
};

void refer_to(RudGlobRODataEntry& entry, RudChunk& chunk) {
  ++entry.references;
  chunk.data = entry.data;
}

bool has_same_content(const RudGlobRODataEntry& entry, const RudChunk& chunk) {
  return entry.size == chunk.size && entry.data && std::memcmp(entry.data, chunk.data, chunk.size) == 0;
}

}  // namespace

void share_data(RudChunk& chunk, Match match) {
  if (!is_key(chunk.entry_id)) return;
  LockedTable table;
  RudGlobRODataEntry* entry = table.find(chunk.entry_id);
  if (entry && (match == Match::kEntryId || has_same_content(*entry, chunk))) {
    refer_to(*entry, chunk);
  } else if (!entry && table.size() < kEntriesForChunks) {
    table.append(chunk.entry_id, chunk.data, chunk.size);
  } else {
    make_private(chunk);
  }
}

bool drop_shared_data(const uint64_t* entry_id) {
  if (!is_key(entry_id)) return false;
  LockedTable table;
  RudGlobRODataEntry* entry = table.find(entry_id);
  if (entry && --entry->references == 0) {
    deallocate(entry->data);
    table.remove(*entry);
  }
  return entry != nullptr;
}

}  // namespace qox::rng

using namespace qox::rng;

int __rudFindGlobRODataTableEntry(RudGlobRODataEntry** entry, const uint64_t* entry_id) {
  RudGlobRODataEntry* found = is_key(entry_id) ? LockedTable().find(entry_id) : nullptr;
  if (!found) return QOX_RNG_ERROR_NO_SHARED_ENTRY;
  *entry = found;
  return QOX_RNG_OK;
}

int __rudCreateGlobRODataTableEntry(RudGlobRODataEntry** entry, const uint64_t* entry_id, void* data) {
  LockedTable table;
  if (table.size() == kTableEntries) return QOX_RNG_ERROR_SHARED_TABLE_FULL;
  *entry = table.append(entry_id, data, 0);
  return QOX_RNG_OK;
}

void __rudRegisterGlobRODataReference(RudChunk* chunk, const uint64_t* entry_id) {
  if (!is_key(entry_id)) return;
  const LockedTable table;
  if (RudGlobRODataEntry* entry = table.find(entry_id)) refer_to(*entry, *chunk);
}

void __rudUnregisterGlobRODataReference(const uint64_t* entry_id) { drop_shared_data(entry_id); }

int __rudGenerateNewGlobalRODataTableEntryId(uint64_t* entry_id, const void* data) {
  entry_id[1] = reinterpret_cast<uintptr_t>(data);
  do {
    entry_id[0] = __builtin_ia32_rdtsc();
  } while (is_shared(entry_id));
  return QOX_RNG_OK;
}
