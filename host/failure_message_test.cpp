// A failure told in one sentence: each status and each common cause with
// its remedy, the path and the system's text shown as UTF-8 whatever their
// bytes, and a sentence cut to fit only between whole characters.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "host/failure_message_test_support.h"
#include "host/topten_host_internal.h"
#include "host/topten_host_test_support.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

topten_failure record(int32_t status, int32_t subject, uint32_t error, const std::string& path) {
  return failure_record(status, subject, error, path);
}

std::string message(const topten_failure& failure) {
  char out[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  EXPECT_EQ(topten_failure_message(&failure, out, sizeof out), TOPTEN_OK);
  return out;
}

std::string detail(const topten_failure& failure) {
  char out[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
  EXPECT_EQ(topten_failure_detail(&failure, out, sizeof out), TOPTEN_OK);
  return out;
}

// The length of the UTF-8 character that `lead` begins.
size_t character_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Neither sentence says what only a developer knows to the player.
void expect_player_words(const std::string& sentence) {
  for (const char* word : {"topten_", "_utf8", "system error", "subject", "status", "exchange",
                           "rank file", "lock file", "TOPTEN_"}) {
    EXPECT_EQ(sentence.find(word), std::string::npos) << word << " in " << sentence;
  }
}

// Both sentences for each status and subject, and for each system error
// README's table names, where the words are the same on every platform
// (failure_message_test-<platform>.cpp holds the rows that differ); the
// system's text and what its code means come from the platform, and are
// given here.
TEST(ToptenHostFailureMessage, TellsThePlayerAndTheDeveloperEachStatusAndSubject) {
  const FailureRow rows[] = {
      {TOPTEN_OK, TOPTEN_SUBJECT_NONE, 0, "", SystemCause::kOther, "", "No failure.",
       "No failure."},
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, 0, "", SystemCause::kOther, "",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The call was refused (a null pointer, or no room for the result); check the call's "
       "pointers and sizes."},
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, 0, "", SystemCause::kOther,
       "C:\\Games\\ranking.txt",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The exchange path \"C:\\Games\\ranking.txt\" was refused (empty, too long once \".lock\" "
       "is added, or not UTF-8 in a _utf8 call); pass a shorter exchange path, in the form the "
       "call takes."},
      // A name topten_ranking_path_utf8 refused, by itself.
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NAME, 0, "", SystemCause::kOther, "My/Game",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The name \"My/Game\" was refused as a folder or file name (not one plain name: empty, "
       "not UTF-8, holding a separator, \":\", a control character or any of <>\"|?*, ending in "
       "\".\" or \" \", or a device name such as CON); give topten_ranking_path_utf8 one plain "
       "name for the game's folder and one for the file, such as \"MyGame\" and "
       "\"ranking.txt\"."},
      // A time limit of 0, as itself.
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_TIME_LIMIT, 0, "", SystemCause::kOther, "",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The entry's time limit of 0 was refused: no entry finishes in no time; give a limit of "
       "at least TOPTEN_SMALLEST_ENTRY_LIMIT_MS (5000 ms)."},
      {TOPTEN_ERROR_NAME, TOPTEN_SUBJECT_NONE, 0, "", SystemCause::kOther, "",
       "The name could not be entered: it is empty or too long, or holds a line break or a "
       "hyphen.",
       "The name was refused (empty, longer than 235 bytes, or holding CR, LF or \"-\"); pass the "
       "name through topten_clean_name or topten_name_from_utf8."},
      // A file error without a cause the table names, and without the
      // system's text for it.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 112, "", SystemCause::kOther, "r.txt",
       "The high scores could not be read or saved: the file \"r.txt\" could not be used.",
       "The exchange file \"r.txt\" could not be read or written: system error 112; check the "
       "path, and that its folder exists and may be written."},
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, 8, "Not enough memory", SystemCause::kOther, "",
       "The high scores could not be read or saved: the computer ran short of memory.",
       "The call could not get the memory or thread it needs: Not enough memory (system error "
       "8); try again later."},
      // A folder that could not be made, one that a file stands in the way
      // of, and one whose parent is not there.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 20, "Not a directory", SystemCause::kNotAFolder,
       "/home/ann/.local/share/Game",
       "The high scores have no place to be kept: the folder \"/home/ann/.local/share/Game\" "
       "could not be made, as a file stands in its place.",
       "The folder \"/home/ann/.local/share/Game\" could not be made: Not a directory (system "
       "error 20); a file, or a link to nothing, stands where the folder should be: move it "
       "away, or choose another game folder."},
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 2, "No such file", SystemCause::kNotFound,
       "/gone/Game",
       "The high scores have no place to be kept: the folder \"/gone/Game\" could not be made.",
       "The folder \"/gone/Game\" could not be made: No such file (system error 2); check the "
       "folders above it."},
      // A folder's path of one character is the folder's, not a data folder
      // that is not known.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 2, "No such file", SystemCause::kNotFound, "G",
       "The high scores have no place to be kept: the folder \"G\" could not be made.",
       "The folder \"G\" could not be made: No such file (system error 2); check the folders "
       "above it."},
      {TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, 193, "Not a valid application",
       SystemCause::kOther, "C:\\Games\\topten.exe",
       "The score could not be saved: the game's high-score program \"C:\\Games\\topten.exe\" "
       "could not be started.",
       "The program \"C:\\Games\\topten.exe\" could not be started: Not a valid application "
       "(system error 193); give an absolute path from topten_path_beside_program to the topten "
       "program of this release."},
      {TOPTEN_ERROR_TIME_LIMIT, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kOther, "topten.exe",
       "The score could not be saved in time; the high scores are unchanged.",
       "The program \"topten.exe\" ran past the time limit and was ended, leaving the ranking "
       "unchanged; try again later, or with a longer limit."},
      {TOPTEN_ERROR_NOT_ENTERED, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kOther, "topten.exe",
       "The score could not be saved; the high scores are unchanged.",
       "The program \"topten.exe\" ran but left the ranking unchanged; ship the topten program of "
       "this release, and keep the ranking's folder writable."},
      {TOPTEN_ERROR_BUSY, TOPTEN_SUBJECT_LOCK_FILE, 0, "", SystemCause::kOther, "r.txt.lock",
       "The high scores are in use right now; try again in a moment.",
       "The lock file \"r.txt.lock\" was held by another entry for the whole time limit, and "
       "nothing was written; ask again next frame, or later."},
      {TOPTEN_ENTERED_PLACE_UNKNOWN, TOPTEN_SUBJECT_EXCHANGE_FILE, 0, "", SystemCause::kOther,
       "r.txt", "The score may have been saved, but its place is not known.",
       "The exchange file \"r.txt\" changed, but the place won is not known; do not enter the "
       "result again, but read and show the table."},
      {TOPTEN_PENDING, TOPTEN_SUBJECT_NONE, 0, "", SystemCause::kOther, "",
       "The score is still being saved.", "The entry is still running; poll it again next frame."},
      // A status or subject no enumerator names is told as unknown, its
      // number signed, with no remedy guessed.
      {42, TOPTEN_SUBJECT_NONE, 0, "", SystemCause::kOther, "",
       "The high scores could not be used: an unknown failure.",
       "The call failed with the unknown status 42."},
      {-1, TOPTEN_SUBJECT_EXCHANGE_FILE, 0, "", SystemCause::kOther, "r.txt",
       "The high scores could not be used: an unknown failure.",
       "The call failed with the unknown status -1, concerning the exchange file \"r.txt\"."},
      {INT32_MIN, -7, 0, "", SystemCause::kOther, "",
       "The high scores could not be used: an unknown failure.",
       "The call failed with the unknown status -2147483648, concerning the unknown subject -7."},
      {TOPTEN_ERROR_NOT_STARTED, 99, 2, "No such file", SystemCause::kNotFound, "p",
       "The score could not be saved: the game's high-score program is missing.",
       "The unknown subject 99 \"p\" could not be started: No such file (system error 2)."},
      {TOPTEN_ERROR_FILE, -1, 0, "", SystemCause::kOther, "",
       "The high scores could not be read or saved.",
       "The unknown subject -1 could not be read or written."},
      // README's system errors: 2 ...
      {TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, 2, "The system cannot find the file",
       SystemCause::kNotFound, "topten.exe",
       "The score could not be saved: the game's high-score program \"topten.exe\" is missing.",
       "The program \"topten.exe\" could not be started: The system cannot find the file (system "
       "error 2); ship the topten program beside the game and find it with "
       "topten_path_beside_program."},
      // ... 5, for the program ...
      {TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, 5, "Access is denied",
       SystemCause::kAccessDenied, "topten.exe",
       "The score could not be saved: the game's high-score program \"topten.exe\" may not be "
       "run here.",
       "The program \"topten.exe\" could not be started: Access is denied (system error 5); check "
       "that the program may be run here, and let any security tool allow it."},
      // ... 32 ...
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, 32, "The file is in use",
       SystemCause::kSharingViolation, "r.txt.sys",
       "The high scores could not be read or saved: another program is using \"r.txt.sys\"; try "
       "again in a moment.",
       "The rank file \"r.txt.sys\" could not be read or written: The file is in use (system "
       "error 32); close the game's own handles on these files before a call; a backup or "
       "scanning tool lets go after a moment, so try again later."},
      // ... 123, the "?" an ANSI call put in for a character ...
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 123, "The name is incorrect",
       SystemCause::kInvalidName, "C:\\Users\\?\\r.txt",
       "The high scores could not be read or saved: the name \"C:\\Users\\?\\r.txt\" cannot be "
       "used on this system.",
       "The exchange file \"C:\\Users\\?\\r.txt\" could not be read or written: The name is "
       "incorrect (system error 123); give the path in UTF-8 to the _utf8 calls, or use its "
       "short 8.3 form or another folder."},
      // A path of one character is shown; an empty one is left out.
      {TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kOther, "x",
       "The score could not be saved: the game's high-score program \"x\" could not be started.",
       "The program \"x\" could not be started; give an absolute path from "
       "topten_path_beside_program to the topten program of this release."},
      {TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kOther, "",
       "The score could not be saved: the game's high-score program could not be started.",
       "The program could not be started; give an absolute path from "
       "topten_path_beside_program to the topten program of this release."},
      // A path and a system text in UTF-8 stay as they are; bytes that are
      // not UTF-8 show as U+FFFD, never as a broken sequence.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 13, "Zugriff verweigert \xC3\xA4",
       SystemCause::kOther, "/\xE3\x83\xA9\xF0\x9F\x8F\x86/r.txt",
       "The high scores could not be read or saved: the file "
       "\"/\xE3\x83\xA9\xF0\x9F\x8F\x86/r.txt\" could not be used.",
       "The exchange file \"/\xE3\x83\xA9\xF0\x9F\x8F\x86/r.txt\" could not be read or written: "
       "Zugriff verweigert \xC3\xA4 (system error 13); check the path, and that its folder exists "
       "and may be written."},
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 13, "bad \xE4 text", SystemCause::kOther,
       "/Zo\xEB\xE3\x83/r.txt",
       "The high scores could not be read or saved: the file \"/Zo" + kReplacement + kReplacement +
           kReplacement + "/r.txt\" could not be used.",
       "The exchange file \"/Zo" + kReplacement + kReplacement + kReplacement +
           "/r.txt\" could not be read or written: bad " + kReplacement +
           " text (system error 13); check the path, and that its folder exists and may be "
           "written."},
      // A surrogate's and an overlong form's bytes are no character either.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 0, "", SystemCause::kOther,
       "/\xED\xA0\x80\xE0\x80\xAF/r.txt",
       "The high scores could not be read or saved: the file \"/" + kReplacement + kReplacement +
           kReplacement + kReplacement + kReplacement + kReplacement +
           "/r.txt\" could not be used.",
       "The exchange file \"/" + kReplacement + kReplacement + kReplacement + kReplacement +
           kReplacement + kReplacement +
           "/r.txt\" could not be read or written; check the path, and that its folder exists and "
           "may be written."},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.detail);
    EXPECT_EQ(player_sentence(row), row.player);
    EXPECT_EQ(detail_sentence(row), row.detail);
    expect_player_words(player_sentence(row));
  }
}

