// The library reads a ranking exactly as the program reads it, shown on
// random rankings against the real program: any number of lines, any place
// labels, names with ideographic spaces and other Shift-JIS, texts ending
// with or without CR LF, and requests the library itself left unfinished.
#include <gtest/gtest.h>
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "host/topten_host_test_support.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

const char kSeparator[] = "\x81\x40";

struct Line {
  std::string name;
  std::string score;
};

class RandomRankings {
 public:
  explicit RandomRankings(uint32_t seed) : random_(seed) {}

  int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

  template <size_t n>
  const char* pick(const char* const (&choices)[n]) {
    return choices[below(static_cast<int>(n))];
  }

  // Name bytes as games and players make them: ASCII, the ideographic space,
  // kana and kanji (one with the backslash byte 5C second), the full-width
  // hyphen, a lone lead byte, "位" and bytes that look like a label.
  std::string name_piece() {
    static const char* const pieces[] = {
        "a",        "Z",        "7",        " ",        kSeparator, kSeparator, "\x82\xA0",
        "\x83\x5C", "\x88\xCA", "\x81\x7C", "\x95\x5C", "@",        "\x81",     "1\x88\xCA",
    };
    return pick(pieces);
  }

  std::string name(int most, bool may_be_empty) {
    std::string text;
    const int pieces = (may_be_empty ? 0 : 1) + below(most);
    for (int i = 0; i < pieces; ++i) text += name_piece();
    return text;
  }

  // A name an entry takes: no CR, LF or hyphen; a lone lead byte is fine.
  std::string entered_name() { return name(8, false); }

  std::string label(int place) {
    switch (below(8)) {
      case 0:
        return "";
      case 1:
        return "0" + std::to_string(place) + "\x88\xCA";
      case 2:
        return std::to_string(below(100)) + "\x88\xCA";
      case 3:
        return "\x88\xCA";
      case 4:
        return "No." + std::to_string(place) + " ";
      case 5:
        return "\x91\xE6" + std::to_string(place) + "\x88\xCA";  // 第n位
      default:
        return std::to_string(place) + "\x88\xCA";
    }
  }

  std::string score() {
    static const char* const odd[] = {"0100",
                                      "+5",
                                      " -7",
                                      "",
                                      "abc",
                                      "99999999999",
                                      "-2147483648",
                                      "12 points",
                                      "\x82\x50\x82\x4F"};
    if (below(4) == 0) return pick(odd);
    return std::to_string(std::uniform_int_distribution<int32_t>(-1000, 100000)(random_));
  }

  // 0 to 12 lines; now and then one the reading cannot cut (no separator,
  // no hyphen); the last one ends with CR LF, a bare CR or nothing.
  std::string ranking() {
    const int lines = below(13);
    std::string text;
    for (int i = 0; i < lines; ++i) {
      const int shape = below(20);
      if (shape == 0) {
        text += "no separator here-5\r\n";
        continue;
      }
      text += label(i + 1) + kSeparator + name(4, true);
      if (shape != 1) text += "-" + score();
      if (i + 1 < lines) {
        text += "\r\n";
      } else {
        static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "", "\r"};
        text += pick(ends);
      }
    }
    return text;
  }

  int32_t entered_score() {
    static const int32_t edges[] = {INT32_MIN, -1, 0, 1, 100, INT32_MAX};
    if (below(5) == 0) return edges[below(6)];
    return std::uniform_int_distribution<int32_t>(-1000, 100000)(random_);
  }

 private:
  std::mt19937 random_;
};

// The ten lines topten writes, each as its name and score text.
std::vector<Line> written_lines(const std::string& text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    const size_t name = text.find("\x88\xCA\x81\x40", at) + 4;
    const size_t hyphen = text.find('-', name);
    lines.push_back({text.substr(name, hyphen - name), text.substr(hyphen + 1, end - hyphen - 1)});
    at = end + 2;
  }
  return lines;
}

struct ProgramRun {
  std::string exchange;
  std::string rank;
};

// What topten makes of the request `name` with `score` over `ranking`, on a
// file of its own.
ProgramRun program_on_copy(const ScratchFolder& folder, const std::string& file,
                           const std::string& name, const std::string& score,
                           const std::string& ranking) {
  const std::string path = folder / file;
  write_bytes(path, name + "\r\n" + score + "\r\n" + ranking);
  const ProcessOutcome ran = run_topten("rankingentry " + path, folder.path());
  EXPECT_TRUE(ran.started) << ran.output;
  return {read_bytes(path), read_bytes(path + ".sys")};
}

// The lines the program keeps of `ranking`: those it writes around a
// submission that beats none of them.
std::vector<Line> lines_kept(const ScratchFolder& folder, const std::string& ranking) {
  const ProgramRun run = program_on_copy(folder, "kept.txt", "x", "-2147483648", ranking);
  std::vector<Line> lines = written_lines(run.exchange);
  EXPECT_EQ(lines.size(), 10u);
  const int place = std::stoi(run.rank);
  if (place > 0) {
    EXPECT_EQ(lines[place - 1].name, "x");
    lines.erase(lines.begin() + (place - 1));
    lines.push_back({"", ""});
  }
  return lines;
}

