#include "ranking/ranking.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/ranking_lines.h"

namespace {

const std::string kIdeographicSpace = "\x81\x40";
const std::string kWideHyphen = "\x81\x7C";

// Ranking lines for the given (name, score) pairs, numbered from 1.
std::string lines(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += ranking_line(static_cast<int>(i) + 1, entries[i].first, entries[i].second);
  }
  return text;
}

// The full ranking A 100, B 90, ..., J 10.
std::vector<std::pair<std::string, std::string>> full_ranking() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 10; ++i) {
    entries.push_back({std::string(1, static_cast<char>('A' + i)), std::to_string(100 - 10 * i)});
  }
  return entries;
}

std::vector<std::pair<std::string, std::string>> with_inserted(
    std::vector<std::pair<std::string, std::string>> entries, size_t slot,
    const std::pair<std::string, std::string>& entry) {
  entries.insert(entries.begin() + static_cast<long>(slot), entry);
  entries.resize(10, {"", ""});
  return entries;
}

struct Merged {
  int place;
  std::string ranking;
  RankingTable table;
};

Merged merge(const std::string& exchange) {
  std::vector<char> buffer(exchange.begin(), exchange.end());
  buffer.push_back('\0');
  Merged result;
  result.place = merge_submission(buffer.data(), &result.table);
  std::vector<char> text(kRankingTextSize, 'x');
  size_t length = format_ranking(result.table, text.data());
  EXPECT_EQ(length, strlen(text.data()));
  result.ranking = text.data();
  return result;
}

struct MergeCase {
  const char* what;
  std::string exchange;
  int place;
  std::string ranking;
};

TEST(MergeSubmission, PlacesTheSubmissionByItsScore) {
  const auto full = full_ranking();
  auto three = std::vector<std::pair<std::string, std::string>>(full.begin(), full.begin() + 3);
  auto three_and_empty = three;
  three_and_empty.resize(10, {"", ""});

  const MergeCase cases[] = {
      {"beats the fourth line", "Zed\r\n75\r\n" + lines(full), 4,
       lines(with_inserted(full, 3, {"Zed", "75"}))},
      {"ties the first line and stays below it", "Zed\r\n100\r\n" + lines(full), 2,
       lines(with_inserted(full, 1, {"Zed", "100"}))},
      {"beats the top", "Zed\r\n101\r\n" + lines(full), 1,
       lines(with_inserted(full, 0, {"Zed", "101"}))},
      {"beats only the last line", "Zed\r\n15\r\n" + lines(full), 10,
       lines(with_inserted(full, 9, {"Zed", "15"}))},
      {"ties the last line of a full ranking", "Zed\r\n10\r\n" + lines(full), 0, lines(full)},
      {"below a full ranking", "Zed\r\n-5\r\n" + lines(full), 0, lines(full)},
      {"takes the first empty slot", "Zed\r\n1\r\n" + lines(three_and_empty), 4,
       lines(with_inserted(three, 3, {"Zed", "1"}))},
      {"zero does not beat an empty slot", "Zed\r\n0\r\n" + lines(three_and_empty), 0,
       lines(three_and_empty)},
      {"a negative score does not beat an empty slot", "Zed\r\n-1\r\n" + lines(three_and_empty), 0,
       lines(three_and_empty)},
      {"goes below a short ranking that ends after its last line", "Zed\r\n5\r\n" + lines(three), 4,
       lines(with_inserted(three, 3, {"Zed", "5"}))},
      {"first run with an empty ranking", "Zed\r\n5\r\n", 1,
       lines(with_inserted({}, 0, {"Zed", "5"}))},
      {"a ranking that ends in an extra empty line", "Zed\r\n5\r\n" + lines(three) + "\r\n", 4,
       lines(with_inserted(three, 3, {"Zed", "5"}))},
      {"a last line without its CR is not read",
       "Zed\r\n5\r\n" + lines(three) + "4" + kPlaceMark + "Dan-3", 4,
       lines(with_inserted(three, 3, {"Zed", "5"}))},
      {"a last line whose CR is the final byte is read",
       "Zed\r\n5\r\n" + lines(three) + "4" + kPlaceMark + "Dan-7\r", 5,
       lines(with_inserted(with_inserted(three, 3, {"Dan", "7"}), 4, {"Zed", "5"}))},
      {"a line without a hyphen ends the scan",
       "Zed\r\n5\r\n" + lines(three) + "4" + kPlaceMark + "Dan\r\n" + ranking_line(5, "Eve", "9"),
       4, lines(with_inserted(three, 3, {"Zed", "5"}))},
      {"place labels are ignored and renumbered",
       "Zed\r\n85\r\n7" + kPlaceMark + "A-100\r\n7" + kPlaceMark + "B-90\r\n" + kPlaceMark +
           "C-80\r\n",
       3, lines(with_inserted({{"A", "100"}, {"B", "90"}, {"C", "80"}}, 2, {"Zed", "85"}))},
      {"lines are taken in their order, not sorted",
       "Zed\r\n50\r\n" + lines({{"Low", "10"}, {"High", "90"}}), 1,
       lines(with_inserted({{"Low", "10"}, {"High", "90"}}, 0, {"Zed", "50"}))},
      {"score texts pass through unchanged and compare by value",
       "Zed\r\n0100\r\n" + lines({{"A", "0150"}, {"B", "+99"}, {"C", " 7"}}), 2,
       lines({{"A", "0150"},
              {"Zed", "0100"},
              {"B", "+99"},
              {"C", " 7"},
              {"", ""},
              {"", ""},
              {"", ""},
              {"", ""},
              {"", ""},
              {"", ""}})},
      {"the ranking starts right after the score line's LF",
       "Zed\r\n5\r\n" + ranking_line(1, "A", "9"), 2,
       lines(with_inserted({{"A", "9"}}, 1, {"Zed", "5"}))},
      {"a name may hold an LF", "Z\ned\r\n5\r\n", 1, lines(with_inserted({}, 0, {"Z\ned", "5"}))},
      {"a header that looks like ranking lines is still a request",
       ranking_line(1, "A", "9") + "78400\r\n" + lines(full), 1,
       lines(with_inserted(full, 0, {"1" + kPlaceMark + "A" + kWideHyphen + "9", "78400"}))},
      {"text after the first NUL is not read",
       std::string("Zed\r\n5\r\n") + ranking_line(1, "A", "9") + std::string(1, '\0') +
           ranking_line(2, "B", "8"),
       2, lines(with_inserted({{"A", "9"}}, 1, {"Zed", "5"}))},
      {"a junk line before the first separator is skipped",
       "Zed\r\n5\r\njunk\r\n" + ranking_line(1, "A", "9"), 2,
       lines(with_inserted({{"A", "9"}}, 1, {"Zed", "5"}))},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Merged merged = merge(c.exchange);
    EXPECT_EQ(merged.place, c.place);
    EXPECT_EQ(merged.ranking, c.ranking);
  }
}

