#include "vector_rows.hpp"

namespace qox::bench {
namespace {

const Family exp_log([] {
  const auto row = [](Function function, Sampler arguments, std::vector<Peer> peers,
                      std::vector<Peer> low = {}) {
    add(function, arguments, {.peers = peers, .low_peers = low, .strided_goal = 1 / 1.5});
  };
  row(FUNCTION(sExp), uniform(-80, 80), {sleef(Sleef_expf4_u10sse4), libc(expf)});
  row(FUNCTION(dExp), uniform(-700, 700), {sleef(Sleef_expd2_u10sse4), libc<double>(exp)});
});

}  // namespace
}  // namespace qox::bench
