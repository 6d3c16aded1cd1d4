// The driver of the rejection methods that make one candidate from each pair of uniform numbers.
//
// A batch never has more pairs than variates are missing, and accepted candidates keep their order. So the
// size of a batch changes neither the variates nor the position that the stream is left in.
#pragma once

#include <bit>
#include <type_traits>

#include "common/compress.hpp"
#include "statistics/distributions/frame.hpp"

namespace qox::rng {

// The usual batch, and the largest that a method judges at once.
inline constexpr int kBatch = 512;
inline constexpr int kLargestBatch = 1024;

// No variate is negative, so the array of candidates can carry the verdicts too.
template <class T>
inline constexpr T kRejected = -1;

template <Real V>
V accept_if(auto condition, V candidate) {
  return select(condition, candidate, broadcast<V>(kRejected<Lane<V>>));
}

// A variate below the normal range has lost bits, or all of them, that a scale above 1 would bring back. A
// method that carries logarithms hands over each such variate as the logarithm that it comes from, at most
// ln 2^-126 = -87.3 in float, so below kRejected. The caller raises them once it has the scale; a failed draw
// raises them at once, so that the variates of earlier batches stand as they would without the scale.
template <class T>
struct LogCarrier {
  bool on = false;
  VectorMath<T> math = kBlockMath<T>;  // whose exponential formed the variates

  // Puts the logarithm of each accepted variate below the normal range in its place.
  void hand_over(int count, T* variates, const T* logs) const {
    if (!on) return;
    update(count, variates, {logs},
           [](auto x, auto ln_x) { return select((x >= 0) & (x < kSmallestNormal<T>), ln_x, x); });
  }

  // Turns the logarithms that r[0..n) carries back into the variates, with the bits that the exponential
  // gave them. Their reports were made when they were formed.
  void raise(int64_t n, T* r) const {
    if (!on) return;
    in_blocks(n, kBlock, [&](int64_t first, int count) {
      int place[kBlock], found = 0;
      T logs[kBlock];
      for (int i = 0; i < count; ++i)
        if (r[first + i] < kRejected<T>) {
          place[found] = i;
          logs[found++] = r[first + i];
        }
      if (found > 0) {
        const ModeScope silent(VYX_ERRMODE_NOERR);
        math.exp(found, logs, logs);
      }
      for (int k = 0; k < found; ++k) r[first + place[k]] = logs[k];
      return QOX_RNG_OK;
    });
  }
};

// Some pairs of a batch, side by side, so that one kernel call serves a whole region of a hat. A method may
// overwrite u and v as it goes.
template <class T>
struct Pairs {
  static constexpr int kRoom = kLargestBatch + kLanes<T>;  // `where` stores whole vectors

  alignas(16) T u[kRoom];
  alignas(16) T v[kRoom];
  alignas(16) SignedBits<T> place[kRoom];  // in the batch
  int count;

  // The pairs for which the SIMD predicate of (u, v) holds.
  Pairs where(auto predicate) const {
    Pairs some;
    int found = 0;
    in_groups<T>(count, [&, predicate](auto at) {
      const unsigned choice = at.chosen(predicate(at.get(u), at.get(v)));
      store(some.u + found, compress(choice, at.get(u)));
      store(some.v + found, compress(choice, at.get(v)));
      store(some.place + found, compress(choice, at.get(place)));
      found += std::popcount(choice);
    });
    some.count = found;
    return some;
  }

  // The region low < u <= high.
  Pairs between(T low, T high) const {
    return where([=](auto first, auto) { return (first > low) & (first <= high); });
  }

  // Puts one value for each pair at its place in the batch.
  void scatter(const T* values, T* candidates) const {
    for (int i = 0; i < count; ++i) candidates[place[i]] = values[i];
  }

  // For pairs that have become points (x, height): the variate k = trunc(x) if is_accepted(k, height).
  void settle(T* candidates, auto is_accepted) const {
    for (int i = 0; i < count; ++i) {
      const T k = truncated(u[i]);
      const T outcomes[] = {kRejected<T>, k};  // a branch here could not be predicted
      candidates[place[i]] = outcomes[is_accepted(k, v[i])];
    }
  }

  // Starts a batch from uniform numbers.
  void fill(int pairs, const T* uniforms) {
    constexpr auto kLaneNumbers = by_precision<T>(I32x4{0, 1, 2, 3}, I64x2{0, 1});
    count = pairs;
    split_pairs(pairs, uniforms, u, v);
    in_groups<T>(pairs, [&](auto at) { at.set(place, kLaneNumbers + at.first); });
  }
};

// The few pairs of a batch whose value needs an exponential of its own, gathered for one kernel call.
template <class T>
struct FewPairs {
  int count = 0;
  int place[kBatch];
  T value[kBatch];

