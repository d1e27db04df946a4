// Whole runs of topten.exe on paths in folders whose names the system's ANSI
// code page may lack, started as a launcher that works in UTF-16 starts it
// (CreateProcessW), and as one in the ANSI code page does (CreateProcessA).
// ctest runs these under code page 1252 and under 932 (Wine takes it from
// LANG).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::wstring kKeyword = L"" TOPTEN_KEYWORD;

// ランキング (not in code page 1252), café (not in 932), and both at once,
// nested; a trophy needs two UTF-16 units.
const wchar_t* const kFolders[] = {
    L"\u30e9\u30f3\u30ad\u30f3\u30b0",
    L"caf\u00e9",
    L"Zo\u00eb M\u00fcller\\\u30e9\u30f3\u30ad\u30f3\u30b0",
    L"\U0001f3c6 scores",
};

std::wstring wide_program() { return wide_from_ansi(program_beside_this_one("topten")); }

std::wstring command_line(const std::wstring& path) {
  return L"\"" + wide_program() + L"\" " + kKeyword + L" " + path;
}

// By an absolute path, by a relative one through the folder, and by the
// file's name alone with the folder as the current one: the request is
// entered and the place written.
TEST(ToptenUnicodePaths, EntersAnyFolderStartedWithCreateProcessW) {
  for (const wchar_t* name : kFolders) {
    const std::wstring folder_name = name;
    SCOPED_TRACE(utf8_from_wide(folder_name));
    ScratchFolder scratch;
    const std::wstring base = wide_from_ansi(scratch.path());
    const std::wstring folder = base + L"\\" + folder_name;
    make_wide_folders(folder);
    struct Start {
      const char* what;
      std::wstring path;
      std::wstring current;
    };
    const Start starts[] = {
        {"absolute", folder + L"\\ex.txt", base},
        {"relative through the folder", folder_name + L"\\ex.txt", base},
        {"name alone in the folder", L"ex.txt", folder},
    };
    for (const Start& start : starts) {
      SCOPED_TRACE(start.what);
      write_wide_bytes(folder + L"\\ex.txt", kZedRequest);
      DeleteFileW((folder + L"\\ex.txt.sys").c_str());
      ProcessOutcome outcome =
          run_topten_wide_command_line(command_line(start.path), start.current);
      ASSERT_TRUE(outcome.started) << outcome.output;
      EXPECT_EQ(outcome.exit_status, 0);
      EXPECT_EQ(read_wide_bytes(folder + L"\\ex.txt"), zed_entered());
      EXPECT_EQ(read_wide_bytes(folder + L"\\ex.txt.sys"), "2");
    }
  }
}

// A launcher in the ANSI code page names the folders that code page holds,
// as before: ranking table (its last byte 0x5C) in 932, café in 1252.
TEST(ToptenUnicodePaths, EntersFoldersOfTheAnsiCodePageStartedWithCreateProcessA) {
  const wchar_t* const candidates[] = {L"\u30e9\u30f3\u30ad\u30f3\u30b0\u8868", L"caf\u00e9"};
  int tried = 0;
  for (const wchar_t* candidate : candidates) {
    const std::string ansi = ansi_from_wide(candidate);
    if (ansi.empty()) continue;  // not in this code page
    ++tried;
    SCOPED_TRACE(utf8_from_wide(candidate));
    ScratchFolder scratch;
    const std::string folder = scratch.path() + "\\" + ansi;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const std::string& path : {folder + "\\ex.txt", ansi + "\\ex.txt"}) {
      SCOPED_TRACE(path);
      write_bytes(folder + "\\ex.txt", kZedRequest);
      DeleteFileA((folder + "\\ex.txt.sys").c_str());
      ProcessOutcome outcome = run_topten(TOPTEN_KEYWORD " " + path, scratch.path());
      ASSERT_TRUE(outcome.started) << outcome.output;
      EXPECT_EQ(read_bytes(folder + "\\ex.txt"), zed_entered());
      EXPECT_EQ(read_bytes(folder + "\\ex.txt.sys"), "2");
    }
  }
  EXPECT_GT(tried, 0) << "no candidate folder in code page " << GetACP();
}

// The path's limit is MAX_PATH UTF-16 units with ".sys" and the NUL, as the
// system counts it, however many bytes its UTF-8 form takes: a path of
// Japanese folders takes three bytes a unit.
TEST(ToptenUnicodePaths, CountsThePathLimitInUtf16Units) {
  for (size_t over : {0, 1}) {
    SCOPED_TRACE(over);
    ScratchFolder scratch;
    std::wstring folder = wide_from_ansi(scratch.path());
    const size_t length = MAX_PATH - 5 + over;  // the path, without ".sys" and the NUL
    while (folder.size() + 1 + 40 + 2 < length) {
      folder += L"\\" + std::wstring(40, L'\u8868');
    }
    make_wide_folders(folder);
    const std::wstring path = folder + L"\\" + std::wstring(length - folder.size() - 1, L'x');
    ASSERT_EQ(path.size(), length);
    ASSERT_GT(utf8_from_wide(path).size(), size_t{MAX_PATH});
    write_wide_bytes(path, kZedRequest);
    ProcessOutcome outcome = run_topten_wide_command_line(command_line(path), L"C:\\");
    ASSERT_TRUE(outcome.started) << outcome.output;
    EXPECT_EQ(read_wide_bytes(path), over ? kZedRequest : zed_entered());
    EXPECT_EQ(read_wide_bytes(path + L".sys"), over ? "<missing>" : "2");
  }
}

// Half of a surrogate pair names no file that the UTF-8 form could reach:
// the run ends and touches nothing.
TEST(ToptenUnicodePaths, ALoneSurrogateEndsTheRun) {
  ScratchFolder scratch;
  const std::wstring base = wide_from_ansi(scratch.path());
  write_wide_bytes(base + L"\\ex.txt", kZedRequest);
  ProcessOutcome outcome =
      run_topten_wide_command_line(command_line(base + L"\\ex.txt\xd83c"), base);
  ASSERT_TRUE(outcome.started) << outcome.output;
  EXPECT_EQ(read_wide_bytes(base + L"\\ex.txt"), kZedRequest);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"ex.txt"});
}

}  // namespace
