// The host library driving the real program, as a game does.
#include "topten_host.h"

#include <errno.h>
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

std::string topten_program() { return program_beside_this_one("topten"); }

void expect_system_text_cut_between_characters(uint32_t error, const std::string& whole) {
  ASSERT_GE(static_cast<unsigned char>(whole[0]), 0x80) << whole;
  for (size_t size = 1; size <= whole.size() + 1; ++size) {
    SCOPED_TRACE(size);
    char cut[512];
    system_error_text(error, cut, size);
    const std::string got = cut;
    ASSERT_LT(got.size(), size);
    EXPECT_EQ(got, whole.substr(0, got.size()));
    if (got.size() < whole.size()) {
      EXPECT_NE(static_cast<unsigned char>(whole[got.size()]) & 0xC0, 0x80);
      EXPECT_GE(got.size() + 3, size - 1);  // each character here is three bytes
    }
  }
}

namespace {

std::string topten() { return topten_program(); }

struct Read {
  topten_status status;
  std::vector<topten_entry> entries;
};

Read read_ranking(const std::string& path) {
  Read read;
  read.entries.resize(TOPTEN_RANKING_SLOTS);
  read.status = topten_read(path.c_str(), read.entries.data());
  return read;
}

// "name score" for each entry, "-" for an empty one.
std::vector<std::string> shown(const Read& read) {
  std::vector<std::string> lines;
  for (int i = 0; i < TOPTEN_RANKING_SLOTS; ++i) {
    const topten_entry& entry = read.entries[i];
    EXPECT_EQ(entry.place, i + 1);
    std::string line = entry.name[0] ? std::string(entry.name) + " " + entry.score_text : "-";
    if (entry.name[0]) {
      EXPECT_EQ(std::to_string(entry.score), entry.score_text);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> full_ranking_shown() {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) {
    lines.push_back(std::string(1, static_cast<char>('A' + i)) + " " +
                    std::to_string(100 - 10 * i));
  }
  return lines;
}

TEST(ToptenHost, FirstRunRecordsTheResult) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  EXPECT_EQ(shown(read_ranking(path)), std::vector<std::string>(10, "-"));
  int place = -1;
  ASSERT_EQ(topten_enter_timed(topten().c_str(), path.c_str(), "Ann", 50, kPatientLimitMs, &place),
            TOPTEN_OK);
  EXPECT_EQ(place, 1);
  std::vector<std::string> expected(10, "-");
  expected[0] = "Ann 50";
  EXPECT_EQ(shown(read_ranking(path)), expected);
  // The lock file stays, empty, for the next call.
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"ranking.txt", "ranking.txt.lock", "ranking.txt.sys"}));
  EXPECT_EQ(read_bytes(path + ".lock"), "");
}

TEST(ToptenHost, ReportsThePlaceWonAndTheNewRanking) {
  const std::pair<int32_t, int> cases[] = {{101, 1}, {75, 4}, {15, 10}, {10, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, full_ranking());
    int place = -1;
    ASSERT_EQ(
        topten_enter_timed(topten().c_str(), path.c_str(), "Zed", c.first, kPatientLimitMs, &place),
        TOPTEN_OK);
    EXPECT_EQ(place, c.second);
    std::vector<std::string> expected = full_ranking_shown();
    if (c.second > 0) {
      expected.insert(expected.begin() + (c.second - 1), "Zed " + std::to_string(c.first));
      expected.pop_back();
    }
    EXPECT_EQ(shown(read_ranking(path)), expected);
  }
}

TEST(ToptenHost, RefusesNamesThatTheFormatCannotKeepAndWritesNothing) {
  const std::string cases[] = {"", "Ann\rLee", "Ann\nLee", "Ann-Lee",
                               std::string(TOPTEN_NAME_MAX + 1, 'n')};
  for (const std::string& name : cases) {
    SCOPED_TRACE(testing::PrintToString(name));
    ScratchFolder folder;
    int place = -1;
    EXPECT_EQ(topten_enter(topten().c_str(), (folder / "r.txt").c_str(), name.c_str(), 5, &place),
              TOPTEN_ERROR_NAME);
    EXPECT_EQ(place, -1);
    EXPECT_TRUE(folder.entries().empty());
  }
}

TEST(ToptenHost, KeepsTheLongestNameWholeInTheLastPlace) {
  // Place 10 with the longest score text has the least room for a name.
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, full_ranking());
  const std::string name(TOPTEN_NAME_MAX, 'n');
  int place = -1;
  ASSERT_EQ(
      topten_enter_timed(topten().c_str(), path.c_str(), name.c_str(), 11, kPatientLimitMs, &place),
      TOPTEN_OK);
  ASSERT_EQ(place, 10);
  ASSERT_EQ(
      topten_enter_timed(topten().c_str(), path.c_str(), "Zed", INT32_MIN, kPatientLimitMs, &place),
      TOPTEN_OK);
  ASSERT_EQ(place, 0);
  EXPECT_EQ(std::string(read_ranking(path).entries[9].name), name);
}

