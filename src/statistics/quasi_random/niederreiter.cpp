// Niederreiter's construction in base 2: direction numbers from the powers of an irreducible polynomial.
#include "common/scratch.hpp"
#include "statistics/quasi_random/record.hpp"
#include "statistics/streams/chunks.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kBuiltinDimensions = 318;
constexpr int kHighestBuiltinDegree = 11;  // that of the last built-in polynomial, 3047

// The terms from x^32 up are dropped. With the built-in polynomials none of them is ever used.
uint32_t carryless_product(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (; b != 0; b &= b - 1) product ^= a << std::countr_zero(b);
  return product;
}

// Terms 0 to length - 1, one a byte, of the sequence that is 0 below `ones`, 1 from there up to `order`, and
// then obeys the linear recurrence whose polynomial is `power`. Terms of the recurrence from x^32 up are 0.
void recurrent_bits(uint32_t power, int ones, int order, int length, uint8_t* bits) {
  for (int r = 0; r < order; ++r) bits[r] = r >= ones;
  for (int r = order; r < length; ++r) {
    uint8_t sum = 0;
    for (int t = 0; t < std::min(order, kDigits); ++t) sum ^= (power >> t & 1) & bits[r - order + t];
    bits[r] = sum;
  }
}

// Terms of the recurrent sequence that a polynomial of this degree needs.
constexpr int sequence_length(int degree) { return degree + kDigits - 1; }

// The digits come in blocks as long as the degree. Each block takes the next power of the polynomial, and its
// digits are that power's sequence at successive offsets; direction number r collects their terms r. `bits`
// holds sequence_length(degree) terms.
Directions directions_from(uint32_t polynomial, uint8_t* bits) {
  const int degree = degree_of(polynomial);
  Directions directions{};
  uint32_t power = 1;
  for (int first = 0; first < kDigits; first += degree) {
    power = carryless_product(power, polynomial);
    recurrent_bits(power, first, first + degree, sequence_length(degree), bits);
    for (int digit = first; digit < std::min(first + degree, kDigits); ++digit)
      for (int r = 0; r < kDigits; ++r)
        directions[r] |= uint32_t{bits[digit - first + r]} << (kDigits - 1 - digit);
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

// The arrays lie in the record, or beyond it in a chunk. Directions come from directions_of(k, bits), which
// may use the sequence terms `bits` as a work area. The built-in polynomials fit a buffer on the stack; a
// caller's can be of any degree, and their buffer is allocated once the arrays have their place.
int set_up(Niederreiter& record, uint32_t dimension, int sequence_terms, auto directions_of) {
  uint8_t builtin_terms[sequence_length(kHighestBuiltinDegree)];
  const bool has_own_buffer = sequence_terms > 0;
  if (dimension > kBuiltinDimensions) {
    if (!add_zeroed_chunk(&record.header, kNiederreiterChunk, NiederreiterChunk::bytes(dimension)))
      return QOX_RNG_ERROR_NO_MEMORY;
    record.drop_earlier_chunks(1);
    // The stream has its dimension from here, also if the buffer below is refused. Its index stays 0 until
    // the chunk is filled, so that it refuses to run: a chunk that holds no directions yet must not pass for
    // a sound one, nor the rest of a record whose set-up stopped.
    record.position.index = 0;
    record.position.dimension = dimension;
  }
  const Scratch<uint8_t> terms = has_own_buffer ? Scratch<uint8_t>(sequence_terms) : Scratch<uint8_t>();
  if (has_own_buffer && !terms) return QOX_RNG_ERROR_NO_MEMORY;
  uint8_t* bits = has_own_buffer ? terms.data() : builtin_terms;
  const auto fill = [&](uint32_t k) { return directions_of(k, bits); };
  if (dimension <= kBuiltinDimensions) {
    record.drop_earlier_chunks(0);
    record.own_sequence().set_up(dimension, fill);
    return QOX_RNG_OK;
  }
  NiederreiterConstruction::user_chunks(&record.header)->sequence(record.position).set_up(dimension, fill);
  return QOX_RNG_OK;
}

// A caller's polynomials share one buffer for their sequences, as long as the highest degree needs.
int set_up_from_polynomials(Niederreiter& record, std::span<const uint32_t> polynomials, bool from_caller) {
  if (std::ranges::any_of(polynomials, [](uint32_t p) { return degree_of(p) == 0; }))
    return QOX_RNG_ERROR_BAD_ARGUMENT;
  const auto by_degree = [](uint32_t p, uint32_t q) { return degree_of(p) < degree_of(q); };
  const int terms =
      from_caller ? sequence_length(degree_of(*std::ranges::max_element(polynomials, by_degree))) : 0;
  return set_up(record, polynomials.size(), terms,
                [&](uint32_t k, uint8_t* bits) { return directions_from(polynomials[k], bits); });
}

// A user block that is too short is ignored.
int NiederreiterConstruction::seed(Record& record, Seed words) {
  const uint32_t option = user_option(words);
  const size_t dimension = word_or(words, 0, 1);
  if (option == kUserPolynomials && words.size() >= kUserBlockHead + dimension)
    return set_up_from_polynomials(record, words.subspan(kUserBlockHead, dimension), true);
  if (option == kUserDirections && words.size() >= kUserBlockHead + kDigits * dimension)
    return set_up(record, dimension, 0, [&](uint32_t k, uint8_t*) { return given_directions(words, k); });
  return set_up_from_polynomials(record, {uNiederrIrredPoly, Record::builtin_dimension(words)}, false);
}

}  // namespace

QOX_EXPORT_GENERATOR(Niederr, Niederreiter)

bool niederreiter_is_sound(const RudStreamState* stream) {
  return record_of<Niederreiter>(stream).is_sound();
}

void niederreiter_stop_copy_without_chunks(RudStreamState* copy, const RudStreamState* source) {
  record_of<Niederreiter>(copy).stop_copy_without_chunks(source);
}

}  // namespace qox::rng
