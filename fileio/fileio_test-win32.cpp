// Windows-only behaviour of the file backend: sharing, the size limit, the
// plain rewrite where no temporary name fits, attributes, read-only files and
// double-byte paths, and that no path keeps a handle or memory.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "testing/process-win32.h"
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

// A device (a name such as NUL, or its \\.\ form) or a folder is no file
// to read or write: every way of writing refuses it, and nothing is read.
TEST(FileioWin32, RefusesDevicesAndFolders) {
  ScratchFolder folder;
  make_folder(folder / "sub");
  const std::string paths[] = {"NUL", "\\\\.\\NUL", "nul.txt", folder / "sub"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    bool missing = true;
    EXPECT_EQ(read_whole_file(path.c_str(), &missing), nullptr);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(refuses_writing(path.c_str()));
    EXPECT_FALSE(ranking_is_locked(path.c_str()));
    for (WriteWay way : {WriteWay::kReplace, WriteWay::kReplaceAtOnce, WriteWay::kInPlace}) {
      EXPECT_EQ(write_text_file(path.c_str(), "new", way), 0);
    }
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"sub"});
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

// Makes folders under `base` until the path is exactly `length` bytes long.
std::string folder_of_length(const std::string& base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    size_t left = length - folder.size();
    size_t name = std::min<size_t>(30, left - 1);
    if (left - (name + 1) == 1) --name;  // a last folder needs a name of its own
    folder += "\\" + std::string(name, 'd');
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return std::string();
  }
  return folder;
}

