// What each call of the host library promises, from both sides: what it sets
// when it succeeds, what it leaves untouched when it refuses or fails (the
// place, the pending entry, the entries, the output buffer), and what the
// last failure then holds. Each family of calls goes through one table, every
// form of the call through every row, so a form that strays from the others
// shows.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fileio/fileio.h"
#include "host/topten_host_test_support.h"
#include "testing/caller.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

constexpr int kPlaceUnset = 77;
// A pending entry no call gives, to see that a refused start leaves it alone.
char g_pending_mark;
topten_pending* const kPendingUnset = reinterpret_cast<topten_pending*>(&g_pending_mark);

// The ranking as topten_read shows it: "name score" a line, "" for an empty
// slot; "status N" when the read fails.
std::vector<std::string> shown_ranking(const std::string& path) {
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  const topten_status status = topten_read_timed(path.c_str(), kPatientLimitMs, entries);
  if (status != TOPTEN_OK) return {"status " + std::to_string(status)};
  std::vector<std::string> lines;
  for (const topten_entry& entry : entries) {
    lines.push_back(entry.name[0] ? std::string(entry.name) + " " + entry.score_text : "");
  }
  return lines;
}

topten_failure last_failure() {
  topten_failure failure;
  memset(&failure, 'x', sizeof failure);
  topten_last_failure(&failure);
  return failure;
}

// Leaves a failure on record that no row below expects, so that a call
// which forgets to record its own outcome shows.
void leave_stale_failure() {
  char tiny[1];
  ASSERT_EQ(topten_path_beside_program_utf8("stale-failure-marker", tiny, sizeof tiny),
            TOPTEN_ERROR_ARGUMENT);
  ASSERT_EQ(last_failure().status, TOPTEN_ERROR_ARGUMENT);
}

// What the last failure must hold after a call.
enum class SystemError { kNone, kSome, kNotFound };
struct Recorded {
  topten_status status;
  topten_failure_subject subject;
  std::string path;
  SystemError error;
};

void expect_recorded(const Recorded& expected) {
  const topten_failure failure = last_failure();
  EXPECT_EQ(failure.status, expected.status);
  EXPECT_EQ(failure.subject, expected.subject);
  const size_t length = strnlen(failure.path, sizeof failure.path);
  EXPECT_LT(length, sizeof failure.path);
  EXPECT_EQ(std::string(failure.path, length), expected.path);
  switch (expected.error) {
    case SystemError::kNone:
      EXPECT_EQ(failure.system_error, 0u);
      break;
    case SystemError::kSome:
      EXPECT_NE(failure.system_error, 0u);
      break;
    case SystemError::kNotFound:
      // ENOENT and ERROR_FILE_NOT_FOUND alike.
      EXPECT_EQ(failure.system_error, 2u);
      break;
  }
}

// ---------------------------------------------------------------------------
// The entry, in each of its forms.

enum class EntryForm { kEnter, kEnterTimed, kEnterUtf8, kStart, kStartUtf8 };

const char* form_name(EntryForm form) {
  switch (form) {
    case EntryForm::kEnter:
      return "topten_enter";
    case EntryForm::kEnterTimed:
      return "topten_enter_timed";
    case EntryForm::kEnterUtf8:
      return "topten_enter_utf8";
    case EntryForm::kStart:
      return "topten_enter_start";
    case EntryForm::kStartUtf8:
      return "topten_enter_start_utf8";
  }
  return "?";
}

