// Creating, copying, repositioning and deleting streams.
#include "statistics/streams/stream.hpp"

#include "common/core_services.hpp"
#include "statistics/streams/registry.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

int init_through_row(RudInitMethod method, RudStreamState* stream, int n, const void* params) {
  return properties_of(stream->brng).InitStream(method, stream, n, static_cast<const uint32_t*>(params));
}

// A failed chunk copy leaves the copy with none. A quasi-random source may have kept its arrays there, and
// then the copy's record, whose own arrays were never filled, must not pass for a stream that can run. Every
// other copy keeps its state as copied.
int copy_chunks(RudStreamState* copy, const RudStreamState* source) {
  const int status = __rudCopyChunks(copy, source);
  if (status < 0) {
    switch (family_of(copy->brng)) {
      case QOX_BRNG_SOBOL: sobol_stop_copy_without_chunks(copy, source); break;
      case QOX_BRNG_NIEDERREITER: niederreiter_stop_copy_without_chunks(copy, source); break;
      default: break;
    }
  }
  return status;
}

}  // namespace

int allocate_stream(RudStreamState** stream, uint32_t id) {
  const auto [table, row, member] = place_of(id);
  return __rudAllocateStream(stream, table, id, row, member);
}

int create_stream(RudStreamState** stream, uint32_t id, int n, const void* params) {
  if (const int status = allocate_stream(stream, id); status < 0) return status;
  return init_through_row(QOX_RNG_INIT_SEED, *stream, n, params);
}

}  // namespace qox::rng

using namespace qox::rng;

int __rudAllocateStream(RudStreamState** stream, const RudBrngProperties* table, uint32_t brng, int row,
                        int offset) {
  if (const int status = __rudIsBrngValid(table, row, offset); status < 0) return status;
  *stream = static_cast<RudStreamState*>(qox::allocate_zeroed(table[row].StateSize));
  if (!*stream) return QOX_RNG_ERROR_NO_MEMORY;
  **stream = {.brng = brng, .marker = 1, .chunks = nullptr};
  return QOX_RNG_OK;
}

int __rudNewStreamEx(RudStreamState** stream, int brng, int n, const uint32_t* params) {
  if (is_abstract_id(brng)) return QOX_RNG_ERROR_INVALID_GENERATOR;
  return create_stream(stream, brng, n, params);
}

// The copy takes the whole record, its header too, and then chunks of its own.
int __rudCopyStream(RudStreamState** copy, const RudStreamState* source) {
  if (const int status = allocate_stream(copy, source->brng); status < 0) return status;
  const size_t bytes = properties_of(source->brng).StateSize;
  qox_serv_memcpy_s(*copy, bytes, source, bytes);
  (*copy)->chunks = nullptr;
  return copy_chunks(*copy, source);
}

int __rudCopyStreamState(RudStreamState* destination, const RudStreamState* source) {
  if (destination == source) return QOX_RNG_OK;
  // A state means something to its own generator only, and another's may not fit the record.
  if (current_id_of(destination->brng) != current_id_of(source->brng)) return QOX_RNG_ERROR_INVALID_GENERATOR;
  qox_serv_memcpy_s(state_of(destination), state_bytes(destination->brng), state_of(source),
                    state_bytes(source->brng));
  __rudDeleteChunks(destination);
  return copy_chunks(destination, source);
}

int __rudDeleteStream(RudStreamState** stream) {
  __rudDeleteChunks(*stream);
  qox::deallocate(*stream);
  *stream = nullptr;
  return QOX_RNG_OK;
}

uint32_t __rudGetStreamStateBrng(const RudStreamState* stream) { return stream->brng; }

int __rudLeapfrogStream(RudStreamState* stream, uint32_t k, int nstreams) {
  if (nstreams < 0) return QOX_RNG_ERROR_BAD_STREAM_COUNT;
  return init_through_row(QOX_RNG_INIT_LEAPFROG, stream, nstreams, &k);
}

int __rudSkipAheadStream(RudStreamState* stream, uint64_t nskip) {
  const uint32_t words[] = {static_cast<uint32_t>(nskip), static_cast<uint32_t>(nskip >> 32)};
  return init_through_row(QOX_RNG_INIT_SKIP_AHEAD, stream, 2, words);
}

int __rudSkipAheadStreamEx(RudStreamState* stream, int n, const uint64_t* nskip) {
  return init_through_row(QOX_RNG_INIT_SKIP_AHEAD_EX, stream, n, nskip);
}
