// What the host library keeps on POSIX systems: the mode of the files a
// first entry makes; and failures of the system told as they are: a read
// that fails for a reason other than a missing file, a rank file that
// cannot be emptied because the disk fails.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process-posix.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

const uid_t kNobody = 65534;

mode_t mode_of(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Every file a first entry makes, the empty lock file included, gets 0666
// less the umask, with umasks under which 0644 and 0666 differ; files that
// were there keep their own modes whatever the umask.
TEST(ToptenHostPosix, NewFilesGet0666LessTheUmaskAndOldOnesKeepTheirs) {
  struct Case {
    mode_t mask;
    mode_t new_mode;
  };
  const Case cases[] = {{0, 0666}, {002, 0664}, {077, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ScratchFolder folder;
    const std::string fresh = folder / "fresh.txt";
    const std::string old = folder / "old.txt";
    write_bytes(old, ranking_line(1, "Old", "9") + empty_slots_from(2));
    write_bytes(old + ".sys", "3");
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    ASSERT_EQ(chmod((old + ".sys").c_str(), 0604), 0);
    int place = -1;
    const mode_t old_mask = umask(c.mask);
    const topten_status fresh_status = topten_enter_timed(topten_program().c_str(), fresh.c_str(),
                                                          "Ann", 7, kPatientLimitMs, &place);
    const topten_status old_status = topten_enter_timed(topten_program().c_str(), old.c_str(),
                                                        "Ann", 7, kPatientLimitMs, &place);
    umask(old_mask);
    ASSERT_EQ(fresh_status, TOPTEN_OK);
    ASSERT_EQ(old_status, TOPTEN_OK);
    for (const std::string& file : {fresh, fresh + ".sys", fresh + ".lock", old + ".lock"}) {
      EXPECT_EQ(mode_of(file), c.new_mode) << file;
    }
    EXPECT_EQ(mode_of(old), mode_t{0640});
    EXPECT_EQ(mode_of(old + ".sys"), mode_t{0604});
  }
}

// The outcomes of every call that reads the exchange file, on one path.
struct ReadOutcomes {
  topten_status read = TOPTEN_PENDING;
  uint32_t read_error = 0;
  bool entries_untouched = false;
  bool entries_empty = false;
  topten_status read_utf8 = TOPTEN_PENDING;
  uint32_t read_utf8_error = 0;
  topten_status place_for = TOPTEN_PENDING;
  uint32_t place_for_error = 0;
  int place_for_place = -1;
  topten_status enter = TOPTEN_PENDING;
  uint32_t enter_error = 0;
  topten_failure_subject enter_subject = TOPTEN_SUBJECT_NONE;
  int enter_place = -1;
};

constexpr int kPlaceUnset = 77;

ReadOutcomes read_in_every_way(const std::string& program, const std::string& path) {
  ReadOutcomes outcomes;
  topten_failure failure;
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  memset(entries, 0x5A, sizeof entries);
  outcomes.read = topten_read_timed(path.c_str(), kPatientLimitMs, entries);
  topten_last_failure(&failure);
  outcomes.read_error = failure.system_error;
  topten_entry untouched[TOPTEN_RANKING_SLOTS];
  memset(untouched, 0x5A, sizeof untouched);
  outcomes.entries_untouched = memcmp(entries, untouched, sizeof entries) == 0;
  outcomes.entries_empty = true;
  for (const topten_entry& entry : entries) {
    outcomes.entries_empty = outcomes.entries_empty && entry.name[0] == '\0';
  }
  outcomes.read_utf8 = topten_read_utf8(path.c_str(), kPatientLimitMs, entries);
  topten_last_failure(&failure);
  outcomes.read_utf8_error = failure.system_error;
  outcomes.place_for_place = kPlaceUnset;
  outcomes.place_for =
      topten_place_for_timed(path.c_str(), 5, kPatientLimitMs, &outcomes.place_for_place);
  topten_last_failure(&failure);
  outcomes.place_for_error = failure.system_error;
  outcomes.enter_place = kPlaceUnset;
  outcomes.enter = topten_enter_timed(program.c_str(), path.c_str(), "Ann", 5, kPatientLimitMs,
                                      &outcomes.enter_place);
  topten_last_failure(&failure);
  outcomes.enter_error = failure.system_error;
  outcomes.enter_subject = failure.subject;
  return outcomes;
}

// read_in_every_way in a child process, as root or as the unprivileged user.
ReadOutcomes read_in_a_child(const std::string& program, const std::string& path, bool as_nobody) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    ReadOutcomes outcomes;
    if (!as_nobody || (setgid(kNobody) == 0 && setuid(kNobody) == 0)) {
      outcomes = read_in_every_way(program, path);
    }
    (void)!write(pipe_ends[1], &outcomes, sizeof outcomes);
    _exit(0);
  }
  close(pipe_ends[1]);
  ReadOutcomes outcomes;
  if (read(pipe_ends[0], &outcomes, sizeof outcomes) != sizeof outcomes) outcomes = {};
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return outcomes;
}

