// Writes a generator's bits to standard output without end, for a battery of statistical tests to read.
// Usage: random_bits NAME. Without a name it lists them.
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include <qox/random.h>

namespace {

constexpr uint32_t kSeed = 2027;
constexpr int kBatch = 4096;

struct Source {
  const char* name;
  int generator;
  int bits;         // taken from each output
  int dropped = 0;  // low bits left out
};

constexpr Source kSources[] = {
    {"PHILOX4X32X10", QOX_BRNG_PHILOX4X32X10, 32},
    {"ARS5", QOX_BRNG_ARS5, 32},
    {"MRG32K3A", QOX_BRNG_MRG32K3A, 32},
    {"MT19937", QOX_BRNG_MT19937, 32},
    {"SFMT19937", QOX_BRNG_SFMT19937, 32},
    {"MT2203", QOX_BRNG_MT2203, 32},
    {"MT2203+3000", QOX_BRNG_MT2203 + 3000, 32},
    {"WH", QOX_BRNG_WH, 32},
    {"WH+100", QOX_BRNG_WH + 100, 32},
    {"MCG59", QOX_BRNG_MCG59, 59},
    {"MCG59-upper", QOX_BRNG_MCG59, 32, 27},
    {"MCG31", QOX_BRNG_MCG31, 31},
    {"R250", QOX_BRNG_R250, 32},
};

// The next batch of outputs, or none on a failure.
std::vector<uint64_t> draw(RudStreamState* stream, const RudBrngProperties& row) {
  std::vector<uint64_t> outputs(kBatch);
  int status;
  if (row.WordBytes == 16) {
    // The four words of WH are the states of its components. Only their combination is meant to be random.
    double combined[kBatch];
    status = row.dGenerate(stream, kBatch, combined, 0, 0x1p32);
    outputs.assign(combined, combined + kBatch);
  } else {
    uint32_t words[2 * kBatch];
    status = row.iGenerate(stream, kBatch, words);
    for (int i = 0; i < kBatch; ++i)
      outputs[i] = row.WordBytes == 4 ? words[i] : words[2 * i] | uint64_t{words[2 * i + 1]} << 32;
  }
  if (status != QOX_RNG_OK) outputs.clear();
  return outputs;
}

// Joins the outputs, leading bit first and without gaps. A batch fills a whole number of words.
std::vector<uint32_t> pack(const std::vector<uint64_t>& outputs, const Source& source) {
  std::vector<uint32_t> words;
  words.reserve(2 * outputs.size());
  unsigned __int128 pending = 0;
  int pending_bits = 0;
  for (const uint64_t output : outputs) {
    pending = pending << source.bits | output >> source.dropped;
    for (pending_bits += source.bits; pending_bits >= 32; pending_bits -= 32)
      words.push_back(static_cast<uint32_t>(pending >> (pending_bits - 32)));
  }
  return words;
}

int feed(const Source& source) {
  RudStreamState* stream;
  RudBrngProperties row;
  if (__rudGetBrngProperties(source.generator, &row) != QOX_RNG_OK) return 1;
  if (__rudNewStreamEx(&stream, source.generator, 1, &kSeed) != QOX_RNG_OK) return 1;
  std::vector<uint32_t> words;
  do {
    words = pack(draw(stream, row), source);
  } while (!words.empty() &&
           std::fwrite(words.data(), sizeof words[0], words.size(), stdout) == words.size());
  __rudDeleteStream(&stream);
  return words.empty();
}

}  // namespace

int main(int argc, char** argv) {
  for (const Source& source : kSources) {
    if (argc < 2) {
      std::puts(source.name);
    } else if (std::string_view(argv[1]) == source.name) {
      return feed(source);
    }
  }
  return argc >= 2;
}
