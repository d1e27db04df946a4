// The failure sentences on Windows: the rows whose words are the platform's
// own (the read-only attribute, the ANSI code page, the local application
// data folder).
#include <gtest/gtest.h>

#include <string>

#include "host/failure_message_test_support.h"
#include "topten_host.h"

namespace {

// Checks hand-written failure records against the exact sentences expected for the player and for
// the developer. Each row passes through player_sentence and detail_sentence, which build a zeroed
// record and hand the path, system text and cause to the composing functions. Because the row
// supplies the text and cause, no real failure has to be provoked and the system's language does
// not matter. The remedies differ by platform: the POSIX words for a missing folder, for instance,
// lack the code page advice expected here.
TEST(ToptenHostFailureMessageWin32, TellsEachRowInThePlatformsWords) {
  // Fields run status, subject, error, system text, cause, path, player, detail. The path can
  // choose the wording: the second and third rows differ in no other input, yet the one ending in
  // a backslash is a folder that takes no new files, the other a folder that could not be made. An
  // empty path there means the data folder is unknown. Keep paths within TOPTEN_FAILURE_PATH_SIZE,
  // as failure_record copies them by their own length. A hex escape swallows any hex digits after
  // it, so split the literal before a following a to f or digit.
  const FailureRow rows[] = {
      // 5, for a file and for a folder that refuses new files.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, 5, "Access is denied",
       SystemCause::kAccessDenied, "C:\\Games\\r.txt.sys",
       "The high scores could not be saved: the file \"C:\\Games\\r.txt.sys\" may not be changed.",
       "The rank file \"C:\\Games\\r.txt.sys\" could not be read or written: Access is denied "
       "(system error 5); make the file writable (clear its read-only attribute), and keep the "
       "ranking in a per-user folder that the player may write, such as one from "
       "topten_ranking_path_utf8."},
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 5, "Access is denied", SystemCause::kAccessDenied,
       "C:\\Program Files\\Game\\",
       "The high scores could not be saved: the folder \"C:\\Program Files\\Game\\\" may not be "
       "changed.",
       "The folder \"C:\\Program Files\\Game\\\" takes no new files: Access is denied (system "
       "error 5); clear the folder's read-only attribute or let the player write in it, or keep "
       "the ranking in a per-user folder from topten_ranking_path_utf8."},
      // A folder that could not be made.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 5, "Access is denied", SystemCause::kAccessDenied,
       "C:\\Users\\Ann\\AppData\\Local\\Game",
       "The high scores have no place to be kept: the folder "
       "\"C:\\Users\\Ann\\AppData\\Local\\Game\" could not be made.",
       "The folder \"C:\\Users\\Ann\\AppData\\Local\\Game\" could not be made: Access is denied "
       "(system error 5); let the player write in the folder above it, or choose another "
       "folder."},
      // 267: a file where the folder would be.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 267, "The directory name is invalid",
       SystemCause::kNotAFolder, "C:\\Users\\Ann\\AppData\\Local\\Game",
       "The high scores have no place to be kept: the folder "
       "\"C:\\Users\\Ann\\AppData\\Local\\Game\" could not be made, as a file stands in its "
       "place.",
       "The folder \"C:\\Users\\Ann\\AppData\\Local\\Game\" could not be made: The directory name "
       "is invalid (system error 267); a file, or a link to nothing, stands where the folder "
       "should be: move it away, or choose another game folder."},
      // No local application data folder.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, 2, "The system cannot find the file",
       SystemCause::kNotFound, "",
       "The high scores have no place to be kept: the player's data folder is not known.",
       "The player's data folder is not known (Windows gives no local application data folder "
       "(FOLDERID_LocalAppData)): The system cannot find the file (system error 2); "
       "give the exchange path yourself, in a folder the player may write."},
      // 3, where a name the game best-fitted to the code page may be why.
      {TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, 3, "The system cannot find the path",
       SystemCause::kNotFound, "C:\\Users\\cafe\\r.txt",
       "The high scores could not be read or saved: the folder for \"C:\\Users\\cafe\\r.txt\" "
       "does not exist.",
       "The exchange file \"C:\\Users\\cafe\\r.txt\" could not be read or written: The system "
       "cannot find the path (system error 3); create the folder first, and check the path; "
       "where the game turned a name into the ANSI code page itself, a letter the code page "
       "lacks became another (\"caf\xC3\xA9\" as \"cafe\"): give the path in UTF-8 to the _utf8 "
       "calls."},
      // 1113, a folder the ANSI code page cannot spell, by its path.
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_PROGRAM, 1113, "No mapping",
       SystemCause::kNoUnicodeTranslation, "C:\\Games\\\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\\",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The program's folder \"C:\\Games\\\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\\\" could not be given "
       "as a path in the ANSI code page: No mapping (system error 1113); use the _utf8 calls, "
       "such as topten_path_beside_program_utf8, which reach every folder."},
      // The cause's remedy only where the system named the cause.
      {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_PROGRAM, 0, "", SystemCause::kNoUnicodeTranslation, "",
       "The high scores could not be used: the game asked for them in a way that was refused.",
       "The program's folder could not be given as a path in the ANSI code page; use "
       "topten_path_beside_program_utf8, which gives any folder."},
  };
  // Rows share no state, so their order is free, and EXPECT lets later rows run after a mismatch.
  for (const FailureRow& row : rows) {
    // The detail names the failing row, since the last two rows expect the same player sentence.
    SCOPED_TRACE(row.detail);
    // Only this exact match keeps developer terms from the player here; the shared table's test
    // also searches for them.
    EXPECT_EQ(player_sentence(row), row.player);
    // With error 5 the text reads "Access is denied (system error 5)" before the remedy; with
    // error 0 and no text, the remedy follows the problem directly.
    EXPECT_EQ(detail_sentence(row), row.detail);
  }
}

}  // namespace
