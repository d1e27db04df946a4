// Whole runs on a failing disk: a file-size limit that refuses or kills the
// writes part-way, each system call of the run failing in turn, folders that
// refuse the replacement, and a crash at every file operation of the writes.
// After each, the rank file is new only if the exchange file is, and a
// replaced file holds exactly its old bytes or exactly its new ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "testing/process-posix.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kKeywordSpace = std::string(TOPTEN_KEYWORD) + " ";
const std::string kTail = kKeywordSpace + "ex.txt";

struct Scene {
  std::string old_exchange;
  std::string new_exchange;     // the ranking a successful run writes
  std::string old_rank = "10";  // longer than the new one: a rewrite must truncate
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

void expect_quiet_exit(const ProcessOutcome& outcome) {
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.output, "");
}

TEST(ToptenFaults, AWriteRefusedByTheDiskKeepsTheOldRankingAndTheOldPlace) {
  const Scene s = scene();
  // With no room at all both writes fail. With a little room the small rank
  // file would fit, but it is not written, as the exchange file was not.
  for (long long limit : {0, 16}) {
    SCOPED_TRACE(limit);
    ScratchFolder folder;
    lay_out(folder, s);
    ChildConditions conditions;
    conditions.file_size_limit = limit;
    conditions.ignore_file_size_signal = true;
    expect_quiet_exit(run_topten_under(kTail, folder.path(), conditions));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), s.old_exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), s.old_rank);
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

// Each system call of the run failing in its typical ways. The calls of a
// run, in order: open, read and close of the exchange file; open and close
// of it again, to see whether an entry locked it; for each of the two files
// open of the folder, unlinkat of a leftover temporary file, openat of the
// new one, write, fsync, close, renameat (and close of the folder); after a
// refusal, unlinkat of the temporary file and openat, write, fsync, close of
// the rewrite in place.
TEST(ToptenFaults, EveryFailingCallLeavesNoLieAndNoTemporaryFile) {
  const Scene s = scene();
  enum Outcome { kOld, kNew, kNewExchangeOldRank };
  struct Case {
    const char* fail;
    Outcome outcome;
  };
  const Case cases[] = {
      // Reading the exchange file.
      {"open:1:EACCES", kOld},
      {"open:1:EMFILE", kOld},
      {"read:1:EIO", kOld},  // nothing read: no header, no run
      {"read:1:EINTR", kNew},
      {"read:1:short", kNew},
      // The file shrank while being read: what was read is all there is, and
      // an earlier interrupted read does not make the end look like one.
      {"read:1:eof", kOld},
      {"read:1:EINTR,read:2:eof", kOld},
      // The temporary file of the exchange file refuses bytes: no fallback.
      {"write:1:ENOSPC", kOld},
      {"write:1:EIO", kOld},
      {"write:1:EDQUOT", kOld},
      {"write:1:EINTR", kNew},
      {"write:1:short", kNew},
      {"fsync:1:EIO", kOld},
      {"close:3:EIO", kOld},
      {"openat:1:ENOSPC", kOld},
      {"renameat:1:EIO", kOld},
      // The folder refuses the temporary file or the rename: plain rewrite.
      {"openat:1:EACCES", kNew},
      {"openat:1:EPERM", kNew},
      {"renameat:1:EACCES", kNew},
      {"renameat:1:EPERM", kNew},
      {"renameat:1:EBUSY", kNew},
      {"open:3:EACCES", kNew},      // the folder may not be listed
      {"open:2:EMFILE", kNew},      // no lock seen: the replacement
      {"renameat:2:EACCES", kNew},  // the rank file rewritten in place
      {"renameat:1:EACCES,write:2:short", kNew},
      // The plain rewrite itself failing (calls after the refused rename).
      {"renameat:1:EACCES,openat:2:EACCES", kOld},
      // The disk refusing part of the rewrite: the old text goes back.
      {"renameat:1:EACCES,write:2:ENOSPC", kOld},
      {"renameat:1:EACCES,write:2:ENOSPC,write:3:ENOSPC", kOld},
      // ... or not flushing: the text is there, but not reported as written.
      {"renameat:1:EACCES,fsync:2:EIO", kNewExchangeOldRank},
      // (and the rank file is not even tried: its temporary file would stay)
      {"renameat:1:EACCES,fsync:2:EIO,unlinkat:3:EIO", kNewExchangeOldRank},
      {"renameat:1:EACCES,close:4:EIO", kNewExchangeOldRank},
      // The rank file's own write failing after the exchange file's.
      {"write:2:ENOSPC", kNewExchangeOldRank},
      {"renameat:2:EIO", kNewExchangeOldRank},
      {"fsync:2:EIO", kNew},  // the folder's flush after the rename is advisory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    ScratchFolder folder;
    lay_out(folder, s);
    ChildConditions conditions;
    conditions.fail = c.fail;
    expect_quiet_exit(run_topten_under(kTail, folder.path(), conditions));
    const bool new_exchange = c.outcome == kNew || c.outcome == kNewExchangeOldRank;
    const bool new_rank = c.outcome == kNew;
    EXPECT_EQ(read_bytes(folder / "ex.txt"), new_exchange ? s.new_exchange : s.old_exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), new_rank ? s.new_rank : s.old_rank);
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

TEST(ToptenFaults, AnExchangeFileTooLargeForMemoryChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ScratchFolder folder;
  const std::string exchange = "Zed\r\n60\r\n" + std::string(size_t{64} << 20, 'j');
  write_bytes(folder / "ex.txt", exchange);
  write_bytes(folder / "ex.txt.sys", "7");
  ChildConditions conditions;
  conditions.memory_limit = 32 << 20;  // far more than a run needs, less than the file
  expect_quiet_exit(run_topten_under(kTail, folder.path(), conditions));
  EXPECT_EQ(read_bytes(folder / "ex.txt"), exchange);
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "7");
  EXPECT_TRUE(leftovers(folder).empty());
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

// A folder, FIFO or device node where the rank file should be is never
// replaced, and the ranking is not written either: no run.
TEST(ToptenFaults, ARankPathThatIsNoRegularFileStopsTheRun) {
  const Scene s = scene();
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", s.old_exchange);
    if (fifo) {
      ASSERT_EQ(mkfifo((folder / "ex.txt.sys").c_str(), 0600), 0);
    } else {
      make_folder(folder / "ex.txt.sys");
    }
    expect_quiet_exit(run_topten_under(kTail, folder.path(), ChildConditions()));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), s.old_exchange);
    struct stat info;
    ASSERT_EQ(lstat((folder / "ex.txt.sys").c_str(), &info), 0);
    EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
  }
}

