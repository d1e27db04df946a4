// The host library in folders whose names the system's ANSI code page may
// lack: the UTF-8 forms reach any folder, the ANSI forms keep their results,
// the path beside the game's program is never a lossy one, and a failure
// names the path as the call was given it. ctest runs these under code page
// 1252 and under 932 (Wine takes it from LANG).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/caller.h"
#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

// ランキング (not in code page 1252), café (not in 932), both at once, and a
// trophy, which takes two UTF-16 units.
const wchar_t* const kFolders[] = {
    L"\u30e9\u30f3\u30ad\u30f3\u30b0",
    L"caf\u00e9",
    L"Zo\u00eb M\u00fcller\\\u30e9\u30f3\u30ad\u30f3\u30b0",
    L"\U0001f3c6 scores",
};

// Polls a started entry once a frame to its end.
topten_status poll_to_end(topten_pending* pending, int* place) {
  topten_status status = TOPTEN_PENDING;
  for (int frame = 0; frame < 60 * 60 && status == TOPTEN_PENDING; ++frame) {
    status = topten_enter_poll(pending, place);
    if (status == TOPTEN_PENDING) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return status;
}

// Every UTF-8 form, with the program itself installed in the folder too:
// the files are the ones the wide calls see under that name.
TEST(ToptenHostUnicodePaths, TheUtf8FormsWorkInAnyFolder) {
  for (const wchar_t* name : kFolders) {
    SCOPED_TRACE(utf8_from_wide(name));
    ScratchFolder scratch;
    const std::wstring folder = wide_from_ansi(scratch.path()) + L"\\" + name;
    make_wide_folders(folder);
    const std::wstring program = folder + L"\\topten.exe";
    ASSERT_TRUE(CopyFileW(wide_from_ansi(topten_program()).c_str(), program.c_str(), FALSE));
    const std::string topten = utf8_from_wide(program);
    const std::wstring wide_path = folder + L"\\ranking.txt";
    const std::string path = utf8_from_wide(wide_path);

    int place = -1;
    ASSERT_EQ(topten_enter_utf8(topten.c_str(), path.c_str(), "Ann", 50, 20000, &place), TOPTEN_OK);
    EXPECT_EQ(place, 1);
    topten_pending* pending = nullptr;
    ASSERT_EQ(topten_enter_start_utf8(topten.c_str(), path.c_str(), "Bo", 70, 20000, &pending),
              TOPTEN_OK);
    EXPECT_EQ(poll_to_end(pending, &place), TOPTEN_OK);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(read_wide_bytes(wide_path),
              ranking_line(1, "Bo", "70") + ranking_line(2, "Ann", "50") + empty_slots_from(3));
    EXPECT_EQ(read_wide_bytes(wide_path + L".sys"), "1");

    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_OK);
    EXPECT_STREQ(entries[0].name, "Bo");
    EXPECT_STREQ(entries[1].name, "Ann");
    EXPECT_EQ(entries[1].score, 50);
    ASSERT_EQ(topten_place_for_utf8(path.c_str(), 60, 0, &place), TOPTEN_OK);
    EXPECT_EQ(place, 2);
  }
}

