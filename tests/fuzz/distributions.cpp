// Requests for variates, one after another on a sound stream: each must end, and inside its support.
#include "fuzz/variates.hpp"
#include "support/core_faults.hpp"

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qox::fuzz;
  constexpr int kMostRequests = 6;
  constexpr int64_t kBudget = 1000 * Variates::kLongestRequest;

  Input input(data, size);
  const uint32_t seed = input.byte();
  RudStreamState* stream;
  require(__rudNewStreamEx(&stream, QOX_BRNG_PHILOX4X32X10, 1, &seed) == QOX_RNG_OK, "a stream is made");
  const qox::test::AllocationWatch watch(input.rarely() ? input.below(4) : 0);
  for (int k = 0; k < kMostRequests && !input.empty(); ++k) {
    // Two declarators are evaluated from left to right, whereas arguments of one call have no
    // fixed order, and the same input must always give the same request.
    const auto lowest = input.raw<uint16_t>(), highest = input.raw<uint16_t>();
    const Meter meter(stream, kBudget, lowest, highest);
    Variates variates(input, stream);
    require(variates.draw() != Meter::kExhausted, "a method accepts some candidates");
    require(variates.in_support(), "variates lie in the support");
  }
  __rudDeleteStream(&stream);
  // The watch began after the stream was made, so it sees the stream's blocks released but never
  // allocated, and the balance must end below zero.
  require(watch.live_blocks() < 0, "the stream takes all its memory with it");
  return 0;
}