// Every outcome is told truthfully: a ranking left unchanged is said to be
// unchanged, a changed one never is, and a place is given only when certain.
TEST(ToptenHost, TellsTheTruthAboutEveryOutcome) {
  struct Case {
    const char* program;
    unsigned time_limit_ms;
    topten_status status;
    int place;
  };
  // The stand-ins that sleep do so for two minutes and are ended at a short
  // limit; the others get a minute, as starting a program under emulation on
  // a busy machine can take many seconds.
  const Case cases[] = {
      {"no-such-program", kPatientLimitMs, TOPTEN_ERROR_NOT_STARTED, -1},
      {"stand_in_sleeps", 3000, TOPTEN_ERROR_TIME_LIMIT, -1},
      {"stand_in_does_nothing", kPatientLimitMs, TOPTEN_ERROR_NOT_ENTERED, -1},
      {"stand_in_odd_place", kPatientLimitMs, TOPTEN_ERROR_NOT_ENTERED, -1},
      // The ranking changed but no place was written: the file shows it.
      {"stand_in_enters_no_place", kPatientLimitMs, TOPTEN_OK, 2},
      // Ended at the limit after the ranking changed.
      {"stand_in_enters_sleeps", 6000, TOPTEN_OK, 2},
      {"stand_in_garbles_sleeps", 6000, TOPTEN_ENTERED_PLACE_UNKNOWN, -1},
      // Ended with no place and an exchange file that cannot be read back.
      {"stand_in_removes", kPatientLimitMs, TOPTEN_ENTERED_PLACE_UNKNOWN, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, full_ranking());
    write_bytes(path + ".sys", "3");  // a stale place from an earlier run
    int place = -1;
    auto start = std::chrono::steady_clock::now();
    topten_status status = topten_enter_timed(program_beside_this_one(c.program).c_str(),
                                              path.c_str(), "Old", 95, c.time_limit_ms, &place);
    // A stand-in ended at its short limit before it got to its work, on a
    // slow machine, leaves the ranking unchanged, as the status says; it is
    // tried again with twice the limit, up to 48 s.
    for (unsigned limit = c.time_limit_ms * 2;
         status == TOPTEN_ERROR_TIME_LIMIT && c.status != TOPTEN_ERROR_TIME_LIMIT && limit <= 48000;
         limit *= 2) {
      EXPECT_EQ(shown(read_ranking(path)), full_ranking_shown());
      write_bytes(path, full_ranking());
      write_bytes(path + ".sys", "3");
      start = std::chrono::steady_clock::now();
      status = topten_enter_timed(program_beside_this_one(c.program).c_str(), path.c_str(), "Old",
                                  95, limit, &place);
    }
    EXPECT_EQ(status, c.status);
    // The last failure names the program, or the exchange file when the
    // ranking changed; the system reported no error of its own.
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, c.status);
    if (c.status == TOPTEN_ENTERED_PLACE_UNKNOWN) {
      EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
      EXPECT_EQ(std::string(failure.path), path);
    } else if (c.status != TOPTEN_OK) {
      EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
      EXPECT_EQ(std::string(failure.path), program_beside_this_one(c.program));
    }
    if (c.status != TOPTEN_ERROR_NOT_STARTED) {
      EXPECT_EQ(failure.system_error, 0u);
    }
    // A sleeping stand-in would sleep for two minutes unless it was ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(110));
    EXPECT_EQ(place, c.place);
    std::vector<std::string> expected = full_ranking_shown();
    if (c.status == TOPTEN_OK) {
      expected.insert(expected.begin() + 1, "Old 95");
      expected.pop_back();
    }
    if (c.status != TOPTEN_ENTERED_PLACE_UNKNOWN) {
      EXPECT_EQ(shown(read_ranking(path)), expected);
    }
    if (c.status == TOPTEN_ERROR_NOT_STARTED) {
      // Nothing is written before the program is known to be there: both
      // files stay byte for byte as they were.
      EXPECT_EQ(read_bytes(path), full_ranking());
      EXPECT_EQ(read_bytes(path + ".sys"), "3");
    } else {
      // The stale place was emptied before the run, never left to be misread.
      EXPECT_NE(read_bytes(path + ".sys"), "3");
    }
    if (c.status == TOPTEN_ENTERED_PLACE_UNKNOWN) continue;

    // The next entry drops a request that was never carried out.
    ASSERT_EQ(
        topten_enter_timed(topten().c_str(), path.c_str(), "New", 85, kPatientLimitMs, &place),
        TOPTEN_OK);
    expected.insert(expected.begin() + (c.status == TOPTEN_OK ? 3 : 2), "New 85");
    expected.pop_back();
    EXPECT_EQ(shown(read_ranking(path)), expected);
  }
}

