// What a replaced or new file keeps on POSIX systems: the owner and group of
// another user's file that root replaces, and for a new file the mode 0666
// less the umask, with umasks under which 0644 and 0666 differ.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "testing/scratch.h"

namespace {

const uid_t kNobody = 65534;

struct stat stat_of(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(WriteTextFilePromises, RootReplacingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  // Each of owner and group differs from root's in one row at least, so a
  // replacement that kept one but not the other shows.
  const Case cases[] = {
      {kNobody, kNobody, 0640},
      {kNobody, 0, 0600},
      {0, kNobody, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group));
    ScratchFolder folder;
    const std::string path = folder / "ranking";
    write_bytes(path, "old");
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const ino_t old_inode = stat_of(path).st_ino;
    ASSERT_EQ(write_text_file(path.c_str(), "new"), 1);
    EXPECT_EQ(read_bytes(path), "new");
    const struct stat info = stat_of(path);
    // A new file took the old one's place: the owner was passed on, not kept
    // by writing in place.
    EXPECT_NE(info.st_ino, old_inode);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
  }
}

// The other side: a replacement the disk refuses leaves the file as it was,
// its owner, group and bytes, and no temporary file that another user's
// ranking would be lost to.
TEST(WriteTextFilePromises, AReplacementTheDiskRefusesLeavesTheOwnerAndTheBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchFolder folder;
  const std::string path = folder / "ranking";
  write_bytes(path, "old");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  pid_t child = fork();
  if (child == 0) {
    // The disk takes 2 bytes of the new text, then refuses the rest.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {2, 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(write_text_file(path.c_str(), "a new text longer than the limit") == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
  EXPECT_EQ(read_bytes(path), "old");
  const struct stat info = stat_of(path);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, mode_t{0640});
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
}

// A new file gets 0666 less the umask; an existing one keeps its own mode
// whatever the umask.
TEST(WriteTextFilePromises, ANewFileGets0666LessTheUmaskAndAnOldOneKeepsItsMode) {
  struct Case {
    mode_t mask;
    mode_t new_mode;
  };
  const Case cases[] = {{0, 0666}, {002, 0664}, {020, 0646}, {077, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ScratchFolder folder;
    write_bytes(folder / "old", "old");
    ASSERT_EQ(chmod((folder / "old").c_str(), 0604), 0);
    const mode_t old_mask = umask(c.mask);
    const int created = write_text_file((folder / "new").c_str(), "text");
    const int replaced = write_text_file((folder / "old").c_str(), "text");
    umask(old_mask);
    ASSERT_EQ(created, 1);
    ASSERT_EQ(replaced, 1);
    EXPECT_EQ(stat_of(folder / "new").st_mode & 07777, c.new_mode);
    EXPECT_EQ(stat_of(folder / "old").st_mode & 07777, mode_t{0604});
    EXPECT_EQ(read_bytes(folder / "new"), "text");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"new", "old"}));
  }
}

// refuses_writing answers for permissions alone: a path the writer leaves
// alone for another reason (a link it will not follow, a loop of links) is
// not refused by it, as a rank file that cannot be made for another reason
// is found out only once the ranking is saved. Asked as the unprivileged
// user, for whom the file the links lead to is read-only.
TEST(WriteTextFilePromises, RefusesWritingOnlyWhatPermissionsRefuse) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder folder;
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  make_folder(folder / "shared");
  ASSERT_EQ(chmod((folder / "shared").c_str(), 01777), 0);
  write_bytes(folder / "real", "old");
  ASSERT_EQ(chmod((folder / "real").c_str(), 0644), 0);
  // Planted by a third user in a sticky folder of root's: never followed.
  ASSERT_EQ(symlink((folder / "real").c_str(), (folder / "shared/planted").c_str()), 0);
  ASSERT_EQ(lchown((folder / "shared/planted").c_str(), kNobody - 1, kNobody - 1), 0);
  ASSERT_EQ(symlink("loop-b", (folder / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (folder / "loop-b").c_str()), 0);
  struct Case {
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {folder / "real", true},
      {folder / "shared/planted", false},
      {folder / "loop-a", false},
      {folder.path() + "/" + std::string(PATH_MAX, 'p'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 80));
    pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
      _exit(refuses_writing(c.path.c_str()) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.refused ? 1 : 0);
  }
  EXPECT_EQ(read_bytes(folder / "real"), "old");
}

// A page whose last bytes hold a text and its NUL, with a page after it
// that may not be touched: a call that reads one byte past the NUL faults.
class TextAtAPageEnd {
 public:
  explicit TextAtAPageEnd(const std::string& text) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (text.size() + 1 + page_ - 1) / page_ * page_ + page_;
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(memory, MAP_FAILED);
    base_ = static_cast<char*>(memory);
    EXPECT_EQ(mprotect(base_ + size_ - page_, page_, PROT_NONE), 0);
    text_ = base_ + size_ - page_ - text.size() - 1;
    memcpy(text_, text.c_str(), text.size() + 1);
  }
  ~TextAtAPageEnd() { munmap(base_, size_); }
  const char* get() const { return text_; }

 private:
  size_t page_ = 0;
  size_t size_ = 0;
  char* base_ = nullptr;
  char* text_ = nullptr;
};

// The path and the text are read up to their NUL and not a byte further,
// whether the path names a file, a link to one or nothing yet.
TEST(WriteTextFilePromises, ReadsNoBytePastThePathOrTheText) {
  ScratchFolder folder;
  write_bytes(folder / "real", "old");
  ASSERT_EQ(symlink("real", (folder / "link").c_str()), 0);
  for (const char* name : {"real", "link", "fresh"}) {
    SCOPED_TRACE(name);
    const TextAtAPageEnd path(folder / name);
    const TextAtAPageEnd text(std::string("new text for ") + name);
    EXPECT_FALSE(refuses_writing(nullptr));
    EXPECT_FALSE(refuses_writing(path.get()));
    EXPECT_EQ(write_text_file(path.get(), text.get()), 1);
    char* read = read_whole_file(path.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read), std::string("new text for ") + name);
    free(read);
  }
  EXPECT_EQ(read_bytes(folder / "real"), "new text for link");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fresh", "link", "real"}));
}

}  // namespace
