// Overlapping calls on one ranking, from threads of this process and from
// separate processes: none may be lost or garbled, and every reported place
// must fit some serial order of the calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/caller.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

struct Call {
  std::string name;
  int32_t score;
  topten_status status = TOPTEN_ERROR_ARGUMENT;
  int place = -1;
};

// Distinct positive scores in a scattered order.
int32_t score_for(int index) { return 1 + (index * 7919) % 10007; }

// The place `score` wins in a ranking that holds `scores` (all distinct and
// positive, so empty slots never come first).
int place_in(const std::vector<int32_t>& scores, int32_t score) {
  int above = 0;
  for (int32_t s : scores) above += s > score;
  return above < 10 ? above + 1 : 0;
}

std::vector<int32_t> with(std::vector<int32_t> scores, int32_t score) {
  scores.push_back(score);
  std::sort(scores.rbegin(), scores.rend());
  if (scores.size() > 10) scores.resize(10);
  return scores;
}

// True when some order of `calls`, entered one after another into a ranking
// holding `before`, gives every call the place it reported.
bool fits_a_serial_order(const std::vector<int32_t>& before, const std::vector<Call>& calls) {
  const size_t count = calls.size();
  // The ranking after any set of the calls is the same whatever their order.
  std::vector<std::vector<int32_t>> ranking(size_t{1} << count);
  std::vector<char> reachable(ranking.size(), 0);
  ranking[0] = before;
  reachable[0] = 1;
  for (size_t mask = 1; mask < ranking.size(); ++mask) {
    for (size_t last = 0; last < count; ++last) {
      const size_t bit = size_t{1} << last;
      if (!(mask & bit)) continue;
      const size_t earlier = mask & ~bit;
      if (ranking[mask].empty()) ranking[mask] = with(ranking[earlier], calls[last].score);
      if (reachable[earlier] &&
          place_in(ranking[earlier], calls[last].score) == calls[last].place) {
        reachable[mask] = 1;
      }
    }
  }
  return reachable.back() != 0;
}

// The file the ranking must end as: the ten best of everything entered.
std::string ranking_of(const std::vector<Call>& all) {
  std::vector<const Call*> best;
  for (const Call& call : all) best.push_back(&call);
  std::sort(best.begin(), best.end(),
            [](const Call* a, const Call* b) { return a->score > b->score; });
  std::string text;
  for (int place = 1; place <= 10; ++place) {
    size_t i = static_cast<size_t>(place - 1);
    text += i < best.size() ? ranking_line(place, best[i]->name, std::to_string(best[i]->score))
                            : ranking_line(place, "", "");
  }
  return text;
}

// Runs `rounds` rounds of `callers` overlapping entries through `enter_all`,
// which must start its calls together, and checks every round.
void check_overlapping_entries(
    int callers, int rounds,
    const std::function<void(std::vector<Call>&, const std::string&)>& enter_all) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  std::vector<Call> all;
  std::vector<int32_t> before;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Call> calls(static_cast<size_t>(callers));
    for (int i = 0; i < callers; ++i) {
      calls[i].name = "r" + std::to_string(round) + "c" + std::to_string(i);
      calls[i].score = score_for(round * callers + i);
    }
    enter_all(calls, path);
    for (const Call& call : calls) {
      EXPECT_EQ(call.status, TOPTEN_OK) << call.name << ": " << topten_status_text(call.status);
    }
    EXPECT_TRUE(fits_a_serial_order(before, calls)) << "round " << round;
    for (const Call& call : calls) {
      all.push_back(call);
      before = with(before, call.score);
    }
    ASSERT_EQ(read_bytes(path), ranking_of(all)) << "round " << round;
  }
}

// Threads of this process, released together.
void enter_from_threads(std::vector<Call>& calls, const std::string& path) {
  const std::string program = topten_program();
  std::mutex mutex;
  std::condition_variable opened;
  bool go = false;
  std::vector<std::thread> threads;
  for (Call& call : calls) {
    threads.emplace_back([&, call_ptr = &call] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return go; });
      }
      call_ptr->status = topten_enter_timed(program.c_str(), path.c_str(), call_ptr->name.c_str(),
                                            call_ptr->score, kPatientLimitMs, &call_ptr->place);
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  opened.notify_all();
  for (std::thread& thread : threads) thread.join();
}

