// The host library driving the real program, as a game does.
#include "topten_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

std::string topten_program() { return program_beside_this_one("topten"); }

namespace {

std::string topten() { return topten_program(); }

// The ranking A 100, B 90, ..., J 10, as topten writes it.
std::string full_ranking() {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += ranking_line(i + 1, std::string(1, static_cast<char>('A' + i)),
                         std::to_string(100 - 10 * i));
  }
  return text;
}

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
  ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), "Ann", 50, &place), TOPTEN_OK);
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
    ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), "Zed", c.first, &place), TOPTEN_OK);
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
  ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), name.c_str(), 11, &place), TOPTEN_OK);
  ASSERT_EQ(place, 10);
  ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), "Zed", INT32_MIN, &place), TOPTEN_OK);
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
  // The stand-ins that sleep do so for two minutes; the others get the
  // usual limit, as starting a program under emulation can take seconds.
  const Case cases[] = {
      {"no-such-program", TOPTEN_DEFAULT_TIME_LIMIT_MS, TOPTEN_ERROR_NOT_STARTED, -1},
      {"stand_in_sleeps", 3000, TOPTEN_ERROR_TIME_LIMIT, -1},
      {"stand_in_does_nothing", TOPTEN_DEFAULT_TIME_LIMIT_MS, TOPTEN_ERROR_NOT_ENTERED, -1},
      {"stand_in_odd_place", TOPTEN_DEFAULT_TIME_LIMIT_MS, TOPTEN_ERROR_NOT_ENTERED, -1},
      // The ranking changed but no place was written: the file shows it.
      {"stand_in_enters_no_place", TOPTEN_DEFAULT_TIME_LIMIT_MS, TOPTEN_OK, 2},
      // Ended at the limit after the ranking changed.
      {"stand_in_enters_sleeps", 6000, TOPTEN_OK, 2},
      {"stand_in_garbles_sleeps", 6000, TOPTEN_ENTERED_PLACE_UNKNOWN, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ScratchFolder folder;
    const std::string path = folder / "ranking.txt";
    write_bytes(path, full_ranking());
    write_bytes(path + ".sys", "3");  // a stale place from an earlier run
    int place = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(topten_enter_timed(program_beside_this_one(c.program).c_str(), path.c_str(), "Old",
                                 95, c.time_limit_ms, &place),
              c.status);
    // A sleeping stand-in would sleep for two minutes unless it was ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(place, c.place);
    std::vector<std::string> expected = full_ranking_shown();
    if (c.status == TOPTEN_OK) {
      expected.insert(expected.begin() + 1, "Old 95");
      expected.pop_back();
    }
    if (c.status != TOPTEN_ENTERED_PLACE_UNKNOWN) {
      EXPECT_EQ(shown(read_ranking(path)), expected);
    }
    // The stale place was emptied before the run, never left to be misread.
    EXPECT_NE(read_bytes(path + ".sys"), "3");
    if (c.status == TOPTEN_ENTERED_PLACE_UNKNOWN) continue;

    // The next entry drops a request that was never carried out.
    ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), "New", 85, &place), TOPTEN_OK);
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
  ASSERT_EQ(topten_enter(topten().c_str(), path.c_str(), "Zed", 75, &place), TOPTEN_OK);
  EXPECT_EQ(place, 4);
  EXPECT_EQ(read_bytes(path + ".sys"), "4");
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
