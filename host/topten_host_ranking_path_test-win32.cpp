// The ranking's path on Windows: in the user's local application data
// folder, which the test points at a folder of its own (named in letters one
// code page or the other lacks) through the user's shell folder setting, as
// a profile under such a name would have it. ctest runs the UnicodePath
// tests under code page 1252 and under 932.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/topten_host_test_support.h"
#include "testing/process-win32.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Points the user's local application data folder at `folder` for one
// test, and puts the setting back.
class LocalAppData {
 public:
  explicit LocalAppData(const std::wstring& folder) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &key_, nullptr);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExW(key_, L"Local AppData", nullptr, &type_, reinterpret_cast<BYTE*>(old_),
                            &size) == ERROR_SUCCESS;
    RegSetValueExW(key_, L"Local AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  }
  ~LocalAppData() {
    if (had_) {
      RegSetValueExW(key_, L"Local AppData", 0, type_, reinterpret_cast<const BYTE*>(old_),
                     static_cast<DWORD>((wcslen(old_) + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_, L"Local AppData");
    }
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  bool had_ = false;
  DWORD type_ = REG_EXPAND_SZ;
  wchar_t old_[1024] = {};
};

std::wstring wide_from_utf8(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(units > 0 ? static_cast<size_t>(units) - 1 : 0);
  return wide;
}

bool is_folder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The game's folder is made in a user folder named Zoë or ランキング, and
// the path works for an entry at once, whatever the code page.
TEST(ToptenHostRankingPath, UnicodePathInTheUsersLocalAppDataFolder) {
  for (const wchar_t* user : {L"Zo\u00eb", L"\u30e9\u30f3\u30ad\u30f3\u30b0"}) {
    SCOPED_TRACE(utf8_from_wide(user));
    ScratchFolder scratch;
    const std::wstring local = wide_from_ansi(scratch.path()) + L"\\" + user + L"\\AppData\\Local";
    make_wide_folders(local);
    LocalAppData redirected(local);
    const std::string game = "Falling Blocks \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
    char out[1024];
    memset(out, '#', sizeof out);
    ASSERT_EQ(topten_ranking_path_utf8(game.c_str(), "ranking.txt", out, sizeof out), TOPTEN_OK);
    const std::wstring folder = local + L"\\" + wide_from_utf8(game);
    EXPECT_EQ(std::string(out), utf8_from_wide(folder + L"\\ranking.txt"));
    EXPECT_TRUE(is_folder(folder));
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_OK);
    int place = -1;
    ASSERT_EQ(topten_enter_utf8(topten_program().c_str(), out, "Ann", 7, kPatientLimitMs, &place),
              TOPTEN_OK);
    EXPECT_EQ(place, 1);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(topten_read_utf8(out, kPatientLimitMs, entries), TOPTEN_OK);
    EXPECT_STREQ(entries[0].name, "Ann");
  }
}

// A data folder set with closing separators still gives one separator
// between it and the game's folder; the folders missing on the way are made.
TEST(ToptenHostRankingPath, ADataFolderWithClosingSeparatorsGivesOnePath) {
  for (const wchar_t* end : {L"", L"\\", L"/", L"\\/"}) {
    SCOPED_TRACE(utf8_from_wide(end));
    ScratchFolder scratch;
    // Not there yet, three folders deep: each is made.
    const std::wstring local = wide_from_ansi(scratch.path()) + L"\\Zo\u00eb\\AppData\\Local";
    LocalAppData redirected(local + end);
    char out[1024];
    ASSERT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, sizeof out), TOPTEN_OK);
    EXPECT_EQ(std::string(out), utf8_from_wide(local + L"\\Game\\r.txt"));
    EXPECT_TRUE(is_folder(local + L"\\Game"));
  }
}

// The library runs in the game's long-lived process: asked again and
// again, the call keeps no memory (counted after a first call, when what the
// system loads once is in place).
TEST(ToptenHostRankingPath, KeepsNoMemory) {
  ScratchFolder scratch;
  const std::wstring local = wide_from_ansi(scratch.path()) + L"\\Local";
  make_wide_folders(local);
  LocalAppData redirected(local);
  char out[1024];
  ASSERT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, sizeof out), TOPTEN_OK);
  const size_t heap = heap_in_use();
  for (int round = 0; round < 4; ++round) {
    EXPECT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, sizeof out), TOPTEN_OK);
    EXPECT_EQ(topten_ranking_path_utf8("Game", "CON", out, sizeof out), TOPTEN_ERROR_ARGUMENT);
  }
  EXPECT_EQ(heap_in_use(), heap);
}

// Names refused before anything is made, `out` untouched; a folder that
// cannot be made is named with the system's error.
TEST(ToptenHostRankingPath, RefusesWhatIsNoPlainNameAndNamesAFolderItCannotMake) {
  ScratchFolder scratch;
  const std::wstring local = wide_from_ansi(scratch.path()) + L"\\Local";
  LocalAppData redirected(local);
  for (const char* name : {"", "C:\\abs", "a\\b", "a/b", "..", "CON", "nul.txt", "Com1.log", "lpt9",
                           "a:b", "a?b", "x.", "x ", "a\x01", "\xC3"}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    char out[16] = "untouched";
    EXPECT_EQ(topten_ranking_path_utf8(name, "r.txt", out, sizeof out), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(topten_ranking_path_utf8("Game", name, out, sizeof out), TOPTEN_ERROR_ARGUMENT);
    EXPECT_STREQ(out, "untouched");
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.system_error, 0u);
    EXPECT_FALSE(is_folder(local));
  }
  // Beneath a file, no folder can be made.
  write_bytes(scratch / "file", "not a folder");
  LocalAppData under_file(wide_from_ansi(scratch / "file") + L"\\Local");
  char out[1024] = "untouched";
  EXPECT_EQ(topten_ranking_path_utf8("Game", "ranking.txt", out, sizeof out), TOPTEN_ERROR_FILE);
  EXPECT_STREQ(out, "untouched");
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_FILE);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_FOLDER);
  // The file stands where the first folder would be made: "not a folder".
  EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ERROR_DIRECTORY));
  EXPECT_EQ(std::string(failure.path), utf8_from_wide(wide_from_ansi(scratch / "file")));
}

}  // namespace
