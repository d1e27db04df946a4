// Entries per second through the host library with 1, 2 and 8 callers at
// once on one ranking, and how long a call waits for the others: the mean
// call time with N callers less the mean time of a lone call. The lock
// makes no promise of order, so the longest call is shown too.
//   host_entries_bench TOPTEN SCRATCH_FOLDER [ENTRIES_PER_CALLER]
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "topten_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double entries_per_second;
  double median_ms;
  double mean_ms;
  double longest_ms;
};

Figures measure(const char* program, const std::string& path, int callers, int per_caller) {
  remove(path.c_str());
  std::vector<std::vector<double>> times(static_cast<size_t>(callers));
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      for (int i = 0; i < per_caller; ++i) {
        int place = 0;
        const auto begin = Clock::now();
        topten_status status = topten_enter(program, path.c_str(), "bench", c * 100000 + i, &place);
        times[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (status != TOPTEN_OK) fprintf(stderr, "entry failed: %s\n", topten_status_text(status));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (const auto& caller : times) all.insert(all.end(), caller.begin(), caller.end());
  std::sort(all.begin(), all.end());
  double sum = 0;
  for (double ms : all) sum += ms;
  return {callers * per_caller / seconds, all[all.size() / 2], sum / all.size(), all.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TOPTEN SCRATCH_FOLDER [ENTRIES_PER_CALLER]\n", argv[0]);
    return 2;
  }
  const int per_caller = argc > 3 ? atoi(argv[3]) : 50;
  const std::string path = std::string(argv[2]) + "/ranking.txt";
  printf("| callers at once | entries/s | median call | longest call | mean wait for the lock |\n");
  printf("| --- | --- | --- | --- | --- |\n");
  double alone_ms = 0;
  for (int callers : {1, 2, 8}) {
    Figures figures = measure(argv[1], path, callers, per_caller);
    if (callers == 1) alone_ms = figures.mean_ms;
    printf("| %d | %.0f | %.1f ms | %.1f ms | %.1f ms |\n", callers, figures.entries_per_second,
           figures.median_ms, figures.longest_ms, figures.mean_ms - alone_ms);
  }
  return 0;
}
