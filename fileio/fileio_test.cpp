#include "fileio/fileio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "testing/scratch.h"

namespace {

// The buffer's text, the length given, checking the NUL after it.
std::string read_text(const std::string& path, size_t length) {
  char* buffer = read_whole_file(path.c_str());
  if (!buffer) return "<null>";
  std::string text(buffer, length);
  EXPECT_EQ(buffer[length], '\0');
  free(buffer);
  return text;
}

TEST(ReadWholeFile, ReadsEveryByteAndEndsWithNul) {
  ScratchFolder folder;
  const std::string bytes("name\r\n\x81\x40\0tail\r\n", 14);
  write_bytes(folder / "exchange", bytes);
  EXPECT_EQ(read_text(folder / "exchange", bytes.size()), bytes);
}

TEST(ReadWholeFile, GivesOneZeroByteForAnEmptyFile) {
  ScratchFolder folder;
  write_bytes(folder / "empty", "");
  EXPECT_EQ(read_text(folder / "empty", 0), "");
}

TEST(ReadWholeFile, GivesNullForAMissingFileAndDoesNotCreateIt) {
  ScratchFolder folder;
  EXPECT_EQ(read_whole_file((folder / "missing").c_str()), nullptr);
  EXPECT_FALSE(file_exists(folder / "missing"));
  EXPECT_EQ(read_whole_file(nullptr), nullptr);
  EXPECT_EQ(read_whole_file(""), nullptr);
}

// A missing file (an empty ranking to a host) is told apart from one that
// exists but cannot be read.
TEST(ReadWholeFile, TellsWhetherTheFileIsMissing) {
  ScratchFolder folder;
  write_bytes(folder / "there", "x");
  make_folder(folder / "a-folder");
  struct Case {
    std::string path;
    bool read;
    bool missing;
  };
  const Case cases[] = {
      {folder / "there", true, false},
      {folder / "missing", false, true},
      {folder / "no-folder/missing", false, true},
      // A folder is there but is no file: never an empty text.
      {folder / "a-folder", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool missing = !c.missing;
    char* buffer = read_whole_file(c.path.c_str(), &missing);
    EXPECT_EQ(buffer != nullptr, c.read);
    EXPECT_EQ(missing, c.missing);
    free(buffer);
  }
  bool missing = true;
  EXPECT_EQ(read_whole_file(nullptr, &missing), nullptr);
  EXPECT_FALSE(missing);
}

TEST(WriteTextFile, CreatesAFileWithExactlyTheText) {
  ScratchFolder folder;
  const std::string text =
      "1\x88\xCA\x81\x40"
      "Ann-50\r\n";
  EXPECT_EQ(write_text_file((folder / "new").c_str(), text.c_str()), 1);
  EXPECT_EQ(read_bytes(folder / "new"), text);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"new"});
}

TEST(WriteTextFile, ReplacesALongerFileWithoutLeavingItsTail) {
  ScratchFolder folder;
  write_bytes(folder / "ranking", std::string(5000, 'x'));
  EXPECT_EQ(write_text_file((folder / "ranking").c_str(), "short"), 1);
  EXPECT_EQ(read_bytes(folder / "ranking"), "short");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
}

TEST(WriteTextFile, AnEmptyTextLeavesAnEmptyFile) {
  ScratchFolder folder;
  write_bytes(folder / "old", "old contents");
  EXPECT_EQ(write_text_file((folder / "old").c_str(), ""), 1);
  EXPECT_EQ(read_bytes(folder / "old"), "");
  EXPECT_EQ(write_text_file((folder / "fresh").c_str(), ""), 1);
  EXPECT_EQ(read_bytes(folder / "fresh"), "");
}

TEST(WriteTextFile, FailsForAMissingFolderAndCreatesNothing) {
  ScratchFolder folder;
  EXPECT_EQ(write_text_file((folder / "nowhere/file").c_str(), "text"), 0);
  EXPECT_TRUE(folder.entries().empty());
}

TEST(WriteTextFile, FailsOverAFolderAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  make_folder(folder / "taken");
  write_bytes(folder / "taken/inside", "kept");
  EXPECT_EQ(write_text_file((folder / "taken").c_str(), "text"), 0);
  EXPECT_EQ(read_bytes(folder / "taken/inside"), "kept");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
}

TEST(WriteTextFile, RefusesNullArgumentsAndTouchesNothing) {
  ScratchFolder folder;
  EXPECT_EQ(write_text_file(nullptr, "text"), 0);
  EXPECT_EQ(write_text_file((folder / "file").c_str(), nullptr), 0);
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
