// A failure told in two sentences: the player's, which says what could not
// be done in words a player knows, and the developer's, which names the file
// or step, the system's own words and number for why, and the call to use.
// The sentences are put together here alike on every platform; the system's
// text, what its error codes mean, the ANSI code page and the words that
// differ by platform come from host_platform.h.
#include <stdlib.h>
#include <string.h>

#include "host_platform.h"
#include "topten_host.h"
#include "topten_host_internal.h"

namespace {

// A sentence written into a buffer of fixed size, always NUL-terminated.
// What does not fit is cut before the first character that does not fit
// whole, and nothing is written after a cut.
struct Sentence {
  // Borrowed from the caller; nothing here allocates or frees it.
  char* out;
  // Counts the closing NUL too, so at most size - 1 bytes of text fit. It must be at least 1,
  // since append writes a NUL even when no text fits.
  size_t size;
  // Bytes of text so far, without the NUL; after an append the NUL stands at out[length].
  size_t length;
  // Once set it stays set, so a short word cannot slip in after a longer one was dropped and
  // change what the sentence says.
  bool cut;
};

// Appends `text`, which is UTF-8.
void append(Sentence* sentence, const char* text) {
  for (; *text && !sentence->cut; ++text) {
    // The + 1 keeps a byte for the NUL. With a size of 4 and the text "ab" followed by a two-byte
    // character, a, b and the lead byte go in at lengths 0, 1 and 2; the second byte finds 3 + 1
    // >= 4 and starts the cut.
    if (sentence->length + 1 >= sentence->size) {
      // The bytes already written of a character cut here go too.
      if ((static_cast<unsigned char>(*text) & 0xC0) == 0x80) {
        // Steps back over the continuation bytes already written, which for a three- or four-byte
        // character may be one or two. A cut at an ASCII or lead byte skips this, as the character
        // before it is whole.
        while (sentence->length > 0 &&
               (static_cast<unsigned char>(sentence->out[sentence->length - 1]) & 0xC0) == 0x80) {
          --sentence->length;
        }
        // Drops the lead byte as well: in the example the length goes from 3 to 2 and "ab" is
        // left.
        if (sentence->length > 0) --sentence->length;
      }
      sentence->cut = true;
    } else {
      sentence->out[sentence->length++] = *text;
    }
  }
  // Runs after a cut as well, so the NUL also closes a sentence that was just shortened.
  sentence->out[sentence->length] = '\0';
}

// Appends `bytes`, each sequence that is not UTF-8 as U+FFFD.
void append_as_utf8(Sentence* sentence, const char* bytes) {
  // Paths and system text may hold bytes in another encoding; unsigned bytes keep values above
  // 0x7F from turning negative.
  const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
  while (*text) {
    uint32_t code_point;
    const size_t length = decode_utf8(text, &code_point);
    // Room for the four bytes of the longest UTF-8 sequence and a NUL. It starts as the
    // replacement character, which stays where decoding gives a length of 0.
    char character[5] = "\xEF\xBF\xBD";
    if (length > 0) {
      memcpy(character, text, length);
      character[length] = '\0';
    }
    // Goes through append one character at a time, so the cut rule holds for replaced characters
    // too.
    append(sentence, character);
    // A bad byte is skipped alone, so decoding picks up again at the next byte: 0xFF followed by
    // "a" gives one replacement and then "a". Adding a length of 0 here would loop for ever.
    text += length > 0 ? length : 1;
  }
}

// Fills the digits from the end of the buffer backwards: 13 puts '3' at index 9 and '1' at index
// 8, and the text starts at 8. The largest value, 4294967295, has ten digits, which with the NUL
// takes all 11 bytes.
void append_number(Sentence* sentence, uint32_t number) {
  char digits[11];
  size_t count = sizeof digits - 1;
  digits[count] = '\0';
  // Tests after the first digit, so that 0 is written as "0" and not as nothing.
  do {
    digits[--count] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  append(sentence, digits + count);
}

// The record's status and subject as the numbers it holds: a caller's own
// record may hold ones that no enumerator names.
int32_t status_of(const topten_failure& failure) {
  int32_t status;
  // Copies the bytes instead of reading the enum, since reading a value outside an enum's range is
  // undefined in C++. The result can then be compared and printed whatever it is.
  memcpy(&status, &failure.status, sizeof status);
  return status;
}

// Works as status_of does, and for the same reason; the code below reads the subject through here
// and not from the field.
int32_t subject_of(const topten_failure& failure) {
  int32_t subject;
  memcpy(&subject, &failure.subject, sizeof subject);
  return subject;
}

// Takes the magnitude in unsigned arithmetic, because negating the smallest int32_t would
// overflow: for -2147483648, 0u minus its unsigned form gives 2147483648.
void append_signed(Sentence* sentence, int32_t number) {
  if (number < 0) append(sentence, "-");
  append_number(sentence,
                number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number));
}

// Relies on the statuses running without gaps from TOPTEN_OK to TOPTEN_PENDING. A status added
// after TOPTEN_PENDING must move this bound, or its detail is given no remedy.
bool is_known_status(int32_t status) { return status >= TOPTEN_OK && status <= TOPTEN_PENDING; }

// Gives the bare noun, so that callers can put "The" or "the" before it. Null covers both no
// subject and an unknown one, so a caller that tells them apart must test for TOPTEN_SUBJECT_NONE
// itself.
const char* role(int32_t subject) {
  switch (subject) {
    case TOPTEN_SUBJECT_EXCHANGE_FILE:
      return "exchange file";
    case TOPTEN_SUBJECT_RANK_FILE:
      return "rank file";
    case TOPTEN_SUBJECT_LOCK_FILE:
      return "lock file";
    case TOPTEN_SUBJECT_PROGRAM:
      return "program";
    case TOPTEN_SUBJECT_NAME:
      return "name";
    case TOPTEN_SUBJECT_FOLDER:
      return "folder";
    case TOPTEN_SUBJECT_TIME_LIMIT:
      return "time limit";
  }
  return nullptr;  // none, or a subject this library does not know
}

// Leans on role for the list, so a subject given a role there counts as known here too.
bool is_known_subject(int32_t subject) {
  return subject == TOPTEN_SUBJECT_NONE || role(subject) != nullptr;
}

// The three subjects that share the file remedies in remedy_for_cause.
bool is_file(int32_t subject) {
  return subject == TOPTEN_SUBJECT_EXCHANGE_FILE || subject == TOPTEN_SUBJECT_RANK_FILE ||
         subject == TOPTEN_SUBJECT_LOCK_FILE;
}

// A folder's record holds it with its closing separator where the folder is
// there but refuses new files; without, where it could not be made.
bool is_refusing_folder(const char* path) {
  const size_t length = strlen(path);
  // "/srv/game/" is a folder that refuses new files, "/home/ann/sirtet" one that could not be
  // made. An empty path gives false, like a folder that could not be made, so callers test for the
  // empty path first.
  return length > 0 && is_folder_separator(path[length - 1]);
}

void append_quoted(Sentence* sentence, const char* path) {
  append(sentence, "\"");
  // Not append: a record's path may hold bytes that are not UTF-8, and the sentence must stay
  // UTF-8.
  append_as_utf8(sentence, path);
  append(sentence, "\"");
}

// " "<path>"" where there is one.
void append_path(Sentence* sentence, const char* path) {
  // The space comes with the path, so callers write none before it and no double space is left
  // where the path is empty.
  if (path[0] == '\0') return;
  append(sentence, " ");
  append_quoted(sentence, path);
}

// "The <role> "<path>"", "The unknown subject <n> "<path>"", or `otherwise`
// where the record names no subject.
void append_subject(Sentence* sentence, const topten_failure& failure, const char* path,
                    const char* otherwise) {
  const int32_t subject = subject_of(failure);
  const char* name = role(subject);
  // Must come before the test of `name`, which is null here too and would otherwise give "The
  // unknown subject 0" or the like in place of `otherwise`.
  if (subject == TOPTEN_SUBJECT_NONE) {
    append(sentence, otherwise);
    return;
  }
  if (name) {
    append(sentence, "The ");
    append(sentence, name);
  } else {
    append(sentence, "The unknown subject ");
    append_signed(sentence, subject);
  }
  append_path(sentence, path);
}

// ---- The developer's sentence.

// What failed, as the sentence's main clause.
void append_what_failed(Sentence* sentence, const topten_failure& failure, const char* path,
                        SystemCause cause) {
  // Writes a clause without a closing mark, as compose_failure_detail adds the system's words, the
  // remedy and the full stop. A status with no case here falls out of the switch to the wording
  // for unknown statuses; TOPTEN_OK does not get this far.
  const FailureWords& words = failure_words();
  const int32_t subject = subject_of(failure);
  switch (status_of(failure)) {
    case TOPTEN_ERROR_ARGUMENT:
      if (subject == TOPTEN_SUBJECT_EXCHANGE_FILE) {
        append(sentence, "The exchange path ");
        append_quoted(sentence, path);
        append(sentence,
               " was refused (empty, too long once \".lock\" is added, or not"
               " UTF-8 in a _utf8 call)");
      } else if (subject == TOPTEN_SUBJECT_PROGRAM) {
        append(sentence, "The program's folder");
        append_path(sentence, path);
        append(sentence, " ");
        append(sentence, words.program_folder_unspelt);
      } else if (subject == TOPTEN_SUBJECT_NAME) {
        append(sentence, "The name");
        append_path(sentence, path);
        append(sentence,
               " was refused as a folder or file name (not one plain name: empty, not UTF-8,"
               " holding a separator, \":\", a control character or any of <>\"|?*, ending in"
               " \".\" or \" \", or a device name such as CON)");
      } else if (subject == TOPTEN_SUBJECT_TIME_LIMIT) {
        append(sentence, "The entry's time limit of 0 was refused: no entry finishes in no time");
      } else if (subject == TOPTEN_SUBJECT_NONE) {
        append(sentence, "The call was refused (a null pointer, or no room for the result)");
      } else {
        // A subject not listed above, known or not. `otherwise` is empty because
        // TOPTEN_SUBJECT_NONE was dealt with in the branch before.
        append_subject(sentence, failure, path, "");
        append(sentence, " was refused");
      }
      return;
    case TOPTEN_ERROR_NAME:
      append(sentence,
             "The name was refused (empty, longer than 235 bytes, or holding CR, LF"
             " or \"-\")");
      return;
    case TOPTEN_ERROR_FILE:
      if (subject == TOPTEN_SUBJECT_NONE) {
        // The empty path is tested before is_refusing_folder, which would give false for it and
        // lead to a folder "" that could not be made.
        append(sentence, "The call could not get the memory or thread it needs");
      } else if (subject == TOPTEN_SUBJECT_FOLDER && path[0] == '\0') {
        append(sentence, "The player's data folder is not known");
        // The platform's reason is added for this cause alone. A record with a system error of 0
        // comes in as kOther and gets the plain clause.
        if (cause == SystemCause::kNotFound) {
          append(sentence, " (");
          append(sentence, words.no_data_folder);
          append(sentence, ")");
        }
      } else if (subject == TOPTEN_SUBJECT_FOLDER && is_refusing_folder(path)) {
        append(sentence, "The folder ");
        append_quoted(sentence, path);
        append(sentence, " takes no new files");
      } else if (subject == TOPTEN_SUBJECT_FOLDER) {
        append(sentence, "The folder ");
        append_quoted(sentence, path);
        append(sentence, " could not be made");
      } else {
        append_subject(sentence, failure, path, "");
        append(sentence, " could not be read or written");
      }
      return;
    case TOPTEN_ERROR_NOT_STARTED:
      // The last argument stands in where the record names no subject, so the clause still has
      // something to speak of.
      append_subject(sentence, failure, path, "The program");
      append(sentence, " could not be started");
      return;
    case TOPTEN_ERROR_TIME_LIMIT:
      append_subject(sentence, failure, path, "The program");
      append(sentence, " ran past the time limit and was ended, leaving the ranking unchanged");
      return;
    case TOPTEN_ERROR_NOT_ENTERED:
      append_subject(sentence, failure, path, "The program");
      append(sentence, " ran but left the ranking unchanged");
      return;
    case TOPTEN_ERROR_BUSY:
      append_subject(sentence, failure, path, "The ranking");
      append(sentence,
             " was held by another entry for the whole time limit, and nothing was"
             " written");
      return;
    case TOPTEN_ENTERED_PLACE_UNKNOWN:
      append_subject(sentence, failure, path, "The ranking");
      append(sentence, " changed, but the place won is not known");
      return;
    case TOPTEN_PENDING:
      append(sentence, "The entry is still running");
      return;
  }
  // Names the number, so a record from a caller or with a status unknown here can still be traced.
  append(sentence, "The call failed with the unknown status ");
  append_signed(sentence, status_of(failure));
  if (subject != TOPTEN_SUBJECT_NONE) {
    append(sentence, ", concerning ");
    const char* name = role(subject);
    if (name) {
      append(sentence, "the ");
      append(sentence, name);
    } else {
      append(sentence, "the unknown subject ");
      append_signed(sentence, subject);
    }
    append_path(sentence, path);
  }
}

// What to do where the system's error tells the likely cause; null where it
// does not.
const char* remedy_for_cause(SystemCause cause, int32_t status, int32_t subject, const char* path) {
  const FailureWords& words = failure_words();
  const bool program = subject == TOPTEN_SUBJECT_PROGRAM;
  const bool folder = subject == TOPTEN_SUBJECT_FOLDER;
  // True for an empty folder path as well, but that case returns below before `made` is used.
  const bool made = folder && !is_refusing_folder(path);
  // The remedies below speak of files, folders and the program. Other subjects, such as a name or
  // a time limit, return null, and compose_failure_detail turns to remedy_for_status.
  if (!is_file(subject) && !program && !folder) return nullptr;
  if (folder && path[0] == '\0') return nullptr;  // no data folder: the status tells
  switch (cause) {
    case SystemCause::kNotFound:
      if (program) {
        // For a refused argument the program's folder could not be given as a path, so advice to
        // ship the program would miss the point; null leaves it to program_folder_remedy.
        return status == TOPTEN_ERROR_ARGUMENT
                   ? nullptr
                   : "ship the topten program beside the game and find it with"
                     " topten_path_beside_program";
      }
      return made ? "check the folders above it" : words.not_found_remedy;
    case SystemCause::kNotAFolder:
      // Here the path itself is the folder to be made, so what stands in the way may be at that
      // very path; in the other cases a part of the path is at fault.
      if (made) {
        return "a file, or a link to nothing, stands where the folder should be: move it away,"
               " or choose another game folder";
      }
      return "a part of the path is a file, not a folder: check the path";
    case SystemCause::kAccessDenied:
      if (program) {
        return "check that the program may be run here, and let any security tool allow it";
      }
      // Three wordings, since the permission has to be given in different places: above a folder
      // that could not be made, on a folder that refuses files, or on a file and its folder.
      return made     ? words.folder_not_made_remedy
             : folder ? words.folder_denied_remedy
                      : words.file_denied_remedy;
    case SystemCause::kSharingViolation:
      return "close the game's own handles on these files before a call; a backup or scanning"
             " tool lets go after a moment, so try again later";
    case SystemCause::kInvalidName:
      return "give the path in UTF-8 to the _utf8 calls, or use its short 8.3 form or another"
             " folder";
    case SystemCause::kNoUnicodeTranslation:
      return "use the _utf8 calls, such as topten_path_beside_program_utf8, which reach every"
             " folder";
    // Listed without a remedy of its own, so the status decides.
    case SystemCause::kOther:
      break;
  }
  return nullptr;
}

// What to do, by the status alone.
const char* remedy_for_status(const topten_failure& failure, const char* path) {
  const FailureWords& words = failure_words();
  const int32_t subject = subject_of(failure);
  switch (status_of(failure)) {
    // A subject with no case here returns null, and the detail then ends without a remedy: a
    // refused rank file with a system error of 0 reads: The rank file "x" was refused.
    case TOPTEN_ERROR_ARGUMENT:
      switch (subject) {
        case TOPTEN_SUBJECT_EXCHANGE_FILE:
          return "pass a shorter exchange path, in the form the call takes";
        case TOPTEN_SUBJECT_PROGRAM:
          return words.program_folder_remedy;
        case TOPTEN_SUBJECT_NAME:
          return "give topten_ranking_path_utf8 one plain name for the game's folder and one for"
                 " the file, such as \"MyGame\" and \"ranking.txt\"";
        case TOPTEN_SUBJECT_TIME_LIMIT:
          // The remedy spells out 5000 ms in a literal, so the build stops if the constant changes
          // and the words do not.
          static_assert(TOPTEN_SMALLEST_ENTRY_LIMIT_MS == 5000u, "the remedy names the limit");
          return "give a limit of at least TOPTEN_SMALLEST_ENTRY_LIMIT_MS (5000 ms)";
        case TOPTEN_SUBJECT_NONE:
          return "check the call's pointers and sizes";
      }
      return nullptr;
    case TOPTEN_ERROR_NAME:
      return "pass the name through topten_clean_name or topten_name_from_utf8";
    case TOPTEN_ERROR_FILE:
      if (subject == TOPTEN_SUBJECT_NONE) return "try again later";
      if (subject == TOPTEN_SUBJECT_FOLDER) {
        // Follows the same order as append_what_failed, so the remedy fits the clause it is joined
        // to.
        if (path[0] == '\0') return words.no_data_folder_remedy;
        return is_refusing_folder(path) ? words.folder_denied_remedy : words.folder_not_made_remedy;
      }
      return "check the path, and that its folder exists and may be written";
    case TOPTEN_ERROR_NOT_STARTED:
      return "give an absolute path from topten_path_beside_program to the topten program of"
             " this release";
    case TOPTEN_ERROR_TIME_LIMIT:
      return "try again later, or with a longer limit";
    case TOPTEN_ERROR_NOT_ENTERED:
      return "ship the topten program of this release, and keep the ranking's folder writable";
    case TOPTEN_ERROR_BUSY:
      return "ask again next frame, or later";
    case TOPTEN_ENTERED_PLACE_UNKNOWN:
      return "do not enter the result again, but read and show the table";
    case TOPTEN_PENDING:
      return "poll it again next frame";
  }
  // Null for a status without a case; the caller then leaves out the "; " as well.
  return nullptr;
}

// ---- The player's sentence: no call, subject or number, only what could
// not be done and, where it is known, why in words a player knows.

void append_player_file_cause(Sentence* sentence, SystemCause cause, const char* path) {
  // Goes on from a main clause already written, which is why the pieces begin with ": ".
  switch (cause) {
    // The two causes share one wording: whether a part of the path is missing or is a file, the
    // player learns that the folder is not there.
    case SystemCause::kNotFound:
    case SystemCause::kNotAFolder:
      append(sentence, ": the folder for ");
      append_quoted(sentence, path);
      append(sentence, " does not exist");
      return;
    case SystemCause::kAccessDenied:
      append(sentence, ": the file ");
      append_quoted(sentence, path);
      append(sentence, " may not be changed");
      return;
    case SystemCause::kSharingViolation:
      append(sentence, ": another program is using ");
      append_quoted(sentence, path);
      append(sentence, "; try again in a moment");
      return;
    case SystemCause::kInvalidName:
    case SystemCause::kNoUnicodeTranslation:
      append(sentence, ": the name ");
      append_quoted(sentence, path);
      append(sentence, " cannot be used on this system");
      return;
    case SystemCause::kOther:
      break;
  }
  // Reached for kOther. With no path to show, nothing is added and the main clause stands alone.
  if (path[0] != '\0') {
    append(sentence, ": the file ");
    append_quoted(sentence, path);
    append(sentence, " could not be used");
  }
}

void append_player_sentence(Sentence* sentence, const topten_failure& failure, const char* path,
                            SystemCause cause) {
  const int32_t subject = subject_of(failure);
  // Chooses by status first, then subject, path and cause. The clause ends without a full stop,
  // which compose_failure_message adds.
  switch (status_of(failure)) {
    case TOPTEN_ERROR_ARGUMENT:
      append(sentence,
             "The high scores could not be used: the game asked for them in a way that was"
             " refused");
      return;
    case TOPTEN_ERROR_NAME:
      append(sentence,
             "The name could not be entered: it is empty or too long, or holds a line break or"
             " a hyphen");
      return;
    case TOPTEN_ERROR_FILE:
      if (subject == TOPTEN_SUBJECT_NONE) {
        append(sentence,
               "The high scores could not be read or saved: the computer ran short of"
               " memory");
      } else if (subject == TOPTEN_SUBJECT_FOLDER && path[0] == '\0') {
        append(sentence,
               "The high scores have no place to be kept: the player's data folder is"
               " not known");
      } else if (subject == TOPTEN_SUBJECT_FOLDER && is_refusing_folder(path)) {
        append(sentence, "The high scores could not be saved: the folder ");
        append_quoted(sentence, path);
        append(sentence, " may not be changed");
      } else if (subject == TOPTEN_SUBJECT_FOLDER) {
        append(sentence, "The high scores have no place to be kept: the folder ");
        append_quoted(sentence, path);
        append(sentence, cause == SystemCause::kNotAFolder
                             ? " could not be made, as a file stands in its place"
                             : " could not be made");
      } else {
        // Denied access is told as a failure to save, to agree with the "may not be changed" that
        // append_player_file_cause adds for the same cause.
        append(sentence, cause == SystemCause::kAccessDenied
                             ? "The high scores could not be saved"
                             : "The high scores could not be read or saved");
        append_player_file_cause(sentence, cause, path);
      }
      return;
    case TOPTEN_ERROR_NOT_STARTED:
      append(sentence, "The score could not be saved: the game's high-score program");
      // The path is shown where the record's subject is the program; the path of another subject
      // would be read as the program's.
      append_path(sentence, subject == TOPTEN_SUBJECT_PROGRAM ? path : "");
      // Any other cause, and a system error of 0, which comes in as kOther, ends in "could not be
      // started".
      append(sentence, cause == SystemCause::kNotFound       ? " is missing"
                       : cause == SystemCause::kAccessDenied ? " may not be run here"
                                                             : " could not be started");
      return;
    case TOPTEN_ERROR_TIME_LIMIT:
      append(sentence, "The score could not be saved in time; the high scores are unchanged");
      return;
    case TOPTEN_ERROR_NOT_ENTERED:
      append(sentence, "The score could not be saved; the high scores are unchanged");
      return;
    case TOPTEN_ERROR_BUSY:
      append(sentence, "The high scores are in use right now; try again in a moment");
      return;
    case TOPTEN_ENTERED_PLACE_UNKNOWN:
      append(sentence, "The score may have been saved, but its place is not known");
      return;
    case TOPTEN_PENDING:
      append(sentence, "The score is still being saved");
      return;
  }
  // Reached for a status without a case, told without its number; the detail sentence gives that.
  append(sentence, "The high scores could not be used: an unknown failure");
}

// Whether `text` is UTF-8 throughout.
bool is_utf8(const char* text) {
  // An empty text counts as UTF-8. tell_failure asks this where the form of a record's path is not
  // known.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  while (*bytes) {
    uint32_t code_point;
    const size_t length = decode_utf8(bytes, &code_point);
    if (length == 0) return false;
    bytes += length;
  }
  return true;
}

}  // namespace

