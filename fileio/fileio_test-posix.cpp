// POSIX-only behaviour of the file backend: permissions, size limits and a
// write that the disk refuses part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fileio/fileio.h"
#include "testing/scratch.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(WriteTextFilePosix, KeepsThePermissionsOfTheReplacedFile) {
  ScratchFolder folder;
  write_bytes(folder / "ranking", "old");
  ASSERT_EQ(chmod((folder / "ranking").c_str(), 0640), 0);
  EXPECT_EQ(write_text_file((folder / "ranking").c_str(), "new"), 1);
  EXPECT_EQ(mode_of(folder / "ranking"), 0640u);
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

TEST(ReadWholeFilePosix, RefusesAFileOf4GiBOrMore) {
  ScratchFolder folder;
  const std::string path = folder / "huge";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Sparse, so the test costs no disk space.
  ASSERT_EQ(ftruncate(fd, 4294967295LL), 0);
  close(fd);
  EXPECT_EQ(read_whole_file(path.c_str()), nullptr);
}

}  // namespace