// A file that is there but cannot be read is no first run: the calls fail
// with the system's error and fill nothing, and an entry changes nothing.
// A missing file in a folder that is there, for contrast, is ten empty
// entries.
TEST(ToptenHostFailures, AReadThatFailsForAnotherReasonThanAMissingFileChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder programs;
  const std::string program = copy_program_for_any_user("topten", programs.path());
  const std::string old = ranking_line(1, "Old", "9") + empty_slots_from(2);
  enum class Setup { kMissing, kLinkLoop, kUnderAFile, kUnreadable };
  struct Case {
    const char* what;
    Setup setup;
    int error;  // 0: the read succeeds, with ten empty entries
  };
  const Case cases[] = {
      {"a missing file", Setup::kMissing, 0},
      {"a link loop", Setup::kLinkLoop, ELOOP},
      {"a path under a regular file", Setup::kUnderAFile, ENOTDIR},
      {"a file that may not be read", Setup::kUnreadable, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // Open to every user, so that nobody could make the rank file.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    std::string path = folder / "ranking.txt";
    std::vector<std::string> before;
    switch (c.setup) {
      case Setup::kMissing:
        break;
      case Setup::kLinkLoop:
        ASSERT_EQ(symlink("other.txt", path.c_str()), 0);
        ASSERT_EQ(symlink("ranking.txt", (folder / "other.txt").c_str()), 0);
        break;
      case Setup::kUnderAFile:
        write_bytes(folder / "plain", old);
        path = folder / "plain/ranking.txt";
        break;
      case Setup::kUnreadable:
        write_bytes(path, old);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        break;
    }
    before = folder.entries();
    const ReadOutcomes got = read_in_a_child(program, path, c.setup == Setup::kUnreadable);
    if (c.error == 0) {
      EXPECT_EQ(got.read, TOPTEN_OK);
      EXPECT_TRUE(got.entries_empty);
      EXPECT_EQ(got.read_utf8, TOPTEN_OK);
      EXPECT_EQ(got.place_for, TOPTEN_OK);
      EXPECT_EQ(got.place_for_place, 1);
      EXPECT_EQ(got.enter, TOPTEN_OK);
      EXPECT_EQ(got.enter_place, 1);
      continue;
    }
    const uint32_t error = static_cast<uint32_t>(c.error);
    EXPECT_EQ(got.read, TOPTEN_ERROR_FILE);
    EXPECT_EQ(got.read_error, error);
    EXPECT_TRUE(got.entries_untouched) << "entries were filled";
    EXPECT_EQ(got.read_utf8, TOPTEN_ERROR_FILE);
    EXPECT_EQ(got.read_utf8_error, error);
    EXPECT_EQ(got.place_for, TOPTEN_ERROR_FILE);
    EXPECT_EQ(got.place_for_error, error);
    EXPECT_EQ(got.place_for_place, kPlaceUnset);
    EXPECT_EQ(got.enter, TOPTEN_ERROR_FILE);
    // Under a regular file no lock can be had either, and an entry stops
    // there first, with the same error.
    EXPECT_EQ(got.enter_subject, c.setup == Setup::kUnderAFile ? TOPTEN_SUBJECT_LOCK_FILE
                                                               : TOPTEN_SUBJECT_EXCHANGE_FILE);
    EXPECT_EQ(got.enter_error, error);
    EXPECT_EQ(got.enter_place, kPlaceUnset);
    // Nothing changed: no rank file, no temporary file, every file's bytes
    // as they were; only the empty lock file may have been made.
    std::vector<std::string> after = folder.entries();
    std::vector<std::string> expected = before;
    if (after.size() == before.size() + 1) {
      expected.push_back("ranking.txt.lock");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(read_bytes(folder / "ranking.txt.lock"), "");
    }
    EXPECT_EQ(after, expected);
    if (c.setup == Setup::kLinkLoop) {
      char target[64] = "";
      ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
      EXPECT_STREQ(target, "other.txt");
    } else if (c.setup == Setup::kUnderAFile) {
      EXPECT_EQ(read_bytes(folder / "plain"), old);
    } else {
      EXPECT_EQ(read_bytes(path), old);
    }
  }
}

// topten_check as the unprivileged user, in a folder of root's that takes no
// new file: its outcome, subject and system error.
struct Checked {
  topten_status status = TOPTEN_PENDING;
  topten_failure_subject subject = TOPTEN_SUBJECT_NONE;
  uint32_t error = 0;
};

Checked check_as_nobody(const std::string& program, const std::string& path) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    Checked checked;
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      checked.status = topten_check(program.c_str(), path.c_str());
      topten_failure failure;
      topten_last_failure(&failure);
      checked.subject = failure.subject;
      checked.error = failure.system_error;
    }
    (void)!write(pipe_ends[1], &checked, sizeof checked);
    _exit(0);
  }
  close(pipe_ends[1]);
  Checked checked;
  if (read(pipe_ends[0], &checked, sizeof checked) != sizeof checked) checked = {};
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return checked;
}

