// Whole runs of the native program: the limit of the command-line tail it
// builds from its arguments.
#include <gtest/gtest.h>
#include <limits.h>

#include <string>

#include "app/run.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kKeyword = TOPTEN_KEYWORD;

std::string ranking_of_three() {
  return ranking_line(1, "A", "90") + ranking_line(2, "B", "50") + ranking_line(3, "C", "10");
}

// The joined tail is kept in PATH_MAX + 64 bytes with its NUL; a longer one
// is refused rather than cut. Leading spaces (skipped before the keyword)
// make the edge visible with a short path. On Windows the start-up code
// removes such spaces before the entry sees the tail.
TEST(ToptenTail, RefusesATailLongerThanItsBuffer) {
  const std::string request = kKeyword + " ex.txt";
  const size_t longest = PATH_MAX + 63;
  for (size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    ScratchFolder folder;
    const std::string exchange = "Ann\r\n75\r\n" + ranking_of_three();
    write_bytes(folder / "ex.txt", exchange);
    ProcessOutcome outcome =
        run_topten(std::string(length - request.size(), ' ') + request, folder.path());
    EXPECT_EQ(outcome.exit_status, 0);
    const bool fits = length == longest;
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), fits ? "2" : "<missing>");
    if (!fits) {
      EXPECT_EQ(read_bytes(folder / "ex.txt"), exchange);
    }
  }
}

}  // namespace