// Separate processes, all waiting on their standard input until released.
void enter_from_processes(std::vector<Call>& calls, const std::string& path) {
  const std::string caller_program = program_beside_this_one("host_caller");
  std::vector<Caller> callers(calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    ASSERT_TRUE(start_caller(
        caller_program,
        {"enter", topten_program(), path, calls[i].name, std::to_string(calls[i].score)},
        &callers[i]));
  }
  release_callers(callers);
  for (size_t i = 0; i < calls.size(); ++i) {
    int status = -1;
    int place = -1;
    std::string output = finish_caller(callers[i]);
    ASSERT_EQ(sscanf(output.c_str(), "%d %d", &status, &place), 2) << output;
    calls[i].status = static_cast<topten_status>(status);
    calls[i].place = place;
  }
}

TEST(ToptenHostOverlap, ThreadsOfOneProcessLoseNothing) {
  for (int callers : overlapping_callers()) {
    SCOPED_TRACE(std::to_string(callers) + " threads");
    check_overlapping_entries(callers, 3, enter_from_threads);
  }
}

TEST(ToptenHostOverlap, ProcessesLoseNothing) {
  for (int callers : overlapping_callers()) {
    SCOPED_TRACE(std::to_string(callers) + " processes");
    check_overlapping_entries(callers, 3, enter_from_processes);
  }
}

TEST(ToptenHostOverlap, ACrashedHolderNeverBlocksTheNextCall) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  kill_caller(holder);
  int place = -1;
  ASSERT_EQ(
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 5, kPatientLimitMs, &place),
      TOPTEN_OK);
  EXPECT_EQ(place, 1);
}

TEST(ToptenHostOverlap, AHolderPastTheLimitMakesTheCallBusyAndNothingIsWritten) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::string old_ranking = ranking_line(1, "Old", "7") + empty_slots_from(2);
  write_bytes(path, old_ranking);
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  int place = -1;
  EXPECT_EQ(topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 5, 300, &place),
            TOPTEN_ERROR_BUSY);
  EXPECT_EQ(place, -1);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_LOCK_FILE);
  EXPECT_EQ(std::string(failure.path), path + ".lock");
  EXPECT_EQ(failure.system_error, 0u);
  EXPECT_EQ(read_bytes(path), old_ranking);
  EXPECT_FALSE(file_exists(path + ".sys"));
  // Released by its owner, the lock is free for the next call.
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  ASSERT_EQ(
      topten_enter_timed(topten_program().c_str(), path.c_str(), "Ann", 5, kPatientLimitMs, &place),
      TOPTEN_OK);
  EXPECT_EQ(place, 2);
}

// Readers wait the default time limit for an entry that holds the lock, then
// give up without touching what they were given to fill. The two readers wait
// together, so the test waits that limit once.
TEST(ToptenHostOverlap, ReadersPastTheLimitAreBusy) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_line(1, "Old", "7") + empty_slots_from(2));
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  struct Reader {
    topten_status status = TOPTEN_OK;
    topten_failure failure = {};
  };
  Reader reading, asking;
  topten_entry entries[TOPTEN_RANKING_SLOTS] = {};
  entries[0].place = -7;
  int place = -7;
  std::thread read_thread([&] {
    reading.status = topten_read(path.c_str(), entries);
    topten_last_failure(&reading.failure);
  });
  std::thread ask_thread([&] {
    asking.status = topten_place_for(path.c_str(), 5, &place);
    topten_last_failure(&asking.failure);
  });
  read_thread.join();
  ask_thread.join();
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  for (const Reader* reader : {&reading, &asking}) {
    EXPECT_EQ(reader->status, TOPTEN_ERROR_BUSY);
    EXPECT_EQ(reader->failure.status, TOPTEN_ERROR_BUSY);
    EXPECT_EQ(reader->failure.subject, TOPTEN_SUBJECT_LOCK_FILE);
    EXPECT_EQ(std::string(reader->failure.path), path + ".lock");
    EXPECT_EQ(reader->failure.system_error, 0u);
  }
  EXPECT_EQ(entries[0].place, -7);
  EXPECT_EQ(place, -7);
}