// `system_text` goes unused; the parameter is there because both composers must match the Composer
// type. Needs an `out_size` of at least 1, as out[0] is written before anything else; tell_failure
// sees to that.
void compose_failure_message(const topten_failure& failure, const char* path,
                             const char* system_text, SystemCause cause, char* out,
                             size_t out_size) {
  (void)system_text;
  Sentence sentence = {out, out_size, 0, false};
  out[0] = '\0';
  if (status_of(failure) == TOPTEN_OK) {
    append(&sentence, "No failure.");
    return;
  }
  // With a system error of 0 there is no error to draw a cause from, so whatever `cause` holds is
  // set aside for kOther.
  append_player_sentence(&sentence, failure, path,
                         failure.system_error != 0 ? cause : SystemCause::kOther);
  append(&sentence, ".");
}

// Builds: what failed, ": " and the system's words with the number, "; " and a remedy, then a full
// stop. With error 13 and the text "Permission denied" the middle reads ": Permission denied
// (system error 13)"; without a text it reads ": system error 13". In a buffer too small for it
// all, the end is lost first, so the remedy goes before the cause.
void compose_failure_detail(const topten_failure& failure, const char* path,
                            const char* system_text, SystemCause cause, char* out,
                            size_t out_size) {
  Sentence sentence = {out, out_size, 0, false};
  out[0] = '\0';
  if (status_of(failure) == TOPTEN_OK) {
    append(&sentence, "No failure.");
    return;
  }
  append_what_failed(&sentence, failure, path,
                     failure.system_error != 0 ? cause : SystemCause::kOther);
  if (failure.system_error != 0) {
    append(&sentence, ": ");
    if (system_text[0] != '\0') {
      // The system's text is not sure to be UTF-8, so it is written as the paths are.
      append_as_utf8(&sentence, system_text);
      append(&sentence, " (system error ");
      append_number(&sentence, failure.system_error);
      append(&sentence, ")");
    } else {
      append(&sentence, "system error ");
      append_number(&sentence, failure.system_error);
    }
  }
  // A remedy is offered when both numbers are known; advice for a status or subject this code
  // cannot name would be a guess.
  const bool known = is_known_status(status_of(failure)) && is_known_subject(subject_of(failure));
  const char* remedy = failure.system_error != 0 && known
                           ? remedy_for_cause(cause, status_of(failure), subject_of(failure), path)
                           : nullptr;
  // The cause's remedy comes first because it is more exact; the status fills in where there is no
  // system error or the cause has no remedy.
  if (!remedy && known) remedy = remedy_for_status(failure, path);
  if (remedy) {
    append(&sentence, "; ");
    append(&sentence, remedy);
  }
  append(&sentence, ".");
}

