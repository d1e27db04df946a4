// The ranking's path natively: in $XDG_DATA_HOME, or in ~/.local/share
// where that is unset, empty or not absolute, with the folders made for
// their owner alone.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/topten_host_test_support.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

// Sets an environment variable for one test, and puts it back.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Variable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

mode_t mode_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct Found {
  topten_status status;
  std::string path;
  topten_failure failure;
};

Found ranking_path(const char* game_folder, const char* file_name, size_t out_size = 4096) {
  std::string out(out_size, '#');
  Found found;
  found.status = topten_ranking_path_utf8(game_folder, file_name, &out[0], out.size());
  found.path = out.substr(0, out.find('\0'));
  topten_last_failure(&found.failure);
  return found;
}

// Where the data folder is, per the XDG rules, and every folder made on the
// way 0700, in folders named in Latin and Japanese letters. The path works
// for an entry at once.
TEST(ToptenHostRankingPath, MakesTheGamesFolderInTheUsersDataFolder) {
  ScratchFolder scratch;
  const std::string zoe = scratch / "Zo\xC3\xAB";
  const std::string ranking_folder =
      scratch / "\xE3\x83\xA9\xE3\x83\xB3\xE3\x82\xAD\xE3\x83\xB3\xE3\x82\xB0";
  make_folder(zoe);
  make_folder(ranking_folder);
  const mode_t user_folder_mode = mode_of(zoe);
  struct Case {
    const char* what;
    const char* data_home;  // null: unset
    std::string home;
    std::string expected_base;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", "", "", ""},  // set below, to a folder not yet there
      {"unset", nullptr, zoe, zoe + "/.local/share"},
      {"empty", "", ranking_folder, ranking_folder + "/.local/share"},
      {"relative", "relative/data", zoe, zoe + "/.local/share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data_home = ranking_folder + "/data/home/";
    const bool absolute = c.expected_base.empty();
    Variable xdg("XDG_DATA_HOME", absolute ? data_home.c_str() : c.data_home);
    Variable home("HOME", absolute ? zoe.c_str() : c.home.c_str());
    const std::string base = absolute ? ranking_folder + "/data/home" : c.expected_base;
    const std::string game =
        std::string("Falling Blocks \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 ") + c.what;
    const Found found = ranking_path(game.c_str(), "ranking.txt");
    ASSERT_EQ(found.status, TOPTEN_OK) << found.failure.system_error;
    EXPECT_EQ(found.path, base + "/" + game + "/ranking.txt");
    EXPECT_EQ(found.failure.status, TOPTEN_OK);
    EXPECT_EQ(mode_of(base + "/" + game) & 0777, 0700u);
    EXPECT_EQ(mode_of(base) & 0777, 0700u);
    EXPECT_FALSE(file_exists(found.path));  // the file is the program's to make
    // Asked again, the folder is there: the same path.
    EXPECT_EQ(ranking_path(game.c_str(), "ranking.txt").path, found.path);
    int place = -1;
    ASSERT_EQ(topten_enter_utf8(topten_program().c_str(), found.path.c_str(), "Ann", 7,
                                kPatientLimitMs, &place),
              TOPTEN_OK);
    EXPECT_EQ(place, 1);
  }
  // The folders above the data folder were made only where missing: the
  // user's own folder keeps its mode.
  EXPECT_EQ(mode_of(zoe), user_folder_mode);
}

// Each name that is not one plain name on every platform is refused before
// anything is made; its neighbours that are plain names are taken.
TEST(ToptenHostRankingPath, RefusesEveryNameThatIsNotOnePlainName) {
  ScratchFolder scratch;
  const std::string data = scratch / "data";
  Variable xdg("XDG_DATA_HOME", data.c_str());
  const char* refused[] = {"",
                           "/abs",
                           "\\abs",
                           "a/b",
                           "a\\b",
                           ".",
                           "..",
                           "C:",
                           "C:x",
                           "a:b",
                           "a\x01"
                           "b",
                           "tab\t",
                           "a\x7F",
                           "line\n",
                           "CON",
                           "con",
                           "Con.txt",
                           "nul.tar.gz",
                           "aux.log",
                           "AUX ",
                           "PRN .txt",
                           "COM1",
                           "com9.log",
                           "LPT1",
                           "lpt9",
                           "a<b",
                           "a>b",
                           "a\"b",
                           "a|b",
                           "a?b",
                           "a*b",
                           "x.",
                           "x ",
                           "\xFF",
                           "a\x80",
                           "\xC3",
                           "\xC0\xAF",
                           "\xED\xA0\x80",
                           "\xED\xBF\xBF",
                           "\xF4\x90\x80\x80",
                           "\xF8\x90\x80\x80",
                           "\xC1\xBF",
                           "\xE0\x9F\xBF",
                           "\xF0\x8F\xBF\xBF",
                           "COM0",
                           "lpt0.txt",
                           "COM\xC2\xB9",
                           "com\xC2\xB9.txt",
                           "Lpt\xC2\xB3.log",
                           "com\xC2\xB2 .txt",
                           "CONIN$",
                           "conout$",
                           "Conin$.txt",
                           "CONOUT$ .log",
                           "a\xC2\x80",   // U+0080, the first C1 control
                           "\xC2\x9F",    // U+009F, the last
                           "\xC2\x85x"};  // NEL
  for (const char* name : refused) {
    for (bool as_game_folder : {true, false}) {
      SCOPED_TRACE(std::string(as_game_folder ? "game folder \"" : "file name \"") + name + "\"");
      const Found found =
          as_game_folder ? ranking_path(name, "ranking.txt") : ranking_path("Game", name);
      EXPECT_EQ(found.status, TOPTEN_ERROR_ARGUMENT);
      EXPECT_EQ(found.path, std::string(4096, '#'));
      EXPECT_EQ(found.failure.status, TOPTEN_ERROR_ARGUMENT);
      // The record names the name refused.
      EXPECT_EQ(found.failure.subject, TOPTEN_SUBJECT_NAME);
      EXPECT_STREQ(found.failure.path, name);
      EXPECT_EQ(found.failure.system_error, 0u);
      EXPECT_FALSE(file_exists(data));
    }
  }
  const char* taken[] = {"CONSOLE",
                         "COM10",
                         "COM",
                         "LPT",
                         "nul-ranking",
                         "a..b",
                         ".hidden",
                         "Zo\xC3\xAB",
                         "x.y",
                         " lead",
                         "\xF0\x9F\x8E\xAE",
                         "COMA",
                         "LPT\xC2\xB4",
                         "COM\xC2\xB9\xC2\xB9",
                         "CON1",
                         "AUX0",
                         "COM\xC3\xA9",
                         "a",
                         "\xDF\x8A",          // U+07CA, led by the last lead byte of two
                         "\xE0\xA4\x85",      // U+0905, led by the first lead byte of three
                         "\xE0\xA0\x80",      // U+0800, the least of three bytes
                         "\xF0\x90\x80\x80",  // U+10000, the least of four bytes
                         "\xEF\xBC\xA1",      // Ａ, led by the last lead byte of three
                         "\xF4\x8F\xBF\xBF",  // U+10FFFF, the last code point
                         "CONIN",
                         "CONOUT$X",
                         "\xC2\xA0x"};  // U+00A0, just past the C1 controls
  for (const char* name : taken) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    const Found found = ranking_path(name, name);
    EXPECT_EQ(found.status, TOPTEN_OK);
    EXPECT_EQ(found.path, data + "/" + name + "/" + name);
  }
  // Null pointers, and an output one byte short, are refused too, with
  // nothing made.
  char out[4096];
  memset(out, '#', sizeof out);
  EXPECT_EQ(topten_ranking_path_utf8(nullptr, "r.txt", out, sizeof out), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_ranking_path_utf8("Game", nullptr, out, sizeof out), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_ranking_path_utf8("Game", "r.txt", nullptr, sizeof out), TOPTEN_ERROR_ARGUMENT);
  const std::string expected = data + "/Game/r.txt";
  EXPECT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, expected.size()), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(out[0], '#');
  EXPECT_FALSE(file_exists(data + "/Game"));
  ASSERT_EQ(topten_ranking_path_utf8("Game", "r.txt", out, expected.size() + 1), TOPTEN_OK);
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(out[expected.size() + 1], '#');  // nothing written past the room
}