// The header is two lines, each non-empty and ended by CR LF. Anything else
// is no request: reading on would lose the leader, take a byte of the score
// or put an LF into it.
TEST(MergeSubmission, RejectsAHeaderWithoutTwoCompleteLines) {
  const std::string ranking = ranking_line(1, "A", "90000") + ranking_line(2, "B", "500");
  const std::string cases[] = {
      "",
      "Zed",
      "Zed\r",
      "Zed\r\n",
      "Zed\r\n100",
      "Zed\r\n100\r",
      "\r\r\r\r",
      "Zed\n100\n" + ranking_line(1, "A", "9"),
      std::string("Zed\r\n\0"
                  "100\r\n",
                  11),
      // An empty name line, score line, or both.
      "\r\n78400\r\n" + ranking,
      "Zed\r\n\r\n" + ranking,
      "\r\n\r\n" + ranking,
      // A CR without its LF after either line, or as the last byte.
      "Hanako\r100\r\n" + ranking,
      "Hanako\r\n100\r" + ranking,
      "Zed\r\n5\rX",
      "Zed\r5\r\n",
      // Lines ended by CR CR LF, and a name line that starts with CR.
      "Zed\r\r\n5\r\r\n" + ranking,
      "Zed\r\n5\r\r\n" + ranking,
      "\r\r\nZed\r\n5\r\n" + ranking,
      "\r\r\rZed\r\n5\r\n",
      // The program's own output: a finished ranking is no request.
      ranking + ranking_line(3, "C", "1"),
  };
  for (const std::string& exchange : cases) {
    SCOPED_TRACE(testing::PrintToString(exchange));
    std::vector<char> buffer(exchange.begin(), exchange.end());
    buffer.push_back('\0');
    RankingTable table;
    memset(&table, 0x55, sizeof table);
    EXPECT_EQ(merge_submission(buffer.data(), &table), kMalformedExchange);
    RankingTable cleared = {};
    EXPECT_EQ(memcmp(&table, &cleared, sizeof table), 0);
  }
}

