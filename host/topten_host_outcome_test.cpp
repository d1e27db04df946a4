// Promises of an entry that only the whole of a run shows: a time limit kept
// at every stage (the lock, the program), an outcome judged from the whole
// exchange file, and a failure record with nothing left over from an
// earlier call.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fileio/fileio.h"
#include "host/host_platform.h"
#include "host/topten_host_test_support.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

constexpr int kPlaceUnset = 77;

topten_failure garbage_failure() {
  topten_failure failure;
  memset(&failure, 0xA5, sizeof failure);
  return failure;
}

topten_failure last_failure() {
  topten_failure failure = garbage_failure();
  topten_last_failure(&failure);
  return failure;
}

// Leaves a failure on record with a long path and a system error, so that
// a call that keeps any of it shows.
void leave_stale_failure(const ScratchFolder& folder) {
  const std::string path = folder / (std::string(100, 's') + "/ranking.txt");
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_ERROR_FILE);
  const topten_failure stale = last_failure();
  ASSERT_EQ(stale.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
  ASSERT_NE(stale.system_error, 0u);
  ASSERT_EQ(std::string(stale.path), path);
}

void expect_nothing_left_over(const topten_failure& failure) {
  EXPECT_EQ(failure.status, TOPTEN_OK);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_NONE);
  EXPECT_EQ(failure.system_error, 0u);
  // Not only an empty path: no byte of an earlier one stays behind it.
  EXPECT_EQ(std::string(failure.path, sizeof failure.path), std::string(sizeof failure.path, '\0'));
}

// An entry started without blocking, polled until it ends; *failure gets the
// entry's own record.
topten_status start_and_poll(const std::string& program, const std::string& path, const char* name,
                             int32_t score, unsigned limit_ms, int* place, topten_failure* failure,
                             bool utf8 = false) {
  topten_pending* pending = nullptr;
  const topten_status started =
      utf8 ? topten_enter_start_utf8(program.c_str(), path.c_str(), name, score, limit_ms, &pending)
           : topten_enter_start(program.c_str(), path.c_str(), name, score, limit_ms, &pending);
  if (started != TOPTEN_OK) return started;
  topten_status status;
  while ((status = topten_enter_poll_failure(pending, place, failure)) == TOPTEN_PENDING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

// ---------------------------------------------------------------------------
// A time limit kept at every stage.

// How late past its limit an entry may return: the program's ending and
// the wait for it, on a loaded machine. Under Wine every process call is a
// round trip to its server, in an emulated machine at that. Far below the
// default limit, so a limit lost at any stage shows.
int64_t time_limit_margin_ms() { return game_loop_calls_are_timed() ? 2000 : 5000; }

struct EntryForm {
  const char* what;
  std::function<topten_status(const std::string& program, const std::string& path,
                              unsigned limit_ms, int* place)>
      enter;
};

std::vector<EntryForm> entry_forms() {
  return {
      {"topten_enter_timed",
       [](const std::string& program, const std::string& path, unsigned limit_ms, int* place) {
         return topten_enter_timed(program.c_str(), path.c_str(), "Ann", 5, limit_ms, place);
       }},
      {"topten_enter_utf8",
       [](const std::string& program, const std::string& path, unsigned limit_ms, int* place) {
         return topten_enter_utf8(program.c_str(), path.c_str(), "Ann", 5, limit_ms, place);
       }},
      {"topten_enter_start",
       [](const std::string& program, const std::string& path, unsigned limit_ms, int* place) {
         topten_failure failure;
         return start_and_poll(program, path, "Ann", 5, limit_ms, place, &failure);
       }},
  };
}

int64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// What an entry ended at its limit leaves: the old ranking for the next
// read, no place, the lock free.
void expect_ended_at_the_limit(topten_status status, int place, const std::string& path,
                               const std::string& program) {
  EXPECT_EQ(status, TOPTEN_ERROR_TIME_LIMIT);
  EXPECT_EQ(place, kPlaceUnset);
  const topten_failure failure = last_failure();
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_EQ(std::string(failure.path), program);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_timed(path.c_str(), 0, entries), TOPTEN_OK) << "the lock is still held";
  EXPECT_STREQ(entries[0].name, "Old");
  EXPECT_STREQ(entries[1].name, "");
}

TEST(ToptenHostTimeLimit, AProgramThatNeverEndsIsEndedAtAShortLimit) {
  const std::string sleeps = program_beside_this_one("stand_in_sleeps");
  const unsigned limit_ms = 300;
  for (const EntryForm& form : entry_forms()) {
    SCOPED_TRACE(form.what);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, ranking_line(1, "Old", "9") + empty_slots_from(2));
    int place = kPlaceUnset;
    const auto start = std::chrono::steady_clock::now();
    const topten_status status = form.enter(sleeps, path, limit_ms, &place);
    const int64_t took = elapsed_ms(start);
    EXPECT_LE(took, limit_ms + time_limit_margin_ms());
    expect_ended_at_the_limit(status, place, path, sleeps);
  }
}

