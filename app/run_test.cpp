// run_update called directly, on tails held in buffers of exactly their
// size, so that the sanitizers see any read past a tail's end.
#include "app/run.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "testing/scratch.h"

namespace {

int run_on_exact_copy(const std::string& tail) {
  std::unique_ptr<char[]> copy(new char[tail.size() + 1]);
  memcpy(copy.get(), tail.c_str(), tail.size() + 1);
  return run_update(copy.get());
}

TEST(RunUpdate, EndsAtOnceOnTailsWithoutAPath) {
  const std::string keyword = TOPTEN_KEYWORD;
  const std::string tails[] = {"", " ", keyword, "  " + keyword, keyword + " "};
  for (const std::string& tail : tails) {
    SCOPED_TRACE("[" + tail + "]");
    EXPECT_EQ(run_on_exact_copy(tail), 0);
  }
}

TEST(RunUpdate, UpdatesBothFilesForAnAbsolutePath) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", "Ann\r\n5\r\n");
  EXPECT_EQ(run_on_exact_copy(std::string(TOPTEN_KEYWORD) + " " + (folder / "ex.txt")), 0);
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "1");
  EXPECT_EQ(read_bytes(folder / "ex.txt").substr(0, 12),
            "1\x88\xCA\x81\x40"
            "Ann-5\r\n");
}

}  // namespace
