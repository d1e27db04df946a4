// The host library on POSIX systems: links, modes, long names, folders that
// refuse new files, and games that ignore SIGCHLD.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/topten_host_internal.h"
#include "host/topten_host_test_support.h"
#include "testing/caller.h"
#include "testing/process-posix.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

std::vector<int> overlapping_callers() { return {2, 8, 16}; }

bool game_loop_calls_are_timed() { return true; }

int reading_examples() { return 200; }

uint32_t path_not_found_error() { return ENOENT; }

namespace {

const uid_t kNobody = 65534;

struct Entered {
  topten_status status;
  int place;
  bool leaked;
  topten_failure_subject subject;
  uint32_t system_error;
  char message[1024] = "";  // topten_failure_detail's
};

// The coverage build's counter dump, present only there: a child that ends
// with _exit would otherwise take what it ran out of the coverage report.
extern "C" void __gcov_dump(void) __attribute__((weak));

// Ends a forked child at once, as _exit does, its coverage counters written.
[[noreturn]] void end_child(int code) {
  if (__gcov_dump) __gcov_dump();
  _exit(code);
}

// A child ends with _exit, where the leak checker never runs; it is asked
// directly. The change of user made the process undumpable, which would
// keep the checker from inspecting its threads.
bool leaks_in_this_process() {
#if defined(__SANITIZE_ADDRESS__)
  prctl(PR_SET_DUMPABLE, 1);
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

// topten_enter in a child process that runs as an unprivileged user, of a
// copy of topten that this user can reach wherever the build tree is.
Entered enter_as_nobody(const std::string& path, const char* name, int32_t score,
                        unsigned time_limit_ms = kPatientLimitMs) {
  ScratchFolder programs;
  const std::string topten = copy_program_for_any_user("topten", programs.path());
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {TOPTEN_ERROR_ARGUMENT, -1, false, TOPTEN_SUBJECT_NONE, 0};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    Entered entered = {TOPTEN_ERROR_ARGUMENT, -1, false, TOPTEN_SUBJECT_NONE, 0};
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      entered.status = topten_enter_timed(topten.c_str(), path.c_str(), name, score, time_limit_ms,
                                          &entered.place);
      topten_failure failure;
      topten_last_failure(&failure);
      entered.subject = failure.subject;
      entered.system_error = failure.system_error;
      topten_failure_detail(&failure, entered.message, sizeof entered.message);
      entered.leaked = leaks_in_this_process();
    }
    (void)!write(pipe_ends[1], &entered, sizeof entered);
    end_child(0);
  }
  close(pipe_ends[1]);
  Entered entered = {TOPTEN_ERROR_ARGUMENT, -1, false, TOPTEN_SUBJECT_NONE, 0};
  if (read(pipe_ends[0], &entered, sizeof entered) != sizeof entered) entered.place = -2;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return entered;
}

std::string ranking_of(const std::string& name, const std::string& score) {
  return ranking_line(1, name, score) + empty_slots_from(2);
}

TEST(ToptenHostPosix, ASymbolicLinkStaysALinkAndItsTargetGetsTheRanking) {
  ScratchFolder folder;
  make_folder(folder / "saves");
  write_bytes(folder / "saves/real.txt", "");
  ASSERT_EQ(symlink("saves/real.txt", (folder / "ranking.txt").c_str()), 0);
  int place = -1;
  ASSERT_EQ(topten_enter_timed(topten_program().c_str(), (folder / "ranking.txt").c_str(), "Ann", 7,
                               kPatientLimitMs, &place),
            TOPTEN_OK);
  EXPECT_EQ(place, 1);
  struct stat info;
  ASSERT_EQ(lstat((folder / "ranking.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(read_bytes(folder / "saves/real.txt"), ranking_of("Ann", "7"));
}

TEST(ToptenHostPosix, KeepsTheExchangeFilesMode) {
  for (mode_t mode : {mode_t{0600}, mode_t{02640}}) {
    SCOPED_TRACE(mode);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, "");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    int place = -1;
    ASSERT_EQ(topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs,
                                 &place),
              TOPTEN_OK);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

// The files a first entry creates get the usual mode for new files, the
// empty lock file included.
TEST(ToptenHostPosix, NewFilesGetTheUsualMode) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const mode_t old_mask = umask(022);
  int place = -1;
  const topten_status status =
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place);
  umask(old_mask);
  ASSERT_EQ(status, TOPTEN_OK);
  for (const std::string& file : {path, path + ".sys", path + ".lock"}) {
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 07777, mode_t{0644}) << file;
  }
}

