// Whole-run tests: topten started as its own process, the way a game starts
// it, on small exchange files in a scratch folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "fileio/fileio.h"
#include "testing/process.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

const std::string kKeyword = TOPTEN_KEYWORD;

// A full ranking with wrong place labels, which every run renumbers.
std::string current_ranking() {
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += ranking_line(i == 0 ? 1 : 7, std::string(1, static_cast<char>('A' + i)),
                         std::to_string(100 - 10 * i));
  }
  return text;
}

// The ranking with `name` and `score` at `place` (0: not entered).
std::string ranking_with(int place, const std::string& name, const std::string& score) {
  std::string text;
  int slot = 0;
  for (int i = 0; slot < 10; ++i) {
    if (slot + 1 == place) {
      text += ranking_line(++slot, name, score);
      if (slot == 10) break;
    }
    text += ranking_line(++slot, std::string(1, static_cast<char>('A' + i)),
                         std::to_string(100 - 10 * i));
  }
  return text;
}

const std::string kYamada = "\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59";  // 山田　太郎

void expect_quiet_success(const ProcessOutcome& outcome) {
  ASSERT_TRUE(outcome.started) << outcome.output;
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.output, "");
}

TEST(ToptenRun, EntersTheResultAndWritesBothFiles) {
  struct Case {
    const char* score;
    int place;
  };
  const Case cases[] = {{"101", 1}, {"75", 4}, {"15", 10}, {"10", 0}, {"-3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", kYamada + "\r\n" + c.score + "\r\n" + current_ranking());
    write_bytes(folder / "ex.txt.sys", "9");
    expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), ranking_with(c.place, kYamada, c.score));
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), std::to_string(c.place));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
  }
}

TEST(ToptenRun, RecordsAFirstResultInAnEmptyRanking) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", "Ann\r\n0\r\n");
  expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
  std::string expected = ranking_line(1, "Ann", "0");
  for (int place = 2; place <= 10; ++place) expected += ranking_line(place, "", "");
  EXPECT_EQ(read_bytes(folder / "ex.txt"), expected);
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "1");
}

// Starts that must end at once: both files keep their bytes, nothing new
// appears in the folder.
TEST(ToptenRun, EndsWithoutTouchingAnyFile) {
  std::string wrong_case = kKeyword;
  wrong_case[0] = static_cast<char>(wrong_case[0] - 'a' + 'A');
  struct Case {
    const char* what;
    std::string tail;
  };
  const Case cases[] = {
      {"empty tail", ""},
      {"only spaces", "   "},
      {"keyword in another letter case", wrong_case + " ex.txt"},
      {"a longer word", kKeyword + "x ex.txt"},
      {"a shorter word", kKeyword.substr(0, kKeyword.size() - 1) + " ex.txt"},
      {"a tab instead of the space", kKeyword + "\tex.txt"},
      {"keyword alone", kKeyword},
      {"keyword and one space", kKeyword + " "},
      {"a quoted path keeps its quotes", kKeyword + " \"ex.txt\""},
      {"a missing exchange file", kKeyword + " missing.txt"},
      {"a malformed header", kKeyword + " bad.txt"},
      {"a path too long for the rank file", kKeyword + " " + std::string(4096, 'p')},
  };
  const std::string exchange = "Ann\r\n50\r\n" + current_ranking();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", exchange);
    write_bytes(folder / "ex.txt.sys", "3");
    write_bytes(folder / "missing.txt.sys", "5");
    write_bytes(folder / "bad.txt", "Ann\r\n50");
    expect_quiet_success(run_topten(c.tail, folder.path()));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "3");
    EXPECT_EQ(read_bytes(folder / "missing.txt.sys"), "5");
    EXPECT_EQ(read_bytes(folder / "bad.txt"), "Ann\r\n50");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bad.txt", "ex.txt", "ex.txt.sys", "missing.txt.sys"}));
  }
}

// Exchange files that are no request: the header is two lines, each
// non-empty and ended by CR LF, and a finished ranking is not a request.
// Both files keep their bytes and nothing new appears.
TEST(ToptenRun, EndsOnAMalformedHeaderOrAFinishedRanking) {
  const std::string ranking = current_ranking();
  struct Case {
    const char* what;
    std::string exchange;
  };
  const Case cases[] = {
      {"empty name line", "\r\n78400\r\n" + ranking},
      {"empty score line", "Ann\r\n\r\n" + ranking},
      {"both lines empty", "\r\n\r\n" + ranking},
      {"a bare CR after the name", "Hanako\r100\r\n" + ranking},
      {"a bare CR after the score", "Hanako\r\n100\r" + ranking},
      {"CR CR LF line ends", "Ann\r\r\n50\r\r\n" + ranking},
      {"a name line that starts with CR", "\r\r\nAnn\r\n50\r\n" + ranking},
      {"a finished ranking", ranking_with(4, "Ann", "75")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    write_bytes(folder / "ex.txt", c.exchange);
    write_bytes(folder / "ex.txt.sys", "3");
    expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
    EXPECT_EQ(read_bytes(folder / "ex.txt"), c.exchange);
    EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "3");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
  }
}

// A game that starts topten twice on one request: the second run finds the
// finished ranking and leaves both files as the first run left them.
TEST(ToptenRun, ASecondRunOnItsOwnOutputChangesNothing) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", "Ann\r\n75\r\n" + current_ranking());
  expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
  ASSERT_EQ(read_bytes(folder / "ex.txt"), ranking_with(4, "Ann", "75"));
  ASSERT_EQ(read_bytes(folder / "ex.txt.sys"), "4");
  expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
  EXPECT_EQ(read_bytes(folder / "ex.txt"), ranking_with(4, "Ann", "75"));
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "4");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ex.txt", "ex.txt.sys"}));
}

