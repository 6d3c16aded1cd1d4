// The bytes of a saved stream, alike in a file and in memory: a header, the generator's state,
// then for each chunk its id, its entry id (from version 1 on), its size and its data. All numbers
// are little-endian. Version 2 is written; 0 and 1 are still read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qox::rng {

inline constexpr uint32_t kImageLetters = 'R' | 'N' << 8 | 'G' << 16;
inline constexpr uint32_t kImageVersion = 2;

// The version byte comes before the letters, or in some old images after them.
inline constexpr uint32_t kImageTag = kImageLetters << 8 | kImageVersion;

struct ImageHeader {
  uint32_t tag;
  uint16_t header_bytes;
  uint16_t reserved_1;
  uint32_t state_bytes;
  uint16_t chunk_count;
  uint16_t reserved_2;
  uint32_t brng;
};
static_assert(sizeof(ImageHeader) == 20);

// What follows any tag whose first byte is not 2.
struct OldImageFields {
  uint16_t unused_1;
  uint16_t state_bytes;
  uint16_t chunk_count;
  uint16_t unused_2;
  uint32_t brng;
};
static_assert(sizeof(OldImageFields) == 12);

inline constexpr size_t kChunkRecordBytes = 24;  // without the data

}  // namespace qox::rng
