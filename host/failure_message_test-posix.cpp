// The failure sentences natively: the rows whose words are the platform's
// own (permissions, no data folder), and the records real calls leave for
// the causes a game meets.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/failure_message_test_support.h"
#include "host/topten_host_test_support.h"
#include "testing/process-posix.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

// Each row gives a status, subject, system error, system text, cause and path, then the two
// sentences expected of them. As the row carries the system's text itself, the expected words do
// not hang on the machine's own error messages or files.
TEST(ToptenHostFailureMessagePosix, TellsEachRowInThePlatformsWords) {
  const FailureRow rows[] = {
      // EACCES for a file, and for a folder that refuses new files.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, 13, "Permission denied",
       SystemCause::kAccessDenied, "/srv/game/r.txt.sys",
       "The high scores could not be saved: the file \"/srv/game/r.txt.sys\" may not be changed.",
       "The rank file \"/srv/game/r.txt.sys\" could not be read or written: Permission denied "
       "(system error 13); give the player write permission on the file and its folder (chmod "
       "u+w), and keep the ranking in the player's own folder, such as one from "
       "topten_ranking_path_utf8."},
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 30, "Read-only file system",
       SystemCause::kAccessDenied, "/srv/game/",
       "The high scores could not be saved: the folder \"/srv/game/\" may not be changed.",
       "The folder \"/srv/game/\" takes no new files: Read-only file system (system error 30); "
       "give the player write permission on the folder (chmod u+w; chattr -i where it is "
       "immutable, and a file system mounted for writing), or keep the ranking in a folder from "
       "topten_ranking_path_utf8."},
      // A folder that could not be made, in a folder the player may not
      // write.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 13, "Permission denied",
       SystemCause::kAccessDenied, "/home/ann/.local/share/sirtet",
       "The high scores have no place to be kept: the folder "
       "\"/home/ann/.local/share/sirtet\" could not be made.",
       "The folder \"/home/ann/.local/share/sirtet\" could not be made: Permission denied "
       "(system error 13); give the player write permission on the folder above it, or choose "
       "another folder."},
      // HOME unset, empty or relative, with no XDG_DATA_HOME.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 2, "No such file or directory",
       SystemCause::kNotFound, "",
       "The high scores have no place to be kept: the player's data folder is not known.",
       "The player's data folder is not known (neither XDG_DATA_HOME nor HOME is set to an "
       "absolute path): No such file or directory (system error 2); start the game with HOME "
       "set to the player's home folder, or give the exchange path yourself."},
      // ENOENT: the folder is not there.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 2, "No such file or directory",
       SystemCause::kNotFound, "/none/r.txt",
       "The high scores could not be read or saved: the folder for \"/none/r.txt\" does not "
       "exist.",
       "The exchange file \"/none/r.txt\" could not be read or written: No such file or "
       "directory (system error 2); create the folder first, and check the path."},
      // The program's folder in the calls' path form, which natively never
      // fails, told all the same.
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kOther, "/opt/game/",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The program's folder \"/opt/game/\" could not be given as a path; use "
       "topten_path_beside_program_utf8, which gives any folder."},
  };
  for (const FailureRow& row : rows) {
    // Names the row by its expected detail, as a failed comparison would otherwise not tell which
    // turn of the loop it came from.
    SCOPED_TRACE(row.detail);
    // EXPECT and not ASSERT, so one wrong sentence does not hide the other or the rows after it.
    EXPECT_EQ(player_sentence(row), row.player);
    EXPECT_EQ(detail_sentence(row), row.detail);
  }
}

// Sets an environment variable for one test, and puts it back.
class Variable {
 public:
  // A null `value` unsets the variable, which is a different case from setting it to "".
  Variable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    // Copied into a string before the change below, since setenv and unsetenv may make the pointer
    // from getenv invalid.
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Runs at the end of the scope, and also when an ASSERT leaves the test early, so later tests
  // find the environment as it was.
  ~Variable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer and used again by the destructor, so the name must outlive the object; the
  // tests pass literals.
  const char* name_;
  // Tells a variable that was unset from one that was empty, which `old_` alone could not.
  bool had_ = false;
  std::string old_;
};

