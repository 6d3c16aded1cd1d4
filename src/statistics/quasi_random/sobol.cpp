// Sobol's construction: direction numbers from a primitive polynomial and its initial values.
#include "statistics/quasi_random/record.hpp"
#include "statistics/streams/chunks.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kBuiltinDimensions = 40;

// Where the recurrences of the dimensions come from: the built-in tables, or arrays of a user block.
struct Recipe {
  const uint32_t* polynomials = uSobolIrredPoly;
  const uint32_t* user_values = nullptr;  // rows of `values_per_row` initial values
  size_t values_per_row = std::size(uSobolMInit[0]);
  uint32_t first_dimension = 1;  // before it comes van der Corput's, which has no recurrence

  // The dimensions before the first whose polynomial cannot start a recurrence from the initial values at
  // hand, or all of them.
  uint32_t usable_dimensions(uint32_t dimension) const {
    for (uint32_t k = first_dimension; k < dimension; ++k) {
      const uint32_t degree = degree_of(polynomials[k - first_dimension]);
      if (degree < 1 || degree > values_per_row) return k;
    }
    return dimension;
  }
  bool is_usable(uint32_t dimension) const { return usable_dimensions(dimension) == dimension; }

  // m(1), m(2), ... as far as they are given; van der Corput's are all 1.
  void write_initial_values(uint32_t k, uint32_t* row) const {
    if (k < first_dimension) {
      std::fill_n(row, kDigits, 1);
    } else {
      const uint32_t recurrence = k - first_dimension;
      std::copy_n(initial_values(recurrence), degree_of(polynomials[recurrence]), row);
    }
  }

  Directions operator()(uint32_t k) const {
    Directions m;
    m.fill(1);
    if (k >= first_dimension) {
      const uint32_t row = k - first_dimension;
      recur(m, polynomials[row], initial_values(row));
    }
    for (int j = 0; j < kDigits; ++j) m[j] <<= kDigits - 1 - j;
    return m;
  }

  const uint32_t* initial_values(uint32_t recurrence) const {
    return user_values ? user_values + recurrence * values_per_row : uSobolMInit[recurrence];
  }

  // m(i) = m(i - s) xor the sum of 2^(s - j) m(i - s + j) over the terms x^j below the leading x^s.
  static void recur(Directions& m, uint32_t polynomial, const uint32_t* initial) {
    const int s = degree_of(polynomial);
    std::copy_n(initial, s, m.begin());
    for (int i = s; i < kDigits; ++i) {
      m[i] = m[i - s];
      for (int j = 0; j < s; ++j)
        if (polynomial >> j & 1) m[i] ^= m[i - s + j] << (s - j);
    }
  }
};

// Reads the parts that an option announces: polynomials, then a row length and rows of initial values. Gives
// nothing if the block is too short for them.
std::optional<Recipe> read_recipe(Seed words, uint32_t option) {
  Recipe recipe;
  if (option == kUserAllDimensions) recipe.first_dimension = 0;
  const size_t rows = words[0] - recipe.first_dimension;
  Seed rest = words.subspan(kUserBlockHead);
  if (option != kUserInitialValues) {
    if (rest.size() < rows) return {};
    recipe.polynomials = rest.data();
    rest = rest.subspan(rows);
  }
  if (option != kUserPolynomials) {
    if (rest.empty() || rest.size() - 1 < rows * rest[0]) return {};
    recipe.values_per_row = rest[0];
    recipe.user_values = rest.data() + 1;
  }
  return recipe;
}

// The rows and planes, which copies of the stream share, and the current point.
struct SobolChunks {
  const Chunk* directions;
  const Chunk* point;

  // More than the rows and planes need, but saved streams are checked against it.
  static size_t direction_bytes(size_t dimension) {
    return sizeof(uint32_t) * (2 * kDigits * dimension + 128 * (16 - dimension % 16));
  }
  static size_t point_bytes(size_t dimension) { return sizeof(uint32_t) * dimension; }

  bool fits(size_t dimension) const {
    return directions->size == direction_bytes(dimension) && point->size == point_bytes(dimension);
  }

  Sequence sequence(Position& position) const {
    const size_t dimension = point->size / sizeof(uint32_t);
    auto* rows = static_cast<uint32_t*>(directions->data);
    return {position, static_cast<uint32_t*>(point->data), rows,
            kDigits,  rows + kDigits * dimension,          plane_width_for(dimension)};
  }
};

