// topten_host.dll as another language's foreign-function interface uses it:
// loaded by name, each export found by its undecorated name and called
// through a pointer of the declared type and calling convention.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/process-win32.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

typedef const char*(TOPTEN_CALL* StatusText)(topten_status);
typedef topten_status(TOPTEN_CALL* Enter)(const char*, const char*, const char*, int32_t, int*);
typedef topten_status(TOPTEN_CALL* EnterTimed)(const char*, const char*, const char*, int32_t,
                                               unsigned, int*);
typedef topten_status(TOPTEN_CALL* Read)(const char*, topten_entry*);
typedef topten_status(TOPTEN_CALL* ReadTimed)(const char*, unsigned, topten_entry*);
typedef topten_status(TOPTEN_CALL* EnterStart)(const char*, const char*, const char*, int32_t,
                                               unsigned, topten_pending**);
typedef topten_status(TOPTEN_CALL* EnterPoll)(topten_pending*, int*);
typedef topten_status(TOPTEN_CALL* PlaceFor)(const char*, int32_t, int*);
typedef topten_status(TOPTEN_CALL* PlaceForTimed)(const char*, int32_t, unsigned, int*);
typedef topten_status(TOPTEN_CALL* CleanName)(const char*, char*, size_t);
typedef topten_status(TOPTEN_CALL* NameFromUtf8)(const char*, char*, size_t, int*);
typedef topten_status(TOPTEN_CALL* NameToUtf8)(const char*, char*, size_t);
typedef topten_status(TOPTEN_CALL* PathBesideProgram)(const char*, char*, size_t);
typedef void(TOPTEN_CALL* LastFailure)(topten_failure*);
typedef topten_status(TOPTEN_CALL* FailureMessage)(const topten_failure*, char*, size_t);
typedef topten_status(TOPTEN_CALL* ReadUtf8)(const char*, unsigned, topten_entry*);
typedef topten_status(TOPTEN_CALL* PlaceForUtf8)(const char*, int32_t, unsigned, int*);
typedef topten_status(TOPTEN_CALL* RankingPath)(const char*, const char*, char*, size_t);
typedef const char*(TOPTEN_CALL* Version)(void);
typedef topten_status(TOPTEN_CALL* EnterPollFailure)(topten_pending*, int*, topten_failure*);
typedef void(TOPTEN_CALL* EnterCancel)(topten_pending*);
typedef topten_status(TOPTEN_CALL* Check)(const char*, const char*);