TEST(ToptenHostPosix, TakesTheLongestFileName) {
  // 246 bytes: the rank file's name is 250 and the lock file's 251.
  ScratchFolder folder;
  const std::string path = folder / (std::string(242, 'n') + ".txt");
  int place = -1;
  ASSERT_EQ(
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place),
      TOPTEN_OK);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(read_bytes(path), ranking_of("Ann", "7"));
  EXPECT_EQ(read_bytes(path + ".sys"), "1");
}

// Installed games often have a folder that allows writing the existing files
// but not creating new ones; the files are then rewritten in place.
TEST(ToptenHostPosix, AFolderThatRefusesNewFilesStillGetsItsPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  for (bool rank_file_exists : {true, false}) {
    SCOPED_TRACE(rank_file_exists ? "with a rank file" : "without a rank file");
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, ranking_of("Old", "9"));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    if (rank_file_exists) {
      write_bytes(path + ".sys", "4");
      ASSERT_EQ(chmod((path + ".sys").c_str(), 0666), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // root's: no new files for nobody
    Entered entered = enter_as_nobody(path, "Ann", 12);
    EXPECT_EQ(entered.status, TOPTEN_OK) << topten_status_text(entered.status);
    EXPECT_EQ(entered.place, 1);
    EXPECT_FALSE(entered.leaked);
    const std::string expected =
        ranking_line(1, "Ann", "12") + ranking_line(2, "Old", "9") + empty_slots_from(3);
    EXPECT_EQ(read_bytes(path), expected);
    EXPECT_EQ(read_bytes(path + ".sys"), rank_file_exists ? "1" : "<missing>");
  }
}

// A rank file the caller may not write stops the call before the program
// runs, and names the rank file: one that holds an earlier place, which
// would be taken for this run's, and an empty one, which the program would
// refuse to write after the request went in.
TEST(ToptenHostPosix, ARankFileThatMayNotBeWrittenStopsTheCall) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  struct Case {
    const char* rank_text;
    mode_t mode;
  };
  for (const Case& c : {Case{"4", 0644}, Case{"", 0444}, Case{"", 0644}}) {
    SCOPED_TRACE(std::string("rank file \"") + c.rank_text + "\", mode " + std::to_string(c.mode));
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, ranking_of("Old", "9"));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    write_bytes(path + ".sys", c.rank_text);
    ASSERT_EQ(chmod((path + ".sys").c_str(), c.mode), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // root's: no new files for nobody
    const Entered entered = enter_as_nobody(path, "Ann", 12);
    EXPECT_EQ(entered.status, TOPTEN_ERROR_FILE) << topten_status_text(entered.status);
    EXPECT_EQ(entered.place, -1);
    EXPECT_FALSE(entered.leaked);
    EXPECT_EQ(entered.subject, TOPTEN_SUBJECT_RANK_FILE);
    EXPECT_EQ(entered.system_error, static_cast<uint32_t>(EACCES));
    EXPECT_EQ(std::string(entered.message),
              "The rank file \"" + path +
                  ".sys\" could not be read or written: " + strerror(EACCES) +
                  " (system error 13); give the player write permission on the file and its "
                  "folder (chmod u+w), and keep the ranking in the player's own folder, such as "
                  "one from topten_ranking_path_utf8.");
    EXPECT_EQ(read_bytes(path), ranking_of("Old", "9"));
    EXPECT_EQ(read_bytes(path + ".sys"), c.rank_text);
  }
}