// An `A`-style path in a folder the ANSI code page holds works as before,
// and a failure names the path as the call was given it, in whichever form.
TEST(ToptenHostUnicodePaths, AFailureNamesThePathAsTheCallWasGivenIt) {
  // ランキング表, whose last byte in 932 is 0x5C, and café.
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
    int place = -1;
    ASSERT_EQ(
        topten_enter(topten_program().c_str(), (folder + "\\r.txt").c_str(), "Ann", 5, &place),
        TOPTEN_OK);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(read_bytes(folder + "\\r.txt.sys"), "1");

    const std::string missing = folder + "\\none\\r.txt";
    EXPECT_EQ(topten_enter(topten_program().c_str(), missing.c_str(), "Ann", 5, &place),
              TOPTEN_ERROR_FILE);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
    EXPECT_EQ(std::string(failure.path), missing);

    // Polled to its end alike: the path as the call was given it.
    topten_pending* missing_entry = nullptr;
    ASSERT_EQ(topten_enter_start(topten_program().c_str(), missing.c_str(), "Ann", 5, 20000,
                                 &missing_entry),
              TOPTEN_OK);
    EXPECT_EQ(poll_to_end(missing_entry, &place), TOPTEN_ERROR_FILE);
    topten_last_failure(&failure);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
    EXPECT_EQ(std::string(failure.path), missing);

    const std::string utf8_missing = utf8_from_wide(wide_from_ansi(missing));
    ASSERT_NE(utf8_missing, missing);
    EXPECT_EQ(
        topten_enter_utf8(topten_program().c_str(), utf8_missing.c_str(), "Ann", 5, 20000, &place),
        TOPTEN_ERROR_FILE);
    topten_last_failure(&failure);
    EXPECT_EQ(std::string(failure.path), utf8_missing);

    const std::string program = folder + "\\none.exe";
    EXPECT_EQ(topten_enter(program.c_str(), (folder + "\\r.txt").c_str(), "Ann", 5, &place),
              TOPTEN_ERROR_NOT_STARTED);
    topten_last_failure(&failure);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
    EXPECT_EQ(std::string(failure.path), program);
    topten_pending* pending = nullptr;
    ASSERT_EQ(topten_enter_start(program.c_str(), (folder + "\\r.txt").c_str(), "Ann", 5, 20000,
                                 &pending),
              TOPTEN_OK);
    EXPECT_EQ(poll_to_end(pending, &place), TOPTEN_ERROR_NOT_STARTED);
    topten_last_failure(&failure);
    EXPECT_EQ(std::string(failure.path), program);
  }
  EXPECT_GT(tried, 0) << "no candidate folder in code page " << GetACP();
}

// A failure's sentence shows its path in UTF-8, whichever form the call
// took: an ANSI path converted as the system converts it, even one whose
// bytes happen to be UTF-8 too (Ã© in code page 1252, ﾃｩ in 932, é in
// UTF-8), and a UTF-8 path as it is; an entry polled to its end alike.
TEST(ToptenHostUnicodePaths, AFailureMessageShowsThePathInUtf8) {
  const std::string candidates[] = {ansi_from_wide(L"\u30e9\u30f3\u30ad\u30f3\u30b0\u8868"),
                                    ansi_from_wide(L"caf\u00e9"), "\xC3\xA9"};
  int tried = 0;
  for (const std::string& ansi : candidates) {
    if (ansi.empty()) continue;  // not in this code page
    ++tried;
    ScratchFolder scratch;
    const std::string missing = scratch.path() + "\\" + ansi + "\\r.txt";
    const std::string shown = utf8_from_wide(wide_from_ansi(missing));
    SCOPED_TRACE(shown);
    const std::string sentence_end = "\" could not be read or written: ";
    char sentence[4 * MAX_PATH + 1024];
    int place = -1;
    EXPECT_EQ(topten_enter(topten_program().c_str(), missing.c_str(), "Ann", 5, &place),
              TOPTEN_ERROR_FILE);
    topten_failure failure;
    topten_last_failure(&failure);
    ASSERT_EQ(topten_failure_detail(&failure, sentence, sizeof sentence), TOPTEN_OK);
    EXPECT_EQ(std::string(sentence).rfind("The exchange file \"" + shown + sentence_end, 0), 0u)
        << sentence;
    // The same failure in a record of the caller's own, not this thread's
    // last: a path that is not UTF-8 is taken to be ANSI.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, missing.c_str(), -1, nullptr, 0) == 0) {
      topten_failure own = failure;
      own.system_error = 0;
      ASSERT_EQ(topten_failure_detail(&own, sentence, sizeof sentence), TOPTEN_OK);
      EXPECT_EQ(std::string(sentence).rfind(
                    "The exchange file \"" + shown + "\" could not be read or written; ", 0),
                0u)
          << sentence;
    }

    EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), shown.c_str(), "Ann", 5, 20000, &place),
              TOPTEN_ERROR_FILE);
    topten_last_failure(&failure);
    ASSERT_EQ(topten_failure_detail(&failure, sentence, sizeof sentence), TOPTEN_OK);
    EXPECT_EQ(std::string(sentence).rfind("The exchange file \"" + shown + sentence_end, 0), 0u)
        << sentence;

    topten_pending* pending = nullptr;
    ASSERT_EQ(
        topten_enter_start(topten_program().c_str(), missing.c_str(), "Ann", 5, 20000, &pending),
        TOPTEN_OK);
    EXPECT_EQ(poll_to_end(pending, &place), TOPTEN_ERROR_FILE);
    topten_last_failure(&failure);
    ASSERT_EQ(topten_failure_detail(&failure, sentence, sizeof sentence), TOPTEN_OK);
    EXPECT_EQ(std::string(sentence).rfind("The exchange file \"" + shown + sentence_end, 0), 0u)
        << sentence;
  }
  EXPECT_GE(tried, 2) << "code page " << GetACP();
}

