// Whole runs of topten.exe with command lines of every shape a launcher may
// build: where the program's name ends and the tail begins.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kKeyword = TOPTEN_KEYWORD;

// A quoted name ends at its closing quote, even with no blank after it; an
// unquoted one at the first byte from 0x01 to 0x20; the blanks after the
// name are skipped. What follows is the tail, which must be the keyword, one
// space and the path.
TEST(ToptenTailWin32, FindsTheTailByTheSystemsRule) {
  const std::string program = program_beside_this_one("topten");
  ASSERT_EQ(program.find(' '), std::string::npos)
      << "the unquoted cases need a name without blanks";
  const std::string quoted = "\"" + program + "\"";
  const std::string request = kKeyword + " ex.txt";
  struct Case {
    const char* what;
    std::string command_line;
    bool entered;
  };
  const Case cases[] = {
      {"quoted name, one space", quoted + " " + request, true},
      {"quoted name, no blank after it", quoted + request, true},
      {"quoted name, a tab after it", quoted + "\t" + request, true},
      {"quoted name, mixed blanks after it", quoted + " \t \x01\x1f" + request, true},
      {"unquoted name, one space", program + " " + request, true},
      {"unquoted name, a tab after it", program + "\t" + request, true},
      {"a quote inside an unquoted name does not end it", program + "\"" + request, false},
      {"no closing quote: the whole line is the name", "\"" + program + " " + request, false},
      {"no tail", quoted, false},
      {"only blanks after the name", quoted + " \t ", false},
      {"a tab between keyword and path", quoted + " " + kKeyword + "\tex.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", kZedRequest);
    ProcessOutcome outcome = run_topten_command_line(c.command_line, folder.path());
    ASSERT_TRUE(outcome.started) << outcome.output;
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(read_bytes(folder / "ex.txt"), c.entered ? zed_entered() : kZedRequest);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), c.entered ? "2" : "<missing>");
  }
}

// A tail too long for any usable path is refused, and the files stay as they
// were, up to the longest command line the system passes (32767 characters
// with its NUL). The entry keeps its own copy of the tail in a fixed buffer:
// none of these may be copied into it.
TEST(ToptenTailWin32, RefusesTailsTooLongForAnyPath) {
  const std::string quoted = "\"" + program_beside_this_one("topten") + "\"";
  const std::string request = kKeyword + " ex.txt";
  const size_t longest_line = 32766;
  for (size_t length : {size_t{MAX_PATH + 63}, size_t{MAX_PATH + 64}, size_t{MAX_PATH + 65},
                        longest_line - quoted.size() - 1}) {
    SCOPED_TRACE(length);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", kZedRequest);
    // Blanks after the path keep the keyword first; the path is then too long.
    const std::string tail = request + std::string(length - request.size(), ' ');
    ProcessOutcome outcome = run_topten_command_line(quoted + " " + tail, folder.path());
    ASSERT_TRUE(outcome.started) << outcome.output;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(read_bytes(folder / "ex.txt"), kZedRequest);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "<missing>");
  }
}

}  // namespace