// A game loop polls its own entry and asks both queries with no time limit
// every frame while another process holds the ranking: the queries say
// busy at once and leave what they were given untouched, and the entry goes
// on as soon as the lock is free. A busy query takes no longer than the
// same query on a free ranking, which has more to do and nothing to wait
// for. Where calls are timed natively, the typical call takes well under a
// millisecond and the slowest stays far below any real wait for the lock (a
// machine this loaded may still pause a thread now and then); the benchmark
// game_loop_bench reports the slowest call.
TEST(ToptenHostGameLoop, QueriesWithNoTimeLimitNeverWaitForAnotherProcess) {
  using Clock = std::chrono::steady_clock;
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_line(1, "Old", "7") + empty_slots_from(2));
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");

  std::vector<double> times_ms;  // every call of the loop
  std::vector<double> busy_ms;   // the queries while the holder held the lock
  auto timed = [&](auto call) {
    const auto start = Clock::now();
    const topten_status status = call();
    times_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return status;
  };
  topten_pending* pending = nullptr;
  ASSERT_EQ(timed([&] {
              return topten_enter_start(topten_program().c_str(), path.c_str(), "Ann", 5, 60000,
                                        &pending);
            }),
            TOPTEN_OK);
  int entered = -1;
  topten_entry entries[TOPTEN_RANKING_SLOTS] = {};
  entries[0].place = -7;
  int place = -7;
  for (int frame = 0; frame < 50; ++frame) {
    EXPECT_EQ(timed([&] { return topten_enter_poll(pending, &entered); }), TOPTEN_PENDING);
    EXPECT_EQ(timed([&] { return topten_read_timed(path.c_str(), 0, entries); }),
              TOPTEN_ERROR_BUSY);
    busy_ms.push_back(times_ms.back());
    EXPECT_EQ(timed([&] { return topten_place_for_timed(path.c_str(), 6, 0, &place); }),
              TOPTEN_ERROR_BUSY);
    busy_ms.push_back(times_ms.back());
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_LOCK_FILE);
    EXPECT_EQ(std::string(failure.path), path + ".lock");
  }
  EXPECT_EQ(entries[0].place, -7);
  EXPECT_EQ(place, -7);
  EXPECT_EQ(entered, -1);

  // Released, the lock goes to the game's own entry; frames go on, each
  // query answered or busy at once, until the entry ends.
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  topten_status status;
  const auto released = Clock::now();
  while ((status = timed([&] { return topten_enter_poll(pending, &entered); })) == TOPTEN_PENDING) {
    ASSERT_LT(Clock::now() - released, std::chrono::seconds(60));
    const topten_status read = timed([&] { return topten_read_timed(path.c_str(), 0, entries); });
    EXPECT_TRUE(read == TOPTEN_OK || read == TOPTEN_ERROR_BUSY) << read;
    const topten_status asked =
        timed([&] { return topten_place_for_timed(path.c_str(), 6, 0, &place); });
    EXPECT_TRUE(asked == TOPTEN_OK || asked == TOPTEN_ERROR_BUSY) << asked;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(entered, 2);
  const std::string ranking =
      ranking_line(1, "Old", "7") + ranking_line(2, "Ann", "5") + empty_slots_from(3);
  EXPECT_EQ(read_bytes(path), ranking);

  // Free, the same calls answer at once.
  std::vector<double> free_ms;
  for (int frame = 0; frame < 50; ++frame) {
    ASSERT_EQ(timed([&] { return topten_read_timed(path.c_str(), 0, entries); }), TOPTEN_OK);
    free_ms.push_back(times_ms.back());
    ASSERT_EQ(timed([&] { return topten_place_for_timed(path.c_str(), 6, 0, &place); }), TOPTEN_OK);
    free_ms.push_back(times_ms.back());
  }
  EXPECT_EQ(entries[0].place, 1);
  EXPECT_STREQ(entries[1].name, "Ann");
  EXPECT_EQ(entries[1].score, 5);
  EXPECT_EQ(place, 2);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_OK);
  EXPECT_EQ(read_bytes(path), ranking);

  auto median = [](std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  EXPECT_LE(median(busy_ms), 2 * median(free_ms) + 0.1) << "busy and free queries, ms";
  if (game_loop_calls_are_timed()) {
    EXPECT_LT(median(busy_ms), 1.0) << "busy query, ms";
    EXPECT_LT(median(times_ms), 1.0) << "any call, ms";
    EXPECT_LT(*std::max_element(times_ms.begin(), times_ms.end()), 1000.0) << "slowest call, ms";
  }
}

