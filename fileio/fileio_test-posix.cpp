// POSIX-only behaviour of the file backend: permissions, size limits and a
// write that the disk refuses part-way.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "testing/process-posix.h"
#include "testing/scratch.h"

namespace {

const uid_t kNobody = 65534;

// Runs `body` in a forked child, whose process state the test may change
// freely; its exit code, or -1 when it did not exit.
int exit_code_in_child(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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

// Only regular files are read or written. A device node (made here, in
// the scratch folder), a FIFO, a socket or a folder at the path, or a link
// to one, is neither opened nor replaced: it is the same node afterwards,
// and nothing else appears beside it, for every way of writing.
TEST(FileioPosix, RefusesEveryFileThatIsNotARegularOne) {
  enum Kind { kDevice, kFifo, kSocket, kFolder };
  for (Kind kind : {kDevice, kFifo, kSocket, kFolder}) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << (linked ? ", linked" : ""));
      ScratchFolder folder;
      const std::string node = folder / "node";
      switch (kind) {
        case kDevice:  // the kernel's own null device, 1:3
          ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "run as root";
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
      struct stat before;
      ASSERT_EQ(lstat(node.c_str(), &before), 0);
      const std::string path = linked ? folder / "ranking" : node;
      if (linked) {
        ASSERT_EQ(symlink("node", path.c_str()), 0);
      }

      bool missing = true;
      // A FIFO opened for reading would wait for a writer: the read would
      // hang here rather than fail.
      EXPECT_EQ(read_whole_file(path.c_str(), &missing), nullptr);
      EXPECT_FALSE(missing);
      EXPECT_TRUE(refuses_writing(path.c_str()));
      EXPECT_FALSE(ranking_is_locked(path.c_str()));
      for (WriteWay way : {WriteWay::kReplace, WriteWay::kReplaceAtOnce, WriteWay::kInPlace}) {
        EXPECT_EQ(write_text_file(path.c_str(), "new", way), 0);
        EXPECT_EQ(errno, kind == kFolder ? EISDIR : EINVAL);
      }
      struct stat after;
      ASSERT_EQ(lstat(node.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(folder.entries().size(), linked ? 2u : 1u);
    }
  }
}

TEST(WriteTextFilePosix, AFailedWriteKeepsTheOldBytesAndNoTemporaryFile) {
  ScratchFolder folder;
  const std::string old_bytes = "the old ranking";
  write_bytes(folder / "ranking", old_bytes);
  const std::string target = folder / "ranking";
  const int code = exit_code_in_child([&] {
    // The disk takes 8 bytes of the new text, then refuses the rest.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    return write_text_file(target.c_str(), std::string(4096, 'n').c_str()) == 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the write was reported as done";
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

TEST(WriteTextFilePosix, FollowsAnAbsoluteLinkNamedWithoutAFolder) {
  ScratchFolder folder;
  write_bytes(folder / "real", "old");
  ASSERT_EQ(symlink((folder / "real").c_str(), (folder / "link").c_str()), 0);
  const int code = exit_code_in_child([&] {
    if (chdir(folder.path().c_str()) != 0) return 2;
    return write_text_file("link", "new");
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(read_bytes(folder / "real"), "new");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link", "real"}));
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
  // ... and one whose target, so taken, is exactly PATH_MAX bytes long.
  const size_t room = PATH_MAX - folder.path().size() - 1;
  ASSERT_EQ(symlink(std::string(room, 'x').c_str(), (folder / "exact-link").c_str()), 0);
  const std::vector<std::string> before = folder.entries();
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a path longer than PATH_MAX", folder.path() + "/" + std::string(PATH_MAX, 'p')},
      {"a path of exactly PATH_MAX bytes",
       folder.path() + "/" + std::string(PATH_MAX - folder.path().size() - 1, 'p')},
      {"a loop of links", folder / "loop-a"},
      {"a link too long to follow", folder / "long-link"},
      {"a link exactly too long to follow", folder / "exact-link"},
      {"a folder's path with no file name", folder.path() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write_text_file(c.path.c_str(), "text"), 0);
    EXPECT_EQ(folder.entries(), before);
  }
}

size_t count_entries(const std::string& path) {
  size_t count = 0;
  DIR* dir = opendir(path.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) ++count;
  }
  if (dir) closedir(dir);
  return count;
}
const uid_t kFolderOwner = 12345;

// The writer follows a link only where the kernel would with
// fs.protected_symlinks=1: not another user's link in a sticky,
// world-writable folder unless the folder's owner made it. Each case writes
// through `first`; every link of the chain is checked.
TEST(WriteTextFilePosix, FollowsLinksOnlyWhereTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "giving links away needs root";
  struct Link {
    const char* at;  // its path in the scratch folder
    uid_t owner;
  };
  struct Case {
    const char* what;
    mode_t shared_mode;       // of the folder "shared", owned by kFolderOwner
    std::vector<Link> chain;  // each link names the next; the last names "real"
    bool followed;
  };
  const uid_t me = geteuid();
  const Case cases[] = {
      {"another user's link in a sticky world-writable folder",
       01777,
       {{"shared/l", kNobody}},
       false},
      {"the caller's own link there", 01777, {{"shared/l", me}}, true},
      {"a link of the folder's owner there", 01777, {{"shared/l", kFolderOwner}}, true},
      {"another user's link in a world-writable folder without the sticky bit",
       0777,
       {{"shared/l", kNobody}},
       true},
      {"another user's link in a sticky folder only its owner may write",
       01755,
       {{"shared/l", kNobody}},
       true},
      {"another user's link in a plain folder", 01777, {{"l", kNobody}}, true},
      {"a followed link that leads to a refused one",
       01777,
       {{"l", me}, {"shared/l", kNobody}},
       false},
      {"a refused link that leads to a followable one",
       01777,
       {{"shared/l", kNobody}, {"shared/m", me}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    make_folder(folder / "shared");
    ASSERT_EQ(chown((folder / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod((folder / "shared").c_str(), c.shared_mode), 0);
    write_bytes(folder / "real", "old");
    for (size_t i = 0; i < c.chain.size(); ++i) {
      const std::string next =
          i + 1 < c.chain.size() ? folder / c.chain[i + 1].at : folder / "real";
      const std::string at = folder / c.chain[i].at;
      ASSERT_EQ(symlink(next.c_str(), at.c_str()), 0);
      ASSERT_EQ(lchown(at.c_str(), c.chain[i].owner, c.chain[i].owner), 0);
    }
    EXPECT_EQ(write_text_file((folder / c.chain[0].at).c_str(), "new"), c.followed ? 1 : 0);
    EXPECT_EQ(read_bytes(folder / "real"), c.followed ? "new" : "old");
    for (const Link& link : c.chain) {
      struct stat info;
      ASSERT_EQ(lstat((folder / link.at).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.at;
    }
    // Nothing else appeared, neither beside the links nor beside the file.
    size_t shared_links = 0;
    for (const Link& link : c.chain) shared_links += strchr(link.at, '/') ? 1 : 0;
    EXPECT_EQ(folder.entries().size(), 2 + c.chain.size() - shared_links);
    EXPECT_EQ(count_entries(folder / "shared"), shared_links);
  }
}

// The same rule for a link named without a folder, whose folder is the
// working one, and for a link in the root folder (in a child that has its
// own root). Neither folder is named in the path, so the writer must find it.
TEST(WriteTextFilePosix, JudgesALinkInTheWorkingOrTheRootFolderByThatFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving links away and changing root need root";
  for (bool in_root : {false, true}) {
    for (mode_t mode : {0700, 01777}) {
      SCOPED_TRACE(std::string(in_root ? "root folder, mode " : "working folder, mode ") +
                   std::to_string(mode));
      ScratchFolder folder;
      ASSERT_EQ(chmod(folder.path().c_str(), mode), 0);
      write_bytes(folder / "r", "old");
      ASSERT_EQ(symlink("r", (folder / "l").c_str()), 0);  // a link of one byte
      ASSERT_EQ(lchown((folder / "l").c_str(), kNobody, kNobody), 0);
      const int code = exit_code_in_child([&] {
        if (in_root && chroot(folder.path().c_str()) != 0) return 2;
        if (chdir(in_root ? "/" : folder.path().c_str()) != 0) return 2;
        return write_text_file(in_root ? "/l" : "l", "new");
      });
      const bool followed = mode == 0700;
      EXPECT_EQ(code, followed ? 1 : 0);
      EXPECT_EQ(read_bytes(folder / "r"), followed ? "new" : "old");
      EXPECT_EQ(folder.entries(), (std::vector<std::string>{"l", "r"}));
    }
  }
}

// As many links as the kernel follows in one path, and one more.
TEST(WriteTextFilePosix, FollowsAChainOf40LinksAndRefuses41) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(links);
    ScratchFolder folder;
    write_bytes(folder / "real", "old");
    for (int i = 1; i <= links; ++i) {
      const std::string next = i == links ? "real" : "link-" + std::to_string(i + 1);
      ASSERT_EQ(symlink(next.c_str(), (folder / ("link-" + std::to_string(i))).c_str()), 0);
    }
    const std::string first = folder / "link-1";
    const bool followed = links == 40;
    // The kernel's own limit, which the writer keeps.
    int fd = open(first.c_str(), O_RDONLY);
    EXPECT_EQ(fd >= 0, followed);
    if (fd >= 0) close(fd);
    EXPECT_EQ(write_text_file(first.c_str(), "new"), followed ? 1 : 0);
    EXPECT_EQ(read_bytes(folder / "real"), followed ? "new" : "old");
    EXPECT_EQ(folder.entries().size(), static_cast<size_t>(links) + 1);
  }
}

// A game may run without standard input, and so may the program it starts:
// the file or folder opened then gets descriptor 0, which is no failure. In a
// folder that may not be listed, the file itself is the one opened first.
TEST(FileioPosix, WorksWithStandardInputClosed) {
  for (bool listable : {true, false}) {
    SCOPED_TRACE(listable ? "a listable folder" : "a folder that may not be listed");
    if (!listable && geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    ScratchFolder folder;
    const std::string path = folder / "ranking";
    write_bytes(path, "old");
    if (!listable) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chmod(folder.path().c_str(), 0300), 0);
    }
    const int code = exit_code_in_child([&] {
      close(0);
      if (!listable && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 3;
      char* text = read_whole_file(path.c_str());
      if (!text || strcmp(text, "old") != 0) return 1;
      free(text);
      return write_text_file(path.c_str(), "new") == 1 ? 0 : 2;
    });
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(code, 0) << "1: the read failed, 2: the write failed";
    EXPECT_EQ(read_bytes(path), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
  }
}

// The host library writes inside the game's long-lived process: no way
// through the writer, successful or not, may leave a descriptor open. Run as
// another user, so that folders and files can refuse.
TEST(WriteTextFilePosix, ReleasesItsDescriptorsOnEveryPath) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ScratchFolder folder;
  for (const char* name : {"open", "locked", "unlisted"}) {
    make_folder(folder / name);
    ASSERT_EQ(chown((folder / name).c_str(), kNobody, kNobody), 0);
  }
  for (const char* name : {"open/old", "locked/old", "unlisted/old"}) {
    write_bytes(folder / name, "old");
    ASSERT_EQ(chown((folder / name).c_str(), kNobody, kNobody), 0);
  }
  write_bytes(folder / "open/not-mine", "old");  // root's, 0644
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
  ASSERT_EQ(chmod((folder / "unlisted").c_str(), 0300), 0);
  struct Step {
    const char* what;
    std::string path;
    long long size_limit;  // RLIMIT_FSIZE for the write; -1 for none
    int result;
  };
  const Step steps[] = {
      {"a new file", folder / "open/new", -1, 1},
      {"a replaced file", folder / "open/old", -1, 1},
      {"a file in a folder that refuses new entries", folder / "locked/old", -1, 1},
      {"a file in a folder that may not be listed", folder / "unlisted/old", -1, 1},
      {"a file the caller may not write", folder / "open/not-mine", -1, 0},
      {"a missing folder", folder / "missing/file", -1, 0},
      {"a folder's path", folder / "open/", -1, 0},
      {"a replacement the disk refuses", folder / "open/old", 1, 0},
      {"a plain rewrite the disk refuses", folder / "locked/old", 1, 0},
  };
  const int code = exit_code_in_child([&] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 100;
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    const size_t descriptors = open_descriptors();
    for (int i = 0; i < static_cast<int>(sizeof steps / sizeof steps[0]); ++i) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          steps[i].size_limit < 0 ? RLIM_INFINITY : static_cast<rlim_t>(steps[i].size_limit);
      if (steps[i].size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
      if (write_text_file(steps[i].path.c_str(), "new text") != steps[i].result) return 1 + i;
      if (open_descriptors() != descriptors) return 50 + i;
    }
    return 0;
  });
  chmod((folder / "unlisted").c_str(), 0700);
  chmod((folder / "locked").c_str(), 0700);
  const int steps_count = static_cast<int>(sizeof steps / sizeof steps[0]);
  if (code >= 1 && code <= steps_count) ADD_FAILURE() << "wrong result: " << steps[code - 1].what;
  if (code >= 50 && code < 50 + steps_count) {
    ADD_FAILURE() << "descriptor left open: " << steps[code - 50].what;
  }
  EXPECT_EQ(code, 0);
}

TEST(ReadWholeFilePosix, RefusesAFileOf4GiBOrMore) {
  const size_t descriptors = open_descriptors();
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
  // The host library reads inside the game's process: a refusal must not
  // cost it a descriptor.
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(ReadWholeFilePosix, ReleasesItsDescriptorWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ScratchFolder folder;
  const std::string path = folder / "large";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 1LL << 30), 0);  // sparse
  close(fd);
  const int code = exit_code_in_child([&] {
    const size_t descriptors = open_descriptors();
    struct rlimit limit = {256 << 20, 256 << 20};  // far less than the file
    setrlimit(RLIMIT_AS, &limit);
    if (read_whole_file(path.c_str()) != nullptr) return 1;
    return open_descriptors() == descriptors ? 0 : 2;
  });
  EXPECT_EQ(code, 0) << "1: the file was read, 2: a descriptor was left open";
}

TEST(ReadWholeFilePosix, ReleasesItsDescriptorOnEveryPath) {
  ScratchFolder folder;
  write_bytes(folder / "ranking", "text");
  const size_t descriptors = open_descriptors();
  free(read_whole_file((folder / "ranking").c_str()));
  EXPECT_EQ(read_whole_file(folder.path().c_str()), nullptr);
  EXPECT_EQ(read_whole_file((folder / "missing").c_str()), nullptr);
  EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