TEST(ToptenFaults, ALinkedExchangeFileStaysALinkAndItsTargetGetsTheRanking) {
  const Scene s = scene();
  struct Case {
    const char* what;
    std::string link;  // what ex.txt points to; ex2 points to real/target.txt
    bool absolute;     // the exchange path given
  };
  const Case cases[] = {{"a relative link into another folder", "real/target.txt", true},
                        {"the same from the working folder", "real/target.txt", false},
                        {"a link to a link", "ex2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    make_folder(folder / "real");
    write_bytes(folder / "real/target.txt", s.old_exchange);
    ASSERT_EQ(symlink((folder / "real/target.txt").c_str(), (folder / "ex2").c_str()), 0);
    ASSERT_EQ(symlink(c.link.c_str(), (folder / "ex.txt").c_str()), 0);
    // With an absolute path, the link's folder is not the working folder.
    expect_quiet_exit(run_topten_under(c.absolute ? kKeywordSpace + (folder / "ex.txt") : kTail,
                                       c.absolute ? "/" : folder.path(), ChildConditions()));
    struct stat info;
    ASSERT_EQ(lstat((folder / "ex.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_bytes(folder / "real/target.txt"), s.new_exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), s.new_rank);  // beside the given path
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys", "ex2", "real"}));
  }
}

// Runs killed at every point of their writes, one after another in one
// folder, leave at most one temporary file per file, by its fixed name; the
// next whole run replaces them, and none is left.
TEST(ToptenFaults, TemporaryFilesOfKilledRunsNeverPileUp) {
  const Scene s = scene();
  ScratchFolder folder;
  for (int crash_at = 1; crash_at <= 12; ++crash_at) {
    SCOPED_TRACE(crash_at);
    lay_out(folder, s);
    ChildConditions conditions;
    conditions.crash_at = crash_at;
    run_topten_under(kTail, folder.path(), conditions);
    const std::vector<std::string> others = leftovers(folder);
    EXPECT_LE(others.size(), 2u);
    for (const std::string& name : others) EXPECT_EQ(name.rfind(".topten-", 0), 0u) << name;
  }
  lay_out(folder, s);
  expect_quiet_exit(run_topten_under(kTail, folder.path(), ChildConditions()));
  EXPECT_EQ(read_bytes(folder / "ex.txt"), s.new_exchange);
  EXPECT_TRUE(leftovers(folder).empty());
}

// A link that cannot be read when the writer comes to follow it (it vanished
// or changed since the exchange file was read): nothing is written anywhere.
TEST(ToptenFaults, ALinkThatCannotBeReadChangesNothing) {
  const Scene s = scene();
  ScratchFolder folder;
  write_bytes(folder / "target.txt", s.old_exchange);
  write_bytes(folder / "ex.txt.sys", s.old_rank);
  ASSERT_EQ(symlink("target.txt", (folder / "ex.txt").c_str()), 0);
  ChildConditions conditions;
  conditions.fail = "readlink:1:EIO";
  expect_quiet_exit(
      run_topten_under(kKeywordSpace + (folder / "ex.txt"), folder.path(), conditions));
  EXPECT_EQ(read_bytes(folder / "target.txt"), s.old_exchange);
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), s.old_rank);
  struct stat info;
  ASSERT_EQ(lstat((folder / "ex.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys", "target.txt"}));
}

// Killed at every file operation, on the crash-safe path and where the folder
// refuses the exchange file's rename and the plain rewrite runs instead.
TEST(ToptenFaults, ACrashAtAnyPointLeavesWholeFilesOnly) {
  const Scene s = scene();
  for (const std::string fail : {"", "renameat:1:EACCES"}) {
    SCOPED_TRACE(fail);
    const bool exchange_replaced = fail.empty();
    bool completed = false;
    int crash_points = 0;
    for (int crash_at = 1; crash_at <= 100 && !completed; ++crash_at) {
      SCOPED_TRACE(crash_at);
      ScratchFolder folder;
      lay_out(folder, s);
      ChildConditions conditions;
      conditions.crash_at = crash_at;
      conditions.fail = fail;
      ProcessOutcome outcome = run_topten_under(kTail, folder.path(), conditions);
      ASSERT_TRUE(outcome.started) << outcome.output;
      std::string exchange = read_bytes(folder / "ex.txt");
      std::string rank = read_bytes(folder / "ex.txt.sys");
      // A plain rewrite cut short leaves part of the text; the replacement
      // never does.
      if (exchange_replaced) {
        EXPECT_TRUE(exchange == s.old_exchange || exchange == s.new_exchange) << exchange;
      }
      EXPECT_TRUE(rank == s.old_rank || rank == s.new_rank) << rank;
      // The rank file is never newer than the exchange file.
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
    // Each of the two writes has several operations to crash at.
    EXPECT_GE(crash_points, 8);
  }
}

}  // namespace