// A folder that refuses new files, before any ranking exists: neither the
// lock file nor the ranking, on which the lock would be taken instead, can
// be made, and an entry never runs unlocked. It fails with the folder's
// refusal, not a missing file, and the folder as its subject, as
// topten_check tells it; with a ranking there but no lock file, it goes on
// with the lock on the ranking.
TEST(ToptenHostPosix, AFolderThatRefusesNewFilesIsToldAsAPermission) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // root's: no new files for nobody
  const Entered entered = enter_as_nobody(path, "Ann", 12);
  EXPECT_EQ(entered.status, TOPTEN_ERROR_FILE) << topten_status_text(entered.status);
  EXPECT_EQ(entered.subject, TOPTEN_SUBJECT_FOLDER);
  EXPECT_EQ(entered.system_error, static_cast<uint32_t>(EACCES));
  EXPECT_FALSE(entered.leaked);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// The program's longest exchange path, PATH_MAX bytes with ".sys" and its
// NUL, is the library's too: the entry takes its lock through the folder,
// as the lock file's own path passes PATH_MAX by a byte.
std::string longest_path_in(const ScratchFolder& folder) {
  std::string path = folder.path();
  const size_t longest = PATH_MAX - 5;
  while (path.size() + 1 + 200 < longest - 20) {
    path += "/" + std::string(200, 'd');
    make_folder(path);
  }
  path += "/" + std::string(longest - path.size() - 1, 'r');
  EXPECT_EQ(path.size(), longest);
  return path;
}

TEST(ToptenHostPosix, TakesTheProgramsLongestPathLockAndAll) {
  ScratchFolder folder;
  const std::string path = longest_path_in(folder);
  int place = -1;
  // No mask, so that the mode the lock file is made with shows whole.
  const mode_t old_mask = umask(0);
  const topten_status status =
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place);
  umask(old_mask);
  ASSERT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 1);
  // The lock file was made beside it, with the mode of any new file (its
  // name is short enough; its path is not, so it is looked up from the
  // folder).
  const std::string lock_name = path.substr(path.rfind('/') + 1) + ".lock";
  const int dir = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  struct stat info;
  EXPECT_EQ(fstatat(dir, lock_name.c_str(), &info, 0), 0);
  EXPECT_EQ(info.st_mode & 07777, mode_t{0666});
  close(dir);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_timed(path.c_str(), kPatientLimitMs, entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "Ann");
  ASSERT_EQ(topten_place_for_timed(path.c_str(), 8, kPatientLimitMs, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  // A byte more, and the program and the library both refuse it.
  EXPECT_EQ(topten_read_timed((path + "r").c_str(), 0, entries), TOPTEN_ERROR_ARGUMENT);
}

// What the system's error codes mean for a failure's remedy, and the
// system's own text for them, cut to fit without breaking a character.
TEST(ToptenHostPosix, TellsWhatTheSystemsErrorsMean) {
  const struct {
    uint32_t error;
    SystemCause cause;
  } causes[] = {
      {ENOENT, SystemCause::kNotFound},     {ENOTDIR, SystemCause::kNotAFolder},
      {EACCES, SystemCause::kAccessDenied}, {EPERM, SystemCause::kAccessDenied},
      {EROFS, SystemCause::kAccessDenied},  {ETXTBSY, SystemCause::kOther},
      {EIO, SystemCause::kOther},           {0, SystemCause::kOther},
  };
  for (const auto& c : causes) {
    EXPECT_EQ(system_error_cause(c.error), c.cause) << c.error;
  }
  char text[64];
  ASSERT_TRUE(system_error_text(ENOENT, text, sizeof text));
  EXPECT_STREQ(text, strerror(ENOENT));
  // Cut to the room, a closing full stop dropped.
  ASSERT_TRUE(system_error_text(ENOENT, text, 6));
  EXPECT_EQ(std::string(text), std::string(strerror(ENOENT)).substr(0, 5));
  EXPECT_FALSE(system_error_text(ENOENT, text, 1));
  EXPECT_STREQ(text, "");
  ASSERT_TRUE(system_error_text(ENOENT, text, 2));
  EXPECT_EQ(std::string(text), std::string(strerror(ENOENT)).substr(0, 1));
  // In a language whose texts are not ASCII, as a game that set its locale
  // gets them: every cut falls between whole characters.
  if (setlocale(LC_MESSAGES, "ja_JP.UTF-8") && setlocale(LC_CTYPE, "ja_JP.UTF-8")) {
    const std::string whole = strerror(ENOENT);
    if (static_cast<unsigned char>(whole[0]) >= 0x80) {
      expect_system_text_cut_between_characters(ENOENT, whole);
    }
  }
  setlocale(LC_MESSAGES, "C");
  setlocale(LC_CTYPE, "C");
  // A room of one byte: the empty text, and not a byte past it.
  char one[2] = {'x', 'Z'};
  EXPECT_FALSE(system_error_text(ENOENT, one, 1));
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(one[1], 'Z');
}

// Runs `program` with "beside topten" in the working folder `folder` and
// returns what it prints.
std::string path_beside(const std::string& program, const std::string& folder) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    if (chdir(folder.c_str()) != 0) end_child(120);
    execl(program.c_str(), program.c_str(), "beside", "topten", static_cast<char*>(nullptr));
    end_child(121);
  }
  close(ends[1]);
  std::string printed;
  char chunk[512];
  ssize_t got;
  while ((got = read(ends[0], chunk, sizeof chunk)) > 0) printed.append(chunk, got);
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return printed;
}