// One entry by `form`, to its end. The non-blocking forms are polled as a
// game polls; every poll that finds the entry still running must leave
// *place and the last failure alone. `no_output` passes null for *place
// (blocking forms) or for *pending (starting forms).
topten_status enter_by(EntryForm form, const char* program, const char* path, const char* name,
                       int32_t score, unsigned limit_ms, bool no_output, int* place) {
  switch (form) {
    case EntryForm::kEnter:
      return topten_enter(program, path, name, score, no_output ? nullptr : place);
    case EntryForm::kEnterTimed:
      return topten_enter_timed(program, path, name, score, limit_ms, no_output ? nullptr : place);
    case EntryForm::kEnterUtf8:
      return topten_enter_utf8(program, path, name, score, limit_ms, no_output ? nullptr : place);
    case EntryForm::kStart:
    case EntryForm::kStartUtf8:
      break;
  }
  topten_pending* pending = kPendingUnset;
  topten_pending** out = no_output ? nullptr : &pending;
  const topten_status started =
      form == EntryForm::kStart
          ? topten_enter_start(program, path, name, score, limit_ms, out)
          : topten_enter_start_utf8(program, path, name, score, limit_ms, out);
  if (started != TOPTEN_OK) {
    EXPECT_EQ(pending, kPendingUnset) << "a refused start set *pending";
    return started;
  }
  EXPECT_NE(pending, kPendingUnset);
  EXPECT_NE(pending, nullptr);
  if (pending == kPendingUnset || pending == nullptr) return TOPTEN_PENDING;
  // The start's own record: nothing failed yet.
  EXPECT_EQ(last_failure().status, TOPTEN_OK);
  // Only the poll that ends the entry counts as the call.
  leave_stale_failure();
  topten_status status;
  // Bounded by far more than any limit used here.
  for (int frame = 0; (status = topten_enter_poll(pending, place)) == TOPTEN_PENDING; ++frame) {
    EXPECT_EQ(*place, kPlaceUnset) << "a poll of a running entry set *place";
    EXPECT_EQ(last_failure().status, TOPTEN_ERROR_ARGUMENT) << "a poll of a running entry recorded";
    if (frame > 30 * 60 * 60) {
      ADD_FAILURE() << "the entry never ended";
      return TOPTEN_PENDING;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return status;
}

// Every refusal and failure of an entry, and its success, through every
// form: the status, *place and *pending untouched unless it is TOPTEN_OK,
// the last failure with the path as the caller gave it, and the files as
// the status says.
TEST(ToptenHostPromises, EveryEntryFormKeepsEveryPromiseOfEveryOutcome) {
  const std::string topten = topten_program();
  const std::string missing_program = program_beside_this_one("no-such-program");
  const std::string does_nothing = program_beside_this_one("stand_in_does_nothing");
  const std::string sleeps = program_beside_this_one("stand_in_sleeps");
  const std::string garbles = program_beside_this_one("stand_in_garbles_sleeps");
  const std::string longest_name(TOPTEN_NAME_MAX, 'n');
  const std::string old_ranking = full_ranking();
  std::vector<std::string> old_shown;
  for (int i = 0; i < 10; ++i) {
    old_shown.push_back(std::string(1, static_cast<char>('A' + i)) + " " +
                        std::to_string(100 - 10 * i));
  }

  // What a row does to the folder before the call, and what the files must
  // be after it.
  enum class Setup { kNone, kExchangeIsFolder, kRankIsFolder, kLockHeld };
  enum class Files {
    kUntouched,         // the exchange file byte for byte, no rank file made
    kRankingUnchanged,  // the next read sees the old ranking
    kEntered,           // the next read sees the result at its place
    kNoCheck,
  };
  struct Row {
    const char* what;
    const char* program;  // null for a null program
    const char* path;     // within the scratch folder; null for a null path
    const char* name;
    bool no_output;
    unsigned limit_ms;
    Setup setup;
    topten_status status;
    int place;  // with TOPTEN_OK
    topten_failure_subject subject;
    const char* recorded_path;  // within the scratch folder; "" for none
    SystemError error;
    Files files;
    bool runs_program;  // not tried with the default limit, too short under emulation
  };
  const std::string too_long_name(TOPTEN_NAME_MAX + 1, 'n');
  const Row rows[] = {
      {"no program", nullptr, "r.txt", "Ann", false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_ARGUMENT, 0, TOPTEN_SUBJECT_NONE, "", SystemError::kNone, Files::kUntouched,
       false},
      {"no exchange path", topten.c_str(), nullptr, "Ann", false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_ARGUMENT, 0, TOPTEN_SUBJECT_NONE, "", SystemError::kNone, Files::kUntouched,
       false},
      {"no name", topten.c_str(), "r.txt", nullptr, false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_ARGUMENT, 0, TOPTEN_SUBJECT_NONE, "", SystemError::kNone, Files::kUntouched,
       false},
      {"nowhere for the outcome", topten.c_str(), "r.txt", "Ann", true, kPatientLimitMs,
       Setup::kNone, TOPTEN_ERROR_ARGUMENT, 0, TOPTEN_SUBJECT_NONE, "", SystemError::kNone,
       Files::kUntouched, false},
      {"empty name", topten.c_str(), "r.txt", "", false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_NAME, 0, TOPTEN_SUBJECT_NAME, "", SystemError::kNone, Files::kUntouched, false},
      {"name with a hyphen", topten.c_str(), "r.txt", "Jean-Luc", false, kPatientLimitMs,
       Setup::kNone, TOPTEN_ERROR_NAME, 0, TOPTEN_SUBJECT_NAME, "", SystemError::kNone,
       Files::kUntouched, false},
      {"name with a CR", topten.c_str(), "r.txt", "A\rB", false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_NAME, 0, TOPTEN_SUBJECT_NAME, "", SystemError::kNone, Files::kUntouched, false},
      {"name with an LF", topten.c_str(), "r.txt", "A\nB", false, kPatientLimitMs, Setup::kNone,
       TOPTEN_ERROR_NAME, 0, TOPTEN_SUBJECT_NAME, "", SystemError::kNone, Files::kUntouched, false},
      {"name one byte too long", topten.c_str(), "r.txt", too_long_name.c_str(), false,
       kPatientLimitMs, Setup::kNone, TOPTEN_ERROR_NAME, 0, TOPTEN_SUBJECT_NAME, "",
       SystemError::kNone, Files::kUntouched, false},
      {"exchange file is a folder", topten.c_str(), "r.txt", "Ann", false, kPatientLimitMs,
       Setup::kExchangeIsFolder, TOPTEN_ERROR_FILE, 0, TOPTEN_SUBJECT_EXCHANGE_FILE, "r.txt",
       SystemError::kSome, Files::kNoCheck, false},
      {"rank file cannot be emptied", topten.c_str(), "r.txt", "Ann", false, kPatientLimitMs,
       Setup::kRankIsFolder, TOPTEN_ERROR_FILE, 0, TOPTEN_SUBJECT_RANK_FILE, "r.txt.sys",
       SystemError::kSome, Files::kRankingUnchanged, false},
      {"lock held past the limit", topten.c_str(), "r.txt", "Ann", false, 300, Setup::kLockHeld,
       TOPTEN_ERROR_BUSY, 0, TOPTEN_SUBJECT_LOCK_FILE, "r.txt.lock", SystemError::kNone,
       Files::kUntouched, true},
      {"program missing", missing_program.c_str(), "r.txt", "Ann", false, kPatientLimitMs,
       Setup::kNone, TOPTEN_ERROR_NOT_STARTED, 0, TOPTEN_SUBJECT_PROGRAM, nullptr,
       SystemError::kNotFound, Files::kRankingUnchanged, false},
      {"program enters nothing", does_nothing.c_str(), "r.txt", "Ann", false, kPatientLimitMs,
       Setup::kNone, TOPTEN_ERROR_NOT_ENTERED, 0, TOPTEN_SUBJECT_PROGRAM, nullptr,
       SystemError::kNone, Files::kRankingUnchanged, true},
      {"program past the limit", sleeps.c_str(), "r.txt", "Ann", false, 1500, Setup::kNone,
       TOPTEN_ERROR_TIME_LIMIT, 0, TOPTEN_SUBJECT_PROGRAM, nullptr, SystemError::kNone,
       Files::kRankingUnchanged, true},
      {"program garbles the ranking", garbles.c_str(), "r.txt", "Ann", false, 1500, Setup::kNone,
       TOPTEN_ENTERED_PLACE_UNKNOWN, 0, TOPTEN_SUBJECT_EXCHANGE_FILE, "r.txt", SystemError::kNone,
       Files::kNoCheck, true},
      // The nearest neighbours of the refusals: the longest name is taken,
      // and the last failure is cleared.
      {"longest name entered", topten.c_str(), "r.txt", longest_name.c_str(), false,
       kPatientLimitMs, Setup::kNone, TOPTEN_OK, 4, TOPTEN_SUBJECT_NONE, "", SystemError::kNone,
       Files::kEntered, true},
  };
  const EntryForm forms[] = {EntryForm::kEnter, EntryForm::kEnterTimed, EntryForm::kEnterUtf8,
                             EntryForm::kStart, EntryForm::kStartUtf8};
  for (const Row& row : rows) {
    for (EntryForm form : forms) {
      if (form == EntryForm::kEnter && row.runs_program) continue;
      SCOPED_TRACE(std::string(row.what) + ", " + form_name(form));
      ScratchFolder folder;
      const std::string path = row.path ? folder / row.path : std::string();
      if (row.setup == Setup::kExchangeIsFolder) {
        make_folder(path);
      } else if (row.path) {
        write_bytes(path, old_ranking);
      }
      if (row.setup == Setup::kRankIsFolder) make_folder(path + ".sys");
      Caller holder;
      if (row.setup == Setup::kLockHeld) {
        ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
        ASSERT_EQ(read_caller_line(holder), "held");
      }
      leave_stale_failure();

      int place = kPlaceUnset;
      const topten_status status = enter_by(form, row.program, row.path ? path.c_str() : nullptr,
                                            row.name, 75, row.limit_ms, row.no_output, &place);
      // The program's path, or a file's, as the caller gave it.
      const std::string recorded = row.recorded_path == nullptr ? std::string(row.program)
                                   : row.recorded_path[0]       ? folder / row.recorded_path
                                                                : std::string();
      EXPECT_EQ(status, row.status) << topten_status_text(status);
      expect_recorded({row.status, row.subject, recorded, row.error});
      EXPECT_EQ(place, row.status == TOPTEN_OK ? row.place : kPlaceUnset);

      if (row.setup == Setup::kLockHeld) {
        std::vector<Caller> holders{holder};
        release_callers(holders);
        finish_caller(holders[0]);
      }
      if (!row.path) continue;
      switch (row.files) {
        case Files::kUntouched:
          EXPECT_EQ(read_bytes(path), old_ranking);
          EXPECT_FALSE(file_exists(path + ".sys"));
          break;
        case Files::kRankingUnchanged:
          EXPECT_EQ(shown_ranking(path), old_shown);
          break;
        case Files::kEntered: {
          std::vector<std::string> entered = old_shown;
          entered.insert(entered.begin() + row.place - 1, std::string(row.name) + " 75");
          entered.pop_back();
          EXPECT_EQ(shown_ranking(path), entered);
          break;
        }
        case Files::kNoCheck:
          break;
      }
    }
  }
}

// A poll without room for the place is refused and the entry goes on: the
// next poll still ends it, with its place. A poll never touches *place
// while the entry runs (checked in enter_by), nor the entry after a refusal.
TEST(ToptenHostPromises, APollWithNowhereForThePlaceLeavesTheEntryRunning) {
  ScratchFolder folder;
  const std::string path = folder / "r.txt";
  write_bytes(path, full_ranking());
  topten_pending* pending = nullptr;
  ASSERT_EQ(topten_enter_start(topten_program().c_str(), path.c_str(), "Zed", 95, kPatientLimitMs,
                               &pending),
            TOPTEN_OK);
  EXPECT_EQ(topten_enter_poll(pending, nullptr), TOPTEN_ERROR_ARGUMENT);
  expect_recorded({TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, "", SystemError::kNone});
  int place = kPlaceUnset;
  topten_status status;
  for (int frame = 0; (status = topten_enter_poll(pending, &place)) == TOPTEN_PENDING; ++frame) {
    ASSERT_LT(frame, 30 * 60 * 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 2);
  // The poll that ended it counts as the call: the refusal is cleared.
  expect_recorded({TOPTEN_OK, TOPTEN_SUBJECT_NONE, "", SystemError::kNone});
}

// ---------------------------------------------------------------------------
// The queries: the ranking and the place a score would win.

enum class QueryForm { kRead, kReadTimed, kReadUtf8, kPlaceFor, kPlaceForTimed, kPlaceForUtf8 };

const char* form_name(QueryForm form) {
  switch (form) {
    case QueryForm::kRead:
      return "topten_read";
    case QueryForm::kReadTimed:
      return "topten_read_timed";
    case QueryForm::kReadUtf8:
      return "topten_read_utf8";
    case QueryForm::kPlaceFor:
      return "topten_place_for";
    case QueryForm::kPlaceForTimed:
      return "topten_place_for_timed";
    case QueryForm::kPlaceForUtf8:
      return "topten_place_for_utf8";
  }
  return "?";
}

bool reads_entries(QueryForm form) {
  return form == QueryForm::kRead || form == QueryForm::kReadTimed || form == QueryForm::kReadUtf8;
}

bool takes_a_limit(QueryForm form) {
  return form != QueryForm::kRead && form != QueryForm::kPlaceFor;
}

topten_status query_by(QueryForm form, const char* path, unsigned limit_ms, bool no_output,
                       topten_entry* entries, int* place) {
  topten_entry* into = no_output ? nullptr : entries;
  int* at = no_output ? nullptr : place;
  switch (form) {
    case QueryForm::kRead:
      return topten_read(path, into);
    case QueryForm::kReadTimed:
      return topten_read_timed(path, limit_ms, into);
    case QueryForm::kReadUtf8:
      return topten_read_utf8(path, limit_ms, into);
    case QueryForm::kPlaceFor:
      return topten_place_for(path, 75, at);
    case QueryForm::kPlaceForTimed:
      return topten_place_for_timed(path, 75, limit_ms, at);
    case QueryForm::kPlaceForUtf8:
      return topten_place_for_utf8(path, 75, limit_ms, at);
  }
  return TOPTEN_PENDING;
}

TEST(ToptenHostPromises, EveryQueryFormKeepsEveryPromiseOfEveryOutcome) {
  enum class Setup { kFullRanking, kMissing, kExchangeIsFolder, kLockHeld, kTooLong };
  struct Row {
    const char* what;
    bool null_path;
    bool no_output;
    Setup setup;
    topten_status status;
    topten_failure_subject subject;
    const char* recorded_suffix;  // after the exchange path; null for no path
    SystemError error;
    int place;                 // with TOPTEN_OK
    bool entries_of_the_file;  // with TOPTEN_OK: the full ranking, else ten empty ones
  };
  const Row rows[] = {
      {"no exchange path", true, false, Setup::kFullRanking, TOPTEN_ERROR_ARGUMENT,
       TOPTEN_SUBJECT_NONE, nullptr, SystemError::kNone, 0, false},
      {"nowhere for the answer", false, true, Setup::kFullRanking, TOPTEN_ERROR_ARGUMENT,
       TOPTEN_SUBJECT_NONE, nullptr, SystemError::kNone, 0, false},
      {"path one unit past the program's longest", false, false, Setup::kTooLong,
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, "", SystemError::kNone, 0, false},
      {"exchange file is a folder", false, false, Setup::kExchangeIsFolder, TOPTEN_ERROR_FILE,
       TOPTEN_SUBJECT_EXCHANGE_FILE, "", SystemError::kSome, 0, false},
      {"lock held, no wait", false, false, Setup::kLockHeld, TOPTEN_ERROR_BUSY,
       TOPTEN_SUBJECT_LOCK_FILE, ".lock", SystemError::kNone, 0, false},
      // The nearest neighbours: a missing file is an empty ranking, not a
      // failure; a file that can be read gives its ranking.
      {"missing file", false, false, Setup::kMissing, TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr,
       SystemError::kNone, 1, false},
      {"full ranking", false, false, Setup::kFullRanking, TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr,
       SystemError::kNone, 4, true},
  };
  const QueryForm forms[] = {QueryForm::kRead,          QueryForm::kReadTimed,
                             QueryForm::kReadUtf8,      QueryForm::kPlaceFor,
                             QueryForm::kPlaceForTimed, QueryForm::kPlaceForUtf8};
  for (const Row& row : rows) {
    for (QueryForm form : forms) {
      // The default limit would wait ten seconds for the held lock.
      if (row.setup == Setup::kLockHeld && !takes_a_limit(form)) continue;
      SCOPED_TRACE(std::string(row.what) + ", " + form_name(form));
      ScratchFolder folder;
      std::string path = folder / "r.txt";
      if (row.setup == Setup::kTooLong) {
        // With ".sys" and its NUL, one unit past the platform's limit.
        path = folder.path() + "/" + std::string(kPathLimit - 4 - folder.path().size() - 1, 'p');
        ASSERT_EQ(path_units(path.c_str()), kPathLimit - 4);
      }
      if (row.setup == Setup::kFullRanking) write_bytes(path, full_ranking());
      if (row.setup == Setup::kExchangeIsFolder) make_folder(path);
      Caller holder;
      if (row.setup == Setup::kLockHeld) {
        write_bytes(path, full_ranking());
        ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
        ASSERT_EQ(read_caller_line(holder), "held");
      }
      leave_stale_failure();

      topten_entry entries[TOPTEN_RANKING_SLOTS];
      memset(entries, 0xA5, sizeof entries);
      topten_entry untouched[TOPTEN_RANKING_SLOTS];
      memcpy(untouched, entries, sizeof entries);
      int place = kPlaceUnset;
      const topten_status status =
          query_by(form, row.null_path ? nullptr : path.c_str(), 0, row.no_output, entries, &place);
      EXPECT_EQ(status, row.status) << topten_status_text(status);
      expect_recorded({row.status, row.subject,
                       row.recorded_suffix ? path + row.recorded_suffix : std::string(),
                       row.error});
      const bool answered = status == TOPTEN_OK;
      if (!answered || !reads_entries(form)) {
        EXPECT_EQ(memcmp(entries, untouched, sizeof entries), 0) << "entries written";
      }
      if (!answered || reads_entries(form)) {
        EXPECT_EQ(place, kPlaceUnset);
      } else {
        EXPECT_EQ(place, row.place);
      }
      if (answered && reads_entries(form)) {
        for (int slot = 0; slot < TOPTEN_RANKING_SLOTS; ++slot) {
          const topten_entry& entry = entries[slot];
          EXPECT_EQ(entry.place, slot + 1);
          const std::string name =
              row.entries_of_the_file ? std::string(1, static_cast<char>('A' + slot)) : "";
          const std::string score = row.entries_of_the_file ? std::to_string(100 - 10 * slot) : "";
          EXPECT_EQ(std::string(entry.name), name);
          EXPECT_EQ(std::string(entry.score_text), score);
          EXPECT_EQ(entry.score, row.entries_of_the_file ? 100 - 10 * slot : 0);
          // Every byte past the texts is cleared, not left from before.
          EXPECT_EQ(entry.name[sizeof entry.name - 1], '\0');
          EXPECT_EQ(entry.score_text[sizeof entry.score_text - 1], '\0');
        }
      }
      // A query never writes the ranking, nor creates it.
      if (row.setup == Setup::kMissing) {
        EXPECT_FALSE(file_exists(path));
      }
      if (row.setup == Setup::kFullRanking) {
        EXPECT_EQ(read_bytes(path), full_ranking());
      }

      if (row.setup == Setup::kLockHeld) {
        // Once the lock is free, the same call answers: busy only while held.
        std::vector<Caller> holders{holder};
        release_callers(holders);
        finish_caller(holders[0]);
        EXPECT_EQ(query_by(form, path.c_str(), kPatientLimitMs, false, entries, &place), TOPTEN_OK);
        expect_recorded({TOPTEN_OK, TOPTEN_SUBJECT_NONE, "", SystemError::kNone});
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The name calls and the path beside the program: an output buffer of the
// caller's size, written only on success, and the outcome recorded, a
// success too.

TEST(ToptenHostPromises, NameAndPathCallsWriteOnlyWhatTheyPromise) {
  const char kMark = '#';
  constexpr int kChangedUnset = 7;
  enum class Call { kClean, kFromUtf8, kToUtf8, kBeside, kBesideUtf8 };
  struct Row {
    const char* what;
    Call call;
    const char* input;  // null for a null pointer
    bool no_out;
    size_t out_size;
    topten_status status;
    const char* made;  // with TOPTEN_OK
    int changed;       // topten_name_from_utf8's *changed; kChangedUnset when left alone
    topten_failure_subject subject;  // of the failure recorded; every call records its outcome
  };
  const Row rows[] = {
      {"clean: no name", Call::kClean, nullptr, false, 16, TOPTEN_ERROR_ARGUMENT, "", kChangedUnset,
       TOPTEN_SUBJECT_NAME},
      {"clean: no buffer", Call::kClean, "Ann", true, 16, TOPTEN_ERROR_ARGUMENT, "", kChangedUnset,
       TOPTEN_SUBJECT_NAME},
      {"clean: nothing left", Call::kClean, "", false, 16, TOPTEN_ERROR_NAME, "", kChangedUnset,
       TOPTEN_SUBJECT_NAME},
      {"clean: no room for the NUL", Call::kClean, "Ann", false, 3, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"clean: line ends as spaces", Call::kClean, "\r\n", false, 3, TOPTEN_OK, "  ", kChangedUnset,
       TOPTEN_SUBJECT_NAME},
      {"from UTF-8: no text", Call::kFromUtf8, nullptr, false, 16, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"from UTF-8: no buffer", Call::kFromUtf8, "Ann", true, 16, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"from UTF-8: not UTF-8", Call::kFromUtf8, "Ann\xC3", false, 16, TOPTEN_ERROR_NAME, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"from UTF-8: nothing left", Call::kFromUtf8, "\xCC\x81", false, 16, TOPTEN_ERROR_NAME, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"from UTF-8: no room for the NUL", Call::kFromUtf8, "Ann", false, 3, TOPTEN_ERROR_ARGUMENT,
       "", kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"from UTF-8: as typed", Call::kFromUtf8, "Ann", false, 4, TOPTEN_OK, "Ann", 0,
       TOPTEN_SUBJECT_NAME},
      {"from UTF-8: folded", Call::kFromUtf8, "Zo\xC3\xAB", false, 4, TOPTEN_OK, "Zoe", 1,
       TOPTEN_SUBJECT_NAME},
      {"to UTF-8: no name", Call::kToUtf8, nullptr, false, 16, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"to UTF-8: no buffer", Call::kToUtf8, "Ann", true, 16, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"to UTF-8: no room at all", Call::kToUtf8, "", false, 0, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"to UTF-8: room for the NUL only", Call::kToUtf8, "", false, 1, TOPTEN_OK, "", kChangedUnset,
       TOPTEN_SUBJECT_NAME},
      {"to UTF-8: one byte short", Call::kToUtf8, "\x89\xD4", false, 3, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"to UTF-8: exactly enough", Call::kToUtf8, "\x89\xD4", false, 4, TOPTEN_OK, "\xE8\x8A\xB1",
       kChangedUnset, TOPTEN_SUBJECT_NAME},
      {"beside: no file name", Call::kBeside, nullptr, false, 4096, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NONE},
      {"beside: no buffer", Call::kBeside, "topten", true, 4096, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NONE},
      {"beside: no room", Call::kBeside, "topten", false, 0, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NONE},
      {"beside, UTF-8: no file name", Call::kBesideUtf8, nullptr, false, 4096,
       TOPTEN_ERROR_ARGUMENT, "", kChangedUnset, TOPTEN_SUBJECT_NONE},
      {"beside, UTF-8: no buffer", Call::kBesideUtf8, "topten", true, 4096, TOPTEN_ERROR_ARGUMENT,
       "", kChangedUnset, TOPTEN_SUBJECT_NONE},
      {"beside, UTF-8: no room", Call::kBesideUtf8, "topten", false, 0, TOPTEN_ERROR_ARGUMENT, "",
       kChangedUnset, TOPTEN_SUBJECT_NONE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<char> buffer(row.out_size + 8, kMark);
    char* out = row.no_out ? nullptr : buffer.data();
    int changed = kChangedUnset;
    leave_stale_failure();
    topten_status status = TOPTEN_PENDING;
    switch (row.call) {
      case Call::kClean:
        status = topten_clean_name(row.input, out, row.out_size);
        break;
      case Call::kFromUtf8:
        status = topten_name_from_utf8(row.input, out, row.out_size, &changed);
        break;
      case Call::kToUtf8:
        status = topten_name_to_utf8(row.input, out, row.out_size);
        break;
      case Call::kBeside:
        status = topten_path_beside_program(row.input, out, row.out_size);
        break;
      case Call::kBesideUtf8:
        status = topten_path_beside_program_utf8(row.input, out, row.out_size);
        break;
    }
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(changed, row.changed);
    if (row.status == TOPTEN_OK) {
      const std::string made = row.made;
      EXPECT_EQ(std::string(buffer.data(), made.size() + 1),
                std::string(made.c_str(), made.size() + 1));
      // Nothing past the NUL.
      for (size_t i = made.size() + 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kMark) << i;
    } else {
      for (size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kMark) << i;
    }
    expect_recorded({row.status, row.status == TOPTEN_OK ? TOPTEN_SUBJECT_NONE : row.subject, "",
                     SystemError::kNone});
  }
}

// The calls outside the tables above record their own outcome too, from a
// failure left by another call: a failure of their own status, or OK.
// topten_failure_message and topten_failure_detail alone leave the record as
// it is, whatever they return: they tell it.
TEST(ToptenHostPromises, EveryOtherCallRecordsItsOwnOutcome) {
  ScratchFolder folder;
  const std::string topten = topten_program();
  const std::string ranking = folder / "r.txt";
  const std::string missing_program = folder / "no-such-topten";
  const std::string nowhere = folder / "missing/r.txt";
  struct Row {
    const char* what;
    std::function<topten_status()> call;
    topten_status status;
    topten_failure_subject subject;
  };
  const Row rows[] = {
      {"check: ready", [&] { return topten_check(topten.c_str(), ranking.c_str()); }, TOPTEN_OK,
       TOPTEN_SUBJECT_NONE},
      {"check, UTF-8: ready", [&] { return topten_check_utf8(topten.c_str(), ranking.c_str()); },
       TOPTEN_OK, TOPTEN_SUBJECT_NONE},
      {"check: no program", [&] { return topten_check(missing_program.c_str(), ranking.c_str()); },
       TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM},
      {"check, UTF-8: no folder",
       [&] { return topten_check_utf8(topten.c_str(), nowhere.c_str()); }, TOPTEN_ERROR_FILE,
       TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"check: no path", [&] { return topten_check(topten.c_str(), nullptr); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"poll: no entry",
       [] {
         int place = 0;
         return topten_enter_poll(nullptr, &place);
       },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"poll with its failure: no entry",
       [] {
         int place = 0;
         topten_failure failure;
         return topten_enter_poll_failure(nullptr, &place, &failure);
       },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A stale failure of another status: the name call's.
    char out[8];
    ASSERT_EQ(topten_clean_name("", out, sizeof out), TOPTEN_ERROR_NAME);
    ASSERT_EQ(last_failure().status, TOPTEN_ERROR_NAME);
    EXPECT_EQ(row.call(), row.status);
    const topten_failure failure = last_failure();
    EXPECT_EQ(failure.status, row.status);
    EXPECT_EQ(failure.subject, row.subject);
  }
  // The ranking path's refusal: its subject is the ranking path's own
  // business; its status is recorded.
  char out[8];
  ASSERT_EQ(topten_clean_name("", out, sizeof out), TOPTEN_ERROR_NAME);
  char path[4096];
  EXPECT_EQ(topten_ranking_path_utf8("a/b", "r.txt", path, sizeof path), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(last_failure().status, TOPTEN_ERROR_ARGUMENT);

  for (bool detail : {false, true}) {
    SCOPED_TRACE(detail ? "topten_failure_detail" : "topten_failure_message");
    leave_stale_failure();
    const topten_failure stale = last_failure();
    char text[4096];
    const auto tell = detail ? topten_failure_detail : topten_failure_message;
    EXPECT_EQ(tell(nullptr, text, sizeof text), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(tell(&stale, text, 0), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(tell(&stale, text, sizeof text), TOPTEN_OK);
    const topten_failure after = last_failure();
    EXPECT_EQ(memcmp(&after, &stale, sizeof after), 0);
  }
}

// Asked with no record to fill, topten_last_failure does nothing, and the
// last failure stays for the next question.
TEST(ToptenHostPromises, TheLastFailureTakesNoNullRecordAndStays) {
  leave_stale_failure();
  topten_last_failure(nullptr);
  expect_recorded({TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, "", SystemError::kNone});
}

// Every status has a text of its own, and a value outside the enumeration
// is told apart from all of them.
TEST(ToptenHostPromises, EveryStatusHasADistinctText) {
  const std::string unknown = topten_status_text(static_cast<topten_status>(TOPTEN_PENDING + 1));
  EXPECT_EQ(topten_status_text(static_cast<topten_status>(15)), unknown);
  std::vector<std::string> texts;
  for (int status = TOPTEN_OK; status <= TOPTEN_PENDING; ++status) {
    const std::string text = topten_status_text(static_cast<topten_status>(status));
    SCOPED_TRACE(text);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, unknown);
    for (const std::string& other : texts) EXPECT_NE(text, other);
    texts.push_back(text);
  }
}

}  // namespace
