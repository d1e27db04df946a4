// Whole runs of topten.exe while another program holds the exchange file
// open, as virus scanners, indexers, backup tools and games themselves do.
#include <gtest/gtest.h>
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
  ASSERT_TRUE(outcome.started);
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