// Cut to any room: the longest whole-character start of the sentence,
// closed, and nothing written beyond the room.
TEST(ToptenHostFailureMessage, CutsOnlyBetweenWholeCharacters) {
  // ランキング🏆 and Zoë: characters of three, four and two bytes.
  const topten_failure failure =
      record(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 2,
             "/\xE3\x83\xA9\xE3\x83\xB3\xE3\x82\xAD\xE3\x83\xB3\xE3\x82\xB0\xF0\x9F\x8F\x86/"
             "Zo\xC3\xAB.txt");
  for (auto tell : {topten_failure_message, topten_failure_detail}) {
    char room[3 * TOPTEN_FAILURE_PATH_SIZE + 1024];
    ASSERT_EQ(tell(&failure, room, sizeof room), TOPTEN_OK);
    const std::string whole = room;
    ASSERT_NE(whole.find("\xF0\x9F\x8F\x86/Zo\xC3\xAB.txt\""), std::string::npos) << whole;
    for (size_t size = 1; size <= whole.size() + 2; ++size) {
      SCOPED_TRACE(size);
      std::string out(size + 8, 'Z');
      ASSERT_EQ(tell(&failure, &out[0], size), TOPTEN_OK);
      const size_t length = strnlen(out.data(), size);
      ASSERT_LT(length, size);  // closed within the room
      EXPECT_EQ(out.substr(size), std::string(8, 'Z'));
      EXPECT_EQ(out.substr(0, length), whole.substr(0, length));
      if (length < whole.size()) {
        // Ends before a character, which would not have fitted.
        const unsigned char next = static_cast<unsigned char>(whole[length]);
        EXPECT_NE(next & 0xC0, 0x80);
        EXPECT_GT(length + character_length(next), size - 1);
      }
    }
  }
}

