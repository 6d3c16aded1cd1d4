// Skipping ahead in a generator whose step is a linear map A over GF(2). The characteristic polynomial p has
// p(A) = 0, so A^n S = r(A) S for the remainder r = x^n mod p, however large n is.
#include <bit>
#include <cstddef>
#include <cstring>

#include <qox/random.h>

#include "common/scratch.hpp"

namespace qox::rng {
namespace {

using State = RudStreamState;

struct LinearGenerator {
  void (*zero)(State*);
  void (*add)(State*, const State*);
  void (*copy)(State*, const State*);
  void (*step)(State*);
  void (*store)(State*, const State*, uint32_t rest);
  int (*consume)(State*, uint64_t* n, uint32_t* rest);
  int nwords, degree, state_size, nterms;
  const uint32_t* terms;
};

// Room for states, which only the generator's operations can read.
class States {
 public:
  States() = default;
  States(int count, int state_size) : bytes_(count, state_size), state_size_(state_size) {}
  explicit operator bool() const { return static_cast<bool>(bytes_); }
  State* operator[](int i) const { return reinterpret_cast<State*>(bytes_.data() + i * state_size_); }

 private:
  Scratch<std::byte> bytes_;
  ptrdiff_t state_size_ = 0;
};

struct Remainder {
  const uint64_t* words;
  int degree;

  bool operator[](int k) const { return words[k / 64] >> k % 64 & 1; }
};

// Takes in the coefficients from that of x^k down.
void finish_by_horner(const LinearGenerator& g, Remainder r, int k, const State* start, State* sum) {
  for (; k >= 0; --k) {
    g.step(sum);
    if (r[k]) g.add(sum, start);
  }
}

void by_horner(const LinearGenerator& g, Remainder r, const State* start, State* sum) {
  g.copy(sum, start);
  finish_by_horner(g, r, r.degree - 1, start, sum);
}

// An addition costs hundreds of steps. With (A^7 + any lower terms) S in a table, one addition serves a set
// coefficient and the seven below it.
constexpr int kTailBits = 7;

// The sliding window's own states: one to raise the start to its powers in, and the table.
struct Window {
  States power, table;

  Window() = default;
  explicit Window(int state_size) : power(1, state_size) {
    if (power) table = States(1 << kTailBits, state_size);
  }
  explicit operator bool() const { return static_cast<bool>(table); }
};

// Bits 0 to 6 of g, read from the top: entry g of the table holds (A^7 + the sum of A^j over the bits j of g)
// S.
int reversed_tail(int g) {
  int reversed = 0;
  for (int j = 0; j < kTailBits; ++j) reversed |= (g >> j & 1) << (kTailBits - 1 - j);
  return reversed;
}

int gray_code(int m) { return m ^ m >> 1; }

// The entries in the order of a Gray code, from A^7 S on: each differs from the one before by one power of A,
// which is raised afresh from S.
void fill_window_table(const LinearGenerator& g, const State* start, State* power, const States& table) {
  g.copy(table[0], start);
  for (int j = 0; j < kTailBits; ++j) g.step(table[0]);
  for (int m = 1; m < 1 << kTailBits; ++m) {
    const int previous = reversed_tail(gray_code(m - 1)), next = reversed_tail(gray_code(m));
    g.copy(power, start);
    for (int j = 0; j < kTailBits - 1 - std::countr_zero(static_cast<unsigned>(m)); ++j) g.step(power);
    g.copy(table[next], table[previous]);
    g.add(table[next], power);
  }
}

void by_sliding_window(const LinearGenerator& g, Remainder r, const State* start, const Window& window,
                       State* sum) {
  fill_window_table(g, start, window.power[0], window.table);
  g.zero(sum);
  int k = r.degree;
  while (k >= kTailBits) {
    g.step(sum);
    if (!r[k--]) continue;
    int tail = 0;
    for (int j = 0; j < kTailBits; ++j, g.step(sum)) tail = tail << 1 | r[k--];
    g.add(sum, window.table[tail]);
  }
  finish_by_horner(g, r, k, start, sum);
}

enum class Scheme { kHorner, kSlidingWindow };

// False for want of memory. The remainder comes first, then the window's states, then the sum; each is
// asked for only while the ones before it were granted.
bool jump(const LinearGenerator& g, Scheme scheme, State* stream, uint64_t steps, uint32_t rest) {
  const Scratch<uint64_t> words(g.nwords);
  if (!words) return false;
  Window window;
  if (scheme == Scheme::kSlidingWindow && !(window = Window(g.state_size))) return false;
  const States sum(1, g.state_size);
  if (!sum || __rudPolyRem(steps, g.degree, g.nterms, g.terms, g.nwords, words.data()) != QOX_RNG_OK)
    return false;
  Remainder r{words.data(), g.degree - 1};
  while (r.degree > 0 && !r[r.degree]) --r.degree;
  if (scheme == Scheme::kSlidingWindow) {
    by_sliding_window(g, r, stream, window, sum[0]);
  } else {
    by_horner(g, r, stream, sum[0]);
  }
  g.store(stream, sum[0], rest);
  return true;
}

int skip_ahead(const LinearGenerator& g, Scheme scheme, State* stream, uint64_t n) {
  if (n == 0) return QOX_RNG_OK;
  // A skip that fails for want of memory gives the stream back as it was, its buffered numbers too: else it
  // would have moved by part of the count under a status that says it failed. Only `consume` can tell whether
  // memory is needed, and it moves the stream, so the stream is set aside first: on the stack if it fits,
  // since a skip within the buffered numbers must not fail. A larger record takes memory for it even then.
  std::byte local[4096];
  const size_t size = g.state_size;
  const auto spill = size > sizeof local ? Scratch<std::byte>(size) : Scratch<std::byte>();
  std::byte* before = size > sizeof local ? spill.data() : local;
  if (!before) return QOX_RNG_ERROR_NO_MEMORY;
  std::memcpy(before, stream, size);

  uint32_t rest = 0;
  if (!g.consume(stream, &n, &rest) || jump(g, scheme, stream, n, rest)) return QOX_RNG_OK;
  std::memcpy(stream, before, size);
  return QOX_RNG_ERROR_NO_MEMORY;
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

#define QOX_EXPORT_SCHEME(name, scheme)                                                                   \
  int name(RudStreamState* stream, void (*zero)(State*), void (*add)(State*, const State*),               \
           void (*copy)(State*, const State*), void (*step)(State*),                                      \
           void (*store)(State*, const State*, uint32_t), int (*consume)(State*, uint64_t*, uint32_t*),   \
           uint64_t n, int nwords, int degree, int state_size, int nterms, const uint32_t* terms) {       \
    return skip_ahead({zero, add, copy, step, store, consume, nwords, degree, state_size, nterms, terms}, \
                      scheme, stream, n);                                                                 \
  }

QOX_EXPORT_SCHEME(__rud_SkipAheadHorner, Scheme::kHorner)
QOX_EXPORT_SCHEME(__rud_SkipAheadSWin, Scheme::kSlidingWindow)
