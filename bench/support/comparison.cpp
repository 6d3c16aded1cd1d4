/*
 * Registers every contender of a row as a benchmark of its own, then joins their timings again
 * into one table line per row. `main` parses the options, lets `add_rows` fill `rows` through
 * `compare`, and runs the benchmarks with a `RatioReporter`. The reporter collects times as
 * repetitions finish and prints when all are done. The string from `timing_name` is the sole link
 * between a row and its times, so registration and lookup must build it alike.
 */
#include "support/comparison.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace qox::bench {
namespace {

std::vector<Row> rows;

std::string timing_name(const Row& row, const std::string& contender) { return row.name + "/" + contender; }

void register_timing(const Row& row, const Contender& contender) {
  // The closure owns a copy of the function, so it does not depend on the row, which `compare`
  // moves away afterwards.
  const auto loop = [run = contender.run](benchmark::State& state) {
    for (auto _ : state) {
      run();
      // Makes the compiler treat the results in memory as read, so that the stores are not
      // dropped.
      benchmark::ClobberMemory();
    }
  };
  auto* timing = benchmark::RegisterBenchmark(timing_name(row, contender.name).c_str(), loop);
  // This also fills the time type in the run's name, by which `ReportRuns` knows to take the wall
  // clock.
  if (row.threaded) timing->UseRealTime();
}

// Keeps the best repetition of each timing, and prints the rows as a Markdown table.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the library also reports aggregates such as the mean and the standard
      // deviation. A small deviation would otherwise pass for the best time.
      if (run.run_type != Run::RT_Iteration) continue;
      const bool wall_clock = !run.run_name.time_type.empty();
      const double time = wall_clock ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      // The first repetition inserts its time and later ones can only lower it: 5.0, 4.6, 4.8
      // leaves 4.6.
      double& best = nanoseconds_.try_emplace(run.run_name.function_name, time).first->second;
      best = std::min(best, time);
    }
  }

  void Finalize() override {
    std::puts("| Row | ns per item | Fastest peer | ns per item | Ratio | Goal |\n|---|--:|---|--:|--:|--:|");
    for (const Row& row : rows) {
      // A filter on the command line can leave our side of a row without a time, and such a row is
      // not printed.
      if (nanoseconds_.contains(timing_name(row, "ours"))) print(row);
    }
  }

 private:
  // A peer that did not run counts as infinitely slow, so it is chosen only if no peer has a time.
  double per_item(const Row& row, const std::string& contender) const {
    const auto found = nanoseconds_.find(timing_name(row, contender));
    return found == nanoseconds_.end() ? std::numeric_limits<double>::infinity() : found->second / row.items;
  }

  // Needs a row with at least one peer, as the result of the search is dereferenced.
  void print(const Row& row) const {
    const Contender& peer = *std::ranges::min_element(
        row.peers, {}, [&](const Contender& contender) { return per_item(row, contender.name); });
    // Above 1 means ours is faster: 2 ns against 3 ns gives 1.50.
    const double ours = per_item(row, "ours"), theirs = per_item(row, peer.name), ratio = theirs / ours;
    std::printf("| %-36s | %8.3f | %-20s | %8.3f | %6.2f | ", row.name.c_str(), ours, peer.name.c_str(),
                theirs, ratio);
    // The unrounded ratio is compared, so 1.496 prints as 1.50 and still misses a goal of 1.5. A
    // goal of 0 leaves the cell blank.
    if (row.goal > 0) std::printf("%.2f%s ", row.goal, ratio < row.goal ? " missed" : "");
    std::puts("|");
  }

  std::map<std::string, double> nanoseconds_;
};

}  // namespace

void compare(Row row) {
  // Registration reads the row, so it has to come before the move into `rows`.
  register_timing(row, {"ours", row.ours});
  for (const Contender& peer : row.peers) register_timing(row, peer);
  rows.push_back(std::move(row));
}

}  // namespace qox::bench

int main(int argc, char** argv) {
  // Many short repetitions find a quiet moment more surely than one long one. Later options override these.
  char min_time[] = "--benchmark_min_time=0.01", repetitions[] = "--benchmark_repetitions=5";
  std::vector<char*> arguments = {argv[0], min_time, repetitions};
  // The user's options go last because the last setting of an option wins.
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  // Removes the options it knows and lowers `count`, so whatever remains is unrecognized and ends
  // the program with 1.
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  qox::bench::add_rows();
  qox::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
