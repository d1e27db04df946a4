// A game stand-in for the overlapping-calls tests: waits until its standard
// input closes (the barrier every caller waits on), then
//   host_caller enter PROGRAM EXCHANGE NAME SCORE   enters one result and
//       prints "STATUS PLACE"
//   host_caller enter_told PROGRAM EXCHANGE NAME SCORE   the same, printing
//       "STATUS PLACE SUBJECT SYSTEM_ERROR" and the failure's path on a line
//       of its own
//   host_caller hold EXCHANGE                        takes the entry lock,
//       prints "held" and keeps it until ended
//   host_caller beside NAME                          prints the path of NAME
//       beside this program, or "refused" (no barrier)
//   host_caller beside_both NAME                     prints it in the ANSI
//       form, then in UTF-8, each on a line of its own, or for a refusal
//       "refused SUBJECT SYSTEM_ERROR PATH" (no barrier)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "host_platform.h"
#include "topten_host.h"

namespace {

void wait_for_barrier() {
  char chunk[64];
  while (fread(chunk, 1, sizeof chunk, stdin) > 0) {
  }
}

// Leaves the stack below this frame full of separators: a call that read
// past what the system wrote into a buffer of its own there would find one
// and give another folder.
[[gnu::noinline]] void fill_stack_with_separators() {
  char junk[65536];
  memset(junk, '/', sizeof junk);
  asm volatile("" : : "r"(junk) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "enter") == 0) {
    wait_for_barrier();
    int place = -1;
    // A minute, as starting topten under emulation on a busy machine can
    // take seconds: these callers are about taking turns, not the limit.
    topten_status status =
        topten_enter_timed(argv[2], argv[3], argv[4],
                           static_cast<int32_t>(strtol(argv[5], nullptr, 10)), 60000, &place);
    printf("%d %d\n", static_cast<int>(status), place);
    return 0;
  }
  if (argc == 6 && strcmp(argv[1], "enter_told") == 0) {
    wait_for_barrier();
    int place = -1;
    topten_status status =
        topten_enter_timed(argv[2], argv[3], argv[4],
                           static_cast<int32_t>(strtol(argv[5], nullptr, 10)), 60000, &place);
    topten_failure failure;
    topten_last_failure(&failure);
    printf("%d %d %d %lu\n%s\n", static_cast<int>(status), place, static_cast<int>(failure.subject),
           static_cast<unsigned long>(failure.system_error), failure.path);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "hold") == 0) {
    LockHandle lock = kNoLock;
    std::string lock_path = std::string(argv[2]) + ".lock";
    if (take_lock(lock_path.c_str(), argv[2], true, monotonic_ms() + 60000, &lock) !=
        LockOutcome::kHeld) {
      return 1;
    }
    printf("held\n");
    fflush(stdout);
    wait_for_barrier();
    release_lock(lock);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "beside") == 0) {
    static char path[16384];
    fill_stack_with_separators();
    bool found = topten_path_beside_program(argv[2], path, sizeof path) == TOPTEN_OK;
    printf("%s\n", found ? path : "refused");
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "beside_both") == 0) {
    static char path[16384];
    for (auto beside : {topten_path_beside_program, topten_path_beside_program_utf8}) {
      if (beside(argv[2], path, sizeof path) == TOPTEN_OK) {
        printf("%s\n", path);
      } else {
        topten_failure failure;
        topten_last_failure(&failure);
        printf("refused %d %lu %s\n", static_cast<int>(failure.subject),
               static_cast<unsigned long>(failure.system_error), failure.path);
      }
    }
    return 0;
  }
  fprintf(stderr,
          "usage: host_caller enter|enter_told PROGRAM EXCHANGE NAME SCORE | hold EXCHANGE |"
          " beside NAME |"
          " beside_both NAME\n");
  return 2;
}
