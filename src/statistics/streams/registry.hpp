// From a generator id to the row that describes the generator.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qox/random.h>

namespace qox::rng {

inline constexpr int kMemberBits = 20;  // the low bits of an id number the members of a family
inline constexpr uint32_t kFirstCurrentId = 1 << kMemberBits;

// The older numbering, which also indexes __RegBrngs. It begins with the first four current rows.
inline constexpr uint32_t kOldWhId = 4;
inline constexpr uint32_t kOldSobolId = kOldWhId + QOX_RNG_WH_MEMBERS;
inline constexpr uint32_t kOldNiederreiterId = kOldSobolId + 1;

constexpr uint32_t id_of_row(int row) { return static_cast<uint32_t>(row + 1) << kMemberBits; }

struct GeneratorPlace {
  RudBrngProperties* table;
  int row;
  int member;
};

// Any id has a place; only a valid one may be looked up there.
inline GeneratorPlace place_of(uint32_t id) {
  const int number = static_cast<int>(id);
  if (number >= static_cast<int>(kFirstCurrentId))
    return {__RegBrngsNew, (number >> kMemberBits) - 1, static_cast<int>(id % kFirstCurrentId)};
  if (id - kOldWhId < QOX_RNG_WH_MEMBERS) return {__RegBrngs, kOldWhId, static_cast<int>(id - kOldWhId)};
  return {__RegBrngs, number, 0};
}

inline bool is_valid_id(uint32_t id) {
  const auto [table, row, member] = place_of(id);
  return __rudIsBrngValid(table, row, member) == QOX_RNG_OK;
}

inline const RudBrngProperties& properties_of(uint32_t id) {
  const GeneratorPlace place = place_of(id);
  return place.table[place.row];
}

// The current id of the first member of a valid id's family: a RudBrngId, unless registered.
inline uint32_t family_of(uint32_t id) {
  if (id == kOldSobolId) return QOX_BRNG_SOBOL;
  if (id == kOldNiederreiterId) return QOX_BRNG_NIEDERREITER;
  return id_of_row(place_of(id).row);
}

// The current id of a valid id's generator, member included, so that the two numberings compare equal.
inline uint32_t current_id_of(uint32_t id) {
  return family_of(id) + static_cast<uint32_t>(place_of(id).member);
}

constexpr bool is_abstract_id(uint32_t id) {
  return id == QOX_BRNG_IABSTRACT || id == QOX_BRNG_DABSTRACT || id == QOX_BRNG_SABSTRACT;
}

// The bytes of a stream record that belong to its generator.
inline size_t state_bytes(uint32_t id) {
  return static_cast<size_t>(properties_of(id).StateSize) - sizeof(RudStreamState);
}

}  // namespace qox::rng
