// The host library on Windows only: read-only rankings, paths in the
// Japanese code page, and what the calls leave behind in the game's process.
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/topten_host_internal.h"
#include "host/topten_host_test_support.h"
#include "testing/caller.h"
#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

// Starting a process under Wine, in an emulated machine above all, takes far
// longer than natively: every caller must still be served within the limit.
std::vector<int> overlapping_callers() { return {2, 3}; }

bool game_loop_calls_are_timed() { return false; }

int reading_examples() { return 25; }

uint32_t path_not_found_error() { return ERROR_PATH_NOT_FOUND; }

namespace {

// The system's own text for `error`, as FormatMessageW gives it, in UTF-8
// without the closing full stop and line end.
std::string system_text(DWORD error) {
  wchar_t text[1024];
  DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               error, 0, text, 1024, nullptr);
  while (units > 0 && wcschr(L".\r\n \u3002", text[units - 1])) --units;
  return utf8_from_wide(std::wstring(text, units));
}

// The developer's sentence, which carries the system's words and the remedy.
std::string failure_message(const topten_failure& failure) {
  char out[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  EXPECT_EQ(topten_failure_detail(&failure, out, sizeof out), TOPTEN_OK);
  return out;
}

// A read-only exchange or rank file is left as it is, and the failure names
// it with the system's reason, as a plain write to it would give. An empty
// read-only rank file too: found before the program starts, which would
// otherwise run and refuse the entry it could not report.
// A device as the exchange path is refused before anything is written or
// started: TOPTEN_ERROR_FILE, with that path.
TEST(ToptenHostWin32, RefusesADeviceAsTheRanking) {
  for (const char* path : {"NUL", "\\\\.\\NUL", "COM1"}) {
    SCOPED_TRACE(path);
    int place = -1;
    EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), path, "Ann", 5, kPatientLimitMs, &place),
              TOPTEN_ERROR_FILE);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
    EXPECT_EQ(std::string(failure.path), path);
    EXPECT_EQ(place, -1);
  }
}

TEST(ToptenHostWin32, AReadOnlyRankingIsNotReplacedAndSaysWhy) {
  struct Case {
    topten_failure_subject read_only;
    const char* rank_text;
  };
  for (const Case& c : {Case{TOPTEN_SUBJECT_EXCHANGE_FILE, "4"},
                        Case{TOPTEN_SUBJECT_RANK_FILE, "4"}, Case{TOPTEN_SUBJECT_RANK_FILE, ""}}) {
    const topten_failure_subject read_only = c.read_only;
    SCOPED_TRACE(std::to_string(read_only) + " rank file \"" + c.rank_text + "\"");
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    const std::string ranking = ranking_line(1, "Old", "9");
    write_bytes(path, ranking);
    // An old place, which must not be read as this call's, or none.
    write_bytes(path + ".sys", c.rank_text);
    const std::string file = read_only == TOPTEN_SUBJECT_RANK_FILE ? path + ".sys" : path;
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    int place = -1;
    EXPECT_EQ(topten_enter_timed(program_beside_this_one("topten").c_str(), path.c_str(), "Ann", 12,
                                 kPatientLimitMs, &place),
              TOPTEN_ERROR_FILE);
    topten_failure failure;
    topten_last_failure(&failure);
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(place, -1);
    EXPECT_EQ(failure.subject, read_only);
    EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(std::string(failure.path), file);
    EXPECT_EQ(failure_message(failure),
              "The " + std::string(read_only == TOPTEN_SUBJECT_RANK_FILE ? "rank" : "exchange") +
                  " file \"" + file +
                  "\" could not be read or written: " + system_text(ERROR_ACCESS_DENIED) +
                  " (system error 5); make the file writable (clear its read-only attribute), "
                  "and keep the ranking in a per-user folder that the player may write, such as "
                  "one from topten_ranking_path_utf8.");
    EXPECT_EQ(read_bytes(path), ranking);
    EXPECT_EQ(read_bytes(path + ".sys"), c.rank_text);
  }
}

// The program's longest exchange path, 255 UTF-16 units so that ".sys" and
// the NUL fit in MAX_PATH, is the library's too: the lock file's path, one
// unit longer, is opened through its "\\?\" form.
// A path of the program's longest length that starts with `start`, an
// existing folder, through new folders made below it.
std::string longest_path_from(std::string path) {
  const size_t longest = MAX_PATH - 5;
  while (path.size() + 1 + 40 < longest - 20) {
    path += "\\" + std::string(40, 'd');
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << path;
  }
  path += "\\" + std::string(longest - path.size() - 1, 'r');
  EXPECT_EQ(path.size(), longest);
  return path;
}