namespace {

// The record's path and its system's text, made ready for a sentence.
typedef void (*Composer)(const topten_failure&, const char*, const char*, SystemCause, char*,
                         size_t);

// Prepares what both public calls need and leaves the wording to `compose`. A sentence cut to fit
// still returns TOPTEN_OK; a null pointer or a size of 0 is refused with `out` left as it was.
topten_status tell_failure(const topten_failure* failure, char* out, size_t out_size,
                           Composer compose) {
  if (!failure || !out || out_size == 0) return TOPTEN_ERROR_ARGUMENT;
  // The record's path, closed even where a caller's own record is not.
  char path[TOPTEN_FAILURE_PATH_SIZE + 1];
  // Looks no further than the field's own size, so a path without a NUL is not read past its end.
  // The local copy has one byte more, and a path that fills the field is kept whole.
  const size_t length = strnlen(failure->path, TOPTEN_FAILURE_PATH_SIZE);
  memcpy(path, failure->path, length);
  path[length] = '\0';
  // A path in the ANSI code page shows in UTF-8. Where this thread did not
  // record the failure itself, a path that is not UTF-8 is taken to be ANSI:
  // an ANSI path with characters beyond ASCII is seldom also UTF-8.
  PathForm form = recorded_path_form(*failure);
  if (form == PathForm::kUnknown) form = is_utf8(path) ? PathForm::kLibrary : PathForm::kAnsi;
  // Null where no conversion is needed or none came back; the path then goes in as it is, and
  // append_as_utf8 replaces what is not UTF-8.
  char* converted = form == PathForm::kAnsi ? path_from_ansi(path) : nullptr;
  char system_text[512] = "";
  if (failure->system_error != 0) {
    system_error_text(failure->system_error, system_text, sizeof system_text);
  }
  compose(*failure, converted ? converted : path, system_text,
          system_error_cause(failure->system_error), out, out_size);
  // Has to wait until `compose` has read the path. `converted` belongs to this function, and
  // freeing null does nothing.
  free(converted);
  return TOPTEN_OK;
}

}  // namespace

extern "C" {

topten_status TOPTEN_CALL topten_failure_message(const topten_failure* failure, char* out,
                                                 size_t out_size) {
  return tell_failure(failure, out, out_size, compose_failure_message);
}

topten_status TOPTEN_CALL topten_failure_detail(const topten_failure* failure, char* out,
                                                size_t out_size) {
  return tell_failure(failure, out, out_size, compose_failure_detail);
}

}  // extern "C"
