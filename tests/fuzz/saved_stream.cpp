// Saves a stream, damages the image, loads it from a file and from memory, and uses whatever loads. Damage
// can be total, so any bytes can be reached, but a short input gets deep even into an image of 84 kB.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/variates.hpp"
#include "support/core_faults.hpp"
#include "support/threads.hpp"

namespace qox::fuzz {
namespace {

using Image = std::vector<uint8_t>;

constexpr int kMostSteps = 8;

Image image_of(const RudStreamState* stream) {
  Image image(__rudGetStreamSize(stream));
  require(__rudSaveStreamM(stream, image.data()) == QOX_RNG_OK, "a stream can be saved");
  return image;
}

template <class T>
void draw_uniform(RudStreamState* stream, int n, int (*generate)(RudStreamState*, int, T*, T, T)) {
  generate(stream, n, Array<T>(n).data(), 0, 1);
}

// The long skips of the large twisters take too long to try at every step.
uint64_t skip_length(Input& input, const RudStreamState* stream) {
  const bool is_slow = stream->brng == QOX_BRNG_MT19937 || stream->brng == QOX_BRNG_SFMT19937;
  return is_slow || input.flag() ? input.count(700, 30000) : input.raw<uint64_t>();
}

void replace_by_copy(RudStreamState*& stream) {
  RudStreamState* copy;
  require(__rudCopyStream(&copy, stream) == QOX_RNG_OK, "a stream can be copied");
  require(__rudCopyStreamState(stream, copy) == QOX_RNG_OK, "a copy can be copied back");
  __rudDeleteStream(&stream);
  stream = copy;
}

void use(Input& input, RudStreamState*& stream) {
  RudBrngProperties row;
  require(__rudGetBrngProperties(stream->brng, &row) == QOX_RNG_OK, "a stream has a generator");
  for (int64_t steps = input.below(kMostSteps); steps > 0; --steps) {
    const int n = input.count(40, 5000);
    switch (input.below(8)) {
      case 0: row.iGenerate(stream, n, Array<uint32_t>(n * row.WordBytes / 4).data()); break;
      case 1: draw_uniform(stream, n, row.sGenerate); break;
      case 2: draw_uniform(stream, n, row.dGenerate); break;
      case 3: __rudSkipAheadStream(stream, skip_length(input, stream)); break;
      case 4: {
        const uint64_t count[] = {input.raw<uint64_t>(), input.byte(), input.byte(), input.byte()};
        __rudSkipAheadStreamEx(stream, n % 5, count);
        break;
      }
      case 5: __rudLeapfrogStream(stream, n, input.code({QOX_RNG_LEAPFROG_COMPONENT, 3})); break;
      case 6: replace_by_copy(stream); break;
      default: {
        // A doctored generator can be constant, and then no rejection method has to end.
        const Meter meter(stream, 10 * Variates::kLongestRequest);
        Variates(input, stream).draw();
      }
    }
  }
}

// The seed is a dimension and a user block to the quasi-random generators, and any words to the others.
Array<uint32_t> seed_words(Input& input) {
  const uint32_t head[] = {uint32_t(input.count(48, 400)), 1, input.pick({0u, 1u, 2u, 3u, 4u, 11u})};
  Array<uint32_t> words(input.count(200, 1 << 14));
  std::ranges::fill(words, input.byte());
  std::copy_n(head, std::min<int64_t>(words.size(), std::size(head)), words.begin());
  for (int64_t k = input.below(4); k > 0 && words.size() > 0; --k) {
    const int64_t place = input.below(words.size());
    words[place] = input.code({0, 1, 3, 8, 32});
  }
  return words;
}

// Null if the seed is refused.
RudStreamState* new_stream(Input& input) {
  const int generator =
      input.code({QOX_BRNG_MCG31, QOX_BRNG_R250, QOX_BRNG_MRG32K3A, QOX_BRNG_MCG59, QOX_BRNG_WH,
                  QOX_BRNG_SOBOL, QOX_BRNG_NIEDERREITER, QOX_BRNG_MT19937, QOX_BRNG_MT2203,
                  QOX_BRNG_SFMT19937, QOX_BRNG_ARS5, QOX_BRNG_PHILOX4X32X10, QOX_BRNG_NONDETERM});
  const Array<uint32_t> seed = seed_words(input);
  RudStreamState* stream = nullptr;
  if (__rudNewStreamEx(&stream, generator, seed.size(), seed.data()) < 0 && stream)
    __rudDeleteStream(&stream);
  return stream;
}

// The fields that steer a loader or a generator lie near the start, or near the end of the state.
size_t place_in(Input& input, const Image& image, size_t end_of_state) {
  const size_t anchor = input.pick({size_t{0}, end_of_state - std::min<size_t>(end_of_state, 32)});
  return (anchor + input.count(256, 1 << 17)) % (image.size() + 1);
}

void damage(Input& input, Image& image, size_t end_of_state) {
  for (int64_t steps = input.below(kMostSteps); steps > 0; --steps) {
    const size_t place = place_in(input, image, end_of_state);
    const auto bytes = input.bytes(input.count(9, 256));
    switch (input.below(8)) {
      case 0: image.resize(place); break;
      case 1: image.insert(image.begin() + place, bytes.begin(), bytes.end()); break;
      case 2:
        image.erase(image.begin() + place, image.begin() + std::min(place + bytes.size(), image.size()));
        break;
      default:
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size() - place), image.begin() + place);
    }
  }
}

int load_from_file(RudStreamState** stream, const Image& image) {
  const int file = memfd_create("image", 0);
  require(write(file, image.data(), image.size()) == std::ssize(image), "the image is written");
  const int status = __rudLoadStreamF(stream, ("/dev/fd/" + std::to_string(file)).c_str(), -1);
  close(file);
  return status;
}

void load_and_use(Input& input, const Image& image) {
  RudStreamState *from_file, *from_memory;
  const int status = load_from_file(&from_file, image);
  require((status == QOX_RNG_OK) == (from_file != nullptr), "only success gives a stream");
  if (status == QOX_RNG_ERROR_FILE_READ) return;  // the memory loader must be given a complete image

  const Array<uint8_t> exact(image.size());
  std::ranges::copy(image, exact.begin());
  __rudLoadStreamM(&from_memory, exact.data());
  require(!from_file == !from_memory, "both loaders accept the same images");
  if (!from_file) return;
  require(image_of(from_file).size() == image_of(from_memory).size(), "both loaders read as much");

  use(input, from_file);
  __rudDeleteStream(&from_memory);
  require(__rudLoadStreamM(&from_memory, image_of(from_file).data()) == QOX_RNG_OK, "what is saved loads");
  use(input, from_memory);
  __rudDeleteStream(&from_memory);
  __rudDeleteStream(&from_file);
}

void run(Input& input) {
  RudStreamState* original = new_stream(input);
  if (!original) return;
  const size_t end_of_state = [&] {
    RudBrngProperties row;
    __rudGetBrngProperties(original->brng, &row);
    return row.StateSize;
  }();
  use(input, original);
  Image image = image_of(original);
  damage(input, image, end_of_state);
  // While the original lives, the image can name its shared data.
  if (input.flag()) __rudDeleteStream(&original);
  load_and_use(input, image);
  if (!original) return;
  use(input, original);
  __rudDeleteStream(&original);
}

}  // namespace
}  // namespace qox::fuzz

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qox::fuzz::Input input(data, size);
  const qox::test::AllocationWatch watch;
  qox::test::threads(input.pick({1, 3}));
  qox::fuzz::run(input);
  qox::fuzz::require(watch.live_blocks() <= 0, "nothing leaks");
  return 0;
}