TEST(ToptenHostFailureMessage, RefusesANullPointerOrNoRoomAndLeavesEverythingAlone) {
  // A failure to tell, which the refusals must not replace.
  ScratchFolder folder;
  const std::string path = folder / "no-such-folder/ranking.txt";
  int place = -1;
  ASSERT_EQ(topten_enter(topten_program().c_str(), path.c_str(), "Ann", 5, &place),
            TOPTEN_ERROR_FILE);
  topten_failure failure;
  topten_last_failure(&failure);
  for (auto tell : {topten_failure_message, topten_failure_detail}) {
    char out[64];
    memset(out, 'Z', sizeof out);
    EXPECT_EQ(tell(nullptr, out, sizeof out), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(tell(&failure, nullptr, sizeof out), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(tell(&failure, out, 0), TOPTEN_ERROR_ARGUMENT);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'Z'));
    // One byte of room holds the empty sentence.
    EXPECT_EQ(tell(&failure, out, 1), TOPTEN_OK);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], 'Z');
  }
  topten_failure after;
  topten_last_failure(&after);
  EXPECT_EQ(memcmp(&after, &failure, sizeof failure), 0);
}

// A real failure, in the system's own words: the sentence names the file,
// carries the system's text and number, and the remedy for a folder that
// does not exist (ENOENT natively, ERROR_PATH_NOT_FOUND on Windows).
TEST(ToptenHostFailureMessage, TellsARealFailureInTheSystemsWords) {
  ScratchFolder folder;
  const std::string path = folder / "no-such-folder/ranking.txt";
  int place = -1;
  ASSERT_EQ(topten_enter(topten_program().c_str(), path.c_str(), "Ann", 5, &place),
            TOPTEN_ERROR_FILE);
  topten_failure failure;
  topten_last_failure(&failure);
  ASSERT_EQ(failure.subject, TOPTEN_SUBJECT_EXCHANGE_FILE);
  // The player is told what could not be done, and the developer why.
  EXPECT_EQ(message(failure), "The high scores could not be read or saved: the folder for \"" +
                                  path + "\" does not exist.");
  const std::string sentence = detail(failure);
  const std::string opening = "The exchange file \"" + path + "\" could not be read or written: ";
  const std::string closing = " (system error " + std::to_string(failure.system_error) + "); " +
                              failure_words().not_found_remedy + ".";
  ASSERT_GT(sentence.size(), opening.size() + closing.size()) << sentence;
  EXPECT_EQ(sentence.substr(0, opening.size()), opening);
  EXPECT_EQ(sentence.substr(sentence.size() - closing.size()), closing);
  const std::string system_text =
      sentence.substr(opening.size(), sentence.size() - opening.size() - closing.size());
  EXPECT_NE(system_text.back(), '.');
  EXPECT_EQ(system_text.find_first_of("\r\n"), std::string::npos);
  // The same record told again, or a copy of it, gives the same sentence.
  topten_failure copy = failure;
  EXPECT_EQ(detail(copy), sentence);
  // And a call that succeeds leaves nothing to tell.
  ASSERT_EQ(topten_enter_timed(topten_program().c_str(), (folder / "r.txt").c_str(), "Ann", 5,
                               kPatientLimitMs, &place),
            TOPTEN_OK);
  topten_last_failure(&failure);
  EXPECT_EQ(message(failure), "No failure.");
  EXPECT_EQ(detail(failure), "No failure.");
}

