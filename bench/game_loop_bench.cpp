// What a game pays for the ranking: a lone blocking entry (topten_enter),
// and each call of a game loop that enters results without blocking and
// asks both queries every frame with no time limit, its own entry holding
// the lock part of the time. Prints the median and the longest of each.
// Built natively (bench preset) and, for figures under Wine, with MinGW from
// the host library's sources (see README, "Benchmarks").
//   game_loop_bench TOPTEN SCRATCH_FOLDER [ENTRIES]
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

struct Times {
  std::vector<double> ms;
  void add(Clock::time_point start) {
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  void print(const char* what) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    printf("| %s | %zu | %.3f ms | %.3f ms | %.3f ms |\n", what, ms.size(), ms.front(),
           ms[ms.size() / 2], ms.back());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TOPTEN SCRATCH_FOLDER [ENTRIES]\n", argv[0]);
    return 2;
  }
  const char* program = argv[1];
  const std::string path = std::string(argv[2]) + "/game-loop-ranking.txt";
  const int entries = argc > 3 ? atoi(argv[3]) : 30;
  remove(path.c_str());

  Times blocking;
  for (int i = 0; i < entries; ++i) {
    int place = 0;
    const auto start = Clock::now();
    if (topten_enter(program, path.c_str(), "bench", i, &place) != TOPTEN_OK) {
      fprintf(stderr, "entry failed\n");
      return 1;
    }
    blocking.add(start);
  }

  Times starts, polls, reads, asks;
  int busy = 0;
  for (int i = 0; i < entries; ++i) {
    topten_pending* pending = nullptr;
    auto start = Clock::now();
    if (topten_enter_start(program, path.c_str(), "loop", 1000 + i, 10000, &pending) != TOPTEN_OK) {
      fprintf(stderr, "start failed\n");
      return 1;
    }
    starts.add(start);
    for (;;) {
      int place = 0;
      start = Clock::now();
      const topten_status status = topten_enter_poll(pending, &place);
      polls.add(start);
      topten_entry table[TOPTEN_RANKING_SLOTS];
      start = Clock::now();
      busy += topten_read_timed(path.c_str(), 0, table) == TOPTEN_ERROR_BUSY;
      reads.add(start);
      start = Clock::now();
      busy += topten_place_for_timed(path.c_str(), 5000, 0, &place) == TOPTEN_ERROR_BUSY;
      asks.add(start);
      if (status != TOPTEN_PENDING) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of a frame
    }
  }
  printf("| call | calls | fastest | median | longest |\n| --- | --- | --- | --- | --- |\n");
  blocking.print("topten_enter (blocking)");
  starts.print("topten_enter_start");
  polls.print("topten_enter_poll");
  reads.print("topten_read_timed, limit 0");
  asks.print("topten_place_for_timed, limit 0");
  printf("(%d of the queries found the entry holding the lock: busy)\n", busy);
  return 0;
}
