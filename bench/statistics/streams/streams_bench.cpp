// The basic generators in batches of 4096, and the cost of skipping ahead.
#define HAVE_INLINE  // for gsl_rng_uniform and gsl_qrng_get
#include <Random123/ars.h>
#include <Random123/philox.h>
#include <gsl/gsl_qrng.h>
#include <gsl/gsl_rng.h>

#include <cstring>
#include <memory>
#include <random>

#include <qox/random.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times raw generator output, as 32-bit words or as doubles, and jumps ahead in a stream. Our side
// calls the generating functions found in a generator's property table directly, without a
// distribution routine in between. The closures keep their generators and carry on where the last
// run stopped, while their output lands in two shared buffers.
constexpr int kBatch = 4096;
alignas(64) uint32_t words[kBatch];
alignas(64) double doubles[kBatch];

struct Stream {
  std::shared_ptr<RudStreamState> state;
  RudBrngProperties row;

  // Copies of a Stream share the state but have their own property table, so a copied closure
  // continues the same sequence. The last copy deletes the stream.
  Stream(int id, uint32_t seed) {
    RudStreamState* stream;
    __rudNewStreamEx(&stream, id, 1, &seed);
    __rudGetBrngProperties(id, &row);
    state.reset(stream, [](RudStreamState* s) { __rudDeleteStream(&s); });
  }
};

auto our_words(int id) {
  return [stream = Stream(id, 1)] { stream.row.iGenerate(stream.state.get(), kBatch, words); };
}

// For the quasi-random generators compare_points passes the dimension as the seed. When the
// generator reports an error, the stream is started again from the same seed, so later runs have
// points to draw.
auto our_doubles(int id, uint32_t seed = 1, int n = kBatch) {
  return [=, stream = Stream(id, seed)] {
    // Only a quasi-random stream can run out.
    if (stream.row.dGenerate(stream.state.get(), n, doubles, 0, 1) < 0)
      stream.row.InitStream(QOX_RNG_INIT_SEED, stream.state.get(), 1, &seed);
  };
}

Contender standard_twister() {
  return {"std::mt19937", [engine = std::mt19937()]() mutable {
            for (uint32_t& word : words) word = engine();
          }};
}

template <class Cipher>
Contender counter_loop() {
  return {"Random123",
          [next = typename Cipher::ctr_type{}, kept_key = typename Cipher::key_type{{1}}]() mutable {
            // Works on local copies and stores the counter at the end. A block is four words, so a
            // run takes 1024 blocks and the next run begins at block 1024.
            auto counter = next;
            const auto key = kept_key;
            for (int i = 0; i < kBatch; i += 4, counter.incr())
              std::memcpy(words + i, Cipher()(counter, key).v, 16);
            next = counter;
          }};
}

Contender gsl_twister() {
  return {"GSL MT19937",
          [generator = std::shared_ptr<gsl_rng>(gsl_rng_alloc(gsl_rng_mt19937), gsl_rng_free)] {
            for (double& x : doubles) x = gsl_rng_uniform(generator.get());
          }};
}

void compare_points(const std::string& name, int id, const gsl_qrng_type* type, int dimension) {
  // Rounds down to whole points: dimension 12 gives 341 points and 4092 doubles, dimension 40
  // gives 102 points and 4080.
  const int n = kBatch / dimension * dimension;
  const auto gsl = [=,
                    generator = std::shared_ptr<gsl_qrng>(gsl_qrng_alloc(type, dimension), gsl_qrng_free)] {
    for (int i = 0; i < n; i += dimension) gsl_qrng_get(generator.get(), doubles + i);
  };
  compare({name + ", dimension " + std::to_string(dimension),
           n,
           our_doubles(id, dimension, n),
           {{"GSL", gsl}},
           3});
}

// The peer is a skip of half as many bits: a ratio near 0.5 or above shows a logarithmic cost.
void compare_skips(const std::string& name, int id) {
  const auto skip = [id](uint64_t count) {
    // Each call of skip makes a stream of its own, so the two contenders do not move each other's
    // position.
    return [count, stream = Stream(id, 1)] { __rudSkipAheadStream(stream.state.get(), count); };
  };
  // Every second bit is set, 32 in the long count and 16 in the short one, so a cost per bit, set
  // or not, doubles. A cost proportional to the count would grow about 2^32 times.
  compare({name + " skip of 64 bits", 1, skip(0xAAAAAAAAAAAAAAAA), {{"skip of 32 bits", skip(0xAAAAAAAA)}}});
}

}  // namespace

void add_rows() {
  compare({"MT19937 bits", kBatch, our_words(QOX_BRNG_MT19937), {standard_twister()}, 3});
  compare({"SFMT19937 bits", kBatch, our_words(QOX_BRNG_SFMT19937), {standard_twister()}, 5});
  compare(
      {"Philox bits", kBatch, our_words(QOX_BRNG_PHILOX4X32X10), {counter_loop<r123::Philox4x32>()}, 1.2});
  // ARS is built on AES rounds, so it is left out on a processor without those instructions, here
  // and in the loop below.
  if (__rudCPUisAES())
    compare({"ARS5 bits", kBatch, our_words(QOX_BRNG_ARS5), {counter_loop<r123::ARS4x32_R<5>>()}, 1.2});

  const std::pair<std::string, int> generators[] = {{"MCG31", QOX_BRNG_MCG31},
                                                    {"R250", QOX_BRNG_R250},
                                                    {"MRG32k3a", QOX_BRNG_MRG32K3A},
                                                    {"MCG59", QOX_BRNG_MCG59},
                                                    {"WH", QOX_BRNG_WH},
                                                    {"MT19937", QOX_BRNG_MT19937},
                                                    {"MT2203", QOX_BRNG_MT2203},
                                                    {"SFMT19937", QOX_BRNG_SFMT19937},
                                                    {"ARS5", QOX_BRNG_ARS5},
                                                    {"Philox", QOX_BRNG_PHILOX4X32X10}};
  for (const auto& [name, id] : generators) {
    if (id == QOX_BRNG_ARS5 && !__rudCPUisAES()) continue;
    // The twister is the peer in each of these rows, whichever generator is ours.
    compare({name + " doubles", kBatch, our_doubles(id), {gsl_twister()}, id == QOX_BRNG_WH ? 0.0 : 2.0});
  }

  // The dimensions end at 40 here and at 12 below, the largest that GSL's two generators accept.
  for (const int dimension : {1, 2, 4, 5, 12, 17, 33, 40})
    compare_points("Sobol", QOX_BRNG_SOBOL, gsl_qrng_sobol, dimension);
  for (const int dimension : {1, 3, 12})
    compare_points("Niederreiter", QOX_BRNG_NIEDERREITER, gsl_qrng_niederreiter_2, dimension);

  compare_skips("MRG32k3a", QOX_BRNG_MRG32K3A);
  compare_skips("MT19937", QOX_BRNG_MT19937);
  compare_skips("SFMT19937", QOX_BRNG_SFMT19937);
}

}  // namespace qox::bench
