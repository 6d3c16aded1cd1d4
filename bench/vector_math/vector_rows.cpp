/*
 * Collects the callbacks of `Family` objects during static initialization and runs them in
 * `add_rows`. Each callback calls `add`, which draws one set of arguments and hands our kernels
 * and their peers to `compare`.
 */
#include "vector_rows.hpp"

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Being a multiple of 2 and 4, it also lets loops over SSE vectors end exactly at the end of the
// arrays.
constexpr int kLength = 2048;  // fits the first-level cache

// A local static is built on first use, so a `Family` in another file can register before this
// file's own globals are set up.
std::vector<void (*)()>& families() {
  static std::vector<void (*)()> all;
  return all;
}

}  // namespace

Family::Family(void (*add_functions)()) { families().push_back(add_functions); }

void add(const Function& function, const Sampler& sampler, const Comparison& comparison) {
  Random random;
  const std::vector<Values> arguments = function.draw(sampler, random, kLength);
  const std::string name = function.name + (comparison.remark.empty() ? "" : " (" + comparison.remark + ")");
  const auto ours = [&](int slot, int stride) { return function.prepare(slot, stride, arguments).run; };

  for (const int slot : {VYX_SLOT_HA, VYX_SLOT_LA, VYX_SLOT_EP}) {
    if (!function.has_own_kernel[slot]) continue;
    // HA never uses the low peers. LA and EP fall back to the main peers and `goal` when there are
    // none.
    const bool low = slot != VYX_SLOT_HA && !comparison.low_peers.empty();
    std::vector<Contender> peers;
    for (const Peer& peer : low ? comparison.low_peers : comparison.peers) {
      peers.push_back({peer.name, peer.prepare(arguments).run});
    }
    compare({name + " " + kSlotNames[slot], kLength, ours(slot, 1), peers,
             low ? comparison.low_goal : comparison.goal});
  }
  // Here our contiguous kernel plays the peer, so the ratio is its time over the strided time.
  compare({name + " HA stride 2",
           kLength,
           ours(VYX_SLOT_HA, 2),
           {{"our contiguous", ours(VYX_SLOT_HA, 1)}},
           comparison.strided_goal});
}

void add_rows() {
  for (const auto add_functions : families()) add_functions();
}

}  // namespace qox::bench