// The limit counts from the call: what the wait for the lock took is not
// given again to the program.
TEST(ToptenHostTimeLimit, TheWaitForTheLockIsPartOfTheLimit) {
  const std::string sleeps = program_beside_this_one("stand_in_sleeps");
  // The lock is held for longer than the margin, so that a limit that
  // started again once the lock was had would end the entry past it.
  const int64_t held_ms = time_limit_margin_ms() + 1000;
  const unsigned limit_ms = static_cast<unsigned>(held_ms + 1000);
  for (const EntryForm& form : entry_forms()) {
    SCOPED_TRACE(form.what);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, ranking_line(1, "Old", "9") + empty_slots_from(2));
    LockHandle lock = kNoLock;
    ASSERT_EQ(take_lock((path + ".lock").c_str(), path.c_str(), true,
                        monotonic_ms() + kPatientLimitMs, &lock),
              LockOutcome::kHeld);
    const auto start = std::chrono::steady_clock::now();
    std::thread holder([&] {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(held_ms));
      release_lock(lock);
    });
    int place = kPlaceUnset;
    const topten_status status = form.enter(sleeps, path, limit_ms, &place);
    const int64_t took = elapsed_ms(start);
    holder.join();
    EXPECT_GE(took, held_ms - 2) << "the entry did not wait for the lock";
    EXPECT_LE(took, limit_ms + time_limit_margin_ms());
    expect_ended_at_the_limit(status, place, path, sleeps);
  }
}

// A lock never released: the entry gives up at its limit and writes nothing.
TEST(ToptenHostTimeLimit, ALockHeldForeverEndsTheEntryAtItsLimit) {
  const std::string sleeps = program_beside_this_one("stand_in_sleeps");
  const unsigned limit_ms = 300;
  for (const EntryForm& form : entry_forms()) {
    SCOPED_TRACE(form.what);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    const std::string old = ranking_line(1, "Old", "9") + empty_slots_from(2);
    write_bytes(path, old);
    write_bytes(path + ".sys", "3");
    LockHandle lock = kNoLock;
    ASSERT_EQ(take_lock((path + ".lock").c_str(), path.c_str(), true,
                        monotonic_ms() + kPatientLimitMs, &lock),
              LockOutcome::kHeld);
    int place = kPlaceUnset;
    const auto start = std::chrono::steady_clock::now();
    const topten_status status = form.enter(sleeps, path, limit_ms, &place);
    const int64_t took = elapsed_ms(start);
    release_lock(lock);
    // The library's clock counts whole milliseconds.
    EXPECT_GE(took, int64_t{limit_ms} - 2);
    EXPECT_LE(took, limit_ms + time_limit_margin_ms());
    EXPECT_EQ(status, TOPTEN_ERROR_BUSY);
    EXPECT_EQ(place, kPlaceUnset);
    EXPECT_EQ(read_bytes(path), old);
    EXPECT_EQ(read_bytes(path + ".sys"), "3");
  }
}

// ---------------------------------------------------------------------------
// An outcome judged from the whole exchange file.