// A game whose own path is the longest a call can open (PATH_MAX - 1 bytes)
// still finds the file beside it. One byte longer, reachable only through a
// relative start, is refused: no call could open the path it would give.
TEST(ToptenHostPosix, FindsTheFileBesideAProgramAtTheLongestPath) {
  ScratchFolder folder;
  const size_t name_length = 50;
  const size_t folder_length = PATH_MAX - 1 - 1 - name_length;
  std::string deep = folder.path();
  while (deep.size() < folder_length) {
    const size_t left = folder_length - deep.size() - 1;  // after the slash
    deep += "/" + std::string(left <= 200 ? left : left - 200 < 2 ? 100 : 200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
  }
  const int deep_fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(deep_fd, 0);
  const std::string caller = read_bytes(program_beside_this_one("host_caller"));
  for (size_t length : {name_length, name_length + 1}) {
    const std::string name(length, 'g');
    const int fd = openat(deep_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, caller.data(), caller.size()), static_cast<ssize_t>(caller.size()));
    close(fd);
  }
  close(deep_fd);
  const std::string longest = deep + "/" + std::string(name_length, 'g');
  ASSERT_EQ(longest.size(), size_t{PATH_MAX - 1});
  EXPECT_EQ(path_beside(longest, folder.path()), deep + "/topten\n");
  EXPECT_EQ(path_beside("./" + std::string(name_length + 1, 'g'), deep), "refused\n");
}

TEST(ToptenHostPosix, AReadOnlyRankingIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder folder;
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_of("Old", "9"));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  Entered entered = enter_as_nobody(path, "Ann", 12);
  EXPECT_EQ(entered.status, TOPTEN_ERROR_FILE);
  EXPECT_FALSE(entered.leaked);
  EXPECT_EQ(entered.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
  EXPECT_EQ(entered.system_error, static_cast<uint32_t>(EACCES));
  EXPECT_EQ(read_bytes(path), ranking_of("Old", "9"));
}

