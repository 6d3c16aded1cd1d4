// Hands the whole blocks of a large request to the caller's threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "common/threading.hpp"
#include "data_fitting/interpolation/block.hpp"

namespace qox::fitting {

// A launch costs more than it saves up to this many sites.
inline constexpr int64_t kMostSerialSites = 512;

// The sites of one item of the first launch.
inline constexpr int64_t kUnitSites = 5 * kBlockSites;

template <class T>
class ParallelRun {
 public:
  // Thread i works in the `scratch_per_thread` elements that begin i times as many into `scratch`.
  ParallelRun(const Request<T>& request, Threading threading, T* scratch, int64_t scratch_per_thread)
      : request_(request),
        threading_(threading),
        scratch_(scratch),
        scratch_per_thread_(scratch_per_thread) {}

  // Runs whole units, then single blocks, and leaves at most one block to the calling thread. Returns
  // 0, or the status of an item that failed.
  int run(int64_t threads) {
    const int64_t n = request_.call.n_sites;
    threads = std::min(threads, n / kUnitSites);
    const int status = launch(n / kUnitSites, kUnitSites, threads);
    if (status < 0 || n - done_ <= kBlockSites) return status;
    const int64_t blocks = (n - done_) / kBlockSites;
    return launch(blocks, kBlockSites, std::min(threads, blocks));
  }

  int64_t sites_done() const { return done_; }

 private:
  int launch(int64_t items, int64_t sites_each, int64_t threads) {
    std::atomic<int> failure = QOX_DF_OK;
    threading_.parallel_for(items, threads, [&](int64_t item, int64_t thread) {
      BlockBuffers<T> buffers;
      BlockRunner<T> runner(request_, buffers, scratch_ + thread * scratch_per_thread_);
      const int64_t first = done_ + item * sites_each;
      const int status = runner.run(first, first + sites_each);
      if (status < 0) failure.store(status, std::memory_order_relaxed);
    });
    done_ += items * sites_each;
    return failure.load(std::memory_order_relaxed);
  }

  const Request<T>& request_;
  Threading threading_;
  T* scratch_;
  int64_t scratch_per_thread_;
  int64_t done_ = 0;
};

}  // namespace qox::fitting
