// Whole runs on a failing disk: a file-size limit that refuses or kills the
// writes part-way, and a crash at every file operation of the writes. After
// each, every file holds exactly its old bytes or exactly its new ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "testing/process-posix.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kTail = std::string(TOPTEN_KEYWORD) + " ex.txt";

struct Scene {
  std::string old_exchange;
  std::string new_exchange;  // the ranking a successful run writes
  std::string old_rank = "7";
  std::string new_rank = "2";
};

Scene scene() {
  Scene s;
  std::string ranking = ranking_line(1, "Ann", "90") + ranking_line(2, "Bob", "50");
  s.old_exchange = "Zed\r\n60\r\n" + ranking;
  s.new_exchange =
      ranking_line(1, "Ann", "90") + ranking_line(2, "Zed", "60") + ranking_line(3, "Bob", "50");
  for (int place = 4; place <= 10; ++place) s.new_exchange += ranking_line(place, "", "");
  return s;
}

void lay_out(const ScratchFolder& folder, const Scene& s) {
  write_bytes(folder / "ex.txt", s.old_exchange);
  write_bytes(folder / "ex.txt.sys", s.old_rank);
}

// Entries other than the two files: temporary files left by a killed run.
std::vector<std::string> leftovers(const ScratchFolder& folder) {
  std::vector<std::string> others;
  for (const std::string& name : folder.entries()) {
    if (name != "ex.txt" && name != "ex.txt.sys") others.push_back(name);
  }
  return others;
}

TEST(ToptenFaults, AWriteRefusedByTheDiskKeepsTheOldRanking) {
  const Scene s = scene();
  struct Case {
    long long limit;
    std::string rank;  // what the rank file holds afterwards
  };
  // With no room at all both writes fail. With a little room the small rank
  // file is still written, as both writes are always attempted.
  const Case cases[] = {{0, s.old_rank}, {16, s.new_rank}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ScratchFolder folder;
    lay_out(folder, s);
    ChildConditions conditions;
    conditions.file_size_limit = c.limit;
    conditions.ignore_file_size_signal = true;
    ProcessOutcome outcome = run_topten_under(kTail, folder.path(), conditions);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(read_bytes(folder / "ex.txt"), s.old_exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), c.rank);
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

TEST(ToptenFaults, AKillWhileWritingTheExchangeFileKeepsTheOldRanking) {
  const Scene s = scene();
  ScratchFolder folder;
  lay_out(folder, s);
  ChildConditions conditions;
  conditions.file_size_limit = 16;  // SIGXFSZ at its default kills the process
  ProcessOutcome outcome = run_topten_under(kTail, folder.path(), conditions);
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(read_bytes(folder / "ex.txt"), s.old_exchange);
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), s.old_rank);
}

TEST(ToptenFaults, ARankFileThatCannotBeWrittenStillLeavesTheNewRanking) {
  const Scene s = scene();
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", s.old_exchange);
  make_folder(folder / "ex.txt.sys");
  ProcessOutcome outcome = run_topten_under(kTail, folder.path(), ChildConditions());
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(read_bytes(folder / "ex.txt"), s.new_exchange);
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
}

TEST(ToptenFaults, ACrashAtAnyPointLeavesWholeFilesOnly) {
  const Scene s = scene();
  bool completed = false;
  int crash_points = 0;
  for (int crash_at = 1; crash_at <= 100 && !completed; ++crash_at) {
    SCOPED_TRACE(crash_at);
    ScratchFolder folder;
    lay_out(folder, s);
    ChildConditions conditions;
    conditions.crash_at = crash_at;
    ProcessOutcome outcome = run_topten_under(kTail, folder.path(), conditions);
    ASSERT_TRUE(outcome.started);
    std::string exchange = read_bytes(folder / "ex.txt");
    std::string rank = read_bytes(folder / "ex.txt.sys");
    EXPECT_TRUE(exchange == s.old_exchange || exchange == s.new_exchange) << exchange;
    EXPECT_TRUE(rank == s.old_rank || rank == s.new_rank) << rank;
    // The exchange file is always replaced before the rank file.
    if (rank == s.new_rank) {
      EXPECT_EQ(exchange, s.new_exchange);
    }
    for (const std::string& name : leftovers(folder)) {
      EXPECT_EQ(name.rfind(".topten-", 0), 0u) << name;
    }
    if (outcome.exited) {
      completed = true;
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_EQ(exchange, s.new_exchange);
      EXPECT_EQ(rank, s.new_rank);
      EXPECT_TRUE(leftovers(folder).empty());
    } else {
      ++crash_points;
    }
  }
  EXPECT_TRUE(completed);
  // Each of the two replacements has several operations to crash at.
  EXPECT_GE(crash_points, 8);
  RecordProperty("crash_points", crash_points);
}

}  // namespace