// Every system error but 0 is told in the system's own words, error 1
// (EPERM natively, ERROR_INVALID_FUNCTION on Windows) as any other.
TEST(ToptenHostFailureMessage, TellsEverySystemErrorInTheSystemsOwnWords) {
  for (uint32_t error : {1u, 2u}) {
    SCOPED_TRACE(error);
    char text[512];
    ASSERT_TRUE(system_error_text(error, text, sizeof text));
    const std::string sentence =
        detail(record(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, error, "r.txt"));
    EXPECT_NE(sentence.find("\"r.txt\" could not be read or written: " + std::string(text) +
                            " (system error " + std::to_string(error) + ")"),
              std::string::npos)
        << sentence;
  }
}

// A caller's own record: a path that fills the record without a closing NUL
// is read no further, and the longest sentence fits the room the header
// promises.
TEST(ToptenHostFailureMessage, ReadsNoFurtherThanTheRecordAndFitsTheRoomPromised) {
  topten_failure failure = record(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, 2, "");
  memset(failure.path, 'p', sizeof failure.path);
  EXPECT_NE(detail(failure).find("\"" + std::string(TOPTEN_FAILURE_PATH_SIZE, 'p') + "\""),
            std::string::npos);
  // Bytes that show as three each, in whichever form the path is read.
  memset(failure.path, '\xFF', sizeof failure.path - 1);
  failure.path[sizeof failure.path - 1] = '\0';
  failure.status = TOPTEN_ERROR_NOT_STARTED;
  failure.subject = TOPTEN_SUBJECT_PROGRAM;
  for (int32_t subject = TOPTEN_SUBJECT_NONE; subject <= TOPTEN_SUBJECT_TIME_LIMIT; ++subject) {
    memcpy(&failure.subject, &subject, sizeof subject);
    for (uint32_t error : {0u, 1u, 2u, 5u, 13u, 32u, 123u, 1113u, 0xFFFFFFFFu}) {
      failure.system_error = error;
      EXPECT_EQ(message(failure).back(), '.') << error;
      EXPECT_EQ(detail(failure).back(), '.') << error;
    }
  }
}

}  // namespace