TEST(MergeSubmission, CopiesNamesByteForByte) {
  // Shift-JIS names and an ideographic space inside a name.
  const std::string kanji = "\x8E\x52\x93\x63";  // 山田
  const std::string spaced = "\x82\xA0" + kIdeographicSpace + "\x82\xA2";
  Merged merged = merge("Ann Lee\r\n50\r\n" + lines({{kanji, "90"}, {spaced, "40"}}));
  EXPECT_EQ(merged.place, 2);
  EXPECT_EQ(merged.ranking,
            lines(with_inserted({{kanji, "90"}, {spaced, "40"}}, 1, {"Ann Lee", "50"})));
}

// A hyphen in a submitted name is written as the full-width hyphen: a line's
// name ends at its first "-" when read, so a hyphen kept as it is would make
// the rest of the name the score on the next run. Each case enters the name,
// then a lower score over the written ranking: the first entry must keep its
// name and score, and stay above.
TEST(MergeSubmission, WidensHyphensInTheSubmittedNameSoTheLineReadsBack) {
  const std::string lead_pair = "\x82\xA0";  // あ
  struct Case {
    const char* what;
    std::string name, score, kept_name;
  };
  const Case cases[] = {
      {"a hyphen inside", "Jean-Luc", "95000", "Jean" + kWideHyphen + "Luc"},
      {"a lone hyphen", "-", "300", kWideHyphen},
      {"a hyphen at the end", "x-", "10", "x" + kWideHyphen},
      {"two hyphens", "a-b-c", "70", "a" + kWideHyphen + "b" + kWideHyphen + "c"},
      {"hyphens only", "---", "60", kWideHyphen + kWideHyphen + kWideHyphen},
      {"a hyphen right after a two-byte character", lead_pair + "-" + lead_pair, "80",
       lead_pair + kWideHyphen + lead_pair},
      {"a hyphen that fits exactly at the 255-byte limit", std::string(253, 'n') + "-", "90",
       std::string(253, 'n') + kWideHyphen},
      {"a hyphen one byte past the limit is dropped whole", std::string(254, 'n') + "-", "90",
       std::string(254, 'n')},
      {"a widened hyphen pushes a two-byte character out whole",
       "-" + std::string(252, 'n') + lead_pair, "90", kWideHyphen + std::string(252, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Merged first = merge(c.name + "\r\n" + c.score + "\r\n");
    ASSERT_EQ(first.place, 1);
    EXPECT_EQ(std::string(first.table.entries[0].name), c.kept_name);
    EXPECT_EQ(std::string(first.table.entries[0].score), c.score);

    Merged second = merge("Bob\r\n5\r\n" + first.ranking);
    EXPECT_EQ(second.place, 2);
    EXPECT_EQ(std::string(second.table.entries[0].score), c.score);
    // The written line ("1", 88 CA 81 40, name, "-", score, CR LF) is cut
    // to 255 bytes by its name, as any other.
    std::string written_name = c.kept_name.substr(0, 255 - 5 - 1 - c.score.size() - 2);
    EXPECT_EQ(std::string(second.table.entries[0].name), written_name);
    EXPECT_STREQ(second.table.entries[1].name, "Bob");
  }

  // Lines already in the ranking keep their hyphens as read: a name ends at
  // its first hyphen.
  Merged old = merge("Zed\r\n1\r\n" + ranking_line(1, "Ann-Lee", "50"));
  EXPECT_EQ(old.place, 1);
  EXPECT_STREQ(old.table.entries[1].name, "Ann");
  EXPECT_STREQ(old.table.entries[1].score, "Lee-50");
}

TEST(MergeSubmission, CutsOverlongFieldsWithoutSplittingCharacters) {
  const std::string long_name(300, 'n');
  const std::string long_score = "1234567890123456789012345678901234567890";
  Merged merged = merge(long_name + "\r\n" + long_score + "\r\n" + ranking_line(1, long_name, "5"));
  ASSERT_EQ(merged.place, 1);
  EXPECT_EQ(std::string(merged.table.entries[0].name), long_name.substr(0, 255));
  EXPECT_EQ(std::string(merged.table.entries[0].score), long_score.substr(0, 31));
  EXPECT_EQ(std::string(merged.table.entries[1].name), long_name.substr(0, 255));

  // 1 ASCII byte then two-byte characters: a cut at 255 would fall inside one.
  std::string sjis_name = "a";
  while (sjis_name.size() < 300) sjis_name += "\x82\xA0";
  Merged sjis = merge(sjis_name + "\r\n5\r\n");
  EXPECT_EQ(std::string(sjis.table.entries[0].name), sjis_name.substr(0, 255));
  std::string even_name;
  while (even_name.size() < 300) even_name += "\x82\xA0";
  Merged even = merge(even_name + "\r\n5\r\n");
  EXPECT_EQ(std::string(even.table.entries[0].name), even_name.substr(0, 254));
}

// Each field limit from both sides, for the submission and for a ranking
// line read: the field is kept whole up to its limit and cut one byte past it.
TEST(MergeSubmission, KeepsFieldsUpToTheirLimitsAndCutsOneBytePast) {
  struct Case {
    const char* what;
    std::string name, score;
    std::string kept_name, kept_score;
  };
  const std::string lone_lead = std::string(254, 'n') + "\x81";
  const Case cases[] = {
      {"name of 255 bytes", std::string(255, 'n'), "5", std::string(255, 'n'), "5"},
      {"name of 256 bytes", std::string(256, 'n'), "5", std::string(255, 'n'), "5"},
      {"name of 255 bytes ending in a lead byte is not cut", lone_lead, "5", lone_lead, "5"},
      {"score of 31 bytes", "n", std::string(31, '1'), "n", std::string(31, '1')},
      {"score of 32 bytes", "n", std::string(32, '1'), "n", std::string(31, '1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Merged merged = merge(c.name + "\r\n" + c.score + "\r\n" + ranking_line(1, c.name, c.score));
    ASSERT_EQ(merged.place, 2);  // equal scores: the line read stays above
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(std::string(merged.table.entries[slot].name), c.kept_name);
      EXPECT_EQ(std::string(merged.table.entries[slot].score), c.kept_score);
    }
  }
}

// A cut that would fall after a byte at position 255 keeps that byte only if
// it is not a Shift-JIS lead byte (81-9F, E0-FC), at each end of each range.
TEST(MergeSubmission, NeverCutsAfterALeadByte) {
  const std::pair<unsigned char, bool> cases[] = {
      {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
      {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.first));
    const std::string name = std::string(254, 'n') + static_cast<char>(c.first) + "\x40xyz";
    Merged merged = merge(name + "\r\n5\r\n");
    EXPECT_EQ(std::string(merged.table.entries[0].name), name.substr(0, c.second ? 254 : 255));
  }
}

TEST(MergeSubmission, ComparesTheKeptScoreText) {
  // 32 digits: the kept 31 digits saturate, so the submission ties a line
  // holding the int32 maximum and stays below it.
  const std::string huge(32, '9');
  Merged merged = merge("Zed\r\n" + huge + "\r\n" + lines({{"Max", "2147483647"}, {"A", "9"}}));
  EXPECT_EQ(merged.place, 2);
  EXPECT_EQ(std::string(merged.table.entries[1].score), huge.substr(0, 31));

  // 30 blanks and "12": the kept text " ... 1" is worth 1, not 12, so it does
  // not beat a line of 5.
  const std::string blanks(30, ' ');
  Merged cut = merge("Zed\r\n" + blanks + "12\r\n" + lines({{"A", "5"}}));
  EXPECT_EQ(cut.place, 2);
  EXPECT_EQ(std::string(cut.table.entries[1].score), blanks + "1");
}

// The ranking lines alone, as a host reads them back for display.
TEST(ReadRankingLines, ReadsLinesByTheMergesRules) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  const auto full = full_ranking();
  struct Case {
    const char* what;
    std::string text;
    Entries read;
  };
  const Case cases[] = {
      {"nothing", "", {}},
      {"a full ranking", lines(full), full},
      {"an eleventh line is not read", lines(full) + ranking_line(11, "K", "5"), full},
      {"empty slots are read as lines", lines({{"A", "9"}, {"", ""}}), {{"A", "9"}, {"", ""}}},
      {"a CR as the final byte ends a line", "1" + kPlaceMark + "A-9\r", {{"A", "9"}}},
      {"a line without its CR is not read",
       lines({{"A", "9"}}) + "2" + kPlaceMark + "B-8",
       {{"A", "9"}}},
      {"a line without a hyphen ends the reading",
       lines({{"A", "9"}}) + "2" + kPlaceMark + "B\r\n" + ranking_line(3, "C", "7"),
       {{"A", "9"}}},
      {"a line may open with its separator",
       ranking_line(1, "A", "9") + kIdeographicSpace + "B-8\r\n",
       {{"A", "9"}, {"B", "8"}}},
      {"the byte after a line's CR is stepped over unread, even a separator's first",
       "1" + kPlaceMark + "A-9\r" + kIdeographicSpace + "B-8\r\n" + ranking_line(2, "C", "7"),
       {{"A", "9"}, {"C", "7"}}},
      {"a line without a separator is skipped up to the next separator",
       "junk\r\n" + ranking_line(1, "A", "9"),
       {{"A", "9"}}},
      {"a name ends at its first hyphen", ranking_line(1, "Ann-Lee", "5"), {{"Ann", "Lee-5"}}},
      {"81 and 40 apart are no separator",
       "x\x81y@z" + kIdeographicSpace + "N-1\r\n",
       {{"N", "1"}}},
      {"a name runs to the first separator, not the place label",
       "x" + kPlaceMark + "y" + kIdeographicSpace + "z-1\r\n",
       {{"y\x81\x40z", "1"}}},
      {"long fields are cut",
       ranking_line(1, std::string(300, 'n'), std::string(40, '4')),
       {{std::string(255, 'n'), std::string(31, '4')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    RankingTable table;
    memset(&table, 0x55, sizeof table);
    ASSERT_EQ(read_ranking_lines(buffer.data(), &table), static_cast<int>(c.read.size()));
    for (int slot = 0; slot < kRankingSlots; ++slot) {
      const size_t at = static_cast<size_t>(slot);
      EXPECT_EQ(std::string(table.entries[slot].name), at < c.read.size() ? c.read[at].first : "");
      EXPECT_EQ(std::string(table.entries[slot].score),
                at < c.read.size() ? c.read[at].second : "");
    }
  }
}

TEST(IsFinishedRanking, TellsTheProgramsOwnOutputFromARequest) {
  const std::string one = "1" + kPlaceMark;
  const std::string two = "2" + kPlaceMark;
  const std::pair<std::string, bool> cases[] = {
      {lines(full_ranking()), true},
      {lines(std::vector<std::pair<std::string, std::string>>(10, {"", ""})), true},
      {one + "A-9\r\n" + two + "-\r\n", true},
      {one + "A-9\r\n" + two + "B-8\r\nanything", true},
      {one + "A-9\r\n" + two + "B-8\r", false},
      {one + "A-9\r\n" + two + "B-8", false},
      {one + "A-9\r\n" + two + "B8\r\n", false},
      {one + "A9\r\n" + two + "B-8\r\n", false},
      {one + "A-9\r\n" + "3" + kPlaceMark + "B-8\r\n", false},
      {one + "A-9\n" + two + "B-8\r\n", false},
      {one + "A-\n9\r\n" + two + "B-8\r\n", false},
      {one + "A-9\r\r\n" + two + "B-8\r\n", false},
      {"\r\n" + lines(full_ranking()), false},
      {"1\x88\xCA\x81"
       "A-9\r\n" +
           two + "B-8\r\n",
       false},
      {one + "A-9\r\n", false},
      {"1", false},
      {"", false},
      // A request: the name line may look like a ranking line, the score
      // line never does.
      {one + "A-9\r\n78400\r\n" + lines(full_ranking()), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first));
    // An exact-size copy, so the sanitizers see any read past the NUL.
    std::vector<char> buffer(c.first.begin(), c.first.end());
    buffer.push_back('\0');
    EXPECT_EQ(is_finished_ranking(buffer.data()), c.second);
  }
}

TEST(MergeSubmission, RefusesAFinishedRankingAndLeavesItWhole) {
  const std::string ranking = lines(full_ranking());
  std::vector<char> buffer(ranking.begin(), ranking.end());
  buffer.push_back('\0');
  RankingTable table;
  memset(&table, 0x55, sizeof table);
  EXPECT_EQ(merge_submission(buffer.data(), &table), kMalformedExchange);
  RankingTable cleared = {};
  EXPECT_EQ(memcmp(&table, &cleared, sizeof table), 0);
}

TEST(FormatRanking, WritesTenLinesForAnEmptyTable) {
  RankingTable table = {};
  std::vector<char> text(kRankingTextSize);
  format_ranking(table, text.data());
  EXPECT_EQ(std::string(text.data()),
            lines(std::vector<std::pair<std::string, std::string>>(10, {"", ""})));
}

TEST(FormatRanking, KeepsEveryLineWithin255BytesByCuttingTheName) {
  RankingTable table = {};
  for (RankingEntry& entry : table.entries) {
    memset(entry.name, 'n', sizeof entry.name - 1);
    memset(entry.score, '7', sizeof entry.score - 1);
  }
  // Place 9 holds two-byte characters after one ASCII byte, so the byte
  // limit falls inside a character and the name gives up one byte more.
  table.entries[8].name[0] = 'a';
  for (size_t i = 1; i + 1 < sizeof table.entries[8].name - 1; i += 2) {
    table.entries[8].name[i] = '\x82';
    table.entries[8].name[i + 1] = '\xA0';
  }
  std::vector<char> text(kRankingTextSize);
  format_ranking(table, text.data());
  std::string ranking = text.data();
  const std::string score(31, '7');
  size_t start = 0;
  for (int place = 1; place <= 10; ++place) {
    SCOPED_TRACE(place);
    size_t end = ranking.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string one = ranking.substr(start, end + 2 - start);
    std::string label = std::to_string(place) + kPlaceMark;
    size_t name_room = 255 - label.size() - 1 - score.size() - 2;
    std::string name = std::string(table.entries[place - 1].name).substr(0, name_room);
    if (place == 9) name = name.substr(0, name_room - 1);  // 247 - 31 = 216 is even
    EXPECT_EQ(one, label + name + "-" + score + "\r\n");
    EXPECT_LE(one.size(), 255u);
    start = end + 2;
  }
  EXPECT_EQ(start, ranking.size());
}

// A line of exactly 255 bytes with its CR LF is written whole; one byte more
// of name is cut. Places 1 and 10 have labels of different lengths.
TEST(FormatRanking, WritesALineOf255BytesWholeAndCutsOneByteMore) {
  const std::string score(31, '7');
  for (int place : {1, 10}) {
    const size_t label = std::to_string(place).size() + 4;
    const size_t room = 255 - label - 1 - score.size() - 2;
    for (size_t extra : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "place " << place << ", name of room + " << extra);
      RankingTable table = {};
      const std::string name(room + extra, 'n');
      memcpy(table.entries[place - 1].name, name.data(), name.size());
      memcpy(table.entries[place - 1].score, score.data(), score.size());
      std::vector<char> text(kRankingTextSize);
      format_ranking(table, text.data());
      const std::string line = ranking_line(place, name.substr(0, room), score);
      EXPECT_EQ(line.size(), 255u);
      EXPECT_NE(std::string(text.data()).find(line), std::string::npos);
    }
  }
}

TEST(FormatPlace, WritesPlainDecimal) {
  char text[kPlaceTextSize];
  const std::pair<int, const char*> cases[] = {{0, "0"}, {1, "1"}, {4, "4"}, {10, "10"}};
  for (const auto& c : cases) {
    format_place(c.first, text);
    EXPECT_STREQ(text, c.second);
  }
}

TEST(ScoreValue, ConvertsLikeDecimalConversionAndSaturates) {
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42},
      {"0100", 100},
      {"  \t\n\v\f\r42", 42},
      {"+7", 7},
      {"-13", -13},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999999999", INT32_MIN},
      {"\x81\x40"
       "5",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(score_value(c.first), c.second);
  }
}

// Inputs of 64 MiB and more, built to make a careless scan slow or run off
// the end: each is still read in one pass.
TEST(MergeSubmission, HandlesHugeHostileInputs) {
  const size_t kHuge = size_t{64} << 20;
  const std::string header = "Zed\r\n75\r\n";
  struct Case {
    const char* what;
    std::string head, pattern, end;
    int place;
  };
  const Case cases[] = {
      {"junk after ten lines", header + lines(full_ranking()), "j", "", 4},
      {"one giant line", header + "1" + kPlaceMark, "g", "-5\r\n", 1},
      {"no CR at all", "", "x", "", kMalformedExchange},
      {"separators and hyphens without a CR", header, kIdeographicSpace + "-", "", 1},
      {"lead bytes without a second byte", header, "\x81", "", 1},
      {"hyphens and CRs but no separator", header, "-\r\n", "", 1},
  };
  // One buffer for all cases: touching fresh memory is the slow part here.
  std::vector<char> buffer;
  buffer.reserve(kHuge + 4096);
  RankingTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // head, then `pattern` repeated over 64 MiB, then end and the NUL.
    buffer.assign(c.head.begin(), c.head.end());
    const size_t body = buffer.size();
    buffer.resize(body + kHuge);
    memcpy(&buffer[body], c.pattern.data(), c.pattern.size());
    for (size_t filled = c.pattern.size(); filled < kHuge;) {
      size_t more = std::min(filled, kHuge - filled);  // doubles the filled part
      memcpy(&buffer[body + filled], &buffer[body], more);
      filled += more;
    }
    buffer.insert(buffer.end(), c.end.begin(), c.end.end());
    buffer.push_back('\0');
    EXPECT_EQ(merge_submission(buffer.data(), &table), c.place);
    if (std::string(c.what) == "one giant line") {
      // The giant name is cut to its field; the score is whole.
      EXPECT_EQ(std::string(table.entries[1].name), std::string(255, 'g'));
      EXPECT_STREQ(table.entries[1].score, "5");
    }
  }
}

// The record of a request the library wrote names that text alone: its
// length and digest, with the header it skips. Anything else, a torn or
// foreign record included, leaves the text read whole.
TEST(RequestRecord, NamesExactlyTheTextsItWasMadeOf) {
  const std::string old_request = "Old\r\n5\r\n" + lines({{"A", "9"}});
  const std::string request = "Zed\x81\x40Z\r\n60\r\n" + lines({{"A", "9"}});
  const RequestMark marks[] = {mark_request(request.c_str(), 14),
                               mark_request(old_request.c_str(), 8)};
  char record[kRequestRecordSize];
  const size_t length = format_request_record(marks, 2, record);
  const std::string whole(record, length);
  ASSERT_EQ(whole.find("topten request\r\n"), 0u);
  ASSERT_LT(length, kRequestRecordSize);
  char one[kRequestRecordSize];
  format_request_record(marks, 1, one);

  std::string changed = request;
  changed[20] ^= 1;
  // Cut inside the first request's line: a record is written whole or
  // over an older one, so a line that stands whole still tells the truth.
  const std::string torn = whole.substr(0, whole.find("\r\n", 16) - 3);
  std::string other_digest = whole;
  other_digest[whole.find(' ', whole.find(' ') + 1) + 1] ^= 1;
  struct Case {
    const char* what;
    std::string text;
    std::string record;
    size_t header;
  };
  const Case cases[] = {
      {"the request", request, whole, 14},
      {"the old request it was written over", old_request, whole, 8},
      {"the old request, no longer recorded", old_request, one, 0},
      {"a byte changed", changed, whole, 0},
      {"a byte more", request + "x", whole, 0},
      {"a byte less", request.substr(0, request.size() - 1), whole, 0},
      {"the program's ranking", lines({{"A", "9"}, {"Zed", "60"}}), whole, 0},
      {"a torn record", request, torn, 0},
      {"a record torn after its first line", request, whole.substr(0, whole.size() - 3), 14},
      {"a record with another digest", request, other_digest, 0},
      {"the title alone", request, "topten request\r\n", 0},
      {"a place", request, "3", 0},
      {"no rank file", request, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recorded_header_length(c.text.c_str(), c.record.c_str()), c.header);
  }
  EXPECT_EQ(recorded_header_length(request.c_str(), nullptr), 0u);
  // A header the record claims past the text's end is no header.
  const RequestMark past = {request.size() + 1, request.size(), marks[0].digest};
  format_request_record(&past, 1, one);
  EXPECT_EQ(recorded_header_length(request.c_str(), one), 0u);
  // A record never reads as a place: its first byte is no digit.
  EXPECT_FALSE(record[0] >= '0' && record[0] <= '9');
}

}  // namespace
