// Whole runs of topten.exe while another program holds the exchange file
// open, as virus scanners, indexers, backup tools and games themselves do.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kTail = std::string(TOPTEN_KEYWORD) + " ex.txt";

HANDLE hold(const std::string& path, DWORD share) {
  return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void expect_quiet_success(const ProcessOutcome& outcome) {
  ASSERT_TRUE(outcome.started) << outcome.output;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.output, "");
}

TEST(ToptenSharing, AFileHeldOpenForReadingAndWritingIsRewrittenInPlace) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", kZedRequest);
  const unsigned long long before = file_index(folder / "ex.txt");
  HANDLE held = hold(folder / "ex.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  expect_quiet_success(run_topten(kTail, folder.path()));
  CloseHandle(held);
  EXPECT_EQ(read_bytes(folder / "ex.txt"), zed_entered());
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "2");
  EXPECT_EQ(file_index(folder / "ex.txt"), before);
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
}

TEST(ToptenSharing, AFileNobodyMayWriteKeepsItsBytesAndGetsNoRankFile) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", kZedRequest);
  HANDLE held = hold(folder / "ex.txt", FILE_SHARE_READ);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  expect_quiet_success(run_topten(kTail, folder.path()));
  CloseHandle(held);
  EXPECT_EQ(read_bytes(folder / "ex.txt"), kZedRequest);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ex.txt"});
}

// However the game still holds its ranking open, as long as its handle lets
// others write, the entry goes in: the reader asks for every sharing, and the
// rewrite in place for the sharing such a handle allows. A handle that lets
// nobody write keeps the ranking as it was, and no place is written.
TEST(ToptenSharing, ARankingTheGameHoldsOpenIsEnteredWhenItsHandleSharesWriting) {
  const DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  const DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    const char* what;
    DWORD access, share;
    bool entered;
  };
  const Case cases[] = {
      {"read and write access, sharing both", kReadWrite, kShareBoth, true},
      {"write access only", GENERIC_WRITE, kShareBoth, true},
      {"sharing delete too", kReadWrite, kShareBoth | FILE_SHARE_DELETE, true},
      {"read and write access, sharing only reading", kReadWrite, FILE_SHARE_READ, false},
      {"sharing nothing", GENERIC_READ, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", kZedRequest);
    HANDLE held = CreateFileA((folder / "ex.txt").c_str(), c.access, c.share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    expect_quiet_success(run_topten(kTail, folder.path()));
    CloseHandle(held);
    if (c.entered) {
      EXPECT_EQ(read_bytes(folder / "ex.txt"), zed_entered());
      EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "2");
      EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
    } else {
      EXPECT_EQ(read_bytes(folder / "ex.txt"), kZedRequest);
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"ex.txt"});
    }
  }
}

// The game's own C runtime: fopen "r+" asks for reading and writing.
TEST(ToptenSharing, ARankingTheGameHoldsWithFopenIsRewrittenInPlace) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", kZedRequest);
  const unsigned long long before = file_index(folder / "ex.txt");
  FILE* held = fopen((folder / "ex.txt").c_str(), "r+");
  ASSERT_NE(held, nullptr);
  expect_quiet_success(run_topten(kTail, folder.path()));
  fclose(held);
  EXPECT_EQ(read_bytes(folder / "ex.txt"), zed_entered());
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "2");
  EXPECT_EQ(file_index(folder / "ex.txt"), before);
}

// A read-only exchange or rank file is never written, and neither is the
// other: an old place must not stand beside a new ranking.
TEST(ToptenSharing, AReadOnlyFileLeavesBothFilesAsTheyWere) {
  for (const char* read_only : {"ex.txt", "ex.txt.sys"}) {
    SCOPED_TRACE(read_only);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", kZedRequest);
    write_bytes(folder / "ex.txt.sys", "7");
    ASSERT_TRUE(SetFileAttributesA((folder / read_only).c_str(), FILE_ATTRIBUTE_READONLY));
    expect_quiet_success(run_topten(kTail, folder.path()));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), kZedRequest);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "7");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
    SetFileAttributesA((folder / read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(ToptenSharing, AFileHeldForAMomentIsStillReplaced) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", kZedRequest);
  const unsigned long long before = file_index(folder / "ex.txt");
  HANDLE held = hold(folder / "ex.txt", FILE_SHARE_READ);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Released 100 ms after topten's temporary file appears, so that its
  // first attempts to replace the file are refused.
  const std::string pattern = folder / "~tt*.tmp";
  std::thread release([held, pattern] {
    for (int waited = 0; waited < 20000; ++waited) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA(pattern.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        break;
      }
      Sleep(1);
    }
    Sleep(100);
    CloseHandle(held);
  });
  expect_quiet_success(run_topten(kTail, folder.path()));
  release.join();
  EXPECT_EQ(read_bytes(folder / "ex.txt"), zed_entered());
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "2");
  EXPECT_NE(file_index(folder / "ex.txt"), before);  // replaced, not rewritten
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
}

}  // namespace