TEST(ToptenHostPosix, AGameThatIgnoresChildSignalsStillGetsItsPlace) {
  struct sigaction old_action;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old_action), 0);
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  int place = -1;
  // The ended program is seen as ended, not waited for until the limit (it
  // would then be judged by the file, and the call would take the whole
  // limit): the call returns long before it.
  const auto start = std::chrono::steady_clock::now();
  topten_status status =
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, 120000, &place);
  const auto took = std::chrono::steady_clock::now() - start;
  // A program ended at the time limit has been reaped by the system too.
  int late_place = -1;
  topten_status late = topten_enter_timed(program_beside_this_one("stand_in_sleeps").c_str(),
                                          path.c_str(), "Bob", 9, 200, &late_place);
  sigaction(SIGCHLD, &old_action, nullptr);
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_LT(took, std::chrono::seconds(60));
  EXPECT_EQ(place, 1);
  EXPECT_EQ(late, TOPTEN_ERROR_TIME_LIMIT);
  EXPECT_EQ(late_place, -1);
}

// Only "0" to "10", as topten writes them, is taken from the rank file as
// the place; anything else there leaves the exchange file to tell, and here
// it still holds the request.
TEST(ToptenHostPosix, TakesOnlyAPlaceAsToptenWritesIt) {
  struct Case {
    const char* rank_text;
    topten_status status;
    int place;
  };
  const Case cases[] = {
      {"0", TOPTEN_OK, 0},
      {"1", TOPTEN_OK, 1},
      {"9", TOPTEN_OK, 9},
      {"10", TOPTEN_OK, 10},
      {"", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"00", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"05", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"11", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"99", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"100", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"010", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"1x", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"x1", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"/", TOPTEN_ERROR_NOT_ENTERED, -1},
      {":", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"-1", TOPTEN_ERROR_NOT_ENTERED, -1},
      {" 1", TOPTEN_ERROR_NOT_ENTERED, -1},
      {"1\r\n", TOPTEN_ERROR_NOT_ENTERED, -1},
  };
  const std::string program = program_beside_this_one("stand_in_odd_place");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("rank file \"") + c.rank_text + "\"");
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    ASSERT_EQ(setenv("STAND_IN_PLACE", c.rank_text, 1), 0);
    int place = -1;
    EXPECT_EQ(topten_enter_timed(program.c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place),
              c.status);
    unsetenv("STAND_IN_PLACE");
    EXPECT_EQ(place, c.place);
  }
}

// A program that ends with status 127, as a shell does when the command it
// was to run cannot be executed, counts as not started, with ENOEXEC.
TEST(ToptenHostPosix, AProgramThatEndsWith127WasNotStarted) {
  ScratchFolder folder;
  const std::string program = folder / "wrapper.sh";
  write_bytes(program, "#!/bin/sh\nexit 127\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_of("Old", "5"));
  int place = -1;
  EXPECT_EQ(topten_enter_timed(program.c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place),
            TOPTEN_ERROR_NOT_STARTED);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ENOEXEC));
  EXPECT_EQ(place, -1);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read(path.c_str(), entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "Old");
  EXPECT_STREQ(entries[1].name, "");
}

// Another user's lock file, which the caller may not write, still locks:
// it is opened for reading, and a call finds it held like any other.
TEST(ToptenHostPosix, AnotherUsersLockFileStillLocks) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder folder;
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_of("Old", "5"));
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  write_bytes(path + ".lock", "");  // root's, 0644
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  const Entered entered = enter_as_nobody(path, "Ann", 12, 300);
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  EXPECT_EQ(entered.status, TOPTEN_ERROR_BUSY);
  EXPECT_EQ(read_bytes(path), ranking_of("Old", "5"));
  // Free again, the same lock file serves the other user.
  EXPECT_EQ(enter_as_nobody(path, "Ann", 12).status, TOPTEN_OK);
}