TEST(ToptenRun, TakesEverythingAfterTheFirstSpaceAsThePath) {
  ScratchFolder folder;
  make_folder(folder / "my game");
  const std::string exchange = "Ann\r\n75\r\n" + current_ranking();
  write_bytes(folder / "my game/ex.txt", exchange);
  write_bytes(folder / " ex.txt", exchange);
  write_bytes(folder / "ex.txt", exchange);

  // A folder name with a space in it.
  expect_quiet_success(run_topten(kKeyword + " my game/ex.txt", folder.path()));
  EXPECT_EQ(read_bytes(folder / "my game/ex.txt"), ranking_with(4, "Ann", "75"));
  EXPECT_EQ(read_bytes(folder / "my game/ex.txt.sys"), "4");

  // Two spaces: the second one begins the path.
  expect_quiet_success(run_topten(kKeyword + "  ex.txt", folder.path()));
  EXPECT_EQ(read_bytes(folder / " ex.txt"), ranking_with(4, "Ann", "75"));
  EXPECT_EQ(read_bytes(folder / " ex.txt.sys"), "4");
  EXPECT_EQ(read_bytes(folder / "ex.txt"), exchange);
  EXPECT_FALSE(file_exists(folder / "ex.txt.sys"));
}

TEST(ToptenRun, SkipsSpacesBeforeTheKeyword) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", "Ann\r\n75\r\n" + current_ranking());
  expect_quiet_success(run_topten("   " + kKeyword + " ex.txt", folder.path()));
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "4");
}

// Games start topten from their own folder with a path to somewhere else, or
// with a path relative to their folder.
TEST(ToptenRun, TakesAbsolutePathsAndRelativePathsThroughFolders) {
  ScratchFolder game;
  ScratchFolder saves;
  make_folder(game / "data/ranking");
  write_bytes(saves / "ex.txt", "Ann\r\n75\r\n" + current_ranking());
  write_bytes(game / "data/ranking/ex.txt", "Bob\r\n15\r\n" + current_ranking());
  expect_quiet_success(run_topten(kKeyword + " " + (saves / "ex.txt"), game.path()));
  expect_quiet_success(run_topten(kKeyword + " data/ranking/ex.txt", game.path()));
  EXPECT_EQ(read_bytes(saves / "ex.txt"), ranking_with(4, "Ann", "75"));
  EXPECT_EQ(read_bytes(saves / "ex.txt.sys"), "4");
  EXPECT_EQ(read_bytes(game / "data/ranking/ex.txt"), ranking_with(10, "Bob", "15"));
  EXPECT_EQ(read_bytes(game / "data/ranking/ex.txt.sys"), "10");
}

// `length` bytes of path under `base`: folders of at most 100 bytes, then a
// file name of at least 10. The folders are made.
std::string path_of_length(const std::string& base, size_t length) {
  std::string path = base;
  while (length - path.size() > 111) {
    path += "/" + std::string(100, 'd');
    make_folder(path);
  }
  return path + "/" + std::string(length - path.size() - 1, 'f');
}

// The path and ".sys" must fit within the platform's longest path (PATH_MAX
// natively, MAX_PATH on Windows), with its NUL.
TEST(ToptenRun, TakesThePathLimitToTheByte) {
  const size_t longest = kPathLimit - 1 - 4;
  for (size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    ScratchFolder folder;
    const std::string path = path_of_length(folder.path(), length);
    ASSERT_EQ(path.size(), length);
    const std::string exchange = "Ann\r\n75\r\n" + current_ranking();
    write_bytes(path, exchange);
    expect_quiet_success(run_topten(kKeyword + " " + path, folder.path()));
    const bool fits = length == longest;
    EXPECT_EQ(read_bytes(path), fits ? ranking_with(4, "Ann", "75") : exchange);
    EXPECT_EQ(read_bytes(path + ".sys"), fits ? "4" : "<missing>");
  }
}

// Natively the program joins its arguments with one space each, so a path
// split by the shell at its spaces comes back whole; on Windows the command
// line carries them as they are.
TEST(ToptenRun, JoinsSeparateArgumentsWithSpaces) {
  ScratchFolder folder;
  make_folder(folder / "my saved games");
  write_bytes(folder / "my saved games/ex.txt", "Ann\r\n75\r\n" + current_ranking());
  expect_quiet_success(
      run_topten_with_arguments({kKeyword, "my", "saved", "games/ex.txt"}, folder.path()));
  EXPECT_EQ(read_bytes(folder / "my saved games/ex.txt"), ranking_with(4, "Ann", "75"));
  EXPECT_EQ(read_bytes(folder / "my saved games/ex.txt.sys"), "4");
}

TEST(ToptenRun, ReadsItsOwnOutputBackOnTheNextRun) {
  ScratchFolder folder;
  write_bytes(folder / "ex.txt", "Ann\r\n75\r\n" + current_ranking());
  expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
  // The game puts the next result above the ranking topten wrote.
  write_bytes(folder / "ex.txt", "Bob\r\n75\r\n" + read_bytes(folder / "ex.txt"));
  expect_quiet_success(run_topten(kKeyword + " ex.txt", folder.path()));
  EXPECT_EQ(read_bytes(folder / "ex.txt.sys"), "5");
  std::string expected = ranking_line(1, "A", "100") + ranking_line(2, "B", "90") +
                         ranking_line(3, "C", "80") + ranking_line(4, "Ann", "75") +
                         ranking_line(5, "Bob", "75") + ranking_line(6, "D", "70") +
                         ranking_line(7, "E", "60") + ranking_line(8, "F", "50") +
                         ranking_line(9, "G", "40") + ranking_line(10, "H", "30");
  EXPECT_EQ(read_bytes(folder / "ex.txt"), expected);
}

}  // namespace