// A first entry needs a new file for its request: where the folder takes
// none, topten_check names the folder before the game asks for a name. An exchange
// file already there can be rewritten in place, and passes.
TEST(ToptenHostFailures, ACheckRefusesAFirstEntryInAFolderThatTakesNoNewFile) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder programs;
  const std::string program = copy_program_for_any_user("topten", programs.path());
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an exchange file to rewrite" : "no exchange file");
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    if (exists) {
      write_bytes(path, ranking_line(1, "Old", "9") + empty_slots_from(2));
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::vector<std::string> before = folder.entries();
    const Checked checked = check_as_nobody(program, path);
    if (exists) {
      EXPECT_EQ(checked.status, TOPTEN_OK);
      EXPECT_EQ(checked.subject, TOPTEN_SUBJECT_NONE);
      EXPECT_EQ(checked.error, 0u);
    } else {
      EXPECT_EQ(checked.status, TOPTEN_ERROR_FILE);
      EXPECT_EQ(checked.subject, TOPTEN_SUBJECT_FOLDER);
      EXPECT_EQ(checked.error, static_cast<uint32_t>(EACCES));
    }
    EXPECT_EQ(folder.entries(), before);
  }
}

// `body` in a child process that runs as the unprivileged user; its result
// comes back through a pipe (a value of a type that copies byte for byte).
template <typename Result>
Result as_nobody(const std::function<Result()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    Result result{};
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) result = body();
    (void)!write(pipe_ends[1], &result, sizeof result);
    _exit(0);
  }
  close(pipe_ends[1]);
  Result result{};
  if (read(pipe_ends[0], &result, sizeof result) != sizeof result) result = {};
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return result;
}