TEST(WriteTextFileWin32, RewritesInPlaceWhereNoTemporaryNameFits) {
  // A folder so deep that its path leaves no room for a temporary file's
  // name within MAX_PATH, while the file's own short name still fits.
  ScratchFolder scratch;
  const std::string folder = folder_of_length(scratch.path(), MAX_PATH - 20);
  ASSERT_FALSE(folder.empty());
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

// The temporary file's full path fits within MAX_PATH to the byte, its NUL
// included: one byte deeper, the file is rewritten in place instead.
TEST(WriteTextFileWin32, ReplacesThroughATemporaryFileUpToTheLastByteOfMaxPath) {
  const size_t kTemporaryName = 23;  // "~tt", 8 + 8 hex digits, ".tmp"
  for (size_t over : {0, 1}) {
    SCOPED_TRACE(over);
    ScratchFolder scratch;
    // The folder, a separator and the temporary name, then the NUL.
    const std::string folder =
        folder_of_length(scratch.path(), MAX_PATH - kTemporaryName - 2 + over);
    ASSERT_FALSE(folder.empty());
    const std::string target = folder + "\\x";
    write_bytes(target, "a longer old ranking");
    const unsigned long long before = file_index(target);
    EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
    EXPECT_EQ(read_bytes(target), "new");
    if (over == 0) {
      EXPECT_NE(file_index(target), before) << "rewritten in place";
    } else {
      EXPECT_EQ(file_index(target), before) << "replaced";
    }
  }
}

const DWORD kShownAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;

// Hidden and system attributes set by a user or a tool survive the write,
// on the replacement and on the plain rewrite of a file held open; the
// written file is marked for backup, as any write marks it, and a new one
// gets nothing else.
TEST(WriteTextFileWin32, AWrittenFileKeepsItsHiddenAndSystemAttributes) {
  struct Case {
    const char* what;
    DWORD attributes;
    bool held;  // held open for reading and writing: rewritten in place
  };
  const Case cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
      {"system", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, false},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
       false},
      {"hidden, archive cleared by a backup", FILE_ATTRIBUTE_HIDDEN, false},
      {"archive only", FILE_ATTRIBUTE_ARCHIVE, false},
      {"hidden and system, rewritten in place",
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string target = folder / "ranking";
    write_bytes(target, "the old ranking");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.held) {
      held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & kShownAttributes,
              c.attributes | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // A new file has no attributes to keep: it gets only the mark of a write.
  ScratchFolder folder;
  EXPECT_EQ(write_text_file((folder / "new").c_str(), "new"), 1);
  EXPECT_EQ(GetFileAttributesA((folder / "new").c_str()) & kShownAttributes,
            DWORD{FILE_ATTRIBUTE_ARCHIVE});
}

// The names that appear in `folder` while `action` runs, in order. A marker
// file made after the action closes the list: the folder's notifications
// arrive in order, so every name before the marker is the action's.
std::vector<std::string> names_added_during(const std::string& folder,
                                            const std::function<void()>& action) {
  std::vector<std::string> names;
  HANDLE dir = CreateFileA(
      folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return {"<no watch>"};
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  alignas(DWORD) char buffer[16384];
  auto watch = [&] {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                 nullptr, &overlapped, nullptr) != 0;
  };
  bool watching = watch();
  action();
  const std::string marker = "zz-marker";
  write_bytes(folder + "\\" + marker, "");
  bool marked = false;
  for (int round = 0; watching && !marked && round < 100; ++round) {
    DWORD got = 0;
    // A minute: the marker's notice comes, however busy the machine.
    if (WaitForSingleObject(overlapped.hEvent, 60000) != WAIT_OBJECT_0 ||
        !GetOverlappedResult(dir, &overlapped, &got, FALSE) || got == 0) {
      names.push_back("<lost notifications>");
      break;
    }
    for (DWORD at = 0;;) {
      const FILE_NOTIFY_INFORMATION* info =
          reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
      char name[MAX_PATH] = {};
      WideCharToMultiByte(CP_ACP, 0, info->FileName,
                          static_cast<int>(info->FileNameLength / sizeof(WCHAR)), name,
                          sizeof name - 1, nullptr, nullptr);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        if (name == marker) {
          marked = true;
        } else if (!marked) {
          names.push_back(name);
        }
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    if (!marked) watching = watch();
  }
  CancelIo(dir);
  CloseHandle(overlapped.hEvent);
  CloseHandle(dir);
  DeleteFileA((folder + "\\" + marker).c_str());
  if (!watching) names.push_back("<no watch>");
  return names;
}

// A read-only file is refused before any temporary file is made, so without
// the retries meant for files held open by others; it keeps its bytes.
TEST(WriteTextFileWin32, RefusesAReadOnlyFileAtOnce) {
  ScratchFolder folder;
  const std::string target = folder / "ranking";
  write_bytes(target, "the old ranking");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  int result = -1;
  DWORD error = 0;
  std::vector<std::string> added = names_added_during(folder.path(), [&] {
    SetLastError(0);
    result = write_text_file(target.c_str(), "new");
    error = GetLastError();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));  // the reason, for the caller
  EXPECT_TRUE(added.empty()) << added.front();
  EXPECT_EQ(read_bytes(target), "the old ranking");
  EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);

  // The watch itself sees a replacement's temporary file, named for its
  // target alone: "~tt", 16 hex digits, ".tmp", the same name every time.
  write_bytes(folder / "other", "old");
  std::string names[2];
  for (std::string& name : names) {
    added = names_added_during(
        folder.path(), [&] { EXPECT_EQ(write_text_file((folder / "other").c_str(), "new"), 1); });
    ASSERT_FALSE(added.empty());
    name = added.front();
  }
  EXPECT_EQ(names[0], names[1]);
  EXPECT_EQ(names[0].substr(0, 3), "~tt");
  EXPECT_EQ(names[0].size(), 23u);
  EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef", 3), 19u) << names[0];
  EXPECT_EQ(names[0].substr(19), ".tmp");
}

// The temporary file that `target`'s replacement makes, by name.
std::string watched_temporary_name(const std::string& folder, const std::string& target) {
  std::vector<std::string> added =
      names_added_during(folder, [&] { EXPECT_EQ(write_text_file(target.c_str(), "older"), 1); });
  return added.empty() ? "" : added.front();
}

// What a killed writer left at the temporary name (a file, one marked
// read-only, a folder) never piles up and never stops a write: it is
// removed and replaced, or, where it cannot be removed, the file is
// rewritten in place.
TEST(WriteTextFileWin32, ALeftoverTemporaryFileIsReplacedNotAddedTo) {
  enum Leftover { kFile, kReadOnlyFile, kFolder };
  for (Leftover leftover : {kFile, kReadOnlyFile, kFolder}) {
    SCOPED_TRACE(leftover);
    ScratchFolder folder;
    const std::string target = folder / "ranking";
    write_bytes(target, "old");
    const std::string name = watched_temporary_name(folder.path(), target);
    ASSERT_EQ(name.size(), 23u);
    const std::string left = folder / name;
    if (leftover == kFolder) {
      make_folder(left);
    } else {
      write_bytes(left, "left behind");
      if (leftover == kReadOnlyFile) SetFileAttributesA(left.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    const unsigned long long before = file_index(target);
    EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
    EXPECT_EQ(read_bytes(target), "new");
    if (leftover == kFile) {
      EXPECT_NE(file_index(target), before) << "rewritten in place";
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
    } else {
      EXPECT_EQ(file_index(target), before) << "replaced";
      EXPECT_EQ(folder.entries().size(), 2u);
      SetFileAttributesA(left.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

// A name that Windows refuses, in a folder that exists: the temporary file
// can be made and written, but not given that name. The write fails and
// leaves nothing behind.
TEST(WriteTextFileWin32, RefusesANameWindowsCannotTakeAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  for (const char* name : {"ranking?", "rank*ing", "rank|ing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write_text_file((folder / name).c_str(), "new"), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
  }
}

// A folder that allows no new files may still hold a file that may be
// written: it is rewritten in place. The test runner makes such a folder,
// holding a file named "ranking", and runs this test as a user of no rights
// (cmake/wine-run-restricted.sh).
TEST(WriteTextFileWin32, RewritesInPlaceInAFolderThatAllowsNoNewFiles) {
  const char* folder = getenv("TOPTEN_TEST_CLOSED_FOLDER");
  if (!folder) GTEST_SKIP() << "needs TOPTEN_TEST_CLOSED_FOLDER";
  const std::string target = std::string(folder) + "\\ranking";
  write_bytes(target, "old");
  const unsigned long long before = file_index(target);
  EXPECT_EQ(write_text_file(target.c_str(), "new"), 1);
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_EQ(file_index(target), before) << "replaced";
}

// A write that the disk refuses part way, here at a file-size limit that the
// test runner sets, fails: a replacement keeps the old file whole and leaves
// no temporary file, and a rewrite in place reports the failure
// (cmake/wine-run-restricted.sh).
TEST(WriteTextFileWin32, AWriteTheDiskRefusesFails) {
  const char* limit = getenv("TOPTEN_TEST_FILE_SIZE_LIMIT");
  if (!limit) GTEST_SKIP() << "needs TOPTEN_TEST_FILE_SIZE_LIMIT";
  const std::string text(strtoul(limit, nullptr, 10) + 1, 'x');
  ScratchFolder folder;
  const std::string target = folder / "ranking";
  write_bytes(target, "the old ranking");
  EXPECT_EQ(write_text_file(target.c_str(), text.c_str()), 0);
  EXPECT_TRUE(read_bytes(target) == "the old ranking");  // not the long text
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking"});
  // In a folder too deep for a temporary name: rewritten in place.
  const std::string deep = folder_of_length(folder.path(), MAX_PATH - 20);
  ASSERT_FALSE(deep.empty());
  write_bytes(deep + "\\x", "the old ranking");
  EXPECT_EQ(write_text_file((deep + "\\x").c_str(), text.c_str()), 0);
}

// Writes `name`, given without a folder, in `folder` as the current one.
int write_in_current_folder(const std::string& folder, const char* name, const char* text) {
  char previous[MAX_PATH];
  if (GetCurrentDirectoryA(sizeof previous, previous) == 0) return -1;
  if (!SetCurrentDirectoryA(folder.c_str())) return -1;
  const int result = write_text_file(name, text);
  SetCurrentDirectoryA(previous);
  return result;
}

// A relative path from a current folder so deep that a temporary file's
// full path would not fit within MAX_PATH, while the file's own does, or
// from one so deep that not even the file's own full path fits: the file is
// rewritten in place, never through a temporary file that Windows could not
// create.
TEST(WriteTextFileWin32, WritesARelativePathFromADeepCurrentFolder) {
  // The deepest current folder Windows accepts leaves a trailing separator
  // and the NUL within MAX_PATH.
  for (size_t depth : {240, MAX_PATH - 2}) {
    SCOPED_TRACE(depth);
    ScratchFolder scratch;
    const std::string folder = folder_of_length(scratch.path(), depth);
    ASSERT_FALSE(folder.empty());
    // The test's own calls name the file by a path that may be longer
    // than MAX_PATH.
    const std::string file = "\\\\?\\" + folder + "\\ex.txt";
    write_bytes(file, "a much longer old ranking");
    const unsigned long long before = file_index(file);
    EXPECT_EQ(write_in_current_folder(folder, "ex.txt", "new"), 1);
    EXPECT_EQ(read_bytes(file), "new");
    EXPECT_EQ(file_index(file), before);
  }
}

// A file named without a folder goes in the current one: even a one-letter
// name is a file's name.
TEST(WriteTextFileWin32, WritesAOneLetterNameInTheCurrentFolder) {
  ScratchFolder folder;
  EXPECT_EQ(write_in_current_folder(folder.path(), "x", "new"), 1);
  EXPECT_EQ(read_bytes(folder / "x"), "new");
}

// A path that ends in a separator names a folder, not a file: it is refused
// before anything is written in that folder, whichever separator ends it.
TEST(WriteTextFileWin32, RefusesAPathEndingInASeparatorAtOnce) {
  ScratchFolder folder;
  ASSERT_TRUE(CreateDirectoryA((folder / "sub").c_str(), nullptr));
  for (const char* separator : {"\\", "/"}) {
    SCOPED_TRACE(separator);
    const std::string path = folder / "sub" + separator;
    int result = -1;
    const std::vector<std::string> added =
        names_added_during(folder / "sub", [&] { result = write_text_file(path.c_str(), "new"); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(added.empty()) << added.front();
  }
}

TEST(WriteTextFileWin32, FindsTheFolderByWholeCharactersInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the Japanese code page (LANG=ja_JP.UTF-8)";
  // 表 is 0x95 0x5C in the ANSI code page: its second byte is a backslash,
  // which must not be taken for the separator between folder and file name
  // (here it would leave the name empty). The file code takes the path in
  // UTF-8; the test's own calls see the file under its ANSI name.
  ScratchFolder folder;
  const std::string ansi_name = "\x83\x89\x83\x93\x83\x4C\x83\x93\x83\x4F\x95\x5C";  // ランキング表
  const std::string target = folder / ansi_name;
  write_bytes(target, "old");
  EXPECT_EQ(write_text_file(utf8_from_wide(wide_from_ansi(target)).c_str(), "new"), 1);
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_EQ(folder.entries().size(), 1u);
  // Named alone, in the current folder: the name is the whole of 表.
  const std::string table = utf8_from_wide(L"\u8868");
  EXPECT_EQ(write_in_current_folder(folder.path(), table.c_str(), "new"), 1);
  EXPECT_EQ(read_bytes(folder / "\x95\x5C"), "new");
}

// Folders whose names one code page or the other lacks: the UTF-8 path
// reaches the file the wide calls see under that name, through the
// replacement and through the rewrite in place of a file held open.
TEST(FileioUnicodePaths, ReadsAndWritesInAnyFolderByItsUtf8Path) {
  const wchar_t* const folders[] = {
      L"\u30e9\u30f3\u30ad\u30f3\u30b0",  // ランキング
      L"caf\u00e9", L"Zo\u00eb M\u00fcller\\\u30e9\u30f3\u30ad\u30f3\u30b0",
      L"\U0001f3c6 scores",  // two UTF-16 units
  };
  for (const wchar_t* name : folders) {
    SCOPED_TRACE(utf8_from_wide(name));
    ScratchFolder scratch;
    const std::wstring folder = wide_from_ansi(scratch.path()) + L"\\" + name;
    make_wide_folders(folder);
    const std::wstring target = folder + L"\\ranking.txt";
    const std::string path = utf8_from_wide(target);
    bool missing = false;
    EXPECT_EQ(read_whole_file(path.c_str(), &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(write_text_file(path.c_str(), "first"), 1);
    EXPECT_EQ(read_wide_bytes(target), "first");
    char* text = read_whole_file(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first");
    free(text);
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write_text_file(path.c_str(), "second"), 1);
    CloseHandle(held);
    EXPECT_EQ(read_wide_bytes(target), "second");
    EXPECT_EQ(wide_entries(folder), std::vector<std::wstring>{L"ranking.txt"});
  }
}

// A path is counted in the UTF-16 units the system counts, and one that is
// not UTF-8 names no file: nothing is read or written.
TEST(FileioUnicodePaths, CountsUtf16UnitsAndRefusesAPathThatIsNotUtf8) {
  EXPECT_EQ(path_units(""), 0u);
  EXPECT_EQ(path_units("abc"), 3u);
  EXPECT_EQ(path_units(utf8_from_wide(L"\u30e9\u30f3\u30ad\u30f3\u30b0").c_str()), 5u);
  EXPECT_EQ(path_units(utf8_from_wide(L"\U0001f3c6").c_str()), 2u);
  EXPECT_EQ(path_units("caf\xE9"), SIZE_MAX);
  ScratchFolder folder;
  for (const char* name : {"caf\xE9", "a\x95", "\xC3"}) {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    bool missing = true;
    EXPECT_EQ(read_whole_file(path.c_str(), &missing), nullptr);
    EXPECT_FALSE(missing);
    EXPECT_EQ(write_text_file(path.c_str(), "new"), 0);
    EXPECT_TRUE(folder.entries().empty());
  }
}

// The host library reads and writes inside the game's long-lived process: no
// way through the reader or the writer, successful or not, may keep a handle
// or memory.
TEST(FileioWin32, KeepsNoHandleOrMemoryOnAnyPath) {
  ScratchFolder folder;
  write_bytes(folder / "old", "old");
  write_bytes(folder / "read-only", "old");
  ASSERT_TRUE(SetFileAttributesA((folder / "read-only").c_str(), FILE_ATTRIBUTE_READONLY));
  write_bytes(folder / "shared", "old");
  write_bytes(folder / "held", "old");
  ASSERT_TRUE(CreateDirectoryA((folder / "sub").c_str(), nullptr));
  HANDLE huge = CreateFileA((folder / "huge").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(huge, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 4294967296LL;
  ASSERT_TRUE(SetFilePointerEx(huge, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(huge));
  CloseHandle(huge);
  // Other programs hold two files open without letting them be replaced: one
  // may still be written in place, the other not even that.
  HANDLE shared =
      CreateFileA((folder / "shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE held = CreateFileA((folder / "held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // What the runtime sets up on first use is not a leak.
  ASSERT_EQ(write_text_file((folder / "first").c_str(), "text"), 1);
  free(read_whole_file((folder / "first").c_str()));
  struct Step {
    const char* what;
    std::function<bool()> call;
  };
  const Step steps[] = {
      {"write a new file", [&] { return write_text_file((folder / "new").c_str(), "t") == 1; }},
      {"replace a file", [&] { return write_text_file((folder / "old").c_str(), "t") == 1; }},
      {"write a read-only file",
       [&] { return write_text_file((folder / "read-only").c_str(), "t") == 0; }},
      {"write in place a file held open",
       [&] { return write_text_file((folder / "shared").c_str(), "t") == 1; }},
      {"write a file held open for reading only",
       [&] { return write_text_file((folder / "held").c_str(), "t") == 0; }},
      {"write over a folder", [&] { return write_text_file((folder / "sub").c_str(), "t") == 0; }},
      {"write into a missing folder",
       [&] { return write_text_file((folder / "missing/file").c_str(), "t") == 0; }},
      {"read a file",
       [&] {
         char* text = read_whole_file((folder / "old").c_str());
         free(text);
         return text != nullptr;
       }},
      {"read a missing file",
       [&] { return read_whole_file((folder / "missing").c_str()) == nullptr; }},
      {"read a folder", [&] { return read_whole_file((folder / "sub").c_str()) == nullptr; }},
      {"read a file of 4 GiB",
       [&] { return read_whole_file((folder / "huge").c_str()) == nullptr; }},
  };
  // Counted outside gtest's own bookkeeping, which allocates.
  std::vector<const char*> wrong, leaked_handle, leaked_memory;
  wrong.reserve(20);
  leaked_handle.reserve(20);
  leaked_memory.reserve(20);
  const int handles = open_handles();
  const size_t heap = heap_in_use();
  for (const Step& step : steps) {
    if (!step.call()) wrong.push_back(step.what);
    if (open_handles() != handles) leaked_handle.push_back(step.what);
    if (heap_in_use() != heap) leaked_memory.push_back(step.what);
  }
  EXPECT_EQ(wrong, std::vector<const char*>{});
  EXPECT_EQ(leaked_handle, std::vector<const char*>{});
  EXPECT_EQ(leaked_memory, std::vector<const char*>{});
  CloseHandle(shared);
  CloseHandle(held);
  SetFileAttributesA((folder / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
