// What must hold for every method of every univariate distribution.
#include "catalogue.hpp"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <random>

#include <qox/vector_math.h>

#include "scripted_stream.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

using Sample = std::vector<double>;

// Runs a check on the entries in catalogue order, with the title added to any failure. A return
// inside the check skips that entry alone.
void for_each_entry(auto check) {
  for (const Entry& entry : catalogue()) {
    SCOPED_TRACE(entry.name);
    check(entry);
  }
}

Sample sample_of(const Entry& entry, RudStreamState* stream, int n) {
  Sample sample;
  EXPECT_EQ(entry.draw(stream, n, sample), 0);
  return sample;
}

bool is_in_support(const Sample& sample, const Law& law) {
  // Written as a negated conjunction so that a NaN, which fails both comparisons, counts as stray.
  const auto stray =
      std::ranges::find_if(sample, [&](double x) { return !(x >= law.lowest && x <= law.highest); });
  if (stray != sample.end()) ADD_FAILURE() << *stray << " is outside the support";
  return stray == sample.end();
}

void expect_law(const Entry& entry, RudStreamState* stream, int n) {
  const Sample sample = sample_of(entry, stream, n);
  // A variate outside the support may also be outside the domain of the Boost functions, which
  // throw by default.
  if (!is_in_support(sample, entry.law)) return;
  // By Kolmogorov's limit law a correct sample exceeds 2.7 / sqrt(n) about once in a million
  // times. The bound is 0.0085 for 100,000 variates and 0.038 for 5000.
  const double noise = 2.7 / std::sqrt(n);
  EXPECT_LT(distance(sample, entry.law.cdf), noise + entry.law.allowance);

  // Candidates with too few bits would be even. The geometric distribution is single precision by design.
  if (entry.is_discrete && sample[0] > 1e5 && !entry.name.starts_with("Geometric")) {
    // The share of odd values has a standard deviation of 0.5 / sqrt(n), so the same noise is 5.4
    // of them.
    const double odd = std::ranges::count_if(sample, [](double k) { return int(k) & 1; });
    EXPECT_NEAR(odd / n, 0.5, noise);
  }
}