template <typename Function>
Function find(HMODULE dll, const char* name) {
  FARPROC address = GetProcAddress(dll, name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

TEST(ToptenHostDll, EveryExportWorksThroughGetProcAddress) {
  // The DLL sits beside this test, as it would beside a game.
  const std::string topten = program_beside_this_one("topten");
  const std::string dll_path = topten.substr(0, topten.find_last_of("\\/") + 1) + "topten_host.dll";
  HMODULE dll = LoadLibraryA(dll_path.c_str());
  ASSERT_NE(dll, nullptr) << dll_path;

  auto status_text = find<StatusText>(dll, "topten_status_text");
  auto enter = find<Enter>(dll, "topten_enter");
  auto enter_timed = find<EnterTimed>(dll, "topten_enter_timed");
  auto read = find<Read>(dll, "topten_read");
  auto read_timed = find<ReadTimed>(dll, "topten_read_timed");
  auto enter_start = find<EnterStart>(dll, "topten_enter_start");
  auto enter_poll = find<EnterPoll>(dll, "topten_enter_poll");
  auto place_for = find<PlaceFor>(dll, "topten_place_for");
  auto place_for_timed = find<PlaceForTimed>(dll, "topten_place_for_timed");
  auto clean_name = find<CleanName>(dll, "topten_clean_name");
  auto name_from_utf8 = find<NameFromUtf8>(dll, "topten_name_from_utf8");
  auto name_to_utf8 = find<NameToUtf8>(dll, "topten_name_to_utf8");
  auto path_beside_program = find<PathBesideProgram>(dll, "topten_path_beside_program");
  auto last_failure = find<LastFailure>(dll, "topten_last_failure");
  auto failure_message = find<FailureMessage>(dll, "topten_failure_message");
  find<EnterTimed>(dll, "topten_enter_utf8");
  find<EnterStart>(dll, "topten_enter_start_utf8");
  find<ReadUtf8>(dll, "topten_read_utf8");
  find<PlaceForUtf8>(dll, "topten_place_for_utf8");
  find<PathBesideProgram>(dll, "topten_path_beside_program_utf8");
  auto ranking_path = find<RankingPath>(dll, "topten_ranking_path_utf8");
  auto version = find<Version>(dll, "topten_version");
  auto enter_poll_failure = find<EnterPollFailure>(dll, "topten_enter_poll_failure");
  auto enter_cancel = find<EnterCancel>(dll, "topten_enter_cancel");
  auto check = find<Check>(dll, "topten_check");
  auto check_utf8 = find<Check>(dll, "topten_check_utf8");
  auto failure_detail = find<FailureMessage>(dll, "topten_failure_detail");
  ASSERT_FALSE(testing::Test::HasFailure());

  EXPECT_STREQ(status_text(TOPTEN_OK), "OK");
  EXPECT_STREQ(version(), "1.2.0");
  // A refused name makes nothing in the user's own folder.
  char ranking[MAX_PATH * 3] = "untouched";
  EXPECT_EQ(ranking_path("..", "ranking.txt", ranking, sizeof ranking), TOPTEN_ERROR_ARGUMENT);
  EXPECT_STREQ(ranking, "untouched");
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  int place = -1;
  // Entries get a minute, as starting topten under emulation on a busy
  // machine can take many seconds; topten_enter, with its shorter default,
  // is called below where no program starts.
  ASSERT_EQ(enter_timed(topten.c_str(), path.c_str(), "Ann", 50, 60000, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  ASSERT_EQ(enter_timed(topten.c_str(), path.c_str(), "Bob", 70, 60000, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);

  topten_pending* pending = nullptr;
  ASSERT_EQ(enter_start(topten.c_str(), path.c_str(), "Cy", 60, 60000, &pending), TOPTEN_OK);
  topten_status status;
  for (int frame = 0; (status = enter_poll(pending, &place)) == TOPTEN_PENDING; ++frame) {
    ASSERT_LT(frame, 2 * 60 * 60);
    Sleep(16);
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 2);

  // The check before an entry, and the entry's own record through the poll
  // that gives it.
  const std::string second = folder / "second.txt";
  EXPECT_EQ(check(topten.c_str(), second.c_str()), TOPTEN_OK);
  EXPECT_EQ(check_utf8(topten.c_str(), second.c_str()), TOPTEN_OK);
  ASSERT_EQ(enter_start(topten.c_str(), second.c_str(), "Dee", 55, 60000, &pending), TOPTEN_OK);
  topten_failure entry_failure;
  entry_failure.status = TOPTEN_PENDING;
  for (int frame = 0;
       (status = enter_poll_failure(pending, &place, &entry_failure)) == TOPTEN_PENDING; ++frame) {
    ASSERT_LT(frame, 2 * 60 * 60);
    Sleep(16);
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(entry_failure.status, TOPTEN_OK);
  EXPECT_EQ(place, 1);
  enter_cancel(nullptr);
  char detail[64] = "untouched";
  EXPECT_EQ(failure_detail(nullptr, detail, sizeof detail), TOPTEN_ERROR_ARGUMENT);
  EXPECT_STREQ(detail, "untouched");

  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(read(path.c_str(), entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "Bob");
  EXPECT_STREQ(entries[1].name, "Cy");
  EXPECT_STREQ(entries[2].name, "Ann");
  EXPECT_EQ(entries[2].score, 50);
  ASSERT_EQ(place_for(path.c_str(), 55, &place), TOPTEN_OK);
  EXPECT_EQ(place, 3);
  topten_entry again[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(read_timed(path.c_str(), 0, again), TOPTEN_OK);
  EXPECT_STREQ(again[1].name, "Cy");
  EXPECT_EQ(again[1].score, 60);
  ASSERT_EQ(place_for_timed(path.c_str(), 65, 0, &place), TOPTEN_OK);
  EXPECT_EQ(place, 2);

  char name[TOPTEN_NAME_MAX + 1];
  ASSERT_EQ(clean_name("Jean-Luc", name, sizeof name), TOPTEN_OK);
  EXPECT_STREQ(name, "Jean\x81\x7CLuc");
  int changed = -1;
  ASSERT_EQ(name_from_utf8("Zo\xC3\xAB \xE8\x8A\xB1", name, sizeof name, &changed), TOPTEN_OK);
  EXPECT_STREQ(name, "Zoe \x89\xD4");  // Zoë 花
  EXPECT_EQ(changed, 1);
  char shown[3 * TOPTEN_NAME_SIZE];
  ASSERT_EQ(name_to_utf8(name, shown, sizeof shown), TOPTEN_OK);
  EXPECT_STREQ(shown, "Zoe \xE8\x8A\xB1");
  char beside[MAX_PATH];
  ASSERT_EQ(path_beside_program("topten.exe", beside, sizeof beside), TOPTEN_OK);
  EXPECT_EQ(GetFileAttributesA(beside) != INVALID_FILE_ATTRIBUTES, true) << beside;

  EXPECT_EQ(enter((folder / "none.exe").c_str(), path.c_str(), "Dee", 1, &place),
            TOPTEN_ERROR_NOT_STARTED);
  topten_failure failure;
  last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(std::string(failure.path), folder / "none.exe");
  char sentence[1024];
  // The player's sentence, and the developer's with the system's words.
  ASSERT_EQ(failure_message(&failure, sentence, sizeof sentence), TOPTEN_OK);
  EXPECT_EQ(std::string(sentence),
            "The score could not be saved: the game's high-score program \"" + folder / "none.exe" +
                "\" is missing.");
  ASSERT_EQ(failure_detail(&failure, sentence, sizeof sentence), TOPTEN_OK);
  const std::string told = sentence;
  EXPECT_EQ(told.rfind("The program \"" + folder / "none.exe" + "\" could not be started: ", 0), 0u)
      << told;
  EXPECT_NE(told.find(" (system error 2); ship the topten program beside the game"),
            std::string::npos)
      << told;
  EXPECT_EQ(failure_message(&failure, sentence, 0), TOPTEN_ERROR_ARGUMENT);
  FreeLibrary(dll);
}

// The UTF-8 forms, as another language calls them, in folders whose names
// one code page or the other lacks; ctest runs this under both.
TEST(ToptenHostDllUnicodePaths, TheUtf8FormsWorkInAnyFolder) {
  const std::string topten = program_beside_this_one("topten");
  const std::string dll_path = topten.substr(0, topten.find_last_of("\\/") + 1) + "topten_host.dll";
  HMODULE dll = LoadLibraryA(dll_path.c_str());
  ASSERT_NE(dll, nullptr) << dll_path;
  auto enter = find<EnterTimed>(dll, "topten_enter_utf8");
  auto enter_start = find<EnterStart>(dll, "topten_enter_start_utf8");
  auto enter_poll = find<EnterPoll>(dll, "topten_enter_poll");
  auto read = find<ReadUtf8>(dll, "topten_read_utf8");
  auto place_for = find<PlaceForUtf8>(dll, "topten_place_for_utf8");
  auto path_beside_program = find<PathBesideProgram>(dll, "topten_path_beside_program_utf8");
  ASSERT_FALSE(testing::Test::HasFailure());

  char beside[4096];
  ASSERT_EQ(path_beside_program("topten.exe", beside, sizeof beside), TOPTEN_OK);
  EXPECT_EQ(std::string(beside), utf8_from_wide(wide_from_ansi(topten)));
  const std::string program = beside;
  for (const wchar_t* name : {L"\u30e9\u30f3\u30ad\u30f3\u30b0", L"Zo\u00eb M\u00fcller"}) {
    SCOPED_TRACE(utf8_from_wide(name));
    ScratchFolder scratch;
    const std::wstring folder = wide_from_ansi(scratch.path()) + L"\\" + name;
    make_wide_folders(folder);
    const std::string path = utf8_from_wide(folder + L"\\ranking.txt");
    int place = -1;
    ASSERT_EQ(enter(program.c_str(), path.c_str(), "Ann", 50, 20000, &place), TOPTEN_OK);
    EXPECT_EQ(place, 1);
    topten_pending* pending = nullptr;
    ASSERT_EQ(enter_start(program.c_str(), path.c_str(), "Bo", 70, 20000, &pending), TOPTEN_OK);
    topten_status status;
    for (int frame = 0; (status = enter_poll(pending, &place)) == TOPTEN_PENDING; ++frame) {
      ASSERT_LT(frame, 60 * 60);
      Sleep(16);
    }
    EXPECT_EQ(status, TOPTEN_OK);
    EXPECT_EQ(place, 1);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(read(path.c_str(), 0, entries), TOPTEN_OK);
    EXPECT_STREQ(entries[0].name, "Bo");
    EXPECT_STREQ(entries[1].name, "Ann");
    ASSERT_EQ(place_for(path.c_str(), 60, 0, &place), TOPTEN_OK);
    EXPECT_EQ(place, 2);
    EXPECT_EQ(read_wide_bytes(folder + L"\\ranking.txt.sys"), "1");
  }
  FreeLibrary(dll);
}

// Each thread's last failure lives in storage the DLL frees when the thread
// ends. A game may unload the DLL while its threads still hold their
// records: their ends must not call into the unloaded DLL's code (a crash at
// the thread's or the process's end).
DWORD WINAPI hold_a_failure_record(void* argument) {
  auto* wait = static_cast<HANDLE*>(argument);
  SetEvent(wait[0]);  // the record is there
  return WaitForSingleObject(wait[1], 60000) == WAIT_OBJECT_0 ? 0 : 1;
}

struct RecordHolder {
  LastFailure last_failure;
  HANDLE held;
  HANDLE go_on;
};

DWORD WINAPI take_a_failure_record(void* argument) {
  auto* holder = static_cast<RecordHolder*>(argument);
  topten_failure failure;
  holder->last_failure(&failure);
  HANDLE wait[2] = {holder->held, holder->go_on};
  return hold_a_failure_record(wait);
}

TEST(ToptenHostDll, UnloadsWhileThreadsHoldTheirLastFailure) {
  const std::string topten = program_beside_this_one("topten");
  const std::string dll_path = topten.substr(0, topten.find_last_of("\\/") + 1) + "topten_host.dll";
  HMODULE dll = LoadLibraryA(dll_path.c_str());
  ASSERT_NE(dll, nullptr) << dll_path;
  RecordHolder holder = {find<LastFailure>(dll, "topten_last_failure"),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr),
                         CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  ASSERT_FALSE(testing::Test::HasFailure());
  topten_failure failure;
  holder.last_failure(&failure);  // this thread's record too
  HANDLE thread = CreateThread(nullptr, 0, take_a_failure_record, &holder, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(holder.held, 60000), WAIT_OBJECT_0);
  ASSERT_TRUE(FreeLibrary(dll));
  // Unloaded indeed: no other reference holds it.
  EXPECT_EQ(GetModuleHandleA("topten_host.dll"), nullptr);
  SetEvent(holder.go_on);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  CloseHandle(holder.held);
  CloseHandle(holder.go_on);
}

}  // namespace