// A file of the entry's that the user may not write is found before anything
// is written: the entry and topten_check both name it, and the other file,
// the rank file's stale place included, stays as it was.
TEST(ToptenHostFailures, AFileTheEntryMayNotWriteIsFoundBeforeAnythingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder programs;
  const std::string program = copy_program_for_any_user("topten", programs.path());
  struct Told {
    topten_status enter;
    topten_failure_subject enter_subject;
    uint32_t enter_error;
    int place;
    topten_status check;
    topten_failure_subject check_subject;
    uint32_t check_error;
  };
  struct Case {
    const char* what;
    mode_t exchange_mode;
    mode_t rank_mode;
    topten_status status;
    topten_failure_subject subject;
  };
  const Case cases[] = {
      {"both writable", 0666, 0666, TOPTEN_OK, TOPTEN_SUBJECT_NONE},
      {"a read-only exchange file", 0644, 0666, TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"a read-only rank file", 0666, 0644, TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE},
  };
  const std::string old = ranking_line(1, "Old", "9") + empty_slots_from(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    const std::string path = folder / "ranking.txt";
    write_bytes(path, old);
    write_bytes(path + ".sys", "3");
    ASSERT_EQ(chmod(path.c_str(), c.exchange_mode), 0);
    ASSERT_EQ(chmod((path + ".sys").c_str(), c.rank_mode), 0);
    const Told told = as_nobody<Told>([&] {
      Told result{};
      topten_failure failure;
      result.check = topten_check(program.c_str(), path.c_str());
      topten_last_failure(&failure);
      result.check_subject = failure.subject;
      result.check_error = failure.system_error;
      result.place = kPlaceUnset;
      result.enter = topten_enter_timed(program.c_str(), path.c_str(), "Ann", 5, kPatientLimitMs,
                                        &result.place);
      topten_last_failure(&failure);
      result.enter_subject = failure.subject;
      result.enter_error = failure.system_error;
      return result;
    });
    EXPECT_EQ(told.check, c.status);
    EXPECT_EQ(told.check_subject, c.subject);
    EXPECT_EQ(told.enter, c.status);
    EXPECT_EQ(told.enter_subject, c.subject);
    if (c.status == TOPTEN_OK) {
      EXPECT_EQ(told.place, 2);
      EXPECT_EQ(read_bytes(path + ".sys"), "2");
      continue;
    }
    EXPECT_EQ(told.check_error, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(told.enter_error, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(told.place, kPlaceUnset);
    EXPECT_EQ(read_bytes(path), old);
    EXPECT_EQ(read_bytes(path + ".sys"), "3");
  }
}

// What host_caller's "enter_told" printed.
struct Told {
  int status = -1;
  int place = -1;
  int subject = -1;
  unsigned long error = 0;
  std::string path;
};

// One entry by host_caller with the fault shim preloaded and `fail` its
// faults: the failures are the library's own, in that process.
Told enter_with_faults(const std::string& path, const std::string& fail) {
  const std::string caller = program_beside_this_one("host_caller");
  const std::string topten = program_beside_this_one("topten");
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);  // the caller's barrier opens at once
    setenv("LD_PRELOAD", TOPTEN_FAULT_SHIM, 1);
    setenv("TOPTEN_TEST_FAIL", fail.c_str(), 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    execl(caller.c_str(), caller.c_str(), "enter_told", topten.c_str(), path.c_str(), "Ann", "5",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string output;
  char chunk[512];
  ssize_t got;
  while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
    output.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  Told told;
  const size_t line_end = output.find('\n');
  if (line_end == std::string::npos || sscanf(output.c_str(), "%d %d %d %lu", &told.status,
                                              &told.place, &told.subject, &told.error) != 4) {
    ADD_FAILURE() << "host_caller printed: " << output;
    return told;
  }
  told.path = output.substr(line_end + 1);
  if (!told.path.empty() && told.path.back() == '\n') told.path.pop_back();
  return told;
}

// The rank file holds an earlier place; the disk fails while its
// replacement (the entry's record, written before the request) is made,
// flushed or renamed. The entry stops there, naming the rank file, and the
// exchange file is left as it was: a stale place must never be read as this
// run's. A fault at the exchange file's own replacement, for contrast, names
// that file, after the rank file's stale place was replaced.
TEST(ToptenHostFailures, ARankFileTheDiskCannotClearStopsTheEntry) {
  struct Case {
    const char* fail;
    int error;
    topten_failure_subject subject;
    bool stale_place_stays;
  };
  // The first file made is the rank file's replacement, the second the
  // exchange file's; the second flush is of the rank file's folder.
  const Case cases[] = {
      {"fsync:1:EIO", EIO, TOPTEN_SUBJECT_RANK_FILE, true},
      {"fsync:1:ENOSPC", ENOSPC, TOPTEN_SUBJECT_RANK_FILE, true},
      {"openat:1:ENOSPC", ENOSPC, TOPTEN_SUBJECT_RANK_FILE, true},
      {"openat:1:EIO", EIO, TOPTEN_SUBJECT_RANK_FILE, true},
      {"renameat:1:EIO", EIO, TOPTEN_SUBJECT_RANK_FILE, true},
      // The temporary file cannot be removed either: the rename's reason is
      // still the one told.
      {"renameat:1:EIO,unlinkat:1:EBUSY", EIO, TOPTEN_SUBJECT_RANK_FILE, true},
      {"fsync:3:EIO", EIO, TOPTEN_SUBJECT_EXCHANGE_FILE, false},
      {"fsync:3:ENOSPC", ENOSPC, TOPTEN_SUBJECT_EXCHANGE_FILE, false},
  };
  const std::string old = ranking_line(1, "Old", "9") + empty_slots_from(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, old);
    write_bytes(path + ".sys", "3");
    const Told told = enter_with_faults(path, c.fail);
    EXPECT_EQ(told.status, TOPTEN_ERROR_FILE);
    EXPECT_EQ(told.place, -1);
    EXPECT_EQ(told.subject, c.subject);
    EXPECT_EQ(told.error, static_cast<unsigned long>(c.error));
    EXPECT_EQ(told.path, c.subject == TOPTEN_SUBJECT_RANK_FILE ? path + ".sys" : path);
    EXPECT_EQ(read_bytes(path), old);
    if (c.stale_place_stays) {
      EXPECT_EQ(read_bytes(path + ".sys"), "3");
    } else {
      EXPECT_EQ(read_bytes(path + ".sys").rfind("topten request\r\n", 0), 0u)
          << read_bytes(path + ".sys");
    }
    std::vector<std::string> left = folder.entries();
    if (strstr(c.fail, "unlinkat") && !left.empty() && left[0].rfind(".topten-", 0) == 0) {
      left.erase(left.begin());  // what no call could remove
    }
    EXPECT_EQ(left,
              (std::vector<std::string>{"ranking.txt", "ranking.txt.lock", "ranking.txt.sys"}));
  }
  // Without a fault the same entry goes through; so it does where the
  // folder refuses the renames (the program, started under the same faults,
  // too), the files then rewritten in place: no temporary file is left.
  for (const char* fail : {"", "renameat:1:EACCES"}) {
    SCOPED_TRACE(fail);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, old);
    write_bytes(path + ".sys", "3");
    const Told told = enter_with_faults(path, fail);
    EXPECT_EQ(told.status, TOPTEN_OK);
    EXPECT_EQ(told.place, 2);
    EXPECT_EQ(read_bytes(path),
              ranking_line(1, "Old", "9") + ranking_line(2, "Ann", "5") + empty_slots_from(3));
    EXPECT_EQ(read_bytes(path + ".sys"), "2");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"ranking.txt", "ranking.txt.lock", "ranking.txt.sys"}));
  }
}

}  // namespace