TEST(ToptenHostWin32, TakesTheProgramsLongestPathLockAndAll) {
  ScratchFolder folder;
  const std::string path = longest_path_from(folder.path());
  int place = -1;
  ASSERT_EQ(topten_enter_timed(program_beside_this_one("topten").c_str(), path.c_str(), "Ann", 7,
                               kPatientLimitMs, &place),
            TOPTEN_OK);
  EXPECT_EQ(place, 1);
  const std::wstring lock = L"\\\\?\\" + wide_from_ansi(path) + L".lock";
  EXPECT_NE(GetFileAttributesW(lock.c_str()), INVALID_FILE_ATTRIBUTES);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_timed(path.c_str(), kPatientLimitMs, entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "Ann");
  ASSERT_EQ(topten_place_for_utf8(path.c_str(), 8, kPatientLimitMs, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  // A unit more, and the program and the library both refuse it.
  EXPECT_EQ(topten_read_timed((path + "r").c_str(), 0, entries), TOPTEN_ERROR_ARGUMENT);
}

// The longest path given in the system's own forms that have no MAX_PATH
// limit, "\\?\C:\..." and "\\.\C:\...": the lock file's path is taken in
// that form as it is, not prefixed a second time.
TEST(ToptenHostWin32, TakesTheLongestPathInTheSystemsOwnUnlimitedForms) {
  for (const char* prefix : {"\\\\?\\", "\\\\.\\"}) {
    SCOPED_TRACE(prefix);
    ScratchFolder folder;
    const std::string path = longest_path_from(prefix + folder.path());
    int place = -1;
    ASSERT_EQ(topten_enter_timed(program_beside_this_one("topten").c_str(), path.c_str(), "Ann", 7,
                                 kPatientLimitMs, &place),
              TOPTEN_OK);
    EXPECT_EQ(place, 1);
    const std::wstring lock = L"\\\\?\\" + wide_from_ansi(path.substr(4)) + L".lock";
    EXPECT_NE(GetFileAttributesW(lock.c_str()), INVALID_FILE_ATTRIBUTES);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(topten_read_timed(path.c_str(), kPatientLimitMs, entries), TOPTEN_OK);
    EXPECT_STREQ(entries[0].name, "Ann");
  }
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
  ASSERT_EQ(topten_enter_timed(program.c_str(), path.c_str(), "\x89\xD4\x8E\x71", 500,
                               kPatientLimitMs, &place),
            TOPTEN_OK);  // 花子
  EXPECT_EQ(place, 1);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read(path.c_str(), entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "\x89\xD4\x8E\x71");
  EXPECT_EQ(entries[0].score, 500);
}

// A rank file that another program holds open, letting it be neither
// replaced nor rewritten: the call names the file and the system's reason.
TEST(ToptenHostWin32, ARankFileHeldOpenNamesTheSharingViolation) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path + ".sys", "3");  // an old place, which must not be read as this call's
  HANDLE held = CreateFileA((path + ".sys").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int place = -1;
  EXPECT_EQ(topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 12, kPatientLimitMs,
                               &place),
            TOPTEN_ERROR_FILE);
  topten_failure failure;
  topten_last_failure(&failure);
  CloseHandle(held);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_RANK_FILE);
  EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(failure_message(failure),
            "The rank file \"" + path +
                ".sys\" could not be read or written: " + system_text(ERROR_SHARING_VIOLATION) +
                " (system error 32); close the game's own handles on these files before a call; "
                "a backup or scanning tool lets go after a moment, so try again later.");
  EXPECT_EQ(read_bytes(path + ".sys"), "3");
}

