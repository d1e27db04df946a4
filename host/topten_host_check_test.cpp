// The check before an entry, and a pending entry's own outcome: told to any
// thread, or abandoned to finish on its own.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

topten_failure last_failure() {
  topten_failure failure;
  topten_last_failure(&failure);
  return failure;
}

// A success first, so that a record left by an earlier test cannot pass
// for this one's.
void clear_last_failure() {
  ScratchFolder folder;
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_utf8((folder / "none.txt").c_str(), 0, entries), TOPTEN_OK);
}

std::string one_entry_ranking() {
  std::string text;
  for (int place = 1; place <= 10; ++place) {
    text += std::to_string(place) + "\x88\xCA\x81\x40" + (place == 1 ? "Ann-50" : "-") + "\r\n";
  }
  return text;
}

TEST(ToptenHostCheck, TellsWhatTheEntryWouldTellAndChangesNothing) {
  ScratchFolder folder;
  const std::string topten = topten_program();
  const std::string missing_program = folder / "no-such-topten";
  const std::string ranking = folder / "ranking.txt";
  const std::string in_missing_folder = folder / "missing/ranking.txt";
  struct Case {
    const char* what;
    std::string program;
    std::string exchange_path;
    topten_status status;
    topten_failure_subject subject;
  };
  const Case cases[] = {
      {"ready", topten, ranking, TOPTEN_OK, TOPTEN_SUBJECT_NONE},
      {"no program", missing_program, ranking, TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM},
      {"a folder for a program", folder.path(), ranking, TOPTEN_ERROR_NOT_STARTED,
       TOPTEN_SUBJECT_PROGRAM},
      {"no folder", topten, in_missing_folder, TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"no path", topten, "", TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool exists : {false, true}) {
      SCOPED_TRACE(exists ? "with a ranking" : "first run");
      if (exists) {
        write_bytes(ranking, one_entry_ranking());
        write_bytes(ranking + ".sys", "1");
      }
      const std::vector<std::string> before = folder.entries();
      clear_last_failure();
      EXPECT_EQ(topten_check_utf8(c.program.c_str(), c.exchange_path.c_str()), c.status);
      const topten_failure checked = last_failure();
      EXPECT_EQ(checked.status, c.status);
      EXPECT_EQ(checked.subject, c.subject);
      // Nothing made, nothing changed, no program run.
      EXPECT_EQ(folder.entries(), before);
      if (exists) {
        EXPECT_EQ(read_bytes(ranking), one_entry_ranking());
        EXPECT_EQ(read_bytes(ranking + ".sys"), "1");
      }
      // The ANSI form answers alike for these plain paths.
      EXPECT_EQ(topten_check(c.program.c_str(), c.exchange_path.c_str()), c.status);
      if (c.status == TOPTEN_OK) continue;

      // The entry that follows fails the same way, with the same record,
      // and leaves the files as they were.
      int place = -1;
      EXPECT_EQ(topten_enter_utf8(c.program.c_str(), c.exchange_path.c_str(), "Bob", 70,
                                  kPatientLimitMs, &place),
                c.status);
      const topten_failure entered = last_failure();
      EXPECT_EQ(memcmp(&entered, &checked, sizeof entered), 0)
          << entered.path << " / " << checked.path << ", errors " << entered.system_error << " / "
          << checked.system_error;
      EXPECT_EQ(place, -1);
      if (exists) {
        EXPECT_EQ(read_bytes(ranking), one_entry_ranking());
        EXPECT_EQ(read_bytes(ranking + ".sys"), "1");
      }
    }
  }
  // A check of a ready ranking leaves the record clear of what came before.
  int place = 0;
  EXPECT_EQ(topten_enter_utf8(missing_program.c_str(), ranking.c_str(), "Bob", 70, kPatientLimitMs,
                              &place),
            TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(topten_check_utf8(topten.c_str(), ranking.c_str()), TOPTEN_OK);
  EXPECT_EQ(last_failure().status, TOPTEN_OK);
  EXPECT_EQ(last_failure().subject, TOPTEN_SUBJECT_NONE);
  EXPECT_STREQ(last_failure().path, "");
}

TEST(ToptenHostCheck, RefusesNullPaths) {
  EXPECT_EQ(topten_check(nullptr, "ranking.txt"), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_check_utf8(topten_program().c_str(), nullptr), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(last_failure().status, TOPTEN_ERROR_ARGUMENT);
}

// A game that polls on a worker and tells the failure on its main thread.
TEST(ToptenHostPendingEntry, ItsFailureBelongsToTheEntryWhicheverThreadAsks) {
  ScratchFolder folder;
  const std::string missing_program = folder / "no-such-topten";
  const std::string ranking = folder / "ranking.txt";
  clear_last_failure();
  topten_pending* pending = nullptr;
  ASSERT_EQ(topten_enter_start_utf8(missing_program.c_str(), ranking.c_str(), "Ann", 50,
                                    kPatientLimitMs, &pending),
            TOPTEN_OK);
  topten_status status = TOPTEN_PENDING;
  topten_failure failure;
  memset(&failure, 0, sizeof failure);
  int place = -1;
  std::thread worker([&] {
    for (int polls = 0; polls < 60 * 1000 && status == TOPTEN_PENDING; ++polls) {
      status = topten_enter_poll_failure(pending, &place, &failure);
      if (status == TOPTEN_PENDING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  worker.join();
  ASSERT_EQ(status, TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_EQ(std::string(failure.path), missing_program);
  EXPECT_NE(failure.system_error, 0u);
  EXPECT_EQ(place, -1);
  // This thread's own last call succeeded: its record is its own.
  EXPECT_EQ(last_failure().status, TOPTEN_OK);
  char sentence[1024];
  ASSERT_EQ(topten_failure_message(&failure, sentence, sizeof sentence), TOPTEN_OK);
  EXPECT_NE(std::string(sentence).find("no-such-topten"), std::string::npos) << sentence;
}

TEST(ToptenHostPendingEntry, ASuccessGivesAClearRecord) {
  ScratchFolder folder;
  const std::string ranking = folder / "ranking.txt";
  topten_pending* pending = nullptr;
  ASSERT_EQ(topten_enter_start_utf8(topten_program().c_str(), ranking.c_str(), "Ann", 50,
                                    kPatientLimitMs, &pending),
            TOPTEN_OK);
  topten_failure failure;
  memset(&failure, 0xFF, sizeof failure);
  int place = -1;
  topten_status status;
  for (int polls = 0;
       (status = topten_enter_poll_failure(pending, &place, &failure)) == TOPTEN_PENDING &&
       polls < 120 * 1000;
       ++polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(failure.status, TOPTEN_OK);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_NONE);
  EXPECT_EQ(failure.system_error, 0u);
  EXPECT_STREQ(failure.path, "");
}

// A game that quits while its entry runs: the entry still finishes, under
// its lock, and a later entry waits for it.
TEST(ToptenHostPendingEntry, AnAbandonedEntryStillFinishes) {
  ScratchFolder folder;
  const std::string ranking = folder / "ranking.txt";
  const std::string topten = topten_program();
  topten_pending* pending = nullptr;
  ASSERT_EQ(topten_enter_start_utf8(topten.c_str(), ranking.c_str(), "Ann", 50, kPatientLimitMs,
                                    &pending),
            TOPTEN_OK);
  topten_enter_cancel(pending);
  // Abandoned before or after it took the lock: either way both results are
  // in once the second entry is through.
  int place = -1;
  ASSERT_EQ(topten_enter_utf8(topten.c_str(), ranking.c_str(), "Bob", 70, kPatientLimitMs, &place),
            TOPTEN_OK);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  bool both = false;
  // The abandoned entry may still be on its way to the lock; bounded by the
  // number of reads, each of which waits for a running entry.
  for (int reads = 0; reads < 600 && !both; ++reads) {
    ASSERT_EQ(topten_read_utf8(ranking.c_str(), kPatientLimitMs, entries), TOPTEN_OK);
    both = strcmp(entries[0].name, "Bob") == 0 && strcmp(entries[1].name, "Ann") == 0;
    if (!both) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(both) << entries[0].name << ", " << entries[1].name;

  // Abandoned once it is finished: released at once.
  ASSERT_EQ(
      topten_enter_start_utf8(topten.c_str(), ranking.c_str(), "Cy", 60, kPatientLimitMs, &pending),
      TOPTEN_OK);
  bool in = false;
  for (int reads = 0; reads < 600 && !in; ++reads) {
    ASSERT_EQ(topten_read_utf8(ranking.c_str(), kPatientLimitMs, entries), TOPTEN_OK);
    in = strcmp(entries[1].name, "Cy") == 0;
    if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(in);
  topten_enter_cancel(pending);
  topten_enter_cancel(nullptr);  // ignored
}

}  // namespace