// A program that ends without a place and leaves the exchange file empty,
// or cut short of the ranking the library expects of the request, is never
// said to have entered the result; only the whole ranking is.
TEST(ToptenHostOutcome, AnExchangeFileCutShortIsNeverTakenForTheEntry) {
  std::string entered;  // full_ranking() with Old 95 at place 2
  for (int i = 0; i < 10; ++i) {
    if (i == 1) entered += ranking_line(2, "Old", "95");
    if (i == 9) break;
    entered += ranking_line(i + (i >= 1 ? 2 : 1), std::string(1, static_cast<char>('A' + i)),
                            std::to_string(100 - 10 * i));
  }
  const size_t last_line = ranking_line(10, "I", "20").size();
  const size_t whole = entered.size();
  struct Case {
    const char* what;
    const char* program;
    size_t keep;  // bytes of the program's ranking it leaves
    topten_status status;
    int place;
  };
  const Case cases[] = {
      {"the whole ranking", "stand_in_enters_cut", whole, TOPTEN_OK, 2},
      {"without the last LF", "stand_in_enters_cut", whole - 1, TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
      {"without the last line end", "stand_in_enters_cut", whole - 2, TOPTEN_ENTERED_PLACE_UNKNOWN,
       0},
      {"nine lines", "stand_in_enters_cut", whole - last_line, TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
      {"one line", "stand_in_enters_cut", ranking_line(1, "A", "100").size(),
       TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
      {"half a line", "stand_in_enters_cut", 3, TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
      {"nothing", "stand_in_enters_cut", 0, TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
      {"emptied without a run", "stand_in_empties", 0, TOPTEN_ENTERED_PLACE_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    for (bool blocking : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (blocking ? ", blocking" : ", polled"));
      ScratchFolder folder;
      const std::string path = folder / "ranking.txt";
      write_bytes(path, full_ranking());
      write_bytes(path + ".sys", "3");  // a stale place from an earlier run
      write_bytes(path + ".keep", std::to_string(c.keep));
      const std::string program = program_beside_this_one(c.program);
      int place = kPlaceUnset;
      topten_failure failure = garbage_failure();
      const topten_status status =
          blocking ? topten_enter_timed(program.c_str(), path.c_str(), "Old", 95, kPatientLimitMs,
                                        &place)
                   : start_and_poll(program, path, "Old", 95, kPatientLimitMs, &place, &failure);
      if (blocking) failure = last_failure();
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(failure.status, c.status);
      if (c.status == TOPTEN_OK) {
        EXPECT_EQ(place, c.place);
        EXPECT_EQ(read_bytes(path), entered);
        continue;
      }
      EXPECT_EQ(place, kPlaceUnset);
      EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
      EXPECT_EQ(std::string(failure.path), path);
      EXPECT_EQ(failure.system_error, 0u);
      const std::string left = read_bytes(path);
      EXPECT_EQ(left, entered.substr(0, c.keep)) << "the stand-in did not do its part";
    }
  }
}

// ---------------------------------------------------------------------------
// A failure record with nothing left over.

// After a success the last failure holds no subject, no error and no path,
// whatever the calls before it left, for every call that records one.
TEST(ToptenHostRecords, ASuccessLeavesNothingOfAnEarlierFailure) {
  const std::string topten = topten_program();
  struct Case {
    const char* what;
    std::function<topten_status(const std::string& path)> call;
  };
  const Case cases[] = {
      {"topten_enter_timed",
       [&](const std::string& path) {
         int place = -1;
         return topten_enter_timed(topten.c_str(), path.c_str(), "Ann", 5, kPatientLimitMs, &place);
       }},
      {"topten_enter_utf8",
       [&](const std::string& path) {
         int place = -1;
         return topten_enter_utf8(topten.c_str(), path.c_str(), "Ann", 5, kPatientLimitMs, &place);
       }},
      {"topten_enter_start and poll",
       [&](const std::string& path) {
         int place = -1;
         topten_failure failure = garbage_failure();
         topten_status status =
             start_and_poll(topten, path, "Ann", 5, kPatientLimitMs, &place, &failure);
         expect_nothing_left_over(failure);
         return status;
       }},
      {"topten_enter_start_utf8 and poll",
       [&](const std::string& path) {
         int place = -1;
         topten_failure failure = garbage_failure();
         topten_status status =
             start_and_poll(topten, path, "Ann", 5, kPatientLimitMs, &place, &failure, true);
         expect_nothing_left_over(failure);
         return status;
       }},
      {"topten_read_timed",
       [](const std::string& path) {
         topten_entry entries[TOPTEN_RANKING_SLOTS];
         return topten_read_timed(path.c_str(), kPatientLimitMs, entries);
       }},
      {"topten_read_utf8",
       [](const std::string& path) {
         topten_entry entries[TOPTEN_RANKING_SLOTS];
         return topten_read_utf8(path.c_str(), kPatientLimitMs, entries);
       }},
      {"topten_place_for_timed",
       [](const std::string& path) {
         int place = -1;
         return topten_place_for_timed(path.c_str(), 5, kPatientLimitMs, &place);
       }},
      {"topten_place_for_utf8",
       [](const std::string& path) {
         int place = -1;
         return topten_place_for_utf8(path.c_str(), 5, kPatientLimitMs, &place);
       }},
      {"topten_check",
       [&](const std::string& path) { return topten_check(topten.c_str(), path.c_str()); }},
      {"topten_check_utf8",
       [&](const std::string& path) { return topten_check_utf8(topten.c_str(), path.c_str()); }},
      {"topten_path_beside_program",
       [](const std::string&) {
         char out[4096];
         return topten_path_beside_program("topten", out, sizeof out);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, ranking_line(1, "Old", "9") + empty_slots_from(2));
    leave_stale_failure(folder);
    ASSERT_EQ(c.call(path), TOPTEN_OK);
    expect_nothing_left_over(last_failure());
  }
}

// A refused null argument names no file and no system error, whatever the
// call before it left.
TEST(ToptenHostRecords, ARefusedNullArgumentLeavesNothingOfAnEarlierFailure) {
  const std::string topten = topten_program();
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const char* program = topten.c_str();
  const char* exchange = path.c_str();
  struct Case {
    const char* what;
    std::function<topten_status()> call;
  };
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  int place = kPlaceUnset;
  topten_pending* pending = nullptr;
  const Case cases[] = {
      {"topten_check without a program", [&] { return topten_check(nullptr, exchange); }},
      {"topten_check without a path", [&] { return topten_check(program, nullptr); }},
      {"topten_check_utf8 without a program", [&] { return topten_check_utf8(nullptr, exchange); }},
      {"topten_check_utf8 without a path", [&] { return topten_check_utf8(program, nullptr); }},
      {"topten_read_timed without a path",
       [&] { return topten_read_timed(nullptr, kPatientLimitMs, entries); }},
      {"topten_read_utf8 without entries",
       [&] { return topten_read_utf8(exchange, kPatientLimitMs, nullptr); }},
      {"topten_place_for_timed without a path",
       [&] { return topten_place_for_timed(nullptr, 5, kPatientLimitMs, &place); }},
      {"topten_place_for_utf8 without a place",
       [&] { return topten_place_for_utf8(exchange, 5, kPatientLimitMs, nullptr); }},
      {"topten_enter_timed without a program",
       [&] { return topten_enter_timed(nullptr, exchange, "Ann", 5, kPatientLimitMs, &place); }},
      {"topten_enter_utf8 without a place",
       [&] { return topten_enter_utf8(program, exchange, "Ann", 5, kPatientLimitMs, nullptr); }},
      {"topten_enter_start without a name",
       [&] {
         return topten_enter_start(program, exchange, nullptr, 5, kPatientLimitMs, &pending);
       }},
      {"topten_enter_start_utf8 without a pending entry",
       [&] {
         return topten_enter_start_utf8(program, exchange, "Ann", 5, kPatientLimitMs, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    leave_stale_failure(folder);
    ASSERT_EQ(c.call(), TOPTEN_ERROR_ARGUMENT);
    const topten_failure failure = last_failure();
    EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_NONE);
    EXPECT_EQ(failure.system_error, 0u);
    EXPECT_EQ(std::string(failure.path, sizeof failure.path),
              std::string(sizeof failure.path, '\0'));
  }
  EXPECT_EQ(place, kPlaceUnset);
  EXPECT_EQ(pending, nullptr);
  // A poll without an entry gives its refusal in the record it was handed.
  for (bool with_place : {false, true}) {
    SCOPED_TRACE(with_place ? "no entry" : "no entry and no place");
    leave_stale_failure(folder);
    topten_failure failure = garbage_failure();
    EXPECT_EQ(topten_enter_poll_failure(nullptr, with_place ? &place : nullptr, &failure),
              TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_NONE);
    EXPECT_EQ(failure.system_error, 0u);
    EXPECT_EQ(std::string(failure.path, sizeof failure.path),
              std::string(sizeof failure.path, '\0'));
  }
  EXPECT_EQ(place, kPlaceUnset);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// A check that fails records the path it fails on as the game gave it, in
// either form of the call.
TEST(ToptenHostRecords, AFailedCheckRecordsThePathAsGiven) {
  const std::string topten = topten_program();
  ScratchFolder folder;
  const std::string missing_folder = folder / "no-such-folder/ranking.txt";
  const std::string missing_program = folder / "no-such-program";
  const std::string too_long = folder.path() + "/" + std::string(kPathLimit, 'p');
  struct Case {
    const char* what;
    std::string program;
    std::string path;
    topten_status status;
    topten_failure_subject subject;
    std::string recorded;
  };
  const Case cases[] = {
      {"a missing folder", topten, missing_folder, TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE,
       missing_folder},
      {"a path too long", topten, too_long, TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE,
       too_long.substr(0, TOPTEN_FAILURE_PATH_SIZE - 1)},
      {"a missing program", missing_program, folder / "ranking.txt", TOPTEN_ERROR_NOT_STARTED,
       TOPTEN_SUBJECT_PROGRAM, missing_program},
  };
  for (const Case& c : cases) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", utf8" : ", ansi"));
      leave_stale_failure(folder);
      const topten_status status = utf8 ? topten_check_utf8(c.program.c_str(), c.path.c_str())
                                        : topten_check(c.program.c_str(), c.path.c_str());
      EXPECT_EQ(status, c.status);
      const topten_failure failure = last_failure();
      EXPECT_EQ(failure.status, c.status);
      EXPECT_EQ(failure.subject, c.subject);
      const size_t length = strnlen(failure.path, sizeof failure.path);
      ASSERT_LT(length, sizeof failure.path);
      EXPECT_EQ(std::string(failure.path, length), c.recorded);
    }
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// Every refusal of the non-blocking start records the exchange path as the
// game gave it (cut to the record's room), and leaves *pending alone.
TEST(ToptenHostRecords, EveryRefusedStartRecordsThePathAsGiven) {
  const std::string topten = topten_program();
  ScratchFolder folder;
  const std::string prefix = folder.path() + "/";
  // Just too long: the rank file's path would not fit by one unit.
  const std::string just_too_long = prefix + std::string(kPathLimit - 4 - prefix.size(), 'p');
  const std::string far_too_long = prefix + std::string(6000, 'q');
  ASSERT_FALSE(path_units(just_too_long.c_str()) + 5 <= kPathLimit);
  struct Case {
    const char* what;
    std::string path;
    std::string recorded;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"just too long", just_too_long, just_too_long.substr(0, TOPTEN_FAILURE_PATH_SIZE - 1)},
      {"far too long", far_too_long, far_too_long.substr(0, TOPTEN_FAILURE_PATH_SIZE - 1)},
  };
  for (const Case& c : cases) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", utf8" : ", ansi"));
      leave_stale_failure(folder);
      char mark;
      topten_pending* pending = reinterpret_cast<topten_pending*>(&mark);
      const topten_status status =
          utf8 ? topten_enter_start_utf8(topten.c_str(), c.path.c_str(), "Ann", 5, kPatientLimitMs,
                                         &pending)
               : topten_enter_start(topten.c_str(), c.path.c_str(), "Ann", 5, kPatientLimitMs,
                                    &pending);
      EXPECT_EQ(status, TOPTEN_ERROR_ARGUMENT);
      EXPECT_EQ(pending, reinterpret_cast<topten_pending*>(&mark));
      const topten_failure failure = last_failure();
      EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
      EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
      EXPECT_EQ(failure.system_error, 0u);
      const size_t length = strnlen(failure.path, sizeof failure.path);
      ASSERT_LT(length, sizeof failure.path);
      EXPECT_EQ(std::string(failure.path, length), c.recorded);
      // Nothing of the stale record's path stays behind the new one.
      EXPECT_EQ(std::string(failure.path + length, sizeof failure.path - length),
                std::string(sizeof failure.path - length, '\0'));
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
  }
}

}  // namespace