// What README's system errors mean for a failure's remedy, each told in
// the system's own words.
TEST(ToptenHostWin32, TellsWhatTheSystemsErrorsMean) {
  const struct {
    DWORD error;
    SystemCause cause;
    const char* remedy;
  } causes[] = {
      {ERROR_FILE_NOT_FOUND, SystemCause::kNotFound, "; create the folder first"},
      {ERROR_PATH_NOT_FOUND, SystemCause::kNotFound, "; create the folder first"},
      {ERROR_ACCESS_DENIED, SystemCause::kAccessDenied, "; make the file writable"},
      {ERROR_WRITE_PROTECT, SystemCause::kAccessDenied, "; make the file writable"},
      {ERROR_SHARING_VIOLATION, SystemCause::kSharingViolation, "; close the game's own handles"},
      {ERROR_LOCK_VIOLATION, SystemCause::kSharingViolation, "; close the game's own handles"},
      {ERROR_INVALID_NAME, SystemCause::kInvalidName, "; give the path in UTF-8 to the _utf8"},
      {ERROR_DIRECTORY, SystemCause::kNotAFolder, "; a part of the path is a file"},
      {ERROR_NO_UNICODE_TRANSLATION, SystemCause::kNoUnicodeTranslation, "; use the _utf8 calls"},
      {ERROR_DISK_FULL, SystemCause::kOther, "; check the path"},
  };
  for (const auto& c : causes) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(system_error_cause(c.error), c.cause);
    ASSERT_NE(system_text(c.error), "");
    topten_failure failure;
    memset(&failure, 0, sizeof failure);
    failure.status = TOPTEN_ERROR_FILE;
    failure.subject = TOPTEN_SUBJECT_EXCHANGE_FILE;
    failure.system_error = c.error;
    strcpy(failure.path, "C:\\r.txt");
    const std::string sentence = failure_message(failure);
    const std::string told =
        ": " + system_text(c.error) + " (system error " + std::to_string(c.error) + ")" + c.remedy;
    EXPECT_NE(sentence.find(told), std::string::npos) << sentence;
  }
  EXPECT_EQ(system_error_cause(0), SystemCause::kOther);
  // Cut to the room, before any character that would not fit whole.
  char cut[6];
  ASSERT_TRUE(system_error_text(ERROR_FILE_NOT_FOUND, cut, sizeof cut));
  const std::string whole = system_text(ERROR_FILE_NOT_FOUND);
  ASSERT_GT(whole.size(), 5u);
  std::string expected = whole.substr(0, 5);
  while (!expected.empty() && (static_cast<unsigned char>(whole[expected.size()]) & 0xC0) == 0x80) {
    expected.pop_back();
  }
  EXPECT_EQ(std::string(cut), expected);
  // Room for one byte of text gives that byte, where the text starts with
  // a byte of its own (in every language but those of other scripts).
  if (static_cast<unsigned char>(whole[0]) < 0x80) {
    char two[2];
    EXPECT_TRUE(system_error_text(ERROR_FILE_NOT_FOUND, two, sizeof two));
    EXPECT_EQ(std::string(two), whole.substr(0, 1));
  }
  // An error the system has no text for: none, and the room left empty.
  char none[16] = "stale";
  EXPECT_FALSE(system_error_text(0x2FFFFFFFu, none, sizeof none));
  EXPECT_STREQ(none, "");
}

// A ranking named without a folder is in the current one, which is there:
// a missing file is a first run, not a missing folder.
TEST(ToptenHostWin32, ARankingNamedWithoutAFolderIsInTheCurrentOne) {
  ScratchFolder folder;
  char current[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof current, current));
  ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  const topten_status status = topten_read_timed("ranking.txt", 0, entries);
  SetCurrentDirectoryA(current);
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(entries[9].place, 10);
  EXPECT_STREQ(entries[0].name, "");
}

// The system's text in Japanese, as Wine and Windows give it there: every
// cut falls between whole characters.
TEST(ToptenHostWin32, CutsTheSystemsTextBetweenCharactersInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the Japanese code page (LANG=ja_JP.UTF-8)";
  expect_system_text_cut_between_characters(ERROR_FILE_NOT_FOUND,
                                            system_text(ERROR_FILE_NOT_FOUND));
}

// A program whose name holds 表 (0x95 0x5C), whose second byte is a
// backslash, in a folder that ends in it too: the file beside the program
// is in that folder, not in one cut in the middle of a character. A program
// named without an extension may even end in 表.
TEST(ToptenHostWin32, FindsTheFileBesideAProgramInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "runs under the Japanese code page (LANG=ja_JP.UTF-8)";
  ScratchFolder folder;
  const std::string japanese = folder.path() + "\\\x83\x89\x83\x93\x83\x4C\x95\x5C";  // ランキ表
  ASSERT_TRUE(CreateDirectoryA(japanese.c_str(), nullptr));
  for (const char* name : {"\x95\x5C.exe", "x\x95\x5C"}) {
    SCOPED_TRACE(name);
    const std::string caller = japanese + "\\" + name;
    ASSERT_TRUE(CopyFileA(program_beside_this_one("host_caller").c_str(), caller.c_str(), FALSE));
    Caller started;
    ASSERT_TRUE(start_caller(caller, {"beside", "x.txt"}, &started));
    EXPECT_EQ(read_caller_line(started), japanese + "\\x.txt");
    finish_caller(started);
  }
}

