// Windows-only behaviour of the file backend: sharing, and the size limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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
  ScratchFolder folder;
  const std::string path = folder / "huge";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 4294967295LL;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  EXPECT_EQ(read_whole_file(path.c_str()), nullptr);
}

}  // namespace