// A path that is not UTF-8 names no file: refused before anything is written.
TEST(ToptenHostUnicodePaths, TheUtf8FormsRefuseAPathThatIsNotUtf8) {
  ScratchFolder scratch;
  const std::string path = scratch / "caf\xE9.txt";  // café in code page 1252
  int place = -1;
  EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 5, 20000, &place),
            TOPTEN_ERROR_ARGUMENT);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  EXPECT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_place_for_utf8(path.c_str(), 5, 0, &place), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(place, -1);
  EXPECT_TRUE(scratch.entries().empty());

  // A program path that is not UTF-8 names no program: not started, with
  // the conversion's own error, blocking and polled alike.
  const std::string program = scratch / "topt\xE9n.exe";
  const std::string good = scratch / "ranking.txt";
  topten_pending* pending = nullptr;
  for (bool polled : {false, true}) {
    SCOPED_TRACE(polled ? "polled" : "blocking");
    topten_status status = TOPTEN_OK;
    if (polled) {
      ASSERT_EQ(topten_enter_start_utf8(program.c_str(), good.c_str(), "Ann", 5, 20000, &pending),
                TOPTEN_OK);
      status = poll_to_end(pending, &place);
    } else {
      status = topten_enter_utf8(program.c_str(), good.c_str(), "Ann", 5, 20000, &place);
    }
    EXPECT_EQ(status, TOPTEN_ERROR_NOT_STARTED);
    EXPECT_EQ(place, -1);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_NOT_STARTED);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
    EXPECT_EQ(failure.system_error, static_cast<uint32_t>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(std::string(failure.path), program);
  }
}

// A game installed in the folder: the UTF-8 form gives the path beside it;
// the ANSI form gives it only where the code page spells the folder exactly,
// and is refused otherwise, never giving a path that names another folder.
TEST(ToptenHostUnicodePaths, ThePathBesideAProgramInAnyFolder) {
  for (const wchar_t* name : kFolders) {
    SCOPED_TRACE(utf8_from_wide(name));
    ScratchFolder scratch;
    const std::wstring folder = wide_from_ansi(scratch.path()) + L"\\" + name;
    make_wide_folders(folder);
    const std::wstring game = folder + L"\\game.exe";
    ASSERT_TRUE(CopyFileW(wide_from_ansi(program_beside_this_one("host_caller")).c_str(),
                          game.c_str(), FALSE));
    Caller caller;
    ASSERT_TRUE(start_wide_caller(game, {"beside_both", "x.txt"}, &caller));
    const std::string ansi_line = read_caller_line(caller);
    const std::string utf8_line = read_caller_line(caller);
    finish_caller(caller);
    const std::string ansi = ansi_from_wide(folder);
    // A refusal names the folder, in UTF-8: the one form that spells it.
    EXPECT_EQ(ansi_line,
              ansi.empty() ? "refused 4 1113 " + utf8_from_wide(folder) + "\\" : ansi + "\\x.txt");
    EXPECT_EQ(utf8_line, utf8_from_wide(folder) + "\\x.txt");
  }
}

}  // namespace