// How many programs this process started are running now.
int running_children() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  int running = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ++running;
  }
  CloseHandle(snapshot);
  return running;
}

// A program past its time limit has ended by the time the call returns: it
// can write no file after the game has gone on.
TEST(ToptenHostWin32, AProgramPastItsTimeLimitHasEndedWhenTheCallReturns) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::string program = program_beside_this_one("stand_in_sleeps");
  ASSERT_EQ(running_children(), 0);
  for (int round = 0; round < 3; ++round) {
    int place = -1;
    EXPECT_EQ(topten_enter_timed(program.c_str(), path.c_str(), "Ann", 7, 200, &place),
              TOPTEN_ERROR_TIME_LIMIT);
    EXPECT_EQ(running_children(), 0);
  }
}

// Every kind of call, once along each of its paths.
void call_on_every_path(const std::string& folder, const std::string& path) {
  const std::string topten = topten_program();
  int place = -1;
  topten_enter(topten.c_str(), path.c_str(), "Ann", 7, &place);                      // entered
  topten_enter((folder + "\\no-such.exe").c_str(), path.c_str(), "Ann", 7, &place);  // not started
  topten_enter(topten.c_str(), (folder + "\\none\\r.txt").c_str(), "A", 7, &place);  // no folder
  topten_enter_timed(program_beside_this_one("stand_in_sleeps").c_str(), path.c_str(), "Ann", 7,
                     200, &place);  // time limit
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  topten_read(path.c_str(), entries);
  topten_read((folder + "\\missing.txt").c_str(), entries);
  topten_place_for(path.c_str(), 5, &place);
  // The longest path, whose lock file is opened through its "\\?\" form.
  topten_read(longest_path_from(folder).c_str(), entries);
  char beside[4096];
  topten_path_beside_program("x.txt", beside, sizeof beside);
  topten_path_beside_program_utf8("x.txt", beside, sizeof beside);
  // A failure told with the system's own text for its error.
  topten_failure failure;
  memset(&failure, 0, sizeof failure);
  failure.status = TOPTEN_ERROR_FILE;
  failure.subject = TOPTEN_SUBJECT_EXCHANGE_FILE;
  failure.system_error = ERROR_FILE_NOT_FOUND;
  strcpy(failure.path, "C:\\r.txt");
  char sentence[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  topten_failure_message(&failure, sentence, sizeof sentence);
  // A ranking named without a folder, in the current one.
  char current[MAX_PATH];
  if (GetCurrentDirectoryA(sizeof current, current) && SetCurrentDirectoryA(folder.c_str())) {
    topten_read("bare.txt", entries);
    SetCurrentDirectoryA(current);
  }
  topten_pending* pending = nullptr;
  if (topten_enter_start(topten.c_str(), path.c_str(), "Bo", 9, 10000, &pending) == TOPTEN_OK) {
    for (int frame = 0; frame < 60 * 60 && topten_enter_poll(pending, &place) == TOPTEN_PENDING;
         ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  // Busy: another process holds the entry lock past the call's limit.
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  EXPECT_EQ(topten_enter_timed(topten.c_str(), path.c_str(), "Cy", 5, 100, &place),
            TOPTEN_ERROR_BUSY);
  EXPECT_EQ(topten_read_timed(path.c_str(), 0, entries), TOPTEN_ERROR_BUSY);
  EXPECT_EQ(topten_place_for_timed(path.c_str(), 5, 0, &place), TOPTEN_ERROR_BUSY);
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
}

// The library runs inside the game's long-lived process: no path may keep
// memory or a handle. Leaks are counted after the first round, when what the
// runtime sets up once is in place.
TEST(ToptenHostWin32, KeepsNoMemoryOrHandleOnAnyPath) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  call_on_every_path(folder.path(), path);
  const size_t heap = heap_in_use();
  const int handles = open_handles();
  for (int round = 0; round < 2; ++round) call_on_every_path(folder.path(), path);
  EXPECT_EQ(heap_in_use(), heap);
  EXPECT_EQ(open_handles(), handles);
}

}  // namespace
