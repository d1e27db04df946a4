// How long an entry takes on its slowest path: a ranking that another
// program holds open without sharing deletion (a scanner, a sync tool, the
// game itself), so the program's replacement is refused and retried before
// it rewrites the file in place. Prints the fastest, the median and the
// longest of the runs.
//   held_ranking_bench PROGRAM FOLDER [RUNS]
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "topten_host.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: held_ranking_bench PROGRAM FOLDER [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? atoi(argv[3]) : 10;
  const std::string path = std::string(argv[2]) + "\\held-ranking.txt";
  DeleteFileA(path.c_str());
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    int place = 0;
    if (run == 0) topten_enter_utf8(argv[1], path.c_str(), "Warm", 1, 60000, &place);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    topten_status status = topten_enter_utf8(argv[1], path.c_str(), "Held", run, 60000, &place);
    QueryPerformanceCounter(&end);
    CloseHandle(held);
    if (status != TOPTEN_OK || held == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "run %d: %s\n", run, topten_status_text(status));
      return 1;
    }
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  printf("held ranking: fastest %.0f ms, median %.0f ms, longest %.0f ms (%d runs)\n",
         times.front(), times[times.size() / 2], times.back(), runs);
  return 0;
}