TEST(ToptenHost, TakesAPathWithSpaces) {
  ScratchFolder folder;
  make_folder(folder / "my saved games");
  const std::string path = folder / "my saved games/ranking table.txt";
  write_bytes(path, full_ranking());
  int place = -1;
  ASSERT_EQ(topten_enter_timed(topten().c_str(), path.c_str(), "Zed", 75, kPatientLimitMs, &place),
            TOPTEN_OK);
  EXPECT_EQ(place, 4);
  EXPECT_EQ(read_bytes(path + ".sys"), "4");
}

// The program is started as programs started by name are: its own path
// first, then the keyword and the exchange path, as topten reads them.
TEST(ToptenHost, StartsTheProgramUnderItsOwnPath) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::string program = program_beside_this_one("stand_in_echoes");
  int place = -1;
  EXPECT_EQ(topten_enter_timed(program.c_str(), path.c_str(), "Ann", 7, kPatientLimitMs, &place),
            TOPTEN_ERROR_NOT_ENTERED);
  EXPECT_EQ(read_bytes(path + ".args"), program + "\n" TOPTEN_KEYWORD " " + path + "\n");
}

TEST(ToptenHost, RefusesMissingArgumentsAndPathsTooLong) {
  int place = -1;
  const std::string too_long(4096, 'p');
  EXPECT_EQ(topten_enter(nullptr, "r.txt", "Ann", 1, &place), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_enter(topten().c_str(), nullptr, "Ann", 1, &place), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_enter(topten().c_str(), "r.txt", nullptr, 1, &place), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_enter(topten().c_str(), "r.txt", "Ann", 1, nullptr), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_enter(topten().c_str(), too_long.c_str(), "Ann", 1, &place),
            TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(place, -1);

  // The longest path is the program's: it takes ".sys" and its NUL within
  // the platform's limit; one byte more is refused before anything is
  // touched. (Its folder does not exist, so the longest one fails later, on
  // the files.)
  const std::string folder = "no-such-folder/";
  const std::string longest = folder + std::string(kPathLimit - 5 - folder.size(), 'p');
  EXPECT_EQ(topten_enter(topten().c_str(), longest.c_str(), "Ann", 1, &place), TOPTEN_ERROR_FILE);
  EXPECT_EQ(topten_enter(topten().c_str(), (longest + "p").c_str(), "Ann", 1, &place),
            TOPTEN_ERROR_ARGUMENT);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
  EXPECT_EQ(failure.system_error, 0u);
  EXPECT_EQ(place, -1);
}

// A call refused for its arguments records why, with no system error and,
// but for a path too long, no file.
TEST(ToptenHost, ARefusedCallRecordsNoSystemError) {
  ScratchFolder folder;
  const std::string path = folder / "r.txt";
  const std::string too_long(5000, 'p');
  const std::string program = topten();
  int place = -1;
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  topten_pending* pending = nullptr;
  struct Case {
    const char* what;
    std::function<topten_status()> call;
    topten_status status;
    topten_failure_subject subject;
  };
  const Case cases[] = {
      {"enter, no program", [&] { return topten_enter(nullptr, path.c_str(), "A", 1, &place); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"enter, no place",
       [&] { return topten_enter(program.c_str(), path.c_str(), "A", 1, nullptr); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"enter, empty path", [&] { return topten_enter(program.c_str(), "", "A", 1, &place); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"enter, path too long",
       [&] { return topten_enter(program.c_str(), too_long.c_str(), "A", 1, &place); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"enter, bad name",
       [&] { return topten_enter(program.c_str(), path.c_str(), "A-B", 1, &place); },
       TOPTEN_ERROR_NAME, TOPTEN_SUBJECT_NAME},
      {"start, no pending",
       [&] { return topten_enter_start(program.c_str(), path.c_str(), "A", 1, 1000, nullptr); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"poll, no entry", [&] { return topten_enter_poll(nullptr, &place); }, TOPTEN_ERROR_ARGUMENT,
       TOPTEN_SUBJECT_NONE},
      {"read, no path", [&] { return topten_read(nullptr, entries); }, TOPTEN_ERROR_ARGUMENT,
       TOPTEN_SUBJECT_NONE},
      {"read, no entries", [&] { return topten_read(path.c_str(), nullptr); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
      {"read, path too long", [&] { return topten_read(too_long.c_str(), entries); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE},
      {"place, no place", [&] { return topten_place_for(path.c_str(), 1, nullptr); },
       TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = EACCES;  // a stale error that must not be taken for this call's
    EXPECT_EQ(c.call(), c.status);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.subject, c.subject);
    EXPECT_EQ(failure.system_error, 0u);
    if (c.subject == TOPTEN_SUBJECT_NONE) {
      EXPECT_STREQ(failure.path, "");
    }
  }
  EXPECT_EQ(place, -1);
  EXPECT_EQ(pending, nullptr);
  EXPECT_FALSE(file_exists(path));
}

TEST(ToptenHost, ReadsWithTheProgramsRules) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  // Names in Shift-JIS with an ideographic space, a score kept as written,
  // a line that cannot be read (no hyphen) ending the ranking.
  const std::string yamada = "\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59";
  write_bytes(path, ranking_line(1, yamada, "0100") + ranking_line(2, "B", "-7") +
                        "3\x88\xCA\x81\x40NoHyphen\r\n" + ranking_line(4, "D", "5"));
  Read read = read_ranking(path);
  ASSERT_EQ(read.status, TOPTEN_OK);
  EXPECT_EQ(std::string(read.entries[0].name), yamada);
  EXPECT_STREQ(read.entries[0].score_text, "0100");
  EXPECT_EQ(read.entries[0].score, 100);
  EXPECT_EQ(read.entries[1].score, -7);
  for (int i = 2; i < 10; ++i) EXPECT_STREQ(read.entries[i].name, "");

  // Before the ranking, the name and score lines of a request never carried out.
  write_bytes(path, "Old\r\n95\r\n" + full_ranking());
  EXPECT_EQ(shown(read_ranking(path)), full_ranking_shown());
  // A finished ranking is read whole, even where its names look like scores.
  write_bytes(path, ranking_line(1, "95", "1") + ranking_line(2, "85", "0"));
  Read finished = read_ranking(path);
  EXPECT_STREQ(finished.entries[0].name, "95");
  EXPECT_STREQ(finished.entries[1].name, "85");
}

}  // namespace

namespace {

TEST(ToptenHostGameLoop, AnEntryThatDoesNotBlockEndsAsTheBlockingOneWould) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  write_bytes(path, full_ranking());
  topten_pending* pending = nullptr;
  ASSERT_EQ(
      topten_enter_start(topten().c_str(), path.c_str(), "Zed", 75, kPatientLimitMs, &pending),
      TOPTEN_OK);
  ASSERT_NE(pending, nullptr);
  int place = -1;
  topten_status status;
  // Polled as a game polls each frame; bounded by far more than the limit.
  for (int frame = 0; (status = topten_enter_poll(pending, &place)) == TOPTEN_PENDING; ++frame) {
    ASSERT_LT(frame, 2 * 60 * 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 4);
  EXPECT_EQ(read_bytes(path + ".sys"), "4");

  // Failures found before anything starts come back at once, with nothing
  // under way; failures of the run come back through the poll.
  pending = nullptr;
  EXPECT_EQ(topten_enter_start(topten().c_str(), path.c_str(), "A-B", 5, 1000, &pending),
            TOPTEN_ERROR_NAME);
  EXPECT_EQ(pending, nullptr);
  ASSERT_EQ(topten_enter_start(program_beside_this_one("no-such-program").c_str(), path.c_str(),
                               "Zed", 5, kPatientLimitMs, &pending),
            TOPTEN_OK);
  while ((status = topten_enter_poll(pending, &place)) == TOPTEN_PENDING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(status, TOPTEN_ERROR_NOT_STARTED);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_NE(failure.system_error, 0u);
  EXPECT_EQ(std::string(failure.path), program_beside_this_one("no-such-program"));
}

TEST(ToptenHostGameLoop, TellsThePlaceAScoreWouldWinWithoutEnteringIt) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  const std::pair<int32_t, int> full[] = {{101, 1}, {100, 2}, {75, 4}, {11, 10}, {10, 0}};
  write_bytes(path, full_ranking());
  for (const auto& c : full) {
    int place = -1;
    ASSERT_EQ(topten_place_for(path.c_str(), c.first, &place), TOPTEN_OK);
    EXPECT_EQ(place, c.second) << c.first;
  }
  EXPECT_EQ(read_bytes(path), full_ranking());
  // A short ranking has free slots; a missing one is empty.
  write_bytes(path, ranking_line(1, "A", "100") + ranking_line(2, "B", "90"));
  int place = -1;
  ASSERT_EQ(topten_place_for(path.c_str(), -5, &place), TOPTEN_OK);
  EXPECT_EQ(place, 3);
  ASSERT_EQ(topten_place_for((folder / "none.txt").c_str(), 0, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  EXPECT_FALSE(file_exists(folder / "none.txt"));
}

TEST(ToptenHostGameLoop, CleansAnyNameIntoOneTheFormatKeeps) {
  const std::string fullwidth_hyphen = "\x81\x7C";
  const std::string kanji = "\x89\xD4";  // 花
  struct Case {
    std::string name;
    topten_status status;
    std::string clean;
  };
  const Case cases[] = {
      {"Jean-Luc", TOPTEN_OK, "Jean" + fullwidth_hyphen + "Luc"},
      {"a\r\nb", TOPTEN_OK, "a  b"},
      {kanji + "-", TOPTEN_OK, kanji + fullwidth_hyphen},
      // 0x5C and 0x7C as second bytes are part of their character.
      {"\x95\x5C\x81\x7C", TOPTEN_OK, "\x95\x5C\x81\x7C"},
      // Cut to the limit without splitting a character.
      {std::string(TOPTEN_NAME_MAX + 20, 'n'), TOPTEN_OK, std::string(TOPTEN_NAME_MAX, 'n')},
      {"x" + std::string(TOPTEN_NAME_MAX, '\x89'), TOPTEN_OK,
       "x" + std::string(TOPTEN_NAME_MAX - 1, '\x89')},
      {"n" + std::string(200, '-'), TOPTEN_OK,
       "n" +
           [&] {
             std::string hyphens;
             for (int i = 0; i < (TOPTEN_NAME_MAX - 1) / 2; ++i) hyphens += fullwidth_hyphen;
             return hyphens;
           }()},
      {"", TOPTEN_ERROR_NAME, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    char out[TOPTEN_NAME_MAX + 1];
    ASSERT_EQ(topten_clean_name(c.name.c_str(), out, sizeof out), c.status);
    if (c.status != TOPTEN_OK) continue;
    EXPECT_EQ(std::string(out), c.clean);
    // Whatever it gives, an entry takes.
    ScratchFolder folder;
    int place = -1;
    EXPECT_EQ(topten_enter_timed(topten().c_str(), (folder / "r.txt").c_str(), out, 1,
                                 kPatientLimitMs, &place),
              TOPTEN_OK);
    EXPECT_EQ(std::string(read_ranking(folder / "r.txt").entries[0].name), c.clean);
  }
  char small[4];
  EXPECT_EQ(topten_clean_name("Hanako", small, sizeof small), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_clean_name(nullptr, small, sizeof small), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_clean_name("Hanako", nullptr, sizeof small), TOPTEN_ERROR_ARGUMENT);
  // No room at all is a wrong argument, whatever the name.
  EXPECT_EQ(topten_clean_name("", small, 0), TOPTEN_ERROR_ARGUMENT);
  // The clean name and its NUL fit exactly, or the buffer is left alone.
  char exact[8];
  memset(exact, 'z', sizeof exact);
  EXPECT_EQ(topten_clean_name("Hanako", exact, 6), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(std::string(exact, sizeof exact), "zzzzzzzz");
  EXPECT_EQ(topten_clean_name("Hanako", exact, 7), TOPTEN_OK);
  EXPECT_EQ(std::string(exact, sizeof exact), std::string("Hanako\0z", 8));
}

// In both forms: in a folder every code page spells, the same path.
TEST(ToptenHostGameLoop, FindsAFileBesideTheRunningProgram) {
  for (auto beside : {topten_path_beside_program, topten_path_beside_program_utf8}) {
    char path[4096];
    ASSERT_EQ(beside("topten", path, sizeof path), TOPTEN_OK);
    const std::string expected = program_beside_this_one("topten");
    // The test's own folder; the helper adds the platform's program suffix.
    EXPECT_EQ(expected.compare(0, strlen(path), path), 0) << path << " vs " << expected;
    topten_failure failure;
    char tiny[4];
    EXPECT_EQ(beside("topten", tiny, sizeof tiny), TOPTEN_ERROR_ARGUMENT);
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.system_error, 0u);
    EXPECT_EQ(beside(nullptr, path, sizeof path), TOPTEN_ERROR_ARGUMENT);
    // The path and its NUL fit exactly, or the buffer is left alone.
    const std::string whole = path;
    std::vector<char> exact(whole.size() + 2, 'z');
    EXPECT_EQ(beside("topten", exact.data(), whole.size()), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), std::string(whole.size() + 2, 'z'));
    EXPECT_EQ(beside("topten", exact.data(), whole.size() + 1), TOPTEN_OK);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), whole + std::string(1, '\0') + "z");
    // A call that succeeds clears the last failure.
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_OK);
  }
}

// The UTF-8 forms enter, start, read and ask as the other forms do, each
// within the limit it is given.
TEST(ToptenHostUtf8Forms, EnterStartReadAndAsk) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  int place = -1;
  ASSERT_EQ(topten_enter_utf8(topten().c_str(), path.c_str(), "Ann", 50, 20000, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  topten_pending* pending = nullptr;
  ASSERT_EQ(topten_enter_start_utf8(topten().c_str(), path.c_str(), "Bo", 70, 20000, &pending),
            TOPTEN_OK);
  topten_status status = TOPTEN_PENDING;
  for (int frame = 0; frame < 60 * 60 && status == TOPTEN_PENDING; ++frame) {
    status = topten_enter_poll(pending, &place);
    if (status == TOPTEN_PENDING) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(status, TOPTEN_OK);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(read_bytes(path),
            ranking_line(1, "Bo", "70") + ranking_line(2, "Ann", "50") + empty_slots_from(3));
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read_utf8(path.c_str(), TOPTEN_DEFAULT_TIME_LIMIT_MS, entries), TOPTEN_OK);
  EXPECT_STREQ(entries[1].name, "Ann");
  EXPECT_EQ(entries[1].score, 50);
  ASSERT_EQ(topten_place_for_utf8(path.c_str(), 60, TOPTEN_DEFAULT_TIME_LIMIT_MS, &place),
            TOPTEN_OK);
  EXPECT_EQ(place, 2);
}

// Each UTF-8 form refuses what its other form refuses, before writing
// anything: null pointers, a name the format cannot keep, a path too long.
TEST(ToptenHostUtf8Forms, RefuseWhatTheOtherFormsRefuse) {
  ScratchFolder folder;
  const std::string path = folder / "r.txt";
  const std::string too_long(kPathLimit, 'p');
  const std::string topten_path = topten();
  const char* program = topten_path.c_str();
  int place = -1;
  topten_pending* pending = nullptr;
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  struct Case {
    const char* what;
    std::function<topten_status()> call;
    topten_status status;
  };
  const Case cases[] = {
      {"enter, no path", [&] { return topten_enter_utf8(program, nullptr, "A", 1, 100, &place); },
       TOPTEN_ERROR_ARGUMENT},
      {"enter, no place",
       [&] { return topten_enter_utf8(program, path.c_str(), "A", 1, 100, nullptr); },
       TOPTEN_ERROR_ARGUMENT},
      {"enter, path too long",
       [&] { return topten_enter_utf8(program, too_long.c_str(), "A", 1, 100, &place); },
       TOPTEN_ERROR_ARGUMENT},
      {"enter, name",
       [&] { return topten_enter_utf8(program, path.c_str(), "A-B", 1, 100, &place); },
       TOPTEN_ERROR_NAME},
      {"start, no pending",
       [&] { return topten_enter_start_utf8(program, path.c_str(), "A", 1, 100, nullptr); },
       TOPTEN_ERROR_ARGUMENT},
      {"start, name",
       [&] { return topten_enter_start_utf8(program, path.c_str(), "", 1, 100, &pending); },
       TOPTEN_ERROR_NAME},
      {"read, no entries", [&] { return topten_read_utf8(path.c_str(), 0, nullptr); },
       TOPTEN_ERROR_ARGUMENT},
      {"read, path too long", [&] { return topten_read_utf8(too_long.c_str(), 0, entries); },
       TOPTEN_ERROR_ARGUMENT},
      {"place, no place", [&] { return topten_place_for_utf8(path.c_str(), 1, 0, nullptr); },
       TOPTEN_ERROR_ARGUMENT},
      {"place, no path", [&] { return topten_place_for_utf8(nullptr, 1, 0, &place); },
       TOPTEN_ERROR_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.status);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, c.status);
  }
  EXPECT_EQ(place, -1);
  EXPECT_EQ(pending, nullptr);
  EXPECT_TRUE(folder.entries().empty());
}

// The path a failure names: the file that failed, whole, and a path too long
// for the record cut to its size.
TEST(ToptenHostGameLoop, TheLastFailureNamesExactlyTheFileThatFailed) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  make_folder(path + ".sys");  // a rank file that cannot be emptied
  make_folder(folder / "folder.txt");
  struct Case {
    std::string exchange_path;
    topten_status status;
    topten_failure_subject subject;
    std::string named;
  };
  const std::string too_long(TOPTEN_FAILURE_PATH_SIZE + 10, 'p');
  const std::string longest(TOPTEN_FAILURE_PATH_SIZE - 1, 'p');
  const Case cases[] = {
      {path, TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, path + ".sys"},
      {folder / "folder.txt", TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE,
       folder / "folder.txt"},
      {too_long, TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, longest},
      {longest, TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exchange_path.substr(0, 80));
    int place = -1;
    EXPECT_EQ(topten_enter(topten().c_str(), c.exchange_path.c_str(), "Ann", 5, &place), c.status);
    topten_failure failure;
    memset(&failure, 'x', sizeof failure);
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.subject, c.subject);
    EXPECT_EQ(strnlen(failure.path, sizeof failure.path), c.named.size());
    EXPECT_EQ(std::string(failure.path, strnlen(failure.path, sizeof failure.path)), c.named);
  }
}

// A program that cannot be started is named, with the system's reason: on
// both systems, code 2 means the file was not found (ENOENT and
// ERROR_FILE_NOT_FOUND).
TEST(ToptenHostGameLoop, TheLastFailureNamesAProgramThatCannotStart) {
  ScratchFolder folder;
  const std::string program = folder / "no-such-program";
  int place = -1;
  EXPECT_EQ(topten_enter(program.c_str(), (folder / "r.txt").c_str(), "Ann", 5, &place),
            TOPTEN_ERROR_NOT_STARTED);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_NOT_STARTED);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_PROGRAM);
  EXPECT_EQ(failure.system_error, 2u);
  EXPECT_EQ(std::string(failure.path), program);
}

TEST(ToptenHostGameLoop, TheLastFailureNamesTheFileAndTheSystemError) {
  ScratchFolder folder;
  const std::string path = folder / "no-such-folder/ranking.txt";
  int place = -1;
  EXPECT_EQ(topten_enter(topten().c_str(), path.c_str(), "Ann", 5, &place), TOPTEN_ERROR_FILE);
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_FILE);
  EXPECT_NE(failure.subject, TOPTEN_SUBJECT_NONE);
  EXPECT_NE(failure.system_error, 0u);
  EXPECT_EQ(std::string(failure.path).compare(0, path.size(), path), 0) << failure.path;
  // A call that succeeds clears it.
  ASSERT_EQ(topten_enter_timed(topten().c_str(), (folder / "r.txt").c_str(), "Ann", 5,
                               kPatientLimitMs, &place),
            TOPTEN_OK);
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_OK);
  EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_NONE);
  EXPECT_EQ(failure.path[0], '\0');
}

}  // namespace