// Call it straight after the failing call, before another call can leave a record of its own.
std::string detail_of_last_failure() {
  topten_failure failure;
  topten_last_failure(&failure);
  // A path byte that is not UTF-8 becomes the three bytes of U+FFFD, hence three times the path's
  // size; the 1024 is for the rest of the sentence.
  char out[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns a string.
  EXPECT_EQ(topten_failure_detail(&failure, out, sizeof out), TOPTEN_OK);
  return out;
}

std::string message_of_last_failure() {
  topten_failure failure;
  topten_last_failure(&failure);
  char out[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  EXPECT_EQ(topten_failure_message(&failure, out, sizeof out), TOPTEN_OK);
  return out;
}

// Each cause a hostile tester found, told as itself by the record a real
// call leaves.
TEST(ToptenHostFailureMessagePosix, EachCauseOfARealCallIsToldAsItself) {
  char out[4096];
  // Unset, empty and relative must all count as no data folder. The cast gives the list one
  // element type; a bare nullptr beside string literals would not compile.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative-home"}) {
    SCOPED_TRACE(home ? home : "(unset)");
    // Unset so that HOME alone decides; a value from the tester's own environment would hide the
    // case.
    Variable xdg("XDG_DATA_HOME", nullptr);
    Variable home_variable("HOME", home);
    ASSERT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, sizeof out), TOPTEN_ERROR_FILE);
    EXPECT_EQ(message_of_last_failure(),
              "The high scores have no place to be kept: the player's data folder is not known.");
    // Finding the text at position 0 with rfind is a test of how the sentence begins; the system's
    // words and the remedy after it are left open.
    EXPECT_EQ(detail_of_last_failure().rfind("The player's data folder is not known (neither "
                                             "XDG_DATA_HOME nor HOME is set to an absolute path)",
                                             0),
              0u)
        << detail_of_last_failure();
  }
  ScratchFolder scratch;
  {
    // A game folder's name refused, by itself.
    ASSERT_EQ(topten_ranking_path_utf8("Game", "a:b", out, sizeof out), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(
        detail_of_last_failure().rfind("The name \"a:b\" was refused as a folder or file name", 0),
        0u);
  }
  {
    // A data folder that is a file, and one that is a link to nothing.
    write_bytes(scratch / "file", "not a folder");
    // The link's target is not created, so the name is taken although nothing can be opened
    // through it.
    ASSERT_EQ(symlink((scratch / "nowhere").c_str(), (scratch / "dangling").c_str()), 0);
    for (const char* data : {"file", "dangling"}) {
      SCOPED_TRACE(data);
      // Makes the scratch folder the data folder, so the game's folder would have to be made
      // exactly where the file or the link already stands.
      Variable xdg("XDG_DATA_HOME", scratch.path().c_str());
      ASSERT_EQ(topten_ranking_path_utf8(data, "r.txt", out, sizeof out), TOPTEN_ERROR_FILE);
      const std::string folder = scratch / data;
      // Both cases must give the same words, the ones append_player_sentence has for a folder with
      // the cause kNotAFolder.
      EXPECT_EQ(message_of_last_failure(),
                "The high scores have no place to be kept: the folder \"" + folder +
                    "\" could not be made, as a file stands in "
                    "its place.");
      // The number and text of ENOTDIR are taken from the system, as they may differ between
      // platforms.
      EXPECT_EQ(detail_of_last_failure(),
                "The folder \"" + folder + "\" could not be made: " + strerror(ENOTDIR) +
                    " (system error " + std::to_string(ENOTDIR) +
                    "); a file, or a link to nothing, stands where the folder should be: move it "
                    "away, or choose another game folder.");
    }
  }
  {
    // A time limit of 0.
    int place = -1;
    // The last number before `place` is the limit. The detail expected below goes straight from
    // the clause to the remedy, with no system error between them.
    ASSERT_EQ(topten_enter_timed(topten_program().c_str(), (scratch / "r.txt").c_str(), "Ann", 5, 0,
                                 &place),
              TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(detail_of_last_failure(),
              "The entry's time limit of 0 was refused: no entry finishes in no time; give a limit "
              "of at least TOPTEN_SMALLEST_ENTRY_LIMIT_MS (5000 ms).");
  }
}

// A folder that refuses new files, as topten_check finds it before an
// entry would make the ranking there: the record names the folder, with its
// closing separator, and says it takes no new files.
TEST(ToptenHostFailureMessagePosix, AFolderThatRefusesNewFilesIsToldAsSuch) {
  // Root could write in the folder whatever its mode, so the refusal shows up only under another
  // user, and only root can switch to one.
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder programs;
  const std::string topten = copy_program_for_any_user("topten", programs.path());
  ScratchFolder folder;
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // root's: no new files for nobody
  const std::string path = folder / "ranking.txt";
  // Crosses the pipe as raw bytes, so it holds plain arrays; a std::string would arrive as a
  // pointer into the child's memory.
  struct Told {
    topten_status status;
    topten_failure failure;
    char player[2048];
    char detail[2048];
  };
  int pipe_ends[2];
  // Made before the fork so that both processes hold its ends.
  ASSERT_EQ(pipe(pipe_ends), 0);
  // The switch of user is left to a child, because a process that has given up root this way
  // cannot take it back, and the parent still has checks to make as root.
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    static Told told;
    memset(&told, 0, sizeof told);
    // Stays in place if the switch of user fails, and the parent's check for TOPTEN_ERROR_FILE
    // then fails instead of passing on empty results.
    told.status = TOPTEN_ERROR_ARGUMENT;
    // The group goes first: after setuid the process no longer has the right to change it.
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      told.status = topten_check_utf8(topten.c_str(), path.c_str());
      // Read and put into words here in the child, as the record lies in the child's memory, where
      // the parent cannot see it.
      topten_last_failure(&told.failure);
      topten_failure_message(&told.failure, told.player, sizeof told.player);
      topten_failure_detail(&told.failure, told.detail, sizeof told.detail);
    }
    (void)!write(pipe_ends[1], &told, sizeof told);
    // Ends the child at once, without returning into gtest, running the destructors of the scratch
    // folders or flushing output buffers copied from the parent.
    _exit(0);
  }
  // Without this the parent would hold a writing end itself, and the read below would wait for
  // ever if the child died before it wrote.
  close(pipe_ends[1]);
  static Told told;
  // A child that wrote nothing gives end of file, a count of 0, and the ASSERT below stops the
  // test before the record is looked at.
  const bool read_all = read(pipe_ends[0], &told, sizeof told) == sizeof told;
  close(pipe_ends[0]);
  // Comes after the read, so the child cannot be stuck on a full pipe while the parent waits for
  // it, and before the ASSERT, so the child is collected even if that fails.
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(read_all);
  EXPECT_EQ(told.status, TOPTEN_ERROR_FILE);
  // The call was given the path of a file; the record must name the folder instead, as that is
  // what refuses.
  EXPECT_EQ(told.failure.subject, TOPTEN_SUBJECT_FOLDER);
  EXPECT_EQ(told.failure.system_error, static_cast<uint32_t>(EACCES));
  // The closing "/" is what is_refusing_folder goes by; without it both sentences would say that
  // the folder could not be made.
  EXPECT_EQ(std::string(told.failure.path), folder.path() + "/");
  EXPECT_EQ(std::string(told.player), "The high scores could not be saved: the folder \"" +
                                          folder.path() + "/\" may not be changed.");
  // Compares the beginning, up to the first words of the remedy; the table test above holds the
  // full sentence for such a folder.
  EXPECT_EQ(std::string(told.detail)
                .rfind("The folder \"" + folder.path() +
                           "/\" takes no new "
                           "files: " +
                           strerror(EACCES) +
                           " (system error 13); give "
                           "the player write permission on the folder",
                       0),
            0u)
      << told.detail;
  // The check must leave nothing behind, neither a ranking nor a trial file.
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