TEST(ToptenHostReading, ReadsAndEntersEveryRankingAsTheProgramDoes) {
  ScratchFolder folder;
  const std::string topten = topten_program();
  const std::string does_nothing = program_beside_this_one("stand_in_does_nothing");
  const int examples = reading_examples();
  for (int example = 0; example < examples; ++example) {
    RandomRankings random(39u * 1000u + static_cast<uint32_t>(example));
    const std::string ranking = random.ranking();
    const std::string name = random.entered_name();
    const int32_t score = random.entered_score();
    const std::string path = folder / ("ranking-" + std::to_string(example) + ".txt");
    SCOPED_TRACE("example " + std::to_string(example) + ": " + ranking);
    write_bytes(path, ranking);
    if (random.below(3) == 0) write_bytes(path + ".sys", random.below(2) ? "3" : "");
    // Entries that the program did not carry out leave their requests above
    // the ranking; the library knows them for its own.
    const int unfinished = random.below(3) == 0 ? 1 + random.below(2) : 0;
    for (int i = 0; i < unfinished; ++i) {
      int place = -1;
      ASSERT_EQ(topten_enter_utf8(does_nothing.c_str(), path.c_str(), random.entered_name().c_str(),
                                  random.entered_score(), kPatientLimitMs, &place),
                TOPTEN_ERROR_NOT_ENTERED);
    }

    const std::vector<Line> kept = lines_kept(folder, ranking);
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_OK);
    for (int slot = 0; slot < TOPTEN_RANKING_SLOTS; ++slot) {
      SCOPED_TRACE("slot " + std::to_string(slot));
      EXPECT_EQ(entries[slot].name, kept[slot].name);
      EXPECT_EQ(entries[slot].score_text, kept[slot].score);
    }

    const ProgramRun expected =
        program_on_copy(folder, "copy.txt", name, std::to_string(score), ranking);
    int would_win = -1;
    ASSERT_EQ(topten_place_for_utf8(path.c_str(), score, 0, &would_win), TOPTEN_OK);
    EXPECT_EQ(std::to_string(would_win), expected.rank);
    int place = -1;
    ASSERT_EQ(topten_enter_utf8(topten.c_str(), path.c_str(), name.c_str(), score, kPatientLimitMs,
                                &place),
              TOPTEN_OK);
    EXPECT_EQ(read_bytes(path), expected.exchange);
    EXPECT_EQ(read_bytes(path + ".sys"), expected.rank);
    EXPECT_EQ(std::to_string(place), expected.rank);
    if (testing::Test::HasFailure()) break;
  }
}

// The cases that went wrong when a ranking was judged by its looks: rankings
// of one line or with labels of another shape lost their first two lines;
// and a request left standing must stay known whatever a program does to the
// rank file, even when its name holds the separator the reading looks for.
TEST(ToptenHostReading, KeepsHandMadeRankingsAndKnowsItsOwnRequests) {
  ScratchFolder folder;
  const std::string topten = topten_program();
  const std::string odd_place = program_beside_this_one("stand_in_odd_place");
  const std::string does_nothing = program_beside_this_one("stand_in_does_nothing");
  struct Case {
    const char* what;
    std::string ranking;
    std::vector<std::string> leave_standing;  // programs that carry out nothing, in turn
  };
  const std::string two_lines =
      "01\x88\xCA\x81\x40"
      "Ann-50\r\n"
      "02\x88\xCA\x81\x40"
      "Bob-40\r\n";
  const Case cases[] = {
      {"one line",
       "1\x88\xCA\x81\x40"
       "Ann-50\r\n",
       {}},
      {"labels of another shape", two_lines, {}},
      {"no labels at all",
       "\x81\x40"
       "Ann-50\r\n\x81\x40"
       "Bob-40\r\n",
       {}},
      {"a request left standing", two_lines, {does_nothing}},
      {"a program that wrote a place and nothing else", two_lines, {odd_place}},
      {"two requests left standing", two_lines, {does_nothing, odd_place}},
  };
  // 山田　花子: a name that holds the ideographic space, and no hyphen.
  const std::string spaced_name = "\x8E\x52\x93\x63\x81\x40\x89\xD4\x8E\x71";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "ranking.txt";
    write_bytes(path, c.ranking);
    write_bytes(path + ".sys", "1");
    for (const std::string& program : c.leave_standing) {
      int place = -1;
      ASSERT_EQ(topten_enter_utf8(program.c_str(), path.c_str(), spaced_name.c_str(), 99,
                                  kPatientLimitMs, &place),
                TOPTEN_ERROR_NOT_ENTERED);
      EXPECT_EQ(read_bytes(path + ".sys").rfind("topten request\r\n", 0), 0u)
          << "the request's record stands while the request does";
    }
    topten_entry entries[TOPTEN_RANKING_SLOTS];
    ASSERT_EQ(topten_read_utf8(path.c_str(), 0, entries), TOPTEN_OK);
    EXPECT_STREQ(entries[0].name, "Ann");
    EXPECT_STREQ(entries[0].score_text, "50");
    const bool two = c.ranking != cases[0].ranking;
    EXPECT_STREQ(entries[1].name, two ? "Bob" : "");
    int place = -1;
    ASSERT_EQ(topten_enter_utf8(topten.c_str(), path.c_str(), spaced_name.c_str(), 45,
                                kPatientLimitMs, &place),
              TOPTEN_OK);
    EXPECT_EQ(place, 2);
    const ProgramRun expected = program_on_copy(folder, "copy.txt", spaced_name, "45", c.ranking);
    EXPECT_EQ(read_bytes(path), expected.exchange);
    EXPECT_EQ(read_bytes(path + ".sys"), "2");
  }
}

}  // namespace