namespace {

// The end of a started entry, or the status of one that did not start.
topten_status finish(topten_status started, topten_pending* pending) {
  if (started != TOPTEN_OK) {
    EXPECT_EQ(pending, nullptr);
    return started;
  }
  int place = -1;
  topten_status status;
  while ((status = topten_enter_poll(pending, &place)) == TOPTEN_PENDING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(place, -1);
  return status;
}

// A time limit of 0 asks an entry to finish in no time: refused before
// anything is touched, by each form of the entry, while the queries take 0
// as "do not wait".
TEST(ToptenHostTimeLimit, AnEntryWithNoTimeIsRefusedAndStartsNothing) {
  const std::string old = ranking_line(1, "Old", "9") + empty_slots_from(2);
  typedef topten_status (*Entry)(const char* program, const char* path, unsigned limit);
  struct Case {
    const char* what;
    Entry call;
  };
  const Case cases[] = {
      {"topten_enter_timed",
       [](const char* program, const char* path, unsigned limit) {
         int place = -1;
         topten_status status = topten_enter_timed(program, path, "Ann", 5, limit, &place);
         EXPECT_EQ(place, -1);
         return status;
       }},
      {"topten_enter_utf8",
       [](const char* program, const char* path, unsigned limit) {
         int place = -1;
         topten_status status = topten_enter_utf8(program, path, "Ann", 5, limit, &place);
         EXPECT_EQ(place, -1);
         return status;
       }},
      {"topten_enter_start",
       [](const char* program, const char* path, unsigned limit) {
         topten_pending* pending = nullptr;
         topten_status status = topten_enter_start(program, path, "Ann", 5, limit, &pending);
         return finish(status, pending);
       }},
      {"topten_enter_start_utf8",
       [](const char* program, const char* path, unsigned limit) {
         topten_pending* pending = nullptr;
         topten_status status = topten_enter_start_utf8(program, path, "Ann", 5, limit, &pending);
         return finish(status, pending);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, old);
    // A program that, once started, tells the call apart from a refused
    // one: it does not exist.
    const std::string program = folder / "no-such-program";
    EXPECT_EQ(c.call(program.c_str(), path.c_str(), 0), TOPTEN_ERROR_ARGUMENT);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_TIME_LIMIT);
    EXPECT_EQ(failure.system_error, 0u);
    EXPECT_EQ(read_bytes(path), old);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ranking.txt"});
    // One millisecond is a limit: the call goes on, to the program.
    EXPECT_EQ(c.call(program.c_str(), path.c_str(), 1), TOPTEN_ERROR_NOT_STARTED);
  }
}

// A ranking whose folder is missing is no first run: the path is wrong, and
// the queries say so, as the entry would; a missing file in a folder that is
// there is a first run, ten empty entries.
TEST(ToptenHostFirstCause, AMissingFolderIsAFailureAndAMissingFileAFirstRun) {
  ScratchFolder folder;
  const std::string missing_folder = folder / "no-such-folder/ranking.txt";
  const std::string missing_file = folder / "ranking.txt";
  struct Case {
    const char* what;
    std::function<topten_status(const std::string&, topten_entry*, int*)> call;
  };
  const Case cases[] = {
      {"topten_read", [](const std::string& path, topten_entry* entries,
                         int*) { return topten_read(path.c_str(), entries); }},
      {"topten_read_timed", [](const std::string& path, topten_entry* entries,
                               int*) { return topten_read_timed(path.c_str(), 0, entries); }},
      {"topten_read_utf8", [](const std::string& path, topten_entry* entries,
                              int*) { return topten_read_utf8(path.c_str(), 0, entries); }},
      {"topten_place_for", [](const std::string& path, topten_entry*,
                              int* place) { return topten_place_for(path.c_str(), 5, place); }},
      {"topten_place_for_timed",
       [](const std::string& path, topten_entry*, int* place) {
         return topten_place_for_timed(path.c_str(), 5, 0, place);
       }},
      {"topten_place_for_utf8",
       [](const std::string& path, topten_entry*, int* place) {
         return topten_place_for_utf8(path.c_str(), 5, 0, place);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    memset(entries, 0x55, sizeof entries);
    int place = -1;
    EXPECT_EQ(c.call(missing_folder, entries, &place), TOPTEN_ERROR_FILE);
    topten_failure failure;
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_ERROR_FILE);
    EXPECT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
    EXPECT_EQ(failure.system_error, path_not_found_error());
    EXPECT_EQ(std::string(failure.path), missing_folder);
    EXPECT_EQ(place, -1);
    EXPECT_EQ(entries[0].place, 0x55555555);
    EXPECT_FALSE(file_exists(folder / "no-such-folder"));

    EXPECT_EQ(c.call(missing_file, entries, &place), TOPTEN_OK);
    topten_last_failure(&failure);
    EXPECT_EQ(failure.status, TOPTEN_OK);
    EXPECT_TRUE(place == -1 || place == 1) << place;
    EXPECT_TRUE(place == 1 || (entries[9].place == 10 && entries[0].name[0] == '\0'));
  }
}

// "OK" claims no more than every call that returns it does: a result that
// did not rank, a read, a query are all OK, none of them "entered".
TEST(ToptenHostFirstCause, EachStatusTextHoldsForEveryCallOfThatStatus) {
  EXPECT_STREQ(topten_status_text(TOPTEN_OK), "OK");
  for (int status = TOPTEN_OK; status <= TOPTEN_PENDING; ++status) {
    const std::string text = topten_status_text(static_cast<topten_status>(status));
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find("entered:"), std::string::npos);
    EXPECT_NE(text, "unknown status");
  }
  EXPECT_STREQ(topten_status_text(static_cast<topten_status>(TOPTEN_PENDING + 1)),
               "unknown status");
}

TEST(ToptenHostVersion, TheLibraryIsTheReleaseItsHeaderStates) {
  const std::string expected = std::to_string(TOPTEN_VERSION_MAJOR) + "." +
                               std::to_string(TOPTEN_VERSION_MINOR) + "." +
                               std::to_string(TOPTEN_VERSION_PATCH);
  EXPECT_EQ(std::string(topten_version()), expected);
  EXPECT_STREQ(topten_version(), "1.2.0");
  // A call that cannot fail leaves the last failure alone.
  int place = -1;
  EXPECT_EQ(topten_enter(nullptr, nullptr, nullptr, 0, &place), TOPTEN_ERROR_ARGUMENT);
  topten_version();
  topten_failure failure;
  topten_last_failure(&failure);
  EXPECT_EQ(failure.status, TOPTEN_ERROR_ARGUMENT);
}

}  // namespace
