// Times whole runs of a program as processes.
// Usage: run_timer RUNS SOURCE TARGET PROGRAM [ARGS...]
// Before every run SOURCE is copied to TARGET (not timed); then PROGRAM is
// started and waited for. Prints the median, 10th and 90th percentile wall
// times and the largest resident set of any run.
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  FILE* out = fopen(to, "wb");
  bool ok = in && out;
  char chunk[1 << 16];
  size_t got;
  while (ok && (got = fread(chunk, 1, sizeof chunk, in)) > 0)
    ok = fwrite(chunk, 1, got, out) == got;
  if (in) fclose(in);
  if (out) ok = fclose(out) == 0 && ok;
  return ok;
}

double now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: run_timer RUNS SOURCE TARGET PROGRAM [ARGS...]\n");
    return 2;
  }
  int runs = atoi(argv[1]);
  std::vector<double> times;
  long max_rss_kib = 0;
  for (int i = 0; i < runs; ++i) {
    if (!copy_file(argv[2], argv[3])) {
      fprintf(stderr, "run_timer: cannot copy %s to %s\n", argv[2], argv[3]);
      return 1;
    }
    double start = now_us();
    pid_t child;
    if (posix_spawn(&child, argv[4], nullptr, nullptr, argv + 4, environ) != 0) {
      fprintf(stderr, "run_timer: cannot start %s\n", argv[4]);
      return 1;
    }
    int status;
    rusage usage;
    wait4(child, &status, 0, &usage);
    times.push_back(now_us() - start);
    max_rss_kib = std::max(max_rss_kib, usage.ru_maxrss);
  }
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
  printf("%-10s runs %5d  median %8.1f us  p10 %8.1f us  p90 %8.1f us  max RSS %7ld KiB\n",
         std::string(argv[4]).substr(std::string(argv[4]).rfind('/') + 1).c_str(), runs, at(0.5),
         at(0.1), at(0.9), max_rss_kib);
  return 0;
}
