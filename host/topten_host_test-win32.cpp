// The host library on Windows only: paths in the Japanese code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

// Starting a process under Wine, in an emulated machine above all, takes far
// longer than natively: every caller must still be served within the limit.
std::vector<int> overlapping_callers() { return {2, 3}; }

namespace {

TEST(ToptenHostWin32, AReadOnlyRankingIsNotReplaced) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::string ranking = ranking_line(1, "Old", "9");
  write_bytes(path, ranking);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  int place = -1;
  EXPECT_EQ(
      topten_enter(program_beside_this_one("topten").c_str(), path.c_str(), "Ann", 12, &place),
      TOPTEN_ERROR_FILE);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read_bytes(path), ranking);
}

TEST(ToptenHostWin32, EntersAResultUnderAPathInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the Japanese code page (LANG=ja_JP.UTF-8)";
  ScratchFolder folder;
  // ランキング表: the last byte of 表 (0x95 0x5C) is a backslash byte.
  const std::string japanese = "\x83\x89\x83\x93\x83\x4C\x83\x93\x83\x4F\x95\x5C";
  ASSERT_TRUE(CreateDirectoryA((folder / japanese).c_str(), nullptr));
  const std::string path = folder / (japanese + "\\" + japanese + ".txt");
  const std::string program = program_beside_this_one("topten");
  int place = -1;
  ASSERT_EQ(topten_enter(program.c_str(), path.c_str(), "\x89\xD4\x8E\x71", 500, &place),
            TOPTEN_OK);  // 花子
  EXPECT_EQ(place, 1);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read(path.c_str(), entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "\x89\xD4\x8E\x71");
  EXPECT_EQ(entries[0].score, 500);
}

}  // namespace
