// Niederreiter's construction in base 2: direction numbers from the powers of an irreducible polynomial.
#include "statistics/quasi_random/record.hpp"
#include "statistics/streams/chunks.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kBuiltinDimensions = 318;

// The terms from x^32 up are dropped. With the built-in polynomials none of them is ever used.
uint32_t carryless_product(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (; b != 0; b &= b - 1) product ^= a << std::countr_zero(b);
  return product;
}

// Bit r is term r of the sequence that is 0 below `ones`, 1 from there up to `order`, and then obeys the
// linear recurrence whose polynomial is `power`. At most 62 terms are wanted.
uint64_t recurrent_bits(uint32_t power, int ones, int order, int length) {
  uint64_t bits = (uint64_t{1} << order) - (uint64_t{1} << ones);
  for (int r = order; r < length; ++r) bits |= uint64_t(std::popcount(bits >> (r - order) & power) % 2) << r;
  return bits;
}

// The digits come in blocks as long as the degree. Each block takes the next power of the polynomial, and its
// digits are that power's sequence at successive offsets; direction number r collects their terms r.
Directions directions_from(uint32_t polynomial) {
  const int degree = degree_of(polynomial);
  Directions directions{};
  uint32_t power = 1;
  for (int first = 0; first < kDigits; first += degree) {
    power = carryless_product(power, polynomial);
    uint64_t bits = recurrent_bits(power, first, first + degree, degree + kDigits - 1);
    for (int digit = first; digit < std::min(first + degree, kDigits); ++digit, bits >>= 1)
      for (int r = 0; r < kDigits; ++r) directions[r] |= (bits >> r & 1) << (kDigits - 1 - digit);
  }
  return directions;
}

// The rows, the current point, and from the next 64-byte boundary the planes.
struct NiederreiterChunk {
  uint32_t* words;
  size_t size;

  static size_t first_plane(size_t dimension) { return ((kDigits + 1) * dimension + 15) / 16 * 16; }
  static size_t bytes(size_t dimension) {
    return sizeof(uint32_t) * (first_plane(dimension) + kDigits * plane_width_for(dimension));
  }

  bool fits(size_t dimension) const { return size == bytes(dimension); }

  Sequence sequence(Position& position) const {
    const size_t dimension = position.dimension;
    return {position, words + kDigits * dimension,    words,
            kDigits,  words + first_plane(dimension), plane_width_for(dimension)};
  }
};

struct NiederreiterConstruction {
  using Record = QuasiRandom<NiederreiterConstruction>;
  static constexpr uint32_t kRecordDimensions = kBuiltinDimensions;
  static constexpr uint32_t kChunkIds[] = {kNiederreiterChunk};

  static std::optional<NiederreiterChunk> user_chunks(const RudStreamState* stream) {
    const Chunk* chunk = find_chunk(stream, kNiederreiterChunk);
    if (!chunk) return {};
    return NiederreiterChunk{static_cast<uint32_t*>(chunk->data), chunk->size};
  }

  static int seed(Record& record, Seed words);
};

using Niederreiter = NiederreiterConstruction::Record;

int set_up(Niederreiter& record, uint32_t dimension, auto directions_of) {
  if (dimension <= kBuiltinDimensions) {
    record.drop_earlier_chunks(0);
    record.own_sequence().set_up(dimension, directions_of);
    return QOX_RNG_OK;
  }
  if (!add_zeroed_chunk(&record.header, kNiederreiterChunk, NiederreiterChunk::bytes(dimension)))
    return QOX_RNG_ERROR_NO_MEMORY;
  record.drop_earlier_chunks(1);
  record.position.dimension = dimension;
  NiederreiterConstruction::user_chunks(&record.header)
      ->sequence(record.position)
      .set_up(dimension, directions_of);
  return QOX_RNG_OK;
}

int set_up_from_polynomials(Niederreiter& record, std::span<const uint32_t> polynomials) {
  if (std::ranges::any_of(polynomials, [](uint32_t p) { return degree_of(p) == 0; }))
    return QOX_RNG_ERROR_BAD_ARGUMENT;
  return set_up(record, polynomials.size(), [&](uint32_t k) { return directions_from(polynomials[k]); });
}

// A user block that is too short is ignored.
int NiederreiterConstruction::seed(Record& record, Seed words) {
  const uint32_t option = user_option(words);
  const size_t dimension = word_or(words, 0, 1);
  if (option == kUserPolynomials && words.size() >= kUserBlockHead + dimension)
    return set_up_from_polynomials(record, words.subspan(kUserBlockHead, dimension));
  if (option == kUserDirections && words.size() >= kUserBlockHead + kDigits * dimension)
    return set_up(record, dimension, [&](uint32_t k) { return given_directions(words, k); });
  return set_up_from_polynomials(record, {uNiederrIrredPoly, Record::builtin_dimension(words)});
}

}  // namespace

QOX_EXPORT_GENERATOR(Niederr, Niederreiter)

bool niederreiter_is_sound(const RudStreamState* stream) {
  return record_of<Niederreiter>(stream).is_sound();
}

}  // namespace qox::rng