// A game may run without standard input: the lock file, the first file the
// library opens, then gets descriptor 0, which is no failure. Every
// descriptor is released afterwards.
TEST(ToptenHostPosix, WorksWithStandardInputClosed) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  pid_t game = fork();
  if (game == 0) {
    close(0);
    const size_t before = open_descriptors();
    int place = -1;
    if (topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs,
                           &place) != TOPTEN_OK) {
      end_child(1);
    }
    if (place != 1) end_child(1);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    if (topten_read(path.c_str(), entries) != TOPTEN_OK || strcmp(entries[0].name, "Ann") != 0) {
      end_child(2);
    }
    end_child(open_descriptors() == before ? 0 : 3);
  }
  ASSERT_GT(game, 0);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: entry failed, 2: read failed, 3: descriptor left open";
  EXPECT_EQ(read_bytes(path), ranking_of("Ann", "7"));
}

// A call that finds the lock held for its whole time limit releases the lock
// file it opened to wait on.
TEST(ToptenHostPosix, ABusyCallLeavesNoDescriptorOpen) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  const size_t before = open_descriptors();
  int place = -1;
  EXPECT_EQ(topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 5, 100, &place),
            TOPTEN_ERROR_BUSY);
  EXPECT_EQ(open_descriptors(), before);
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
}

// The address space this process holds now, in bytes.
long long address_space_in_use() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long long kib = -1;
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "VmSize: %lld kB", &kib) == 1) break;
  }
  fclose(status);
  return kib < 0 ? -1 : kib * 1024;
}

// A game short of memory: the old ranking can be read, but the request made
// from it does not fit. The call fails before anything is written; so does
// the query of a score's place, which makes the same request.
TEST(ToptenHostPosix, AnEntryThatRunsOutOfMemoryWritesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const size_t junk = size_t{64} << 20;
  // An old text made of one huge line: all of it is carried over.
  const std::string old_text = "Old\r\n5\r\n" + std::string(junk, 'j');
  write_bytes(path, old_text);
  write_bytes(path + ".sys", "3");
  pid_t game = fork();
  if (game == 0) {
    const long long in_use = address_space_in_use();
    if (in_use < 0) end_child(10);
    // Room for the old text once, not for the request as well.
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(in_use + junk + junk / 2);
    if (setrlimit(RLIMIT_AS, &limit) != 0) end_child(10);
    int place = -1;
    const topten_status status = topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann",
                                                    7, kPatientLimitMs, &place);
    topten_failure failure;
    topten_last_failure(&failure);
    if (status != TOPTEN_ERROR_FILE) end_child(1);
    if (failure.subject != TOPTEN_SUBJECT_NONE || place != -1) end_child(2);
    // The place a score would win is found the same way, and fails the same.
    if (topten_place_for(path.c_str(), 7, &place) != TOPTEN_ERROR_FILE || place != -1) end_child(3);
    end_child(0);
  }
  ASSERT_GT(game, 0);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not TOPTEN_ERROR_FILE, 2: wrong failure or place, 3: the place query did not fail";
  EXPECT_TRUE(read_bytes(path) == old_text);
  EXPECT_EQ(read_bytes(path + ".sys"), "3");
}