// A time limit between none and the default: busy once it has passed.
TEST(ToptenHostGameLoop, QueriesWaitTheirOwnTimeLimit) {
  using Clock = std::chrono::steady_clock;
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_line(1, "Old", "7") + empty_slots_from(2));
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  topten_entry entries[TOPTEN_RANKING_SLOTS] = {};
  int place = -7;
  const auto start = Clock::now();
  EXPECT_EQ(topten_read_timed(path.c_str(), 200, entries), TOPTEN_ERROR_BUSY);
  EXPECT_EQ(topten_place_for_timed(path.c_str(), 6, 200, &place), TOPTEN_ERROR_BUSY);
  // Two waits of 200 ms, less the Windows clock's steps of up to 16 ms.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(360));
  EXPECT_EQ(place, -7);
  // A reader waiting within its limit gets the ranking once the holder ends.
  topten_status late = TOPTEN_ERROR_ARGUMENT;
  std::thread reader([&] { late = topten_place_for_timed(path.c_str(), 6, 60000, &place); });
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  reader.join();
  EXPECT_EQ(late, TOPTEN_OK);
  EXPECT_EQ(place, 2);
}

// The UTF-8 queries are the same queries: told not to wait, they answer at
// once while an entry holds the lock.
TEST(ToptenHostOverlap, TheUtf8QueriesThatMayNotWaitAreBusyAtOnce) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, ranking_line(1, "Old", "7") + empty_slots_from(2));
  Caller holder;
  ASSERT_TRUE(start_caller(program_beside_this_one("host_caller"), {"hold", path}, &holder));
  ASSERT_EQ(read_caller_line(holder), "held");
  topten_entry entries[TOPTEN_RANKING_SLOTS] = {};
  entries[0].place = -7;
  int place = -7;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_ERROR_BUSY);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_LOCK_FILE);
  EXPECT_EQ(std::string(failure.path), path + ".lock");
  EXPECT_EQ(topten_place_for_utf8(path.c_str(), 5, 0, &place), TOPTEN_ERROR_BUSY);
  // Far within the default limit, which a query that waited would use up.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(TOPTEN_DEFAULT_TIME_LIMIT_MS / 2));
  EXPECT_EQ(entries[0].place, -7);
  EXPECT_EQ(place, -7);
  std::vector<Caller> holders{holder};
  release_callers(holders);
  finish_caller(holders[0]);
  ASSERT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_OK);
  EXPECT_STREQ(entries[0].name, "Old");
  ASSERT_EQ(topten_place_for_utf8(path.c_str(), 5, 0, &place), TOPTEN_OK);
  EXPECT_EQ(place, 2);
}

}  // namespace

namespace {

// The game dies while its program runs: the program holds the entry's lock
// until it ends (natively through the lock's descriptor it inherited; on
// Windows the next entry waits for the program the lock file names). While
// it runs, the next entry cannot start (TOPTEN_ERROR_BUSY at its limit,
// nothing written); once it has ended, the next entry goes on top of what it
// wrote, and neither result is lost.
TEST(ToptenHostOverlap, TheLockLastsWhileTheProgramOfADeadGameRuns) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  Caller game;
  ASSERT_TRUE(start_caller(
      program_beside_this_one("host_caller"),
      {"enter", program_beside_this_one("stand_in_waits_enters"), path, "Zed", "7"}, &game));
  std::vector<Caller> games = {game};
  release_callers(games);
  // The program has started once it says so; a guard, not a judge, bounds
  // the wait.
  for (int waited = 0; waited < 120000 && !file_exists(path + ".started"); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(file_exists(path + ".started"));
  kill_caller(games[0]);
  const std::string request = read_bytes(path);

  int place = -1;
  EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 8, 300, &place),
            TOPTEN_ERROR_BUSY);
  EXPECT_EQ(read_bytes(path), request);

  write_bytes(path + ".go", "");
  ASSERT_EQ(
      topten_enter_utf8(topten_program().c_str(), path.c_str(), "Ann", 8, kPatientLimitMs, &place),
      TOPTEN_OK);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(read_bytes(path),
            ranking_line(1, "Ann", "8") + ranking_line(2, "Zed", "7") + empty_slots_from(3));
}

}  // namespace
