// Programs that stand in for topten in the host library's tests. Started
// like topten, each misbehaves in one way, chosen at build time:
//   STAND_IN_SLEEPS           sleeps far past any time limit
//   STAND_IN_ENTERS_SLEEPS    does topten's run, then sleeps
//   STAND_IN_GARBLES_SLEEPS   overwrites the exchange file with junk, then sleeps
//   STAND_IN_ENTERS_NO_PLACE  does topten's run, then empties the rank file
//   STAND_IN_ODD_PLACE        writes "11" (or $STAND_IN_PLACE) to the rank file
//                             and nothing else
//   STAND_IN_ENTERS_CUT       does topten's run, then keeps only as many
//                             bytes of the exchange file as the exchange path
//                             + ".keep" says (all of them without it) and
//                             empties the rank file
//   STAND_IN_EMPTIES          empties the exchange file and writes no place
//   STAND_IN_REMOVES          removes the exchange file and writes no place
//   STAND_IN_ECHOES           writes the name it was started under and the
//                             tail, a line each, to the exchange path + ".args"
//   STAND_IN_WAITS_ENTERS     writes the exchange path + ".started", waits
//                             until the exchange path + ".go" exists, then does
//                             topten's run
//   (none)                    does nothing at all
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/run.h"
#include "fileio/fileio.h"

namespace {

// The command-line tail, as topten's own native entry joins it.
std::string tail_of(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// The exchange path: everything after the keyword and its space.
std::string path_of(const std::string& tail) {
  size_t space = tail.find(' ');
  return space == std::string::npos ? std::string() : tail.substr(space + 1);
}

[[maybe_unused]] void sleep_long() { std::this_thread::sleep_for(std::chrono::seconds(120)); }

}  // namespace

int main(int argc, char** argv) {
  std::string tail = tail_of(argc, argv);
  const std::string path = path_of(tail);
  (void)path;
#if defined(STAND_IN_SLEEPS)
  sleep_long();
#elif defined(STAND_IN_ENTERS_SLEEPS)
  run_update(&tail[0]);
  sleep_long();
#elif defined(STAND_IN_GARBLES_SLEEPS)
  write_text_file(path.c_str(), "1\x88\xCA\x81\x40half a ranking");
  sleep_long();
#elif defined(STAND_IN_ENTERS_NO_PLACE)
  run_update(&tail[0]);
  write_text_file((path + ".sys").c_str(), "");
#elif defined(STAND_IN_ODD_PLACE)
  const char* place = getenv("STAND_IN_PLACE");
  write_text_file((path + ".sys").c_str(), place ? place : "11");
#elif defined(STAND_IN_ENTERS_CUT)
  run_update(&tail[0]);
  char* text = read_whole_file(path.c_str());
  char* keep = read_whole_file((path + ".keep").c_str());
  if (text) {
    std::string kept = text;
    if (keep) kept.resize(std::min(kept.size(), static_cast<size_t>(strtoul(keep, nullptr, 10))));
    write_text_file(path.c_str(), kept.c_str());
  }
  free(text);
  free(keep);
  write_text_file((path + ".sys").c_str(), "");
#elif defined(STAND_IN_EMPTIES)
  write_text_file(path.c_str(), "");
#elif defined(STAND_IN_REMOVES)
  remove(path.c_str());
#elif defined(STAND_IN_WAITS_ENTERS)
  write_text_file((path + ".started").c_str(), "");
  // Released by the test, never by a clock; two minutes guard against a
  // test that died first.
  for (int waited = 0; waited < 120000; ++waited) {
    char* go = read_whole_file((path + ".go").c_str());
    free(go);
    if (go) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run_update(&tail[0]);
#elif defined(STAND_IN_ECHOES)
  write_text_file((path + ".args").c_str(), (std::string(argv[0]) + "\n" + tail + "\n").c_str());
#endif
  return 0;
}