struct SobolConstruction {
  using Record = QuasiRandom<SobolConstruction>;
  static constexpr uint32_t kRecordDimensions = kBuiltinDimensions;
  static constexpr uint32_t kChunkIds[] = {kSobolDirectionsChunk, kSobolVectorChunk};

  static std::optional<SobolChunks> user_chunks(const RudStreamState* stream) {
    const SobolChunks chunks{find_chunk(stream, kSobolDirectionsChunk),
                             find_chunk(stream, kSobolVectorChunk)};
    return chunks.directions && chunks.point ? std::optional(chunks) : std::nullopt;
  }

  static int seed(Record& record, Seed words);
};

using Sobol = SobolConstruction::Record;

// The record takes its dimension first, and then the initial values of one dimension after another, until a
// polynomial that cannot work stops the set-up. The index is then 0, which keeps the stream from running,
// also one that ran before and is seeded again.
int set_up_in_record(Sobol& record, uint32_t dimension, const Recipe& recipe) {
  if (const uint32_t usable = recipe.usable_dimensions(dimension); usable < dimension) {
    record.position.index = 0;
    record.position.dimension = dimension;
    for (uint32_t k = 0; k < usable; ++k) recipe.write_initial_values(k, record.rows + k * Sobol::kRowStride);
    return QOX_RNG_ERROR_BAD_ARGUMENT;
  }
  record.drop_earlier_chunks(0);
  record.own_sequence().set_up(dimension, recipe);
  return QOX_RNG_OK;
}

// The directions are hung on the stream first. If they are refused, the stream is as it was: a new record,
// or one that ran before, which runs on. If the point is refused after them, the new directions, all zero,
// come first on the list: a stream that ran on chunks would step its old point with them, and a copy or a
// saved image, whose lists run the other way, with the old ones. Such a stream is left as a set-up that
// stopped, its index 0. One that ran on its record uses neither chunk without the other, and runs on as it
// was.
int set_up_in_chunks(Sobol& record, uint32_t dimension, auto directions_of) {
  RudStreamState* stream = &record.header;
  if (!add_zeroed_chunk(stream, kSobolDirectionsChunk, SobolChunks::direction_bytes(dimension),
                        Sharing::kSharedWithCopies))
    return QOX_RNG_ERROR_NO_MEMORY;
  if (!add_zeroed_chunk(stream, kSobolVectorChunk, SobolChunks::point_bytes(dimension))) {
    if (SobolConstruction::user_chunks(stream)) record.position.index = 0;
    return QOX_RNG_ERROR_NO_MEMORY;
  }
  record.drop_earlier_chunks(1);
  SobolConstruction::user_chunks(stream)->sequence(record.position).set_up(dimension, directions_of);
  return QOX_RNG_OK;
}

// A user block that is too short, or too wide for its option, is ignored.
int SobolConstruction::seed(Record& record, Seed words) {
  const uint32_t option = words.size() > kUserBlockHead ? user_option(words) : kNoUserBlock;
  const size_t dimension = word_or(words, 0, 1);
  if (option == kUserDirections && words.size() >= kUserBlockHead + kDigits * dimension)
    return set_up_in_chunks(record, dimension, [&](uint32_t k) { return given_directions(words, k); });

  const bool is_whole_recipe = option == kUserPolynomialsAndValues || option == kUserAllDimensions;
  const bool is_half_recipe =
      (option == kUserPolynomials || option == kUserInitialValues) && dimension <= kBuiltinDimensions;
  const auto recipe = is_whole_recipe || is_half_recipe ? read_recipe(words, option) : std::nullopt;
  if (!recipe) return set_up_in_record(record, Record::builtin_dimension(words), Recipe{});
  if (!is_whole_recipe) return set_up_in_record(record, dimension, *recipe);
  return recipe->is_usable(dimension) ? set_up_in_chunks(record, dimension, *recipe)
                                      : QOX_RNG_ERROR_BAD_ARGUMENT;
}

}  // namespace

QOX_EXPORT_GENERATOR(Sobol, Sobol)

bool sobol_is_sound(const RudStreamState* stream) { return record_of<Sobol>(stream).is_sound(); }

void sobol_stop_copy_without_chunks(RudStreamState* copy, const RudStreamState* source) {
  record_of<Sobol>(copy).stop_copy_without_chunks(source);
}

}  // namespace qox::rng