  void add(int i, T exponent) {
    place[count] = i;
    value[count++] = exponent;
  }
  void exp(VectorMath<T> math) {
    if (count > 0) math.exp(count, value, value);
  }
};

// X / (X + Y) from d = ln Y - ln X and e = exp(-|d|), an exponential that cannot overflow.
template <class T>
T share_of_first(T d, T e) {
  return d > 0 ? e / (1 + e) : 1 / (1 + e);
}

// Appends the candidates that were not rejected to r, and returns their number. With `keeps_logs` the
// logarithms that stand for variates go too.
template <class T, class Result>
int append_accepted(int count, const T* candidates, Result* r, bool keeps_logs = false) {
  T accepted[kLargestBatch + kLanes<T>];
  int found = 0;
  in_groups<T>(count, [&](auto at) {
    const auto x = at.get(candidates);
    const unsigned choice = at.chosen(keeps_logs ? (x >= 0) | (x < kRejected<T>) : x >= 0);
    store(accepted + found, compress(choice, x));
    found += std::popcount(choice);
  });
  if constexpr (std::is_same_v<Result, T>) {
    std::copy_n(accepted, found, r);
  } else {
    tabulate(found, r, {accepted}, [](auto x) { return to_count(x); });
  }
  return found;
}

// method.judge(batch, candidates) gives each pair of the batch a variate, or kRejected. A batch of up to
// kPairs pairs takes its uniforms from one draw and is judged as a whole: a method makes one call of each of
// its kernels for a region of the batch, and a caller's kernel sees it so. The array of candidates holds the
// uniforms as drawn, pairs side by side, for a method whose kernels take them all at once. A method may
// have a LogCarrier, `carried_logs`.
template <class T, int kPairs = kBatch, class Result>
int draw_by_rejection(RudStreamState* stream, int n, Result* r, const auto& method) {
  static_assert(kPairs <= kLargestBatch);
  LogCarrier<T> carrier;
  if constexpr (requires { method.carried_logs; }) carrier = method.carried_logs;
  int status = QOX_RNG_OK;
  for (int done = 0; done < n;) {
    const int count = std::min(n - done, kPairs);
    T uniforms[2 * kPairs];
    if (status = draw_uniform(stream, 2 * count, uniforms); status < 0) {
      if constexpr (std::is_same_v<Result, T>) carrier.raise(done, r);
      return status;
    }
    Pairs<T> batch;
    batch.fill(count, uniforms);
    T* candidates = uniforms;  // which the batch holds now
    method.judge(batch, candidates);
    done += append_accepted(count, candidates, r + done, carrier.on);
  }
  return status;
}

// The kernels of the discrete methods. These turn to double only where float has too few bits.
template <class T>
inline constexpr VectorMath<T> kHatMath{by_precision<T>(VYX_SLOT_LA, VYX_SLOT_HA)};

// A tail's logarithm may see a v of 0, which has no point in the tail. Where a callback has made its
// logarithm finite, the point would lie at one place far out, and pass every test, since its height is 0. A
// NaN in its place gives a point that every test drops.
template <class T>
void drop_zeros(int count, const T* vs, T* ln_vs) {
  update(count, ln_vs, {vs},
         [](auto ln_v, auto v) { return select(v > 0, ln_v, broadcast<decltype(ln_v)>(kQuietNan<T>)); });
}

// Turns the pairs of a tail, whose u is scaled to the hat's area, into points (x, height): x is
// start + ln v / rate on the left and start - ln v / rate on the right, as `place` (by default a sum) makes
// it of the offset ln v / rate and the start. The right tail negates the rounded product rather than a
// factor, which a directed rounding would round the other way.
enum class Side { kLeft, kRight };
template <class T>
void shape_exponential_tail(Pairs<T>& tail, Side side, T area_before, T rate, T start, T inverse_rate,
                            auto place) {
  T ln_vs[kLargestBatch];
  kHatMath<T>.ln(tail.count, tail.v, ln_vs);
  drop_zeros(tail.count, tail.v, ln_vs);
  update(tail.count, tail.v, {tail.u}, [=](auto v, auto u) { return (u - area_before) * v * rate; });
  if (side == Side::kLeft)
    tabulate(tail.count, tail.u, {ln_vs}, [=](auto ln_v) { return place(ln_v * inverse_rate, start); });
  else
    tabulate(tail.count, tail.u, {ln_vs}, [=](auto ln_v) { return place(-(ln_v * inverse_rate), start); });
}

template <class T>
void shape_exponential_tail(Pairs<T>& tail, Side side, T area_before, T rate, T start, T inverse_rate) {
  shape_exponential_tail(tail, side, area_before, rate, start, inverse_rate,
                         [](auto offset, T from) { return offset + from; });
}

}  // namespace qox::rng