// A game that can have no thread more: a non-blocking entry is refused at
// its start, in both forms, with nothing started, nothing written and
// *pending left alone; the failure names no file.
TEST(ToptenHostPosix, AnEntryThatCannotHaveAThreadStartsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::string old_text = ranking_line(1, "Old", "7") + empty_slots_from(2);
  write_bytes(path, old_text);
  pid_t game = fork();
  if (game == 0) {
    const long long in_use = address_space_in_use();
    if (in_use < 0) end_child(10);
    // Room for the entry's copies of its arguments, none for a thread's stack.
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(in_use + (1 << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0) end_child(10);
    for (auto start : {topten_enter_start, topten_enter_start_utf8}) {
      char mark;
      topten_pending* pending = reinterpret_cast<topten_pending*>(&mark);
      const topten_status status =
          start(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &pending);
      topten_failure failure;
      topten_last_failure(&failure);
      if (status != TOPTEN_ERROR_FILE || failure.status != TOPTEN_ERROR_FILE) end_child(1);
      if (failure.subject != TOPTEN_SUBJECT_NONE || failure.path[0] != '\0') end_child(2);
      if (pending != reinterpret_cast<topten_pending*>(&mark)) end_child(3);
    }
    end_child(0);
  }
  ASSERT_GT(game, 0);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not TOPTEN_ERROR_FILE, 2: a file named, 3: *pending set";
  EXPECT_EQ(read_bytes(path), old_text);
  EXPECT_FALSE(file_exists(path + ".sys"));
  EXPECT_FALSE(file_exists(path + ".lock"));
}

// Every program the library starts is waited for, whether it ended, failed
// or was ended at the time limit: the game is left with no child, not even
// an unreaped one. Checked in a child process, whose only children are the
// ones the library starts.
TEST(ToptenHostPosix, LeavesNoChildProcessBehind) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  pid_t game = fork();
  if (game == 0) {
    int place = -1;
    if (topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 7, kPatientLimitMs,
                           &place) != TOPTEN_OK) {
      end_child(1);
    }
    if (topten_enter_timed(program_beside_this_one("stand_in_does_nothing").c_str(), path.c_str(),
                           "Bob", 8, kPatientLimitMs, &place) != TOPTEN_ERROR_NOT_ENTERED) {
      end_child(2);
    }
    if (topten_enter_timed(program_beside_this_one("stand_in_sleeps").c_str(), path.c_str(), "Cid",
                           9, 200, &place) != TOPTEN_ERROR_TIME_LIMIT) {
      end_child(3);
    }
    // Blocks on any child still there; fails at once when there is none.
    end_child(waitpid(-1, nullptr, 0) == -1 && errno == ECHILD ? 0 : 4);
  }
  ASSERT_GT(game, 0);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1-3: a call failed, 4: a child was left behind";
}

}  // namespace

namespace {

// The library runs inside the game's long-lived process: no path may leave a
// descriptor open (memory is checked by the sanitizer build).
TEST(ToptenHostPosix, LeavesNoDescriptorOpenOnAnyPath) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const size_t before = open_descriptors();
  int place = -1;
  topten_enter(topten_program().c_str(), path.c_str(), "Ann", 7, &place);          // entered
  topten_enter("/no/such/program", path.c_str(), "Ann", 7, &place);                // not started
  topten_enter(topten_program().c_str(), (folder / "none/r.txt").c_str(), "A", 7,  // no folder
               &place);
  topten_enter_timed(program_beside_this_one("stand_in_sleeps").c_str(), path.c_str(), "Ann", 7,
                     200, &place);  // time limit
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  topten_read(path.c_str(), entries);
  topten_read((folder / "missing.txt").c_str(), entries);
  EXPECT_EQ(open_descriptors(), before);
  // The longest path's lock file is opened from its folder, which must be
  // closed again; and a folder that is not there holds no lock at all.
  ScratchFolder deep;
  const std::string longest = longest_path_in(deep);
  const std::string gone =
      longest.substr(0, longest.rfind('/')) + "x/" + longest.substr(longest.rfind('/') + 2);
  ASSERT_EQ(gone.size(), longest.size());
  const size_t before_longest = open_descriptors();
  EXPECT_EQ(topten_read(longest.c_str(), entries), TOPTEN_OK);
  EXPECT_EQ(topten_read(gone.c_str(), entries), TOPTEN_ERROR_FILE);
  EXPECT_EQ(open_descriptors(), before_longest);
}

