// Windows-only behaviour of the file backend: sharing, the size limit, the
// plain rewrite where no temporary name fits, and double-byte paths.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "testing/scratch.h"

namespace {

TEST(WriteTextFileWin32, AFailedReplaceKeepsTheOldBytesAndNoTemporaryFile) {
  ScratchFolder folder;
  const std::string target = folder / "ranking";
  write_bytes(target, "the old ranking");
  // Another program holds the file open without letting it be replaced.
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(write_text_file(target.c_str(), "new"), 0);
  CloseHandle(held);
  EXPECT_EQ(read_bytes(target), "the old ranking");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
}

TEST(ReadWholeFileWin32, RefusesAFileOf4GiBOrMore) {
  // The size's low half at its failure value, and a size in the high half.
  for (long long bytes : {4294967295LL, 4294967296LL}) {
    SCOPED_TRACE(bytes);
    ScratchFolder folder;
    const std::string path = folder / "huge";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = bytes;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(read_whole_file(path.c_str()), nullptr);
  }
}

TEST(WriteTextFileWin32, RewritesInPlaceWhereNoTemporaryNameFits) {
  // A folder so deep that its path leaves no room for a temporary file's
  // name within MAX_PATH, while the file's own short name still fits.
  ScratchFolder scratch;
  std::string folder = scratch.path();
  while (folder.size() < MAX_PATH - 20) {
    folder += "\\" + std::string(std::min<size_t>(30, MAX_PATH - 20 - folder.size()), 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  const std::string target = folder + "\\x";
  ASSERT_LT(target.size(), size_t{MAX_PATH});
  write_bytes(target, "a much longer old ranking");
  EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
  EXPECT_EQ(read_bytes(target), "new");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
      names.push_back(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  EXPECT_EQ(names, std::vector<std::string>{"x"});
}

TEST(WriteTextFileWin32, FindsTheFolderByWholeCharactersInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the Japanese code page (LANG=ja_JP.UTF-8)";
  // 表 is 0x95 0x5C: its second byte is a backslash, which must not be taken
  // for the separator between folder and file name (here it would leave the
  // name empty).
  ScratchFolder folder;
  const std::string target =
      folder / "\x83\x89\x83\x93\x83\x4C\x83\x93\x83\x4F\x95\x5C";  // ランキング表
  write_bytes(target, "old");
  EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_EQ(folder.entries().size(), 1u);
}

}  // namespace
