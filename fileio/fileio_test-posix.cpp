// POSIX-only behaviour of the file backend: permissions, size limits and a
// write that the disk refuses part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "testing/scratch.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(WriteTextFilePosix, KeepsAllModeBitsOfTheReplacedFile) {
  for (mode_t mode : {0600, 0640, 0444, 02664, 04755, 01644}) {
    SCOPED_TRACE(mode);
    ScratchFolder folder;
    write_bytes(folder / "ranking", "old");
    ASSERT_EQ(chmod((folder / "ranking").c_str(), mode), 0);
    EXPECT_EQ(write_text_file((folder / "ranking").c_str(), "new"), 1);
    EXPECT_EQ(read_bytes(folder / "ranking"), "new");
    EXPECT_EQ(mode_of(folder / "ranking"), mode);
  }
}

TEST(WriteTextFilePosix, GivesANewFileTheUsualMode) {
  ScratchFolder folder;
  mode_t old_mask = umask(027);
  EXPECT_EQ(write_text_file((folder / "fresh").c_str(), "new"), 1);
  umask(old_mask);
  EXPECT_EQ(mode_of(folder / "fresh"), 0640u);
}

TEST(WriteTextFilePosix, AFailedWriteKeepsTheOldBytesAndNoTemporaryFile) {
  ScratchFolder folder;
  const std::string old_bytes = "the old ranking";
  write_bytes(folder / "ranking", old_bytes);
  const std::string target = folder / "ranking";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The disk takes 8 bytes of the new text, then refuses the rest.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(write_text_file(target.c_str(), std::string(4096, 'n').c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
  EXPECT_EQ(read_bytes(target), old_bytes);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
}

TEST(WriteTextFilePosix, WritesThroughARelativePathInTheWorkingFolder) {
  ScratchFolder folder;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  int result = write_text_file("plain", "text");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(read_bytes(folder / "plain"), "text");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"plain"});
}

TEST(WriteTextFilePosix, WritesAFileInTheRootFolder) {
  // The folder of "/name" is "/", not the working folder.
  const std::string path = "/topten-test-" + std::to_string(getpid());
  if (access("/", W_OK) != 0) GTEST_SKIP() << "the root folder is not writable here";
  ScratchFolder elsewhere;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  int result = write_text_file(path.c_str(), "text");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(read_bytes(path), "text");
  EXPECT_TRUE(elsewhere.entries().empty());
  unlink(path.c_str());
}

// Paths the writer refuses before it touches anything.
TEST(WriteTextFilePosix, RefusesPathsItCannotResolve) {
  ScratchFolder folder;
  ASSERT_EQ(symlink("loop-b", (folder / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (folder / "loop-b").c_str()), 0);
  // A relative link whose target, taken from the link's folder, does not fit
  // in PATH_MAX.
  ASSERT_EQ(symlink(std::string(PATH_MAX - 10, 'x').c_str(), (folder / "long-link").c_str()), 0);
  const std::vector<std::string> before = folder.entries();
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a path of PATH_MAX bytes", folder.path() + "/" + std::string(PATH_MAX, 'p')},
      {"a loop of links", folder / "loop-a"},
      {"a link too long to follow", folder / "long-link"},
      {"a folder's path with no file name", folder.path() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write_text_file(c.path.c_str(), "text"), 0);
    EXPECT_EQ(folder.entries(), before);
  }
}

TEST(ReadWholeFilePosix, RefusesAFileOf4GiBOrMore) {
  for (long long bytes : {4294967295LL, 4294967296LL}) {
    SCOPED_TRACE(bytes);
    ScratchFolder folder;
    const std::string path = folder / "huge";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sparse, so the test costs no disk space.
    ASSERT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
    EXPECT_EQ(read_whole_file(path.c_str()), nullptr);
  }
}

}  // namespace