// A ranking right in the root folder: the root is there, so a missing file
// is a first run, and a missing folder below it is a failure. Seen in a
// child whose root is a scratch folder.
TEST(ToptenHostPosix, ARankingInTheRootFolderIsReadLikeAnyOther) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can change its root folder";
  ScratchFolder root;
  pid_t child = fork();
  if (child == 0) {
    if (chroot(root.path().c_str()) != 0 || chdir("/") != 0) _exit(10);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    if (topten_read_timed("/ranking.txt", 0, entries) != TOPTEN_OK) _exit(1);
    if (entries[0].name[0] != '\0' || entries[9].place != 10) _exit(2);
    if (topten_read_timed("/none/ranking.txt", 0, entries) != TOPTEN_ERROR_FILE) _exit(3);
    topten_failure failure;
    topten_last_failure(&failure);
    _exit(failure.system_error == ENOENT ? 0 : 4);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// An entry and a read whose exchange path or rank path is no regular file
// (a device node made here, a FIFO, a socket, a folder, or a link to one):
// TOPTEN_ERROR_FILE with that file as the subject, no program started, and
// nothing at either path touched.
TEST(ToptenHostPosix, RefusesPathsThatAreNoRegularFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  enum Kind { kDevice, kFifo, kSocket, kFolder };
  for (Kind kind : {kDevice, kFifo, kSocket, kFolder}) {
    for (bool rank : {false, true}) {
      for (bool linked : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind << (rank ? ", rank file" : "")
                                          << (linked ? ", linked" : ""));
        ScratchFolder folder;
        const std::string path = folder / "ranking.txt";
        const std::string node = folder / "node";
        const std::string at = rank ? path + ".sys" : path;
        if (rank) write_bytes(path, ranking_of("Old", "9"));
        switch (kind) {
          case kDevice:  // the kernel's null device, 1:3
            ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
          case kFifo:
            ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);
            break;
          case kSocket:
            ASSERT_EQ(mknod(node.c_str(), S_IFSOCK | 0666, 0), 0);
            break;
          case kFolder:
            make_folder(node);
            break;
        }
        if (linked) {
          ASSERT_EQ(symlink("node", at.c_str()), 0);
        } else {
          ASSERT_EQ(rename(node.c_str(), at.c_str()), 0);
        }
        const std::string target = linked ? node : at;
        struct stat before;
        ASSERT_EQ(lstat(target.c_str(), &before), 0);

        int place = -1;
        EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 5,
                                    kPatientLimitMs, &place),
                  TOPTEN_ERROR_FILE);
        topten_failure failure;
        topten_last_failure(&failure);
        EXPECT_EQ(failure.subject, rank ? TOPTEN_SUBJECT_RANK_FILE : TOPTEN_SUBJECT_EXCHANGE_FILE);
        EXPECT_EQ(std::string(failure.path), at);
        EXPECT_EQ(place, -1);
        if (!rank) {
          topten_entry entries[TOPTEN_RANKING_SLOTS];
          EXPECT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_ERROR_FILE);
        } else {
          EXPECT_EQ(read_bytes(path), ranking_of("Old", "9"));
        }
        struct stat after;
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
      }
    }
  }
}

// A file name with no room for ".lock" beside it (251 bytes: the lock
// file's would be 256, past NAME_MAX): the entry locks the ranking itself,
// which another holder of that lock then keeps it from, and succeeds once
// it is free, the ranking rewritten in place, never replaced.
TEST(ToptenHostPosix, WhereNoLockFileFitsTheRankingItselfIsLocked) {
  ScratchFolder folder;
  const std::string path = folder / std::string(251, 'r');
  write_bytes(path, ranking_of("Old", "9"));
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  int place = -1;
  {
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 5, 200, &place),
              TOPTEN_ERROR_BUSY);
    close(holder);
  }
  EXPECT_EQ(read_bytes(path), ranking_of("Old", "9"));
  ASSERT_EQ(
      topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 5, kPatientLimitMs, &place),
      TOPTEN_OK);
  EXPECT_EQ(place, 2);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, which would leave the lock behind";
  EXPECT_EQ(read_bytes(path + ".sys"), "2");
  EXPECT_EQ(folder.entries().size(), 2u);  // the ranking and its rank file, nothing else
}

}  // namespace
