// Whole runs of the native program against what the file system says: links
// another user planted in a shared folder, files the caller may not write,
// and a working folder deeper than PATH_MAX.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/run.h"
#include "testing/process-posix.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const uid_t kNobody = 65534;
const std::string kKeyword = TOPTEN_KEYWORD;

// Starts topten on the exchange file `path` after `prepare` ran in the child
// (changing folder or user), and waits for it. True when it exited with 0.
bool run_prepared(const std::string& path, const std::function<bool()>& prepare,
                  const std::string& program = program_beside_this_one("topten")) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!prepare()) _exit(126);
    execl(program.c_str(), "topten", kKeyword.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool is_link(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Another user's link in a sticky, world-writable folder is not followed, at
// the exchange path or at the rank path: the kernel would not follow it
// either (fs.protected_symlinks), and it could redirect the write anywhere.
TEST(ToptenFiles, DoesNotFollowAnotherUsersLinkInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving links away needs root";
  ScratchFolder folder;
  make_folder(folder / "shared");
  ASSERT_EQ(chmod((folder / "shared").c_str(), 01777), 0);
  write_bytes(folder / "victim", "old");
  const std::string exchange = folder / "shared/ex.txt";
  const std::string rank = exchange + ".sys";

  // At the exchange path: nothing is written, so no rank file either.
  ASSERT_EQ(symlink((folder / "victim").c_str(), exchange.c_str()), 0);
  ASSERT_EQ(lchown(exchange.c_str(), kNobody, kNobody), 0);
  write_bytes(folder / "victim", kZedRequest);
  EXPECT_TRUE(run_prepared(exchange, [] { return true; }));
  EXPECT_EQ(read_bytes(folder / "victim"), kZedRequest);
  EXPECT_TRUE(is_link(exchange));
  EXPECT_FALSE(file_exists(rank));

  // At the rank path: the exchange file is replaced, the link's target is not.
  ASSERT_EQ(unlink(exchange.c_str()), 0);
  write_bytes(exchange, kZedRequest);
  write_bytes(folder / "victim", "old");
  ASSERT_EQ(symlink((folder / "victim").c_str(), rank.c_str()), 0);
  ASSERT_EQ(lchown(rank.c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(run_prepared(exchange, [] { return true; }));
  EXPECT_EQ(read_bytes(exchange), zed_entered());
  EXPECT_EQ(read_bytes(folder / "victim"), "old");
  EXPECT_TRUE(is_link(rank));
}

// A file the caller may not write is not replaced, although the folder would
// allow the rename: the run writes what a plain write would. A rank file it
// may not write stops the run before the ranking is replaced, so an old
// place never stands beside a new ranking.
TEST(ToptenFiles, DoesNotReplaceAFileTheCallerMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  struct Case {
    const char* what;
    mode_t exchange_mode, rank_mode;
    uid_t rank_owner;
    std::string exchange_after, rank_after;
  };
  const Case cases[] = {
      {"both writable", 0644, 0644, kNobody, zed_entered(), "2"},
      {"a read-only exchange file", 0444, 0644, kNobody, kZedRequest, "<missing>"},
      {"a read-only rank file", 0644, 0444, kNobody, kZedRequest, "7"},
      {"another user's rank file", 0644, 0644, 0, kZedRequest, "7"},
      {"a rank file all may write", 0644, 0666, 0, zed_entered(), "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    // The user's own folder: it allows every rename.
    const std::string game = scratch / "game";
    make_folder(game);
    ASSERT_EQ(chown(game.c_str(), kNobody, kNobody), 0);
    const std::string exchange = game + "/ex.txt";
    const std::string rank = exchange + ".sys";
    write_bytes(exchange, kZedRequest);
    if (c.rank_after != "<missing>") write_bytes(rank, "7");
    for (const std::string& path : {exchange, rank}) {
      if (!file_exists(path)) continue;
      const uid_t owner = path == exchange ? kNobody : c.rank_owner;
      ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
      ASSERT_EQ(chmod(path.c_str(), path == exchange ? c.exchange_mode : c.rank_mode), 0);
    }
    // The user runs a copy of topten it can reach wherever the build is.
    const std::string topten = copy_program_for_any_user("topten", scratch.path());
    EXPECT_TRUE(run_prepared(
        exchange, [] { return setgid(kNobody) == 0 && setuid(kNobody) == 0; }, topten));
    EXPECT_EQ(read_bytes(exchange), c.exchange_after);
    EXPECT_EQ(read_bytes(rank), c.rank_after);
  }
}

// Root may write any file, as a plain write may: a read-only rank file is
// then no reason to leave the ranking alone.
TEST(ToptenFiles, RootWritesAReadOnlyRankFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", kZedRequest);
  write_bytes(folder / "ex.txt.sys", "7");
  ASSERT_EQ(chmod((folder / "ex.txt.sys").c_str(), 0444), 0);
  EXPECT_TRUE(run_prepared(folder / "ex.txt", [] { return true; }));
  EXPECT_EQ(read_bytes(folder / "ex.txt"), zed_entered());
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "2");
}

// A relative path from a working folder whose full path is longer than
// PATH_MAX: the writer works in the folder it opens, never through the full
// path, so the run succeeds.
TEST(ToptenFiles, WorksFromAFolderDeeperThanPathMax) {
  ScratchFolder scratch;
  const std::string name(200, 'd');
  std::vector<int> folders = {open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY)};
  size_t depth = scratch.path().size();
  while (depth <= PATH_MAX) {
    ASSERT_EQ(mkdirat(folders.back(), name.c_str(), 0755), 0);
    folders.push_back(openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(folders.back(), 0);
    depth += 1 + name.size();
  }
  const int deepest = folders.back();
  int fd = openat(deepest, "ex.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, kZedRequest.data(), kZedRequest.size()),
            static_cast<ssize_t>(kZedRequest.size()));
  close(fd);

  EXPECT_TRUE(run_prepared("ex.txt", [deepest] { return fchdir(deepest) == 0; }));

  auto read_at = [deepest](const char* file) {
    std::string bytes;
    int in = openat(deepest, file, O_RDONLY);
    if (in < 0) return std::string("<missing>");
    char chunk[4096];
    ssize_t got;
    while ((got = read(in, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    close(in);
    return bytes;
  };
  EXPECT_EQ(read_at("ex.txt"), zed_entered());
  EXPECT_EQ(read_at("ex.txt.sys"), "2");

  // Removed from the inside out: the full paths are too long for the
  // scratch folder's own clean-up.
  unlinkat(deepest, "ex.txt", 0);
  unlinkat(deepest, "ex.txt.sys", 0);
  for (size_t i = folders.size() - 1; i > 0; --i) {
    close(folders[i]);
    EXPECT_EQ(unlinkat(folders[i - 1], name.c_str(), AT_REMOVEDIR), 0);
  }
  close(folders[0]);
}

}  // namespace