TEST(EveryDistribution, FollowsItsLaw) {
  for_each_entry([](const Entry& entry) { expect_law(entry, twister(), 100'000); });
}

TEST(EveryDistribution, WorksWithEveryPseudoRandomGenerator) {
  constexpr int kGenerators[] = {QOX_BRNG_MCG31,     QOX_BRNG_R250,          QOX_BRNG_MRG32K3A,
                                 QOX_BRNG_MCG59,     QOX_BRNG_WH + 5,        QOX_BRNG_MT2203 + 9,
                                 QOX_BRNG_SFMT19937, QOX_BRNG_PHILOX4X32X10, 3};
  // The turn carries over between entries, so each entry meets one generator. Float and double
  // entries alternate in the continuous part, and since the list has nine generators, an odd
  // number, both precisions get round to all of them.
  size_t turn = 0;
  for_each_entry([&](const Entry& entry) {
    expect_law(entry, Stream(kGenerators[turn++ % std::size(kGenerators)], {777}), 5000);
  });
}

// Globals, because the callback is a plain function pointer and cannot capture.
int reports = 0, other_reports = 0;
int count_report(VyxErrorContext* context) {
  if (context->code != VYX_ERR_SINGULARITY) ++other_reports;
  return ++reports, 0;
}

// Each but the binomial: a binomial tail hands a zero v to the logarithm, whose report of ln 0 reaches the
// caller.
TEST(EveryDistribution, SurvivesUniformNumbersOfZeroAndOneWithoutAReport) {
  qox_vyx_kernel_SetErrorCallBack(count_report);
  for_each_entry([](const Entry& entry) {
    ScriptedStream stream([engine = std::mt19937()]() mutable {
      // Zero and one each come up about once in six numbers; the engine advances three times for
      // each number.
      const double choices[] = {0, 1, 0x1p-32, 1 - 0x1p-24, engine() * 0x1p-32, engine() * 0x1p-32};
      return choices[engine() % std::size(choices)];
    });
    // Cleared for each entry, just before the draw, so that nothing carries over from the entry
    // before.
    reports = other_reports = errno = 0;
    is_in_support(sample_of(entry, stream, 2000), entry.law);
    EXPECT_EQ(other_reports, 0);
    if (entry.name.starts_with("Binomial")) {
      // A binomial may or may not meet the zero, but errno has to agree with whether a report
      // came.
      EXPECT_EQ(errno, reports > 0 ? ERANGE : 0);
    } else {
      EXPECT_EQ(reports, 0);
      EXPECT_EQ(errno, 0);
    }
  });
  qox_vyx_kernel_ClearErrorCallBack();
}

// Beta variates of huge shapes come from pairs of gamma variates, of which one may be a spare candidate that
// the other drew, and then the pair's status is that of a call that drew nothing.
TEST(EveryDistribution, ReturnsTheStatusOfItsLastDraw) {
  for_each_entry([](const Entry& entry) {
    // Finds the shapes of 1e17 by their titles, which read 1e+17 in double and 9.999999843e+16 in
    // float. A shape of 1e7 prints without an exponent and stays in.
    if (entry.name.starts_with("Beta") && entry.name.find("e+1") != std::string::npos) return;
    CountingStream stream([engine = std::mt19937()]() mutable { return engine() * 0x1p-32; });
    Sample sample;
    for (const int n : {1, 2, 1024, 2049}) {
      const int status = entry.draw(stream, n, sample);
      // The stream's count of draws is the status expected of the last one, so returning an
      // earlier draw's status would give too small a number.
      EXPECT_EQ(status, stream.draws()) << n;
    }
  });
}

// Saves the stream and loads it back into the same handle. The image has to be taken before the
// stream is deleted.
void reload(Stream& stream) {
  const Image image = stream.image();
  __rudDeleteStream(stream.handle());
  ASSERT_EQ(__rudLoadStreamM(stream.handle(), image.data()), 0);
}

TEST(EveryDistribution, GivesOneSequenceHoweverTheCallsAreCutAndTheStreamIsSaved) {
  for_each_entry([](const Entry& entry) {
    Stream whole = twister(), cut = twister();
    Sample pieces;
    // The cuts fall within and across blocks of 1024. The stream is reloaded after the calls for
    // 0, 3, 513 and 2049; after the 3, seven variates are out, so a method that makes pairs has
    // one waiting when it is saved.
    for (const int n : {0, 1, 1, 2, 3, 513, 1, 1024, 2049, 7}) {
      EXPECT_EQ(entry.draw(cut, n, pieces), 0);
      if (n % 3 == 0) reload(cut);
    }
    // Box-Muller takes the sine of an odd last variate from another kernel, which may round differently.
    const Sample expected = sample_of(entry, whole, pieces.size());
    const bool is_exact = !entry.name.starts_with("Gaussian") && !entry.name.starts_with("Lognormal");
    EXPECT_TRUE(std::ranges::equal(
        pieces, expected, [=](double x, double y) { return std::abs(x - y) <= (is_exact ? 0 : 1e-5); }));
    // Equal next words show that both streams used up the same amount of numbers.
    EXPECT_EQ(cut.words(4), whole.words(4));
  });
}

TEST(EveryDistribution, IsNotDisturbedByTheSetUpOfOtherParameters) {
  // Shared by all entries, so each one finds the set-ups that earlier ones left in the stream.
  Stream used = twister();
  for_each_entry([&](const Entry& entry) {
    if (!entry.is_discrete) return;
    __rudDeleteChunksById(used, 7);  // a spare gamma candidate is meant to carry over
    // The copy stands at the same position but loses its chunks, so it must set up anew; equal
    // samples show that no leftover set-up was used.
    Stream fresh = used;
    __rudDeleteChunks(fresh);
    EXPECT_EQ(sample_of(entry, used, 300), sample_of(entry, fresh, 300));
  });
}

TEST(EveryDistribution, DistrustsTheChunksOfASavedStream) {
  for_each_entry([](const Entry& entry) {
    Stream sound = twister();
    // Drawing nothing still makes the set-up, and entries that keep no chunk are skipped below.
    sample_of(entry, sound, 0);
    if (!sound->chunks) return;
    Stream garbled = sound, short_chunk = sound;
    const RudChunk& chunk = *garbled->chunks;
    // Bytes before this offset stay intact, so the damage has to be noticed from the rest. A
    // 40-byte chunk with an id other than 3 or 6 is overwritten from byte 16 to 39.
    const size_t stamp = chunk.id == 6 ? 24 : chunk.id == 3 ? 4 : chunk.size > 16 ? 16 : 0;
    std::memset(static_cast<char*>(chunk.data) + stamp, 0xFF, chunk.size - stamp);
    short_chunk->chunks->size = 4;
    reload(garbled);
    reload(short_chunk);

    const Sample expected = sample_of(entry, sound, 100);
    EXPECT_EQ(sample_of(entry, Stream(garbled), 100), expected);
    EXPECT_EQ(sample_of(entry, short_chunk, 100), expected);
    // The shortened chunk must have been replaced by one of full size, not merely passed over.
    EXPECT_EQ(short_chunk->chunks->size, sound->chunks->size);
  });
}

TEST(EveryDistribution, ReturnsAFailedDrawWithTheThreadsSettingsRestored) {
  // Settings other than the defaults, so that a draw which reset them to the defaults would be
  // caught.
  qox_vyx_kernel_SetMode(VYX_LA | VYX_ERRMODE_ERRNO | VYX_FLUSH_DENORMALS_ON);
  qox_vyx_kernel_SetErrorCallBack(count_report);
  const VyxMode mode = qox_vyx_kernel_GetMode();
  for_each_entry([&](const Entry& entry) {
    // The numbers run out after 2500, short of the 3000 variates asked for, so the draw fails
    // after some work is done.
    ScriptedStream stream([engine = std::mt19937(), left = 2500]() mutable {
      return left-- > 0 ? std::optional(engine() * 0x1p-32) : std::nullopt;
    });
    Sample sample;
    std::fenv_t before, after;
    // Unmasked before the environment is recorded, so the draw has to bring back an unusual
    // exception mask too.
    feenableexcept(FE_DIVBYZERO);
    std::fegetenv(&before);
    const int status = entry.draw(stream, 3000, sample);
    std::fegetenv(&after);
    fedisableexcept(FE_DIVBYZERO);

    EXPECT_EQ(status, kScriptEnded);
    EXPECT_EQ(qox_vyx_kernel_GetMode(), mode);
    EXPECT_EQ(qox_vyx_kernel_GetErrorCallBack(), count_report);
    EXPECT_EQ(after.__control_word, before.__control_word);
    // The low six bits of MXCSR are sticky exception flags, which a draw may raise; the shift
    // leaves the masks, the rounding and the flush modes to compare.
    EXPECT_EQ(after.__mxcsr >> 6, before.__mxcsr >> 6);
  });
  // The callback and mode belong to the thread and would otherwise reach the tests that run after
  // this one.
  qox_vyx_kernel_ClearErrorCallBack();
  qox_vyx_kernel_SetMode(VYX_HA | VYX_ERRMODE_DEFAULT | VYX_FLUSH_DENORMALS_OFF);
}

TEST(EveryDistribution, ReportsEachFailedAllocationAndLeaksNothing) {
  for_each_entry([](const Entry& entry) {
    Stream stream = twister();
    fail_each_allocation(QOX_RNG_ERROR_NO_MEMORY, [&] {
      Sample sample;
      const int status = entry.draw(stream, 10, sample);
      // A set-up left in the stream would spare a later run its allocations, and would still be
      // held when the run ends.
      __rudDeleteChunks(stream);
      return status;
    });
  });
}

}  // namespace
}  // namespace qox::test