// Every name fits the system's longest name, NAME_MAX (255 bytes): the game
// folder's itself, the file name's with ".lock" (its rank file's ".sys" is
// shorter), so that no entry on that ranking is without its lock file.
TEST(ToptenHostRankingPath, RefusesANameWhoseLockFileWouldNotFit) {
  ScratchFolder scratch;
  const std::string data = scratch / "data";
  Variable xdg("XDG_DATA_HOME", data.c_str());
  struct Case {
    std::string game_folder;
    std::string file_name;
    bool taken;
  };
  std::string accented;  // "é", two bytes each
  for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";
  const Case cases[] = {
      {std::string(255, 'g'), "r.txt", true}, {std::string(256, 'g'), "r.txt", false},
      {"Game", std::string(250, 'r'), true},  {"Game", std::string(251, 'r'), false},
      {"Game", std::string(255, 'r'), false}, {"Game", accented, true},
      {"Game", accented + "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.game_folder.size()) + " + " + std::to_string(c.file_name.size()));
    const Found found = ranking_path(c.game_folder.c_str(), c.file_name.c_str());
    EXPECT_EQ(found.status, c.taken ? TOPTEN_OK : TOPTEN_ERROR_ARGUMENT);
    if (c.taken) {
      EXPECT_EQ(found.path, data + "/" + c.game_folder + "/" + c.file_name);
      // And an entry there has its lock file.
      int place = -1;
      EXPECT_EQ(topten_enter_utf8(topten_program().c_str(), found.path.c_str(), "Ann", 5,
                                  kPatientLimitMs, &place),
                TOPTEN_OK);
      EXPECT_TRUE(file_exists(found.path + ".lock"));
    } else if (c.game_folder.size() > 255) {
      EXPECT_FALSE(file_exists(data + "/" + c.game_folder));
    }
  }
}

// A folder that cannot be made: the system's error and that folder's path.
TEST(ToptenHostRankingPath, AFolderThatCannotBeMadeIsNamedWithItsError) {
  ScratchFolder scratch;
  write_bytes(scratch / "file", "not a folder");
  {
    // Beneath a file.
    Variable xdg("XDG_DATA_HOME", (scratch / "file/data").c_str());
    const Found found = ranking_path("Game", "ranking.txt");
    EXPECT_EQ(found.status, TOPTEN_ERROR_FILE);
    EXPECT_EQ(found.path, std::string(4096, '#'));
    EXPECT_EQ(found.failure.status, TOPTEN_ERROR_FILE);
    EXPECT_EQ(found.failure.subject, TOPTEN_SUBJECT_FOLDER);
    EXPECT_EQ(found.failure.system_error, static_cast<uint32_t>(ENOTDIR));
    EXPECT_EQ(std::string(found.failure.path), scratch / "file/data/Game");
  }
  {
    // A file where the game's folder would be.
    Variable xdg("XDG_DATA_HOME", scratch.path().c_str());
    const Found found = ranking_path("file", "ranking.txt");
    EXPECT_EQ(found.status, TOPTEN_ERROR_FILE);
    EXPECT_EQ(found.failure.system_error, static_cast<uint32_t>(ENOTDIR));
    EXPECT_EQ(std::string(found.failure.path), scratch / "file");
  }
  if (geteuid() != 0) return;
  // A folder its user may not add to: as nobody, in root's folder.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  pid_t child = fork();
  if (child == 0) {
    bool right = false;
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      Variable xdg("XDG_DATA_HOME", (scratch / "data").c_str());
      const Found found = ranking_path("Game", "ranking.txt");
      right = found.status == TOPTEN_ERROR_FILE && found.failure.system_error == EACCES &&
              std::string(found.failure.path) == scratch / "data";
    }
    _exit(right ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(file_exists(scratch / "data"));
}

// The root as the data folder, with any number of slashes: the names go
// right below it. ("tmp" is there already, so nothing is made.)
TEST(ToptenHostRankingPath, TakesTheRootAsTheDataFolder) {
  for (const char* root : {"/", "///"}) {
    SCOPED_TRACE(root);
    Variable xdg("XDG_DATA_HOME", root);
    const Found found = ranking_path("tmp", "topten-ranking.txt");
    ASSERT_EQ(found.status, TOPTEN_OK) << found.failure.system_error;
    EXPECT_EQ(found.path, "/tmp/topten-ranking.txt");
  }
}

// A data folder that leaves no room for the names gives a path too long, as
// the names themselves would; one the library cannot even hold is a data
// folder it cannot use. Nothing is made either way.
TEST(ToptenHostRankingPath, ADataFolderAtTheLongestPathLeavesNoRoom) {
  struct Case {
    size_t length;
    topten_status status;
    uint32_t error;
  };
  for (const Case& c : {Case{4094, TOPTEN_ERROR_ARGUMENT, 0}, Case{4095, TOPTEN_ERROR_ARGUMENT, 0},
                        Case{4096, TOPTEN_ERROR_FILE, ENAMETOOLONG}}) {
    SCOPED_TRACE(c.length);
    ScratchFolder scratch;
    std::string data = scratch.path() + "/";
    data += std::string(c.length - data.size(), 'd');
    Variable xdg("XDG_DATA_HOME", data.c_str());
    const Found found = ranking_path("G", "r");
    EXPECT_EQ(found.status, c.status);
    EXPECT_EQ(found.failure.status, c.status);
    EXPECT_EQ(found.failure.system_error, c.error);
    EXPECT_EQ(found.path, std::string(4096, '#'));
    EXPECT_TRUE(scratch.entries().empty());
  }
}

// Whatever error an earlier call left behind, a folder made at once is made.
TEST(ToptenHostRankingPath, AnErrorLeftBehindChangesNothing) {
  ScratchFolder scratch;
  Variable xdg("XDG_DATA_HOME", scratch.path().c_str());
  for (int left : {0, EACCES, EIO}) {
    SCOPED_TRACE(left);
    const std::string game = "Game" + std::to_string(left);
    errno = left;
    const Found found = ranking_path(game.c_str(), "r.txt");
    EXPECT_EQ(found.status, TOPTEN_OK);
    EXPECT_EQ(found.path, scratch / (game + "/r.txt"));
  }
}

// Without any data folder to go by, nothing is made.
TEST(ToptenHostRankingPath, NoHomeAndNoDataFolderIsAFileFailure) {
  Variable xdg("XDG_DATA_HOME", nullptr);
  Variable home("HOME", "relative-home");
  const Found found = ranking_path("Game", "ranking.txt");
  EXPECT_EQ(found.status, TOPTEN_ERROR_FILE);
  EXPECT_EQ(found.failure.system_error, static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(found.path, std::string(4096, '#'));
  EXPECT_FALSE(file_exists("relative-home"));
}

}  // namespace
