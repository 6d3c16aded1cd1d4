// The stream record of a quasi-random generator, and its way into the registry.
//
// A Construction has
//   kRecordDimensions     the most dimensions that fit the record, all of which are built in
//   seed(record, words)   the set-up
//   user_chunks(stream)   the chunks that hold the arrays instead, if the stream has them
//   kChunkIds             their ids
// and those chunks have
//   fits(d)               whether their sizes are right for d dimensions
//   sequence(position)    the view of their arrays
#pragma once

#include <optional>
#include <utility>

#include "statistics/quasi_random/sequence.hpp"
#include "statistics/streams/chunks.hpp"
#include "statistics/streams/generator.hpp"

namespace qox::rng {

// Seed words that are a user block: the dimension, 1, an option, and what the option reads.
inline constexpr size_t kUserBlockHead = 3;

enum UserOption : uint32_t {
  kNoUserBlock = 0,
  kUserPolynomials = 1,
  kUserInitialValues = 2,
  kUserPolynomialsAndValues = 3,
  kUserDirections = 4,
  kUserAllDimensions = 11,
};

inline uint32_t user_option(Seed words) {
  const bool is_block = words.size() >= kUserBlockHead && static_cast<int32_t>(words[0]) > 0 && words[1] == 1;
  return is_block ? words[2] : kNoUserBlock;
}

// Row k of a block with option kUserDirections.
inline Directions given_directions(Seed words, size_t k) {
  Directions directions;
  std::copy_n(&words[kUserBlockHead + kDigits * k], kDigits, directions.begin());
  return directions;
}

template <class Construction>
struct QuasiRandom {
  static constexpr uint32_t kDimensions = Construction::kRecordDimensions;
  static constexpr size_t kRowStride = kDigits + 1;
  static constexpr size_t kPlaneWidth = plane_width_for(kDimensions);

  RudStreamState header;
  Position position;
  alignas(64) uint32_t point[kDimensions];
  alignas(64) uint32_t rows[kDimensions * kRowStride];
  alignas(64) uint32_t planes[kDigits * kPlaneWidth];

  Sequence own_sequence() { return {position, point, rows, kRowStride, planes, kPlaneWidth}; }

  // A dimension that is not built in counts as 1.
  static uint32_t builtin_dimension(Seed words) {
    const uint32_t wanted = word_or(words, 0, 1);
    return wanted >= 1 && wanted <= kDimensions ? wanted : 1;
  }

  // Not so after a failed set-up or copy, or with a doctored image. Index 0 marks a set-up that has not
  // finished: a new record holds it, and no stream that ran ever does, since point 0 is never delivered and
  // nothing steps past the last index. Such a stream may have its dimension, and arrays not yet filled.
  bool is_sound() const {
    const auto [index, dimension, selected, owed] = position;
    if (index == 0 || owed >= dimension || (selected != kAllComponents && selected >= dimension))
      return false;
    const auto chunks = Construction::user_chunks(&header);
    return chunks ? chunks->fits(dimension) : dimension <= kDimensions;
  }

  int seed(Seed words) { return Construction::seed(*this, words); }

  // A copy whose chunks could not be copied has none. Where the source ran on arrays in its chunks, the
  // record's own were never filled, though its dimension may well fit them: the copy is then left as a
  // set-up that stopped, which refuses to run or to be saved. The rest of its state stays as copied.
  void stop_copy_without_chunks(const RudStreamState* source) {
    if (Construction::user_chunks(source)) position.index = 0;
  }

  // A stream seeded again must run as a new one would, so a set-up that succeeds drops the chunks of the one
  // before. Those that it made itself come first on the list: it keeps `kept` of each id.
  void drop_earlier_chunks(int kept) {
    for (const uint32_t id : Construction::kChunkIds) delete_chunks_after(&header, id, kept);
  }

  int leapfrog(uint32_t component, int streams) {
    if (!is_sound()) return QOX_RNG_ERROR_BAD_ARGUMENT;
    return streams == QOX_RNG_LEAPFROG_COMPONENT ? sequence().select(component) : QOX_RNG_ERROR_NO_LEAPFROG;
  }

  int skip(uint64_t count) { return is_sound() ? sequence().skip(count) : QOX_RNG_ERROR_BAD_ARGUMENT; }

  int words(int n, uint32_t* r) { return uniform(n, r); }

  // The current point may lie in a chunk, which a copy of the record would not hold.
  Position mark() const { return position; }
  void go_back(Position earlier) { sequence().go_back(earlier); }

  template <class T>
  static std::array<T, 4> extreme_numbers(T a, T b) {
    return Sequence::extreme_numbers(a, b);
  }
  template <class T>
  static T smallest_step(T a, T b) {
    return Sequence::smallest_step(a, b);
  }

  // The limit takes each value for a step of the index, which it is once a component is selected.
  int uniform(int n, auto* r, auto... bounds) {
    if (!is_sound()) return QOX_RNG_ERROR_BAD_ARGUMENT;
    if (!std::in_range<uint32_t>(int64_t{position.index} + n)) return QOX_RNG_ERROR_SEQUENCE_EXHAUSTED;
    if (n > 0) sequence().generate(n, r, bounds...);
    return QOX_RNG_OK;
  }

 private:
  Sequence sequence() {
    const auto chunks = Construction::user_chunks(&header);
    return chunks ? chunks->sequence(position) : own_sequence();
  }
};

// Unlike the other generators, these two refuse a skip whose count is announced as no words.
template <class Construction>
int init_stream(int method, QuasiRandom<Construction>& generator, int n, const uint32_t* params) {
  if (method == QOX_RNG_INIT_SKIP_AHEAD && n <= 0) return QOX_RNG_ERROR_NO_SKIP_AHEAD;
  return dispatch_method(method, generator, n, params);
}

}  // namespace qox::rng
