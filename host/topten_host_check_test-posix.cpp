// topten_check where the lock file cannot be made: it answers as the entry
// does, which locks the ranking itself where there is one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process-posix.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

struct Answers {
  topten_status checked;
  topten_failure check_failure;
  topten_status entered;
  topten_failure entry_failure;
  int place;
};

// The check, then an entry, by a game process that `prepare` has set
// up in its own way (in a child of the test's): the answers come back
// through a pipe above the standard descriptors.
Answers check_then_enter_in_child(const std::string& topten, const std::string& path,
                                  void (*prepare)(const std::string& folder),
                                  const std::string& folder) {
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int out = fcntl(pipe_ends[1], F_DUPFD_CLOEXEC, 10);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    prepare(folder);
    static Answers answers;
    memset(&answers, 0, sizeof answers);
    answers.checked = topten_check_utf8(topten.c_str(), path.c_str());
    topten_last_failure(&answers.check_failure);
    answers.entered =
        topten_enter_utf8(topten.c_str(), path.c_str(), "Bob", 70, kPatientLimitMs, &answers.place);
    topten_last_failure(&answers.entry_failure);
    (void)!write(out, &answers, sizeof answers);
    _exit(0);
  }
  close(pipe_ends[1]);
  static Answers answers;
  memset(&answers, 0, sizeof answers);
  const bool read_all = read(pipe_ends[0], &answers, sizeof answers) == sizeof answers;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(read_all);
  return answers;
}

void close_standard_streams(const std::string&) {
  close(0);
  close(1);
  close(2);
}

void enter_the_folder(const std::string& folder) { (void)!chdir(folder.c_str()); }

void become_nobody(const std::string&) {
  if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
}

TEST(ToptenHostCheckPosix, WithoutALockFileItAnswersAsTheEntry) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder programs;
  const std::string topten = copy_program_for_any_user("topten", programs.path());
  for (bool ranking_there : {true, false}) {
    SCOPED_TRACE(ranking_there ? "a ranking to lock" : "nothing to lock");
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    if (ranking_there) {
      std::string text;
      for (int place = 1; place <= 10; ++place) {
        text += std::to_string(place) + "\x88\xCA\x81\x40" + (place == 1 ? "Ann-50" : "-") + "\r\n";
      }
      write_bytes(path, text);
      write_bytes(path + ".sys", "1");
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown((path + ".sys").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // root's: no new files for nobody
    // As a user who may write the files that are there but may make no new
    // file in the folder.
    const Answers answers = check_then_enter_in_child(topten, path, become_nobody, folder.path());
    EXPECT_EQ(answers.checked, answers.entered);
    if (ranking_there) {
      EXPECT_EQ(answers.checked, TOPTEN_OK);
      EXPECT_EQ(answers.place, 1);
      EXPECT_FALSE(file_exists(path + ".lock"));
    } else {
      EXPECT_EQ(answers.checked, TOPTEN_ERROR_FILE);
      EXPECT_EQ(answers.check_failure.subject, TOPTEN_SUBJECT_FOLDER);
      EXPECT_EQ(answers.entry_failure.subject, TOPTEN_SUBJECT_FOLDER);
      // The same record, naming the folder that refuses.
      EXPECT_EQ(
          memcmp(&answers.check_failure, &answers.entry_failure, sizeof answers.check_failure), 0)
          << answers.check_failure.path << " / " << answers.entry_failure.path;
      EXPECT_EQ(std::string(answers.entry_failure.path), folder.path() + "/");
      EXPECT_TRUE(folder.entries().empty());
    }
  }
}

// A game started with its standard streams closed (as some launchers start
// one) gets descriptor 0 for the first file it opens; a game may name its
// ranking by a bare name in its working folder; a player who is not root
// keeps it in a folder of the player's own, below folders the player may
// not write. The check's probe of the folder and the entry take each as any
// other.
TEST(ToptenHostCheckPosix, AFirstEntryChecksAndEntersWhateverTheGamesSetUp) {
  struct SetUp {
    const char* what;
    void (*prepare)(const std::string& folder);
    bool bare_name;
    bool as_nobody;
  };
  const SetUp set_ups[] = {
      {"no standard streams", close_standard_streams, false, false},
      {"a bare name in the working folder", enter_the_folder, true, false},
      {"a player's own folder, as uid 65534", become_nobody, false, true},
  };
  ScratchFolder programs;
  for (const SetUp& set_up : set_ups) {
    SCOPED_TRACE(set_up.what);
    if (set_up.as_nobody && geteuid() != 0) continue;  // another user needs root
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    const std::string topten =
        set_up.as_nobody ? copy_program_for_any_user("topten", programs.path()) : topten_program();
    if (set_up.as_nobody) {
      ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
    }
    const Answers answers = check_then_enter_in_child(
        topten, set_up.bare_name ? "ranking.txt" : path, set_up.prepare, folder.path());
    EXPECT_EQ(answers.checked, TOPTEN_OK) << answers.check_failure.path;
    EXPECT_EQ(answers.entered, TOPTEN_OK) << answers.entry_failure.path;
    EXPECT_EQ(answers.place, 1);
    EXPECT_EQ(read_bytes(path).substr(0, 13),
              "1\x88\xCA\x81\x40"
              "Bob-70\r\n");
  }
}

}  // namespace
