// A failure told in one sentence, for a log or for the player: what failed,
// the system's own words for why, and what to do about it. The sentence is
// put together here alike on every platform; the system's text, what its
// error codes mean and the ANSI code page come from host_platform.h.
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
  char* out;
  size_t size;
  size_t length;
  bool cut;
};

// Appends `text`, which is UTF-8.
void append(Sentence* sentence, const char* text) {
  for (; *text && !sentence->cut; ++text) {
    if (sentence->length + 1 >= sentence->size) {
      // The bytes already written of a character cut here go too.
      if ((static_cast<unsigned char>(*text) & 0xC0) == 0x80) {
        while (sentence->length > 0 &&
               (static_cast<unsigned char>(sentence->out[sentence->length - 1]) & 0xC0) == 0x80) {
          --sentence->length;
        }
        if (sentence->length > 0) --sentence->length;
      }
      sentence->cut = true;
    } else {
      sentence->out[sentence->length++] = *text;
    }
  }
  sentence->out[sentence->length] = '\0';
}

// Appends `bytes`, each sequence that is not UTF-8 as U+FFFD.
void append_as_utf8(Sentence* sentence, const char* bytes) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
  while (*text) {
    uint32_t code_point;
    const size_t length = decode_utf8(text, &code_point);
    char character[5] = "\xEF\xBF\xBD";
    if (length > 0) {
      memcpy(character, text, length);
      character[length] = '\0';
    }
    append(sentence, character);
    text += length > 0 ? length : 1;
  }
}

void append_number(Sentence* sentence, uint32_t number) {
  char digits[11];
  size_t count = sizeof digits - 1;
  digits[count] = '\0';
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
  memcpy(&status, &failure.status, sizeof status);
  return status;
}

int32_t subject_of(const topten_failure& failure) {
  int32_t subject;
  memcpy(&subject, &failure.subject, sizeof subject);
  return subject;
}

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
  }
  return nullptr;  // none, or a subject this library does not know
}

// "The <role> "<path>"", or `otherwise` where the record names no file.
void append_subject(Sentence* sentence, const topten_failure& failure, const char* path,
                    const char* otherwise) {
  const char* name = role(subject_of(failure));
  if (!name) {
    append(sentence, otherwise);
    return;
  }
  append(sentence, "The ");
  append(sentence, name);
  if (path[0] != '\0') {
    append(sentence, " \"");
    append_as_utf8(sentence, path);
    append(sentence, "\"");
  }
}

// What failed, as the sentence's main clause.
void append_what_failed(Sentence* sentence, const topten_failure& failure, const char* path) {
  switch (status_of(failure)) {
    case TOPTEN_ERROR_ARGUMENT:
      if (subject_of(failure) == TOPTEN_SUBJECT_EXCHANGE_FILE) {
        append(sentence, "The exchange path \"");
        append_as_utf8(sentence, path);
        append(sentence,
               "\" was refused (empty, too long once \".lock\" is added, or not"
               " UTF-8 in a _utf8 call)");
      } else if (subject_of(failure) == TOPTEN_SUBJECT_PROGRAM) {
        append(sentence,
               "The program's folder could not be given as a path in the ANSI code"
               " page");
      } else {
        append(sentence, "The call was refused (a null pointer, or no room for the result)");
      }
      return;
    case TOPTEN_ERROR_NAME:
      append(sentence,
             "The name was refused (empty, longer than 235 bytes, or holding CR, LF"
             " or \"-\")");
      return;
    case TOPTEN_ERROR_FILE:
      if (subject_of(failure) == TOPTEN_SUBJECT_NONE) {
        append(sentence, "The call could not get the memory or thread it needs");
      } else {
        append_subject(sentence, failure, path, "");
        append(sentence, " could not be read or written");
      }
      return;
    case TOPTEN_ERROR_NOT_STARTED:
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
    case TOPTEN_OK:
      break;
  }
  append(sentence, "The call failed with status ");
  append_number(sentence, static_cast<uint32_t>(status_of(failure)));
}

// What to do where the system's error tells the likely cause; null where it
// does not.
const char* remedy_for_cause(SystemCause cause, int32_t subject) {
  const bool program = subject == TOPTEN_SUBJECT_PROGRAM;
  switch (cause) {
    case SystemCause::kNotFound:
      return program ? "ship the topten program beside the game and find it with"
                       " topten_path_beside_program"
                     : "create the folder first, and check the path";
    case SystemCause::kAccessDenied:
      return program ? "check that the program may be run here, and let any security tool"
                       " allow it"
                     : "make the file writable (clear its read-only attribute), and keep the"
                       " ranking in a per-user folder that the player may write";
    case SystemCause::kSharingViolation:
      return "close the game's own handles on these files before a call; a backup or scanning"
             " tool lets go after a moment, so try again later";
    case SystemCause::kInvalidName:
      return "give the path in UTF-8 to the _utf8 calls, or use its short 8.3 form or another"
             " folder";
    case SystemCause::kNoUnicodeTranslation:
      return "use the _utf8 calls, such as topten_path_beside_program_utf8, which reach every"
             " folder";
    case SystemCause::kOther:
      break;
  }
  return nullptr;
}

// What to do, by the status alone.
const char* remedy_for_status(const topten_failure& failure) {
  switch (status_of(failure)) {
    case TOPTEN_ERROR_ARGUMENT:
      if (subject_of(failure) == TOPTEN_SUBJECT_EXCHANGE_FILE) {
        return "pass a shorter exchange path, in the form the call takes";
      }
      return subject_of(failure) == TOPTEN_SUBJECT_PROGRAM
                 ? "use topten_path_beside_program_utf8, which gives any folder"
                 : "check the call's pointers and sizes";
    case TOPTEN_ERROR_NAME:
      return "pass the name through topten_clean_name or topten_name_from_utf8";
    case TOPTEN_ERROR_FILE:
      return subject_of(failure) == TOPTEN_SUBJECT_NONE
                 ? "try again later"
                 : "check the path, and that its folder exists and may be written";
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
    case TOPTEN_OK:
      break;
  }
  return nullptr;
}

// Whether `text` is UTF-8 throughout.
bool is_utf8(const char* text) {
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

void compose_failure_message(const topten_failure& failure, const char* path,
                             const char* system_text, SystemCause cause, char* out,
                             size_t out_size) {
  Sentence sentence = {out, out_size, 0, false};
  out[0] = '\0';
  if (status_of(failure) == TOPTEN_OK) {
    append(&sentence, "No failure.");
    return;
  }
  append_what_failed(&sentence, failure, path);
  if (failure.system_error != 0) {
    append(&sentence, ": ");
    if (system_text[0] != '\0') {
      append_as_utf8(&sentence, system_text);
      append(&sentence, " (system error ");
      append_number(&sentence, failure.system_error);
      append(&sentence, ")");
    } else {
      append(&sentence, "system error ");
      append_number(&sentence, failure.system_error);
    }
  }
  const char* remedy =
      failure.system_error != 0 ? remedy_for_cause(cause, subject_of(failure)) : nullptr;
  if (!remedy) remedy = remedy_for_status(failure);
  if (remedy) {
    append(&sentence, "; ");
    append(&sentence, remedy);
  }
  append(&sentence, ".");
}

namespace {

// The record's path and its system's text, made ready for a sentence.
topten_status tell_failure(const topten_failure* failure, char* out, size_t out_size) {
  if (!failure || !out || out_size == 0) return TOPTEN_ERROR_ARGUMENT;
  // The record's path, closed even where a caller's own record is not.
  char path[TOPTEN_FAILURE_PATH_SIZE + 1];
  const size_t length = strnlen(failure->path, TOPTEN_FAILURE_PATH_SIZE);
  memcpy(path, failure->path, length);
  path[length] = '\0';
  // A path in the ANSI code page shows in UTF-8. Where this thread did not
  // record the failure itself, a path that is not UTF-8 is taken to be ANSI:
  // an ANSI path with characters beyond ASCII is seldom also UTF-8.
  PathForm form = recorded_path_form(*failure);
  if (form == PathForm::kUnknown) form = is_utf8(path) ? PathForm::kLibrary : PathForm::kAnsi;
  char* converted = form == PathForm::kAnsi ? path_from_ansi(path) : nullptr;
  char system_text[512] = "";
  if (failure->system_error != 0) {
    system_error_text(failure->system_error, system_text, sizeof system_text);
  }
  compose_failure_message(*failure, converted ? converted : path, system_text,
                          system_error_cause(failure->system_error), out, out_size);
  free(converted);
  return TOPTEN_OK;
}

}  // namespace

extern "C" {

topten_status TOPTEN_CALL topten_failure_message(const topten_failure* failure, char* out,
                                                 size_t out_size) {
  return tell_failure(failure, out, out_size);
}

topten_status TOPTEN_CALL topten_failure_detail(const topten_failure* failure, char* out,
                                                size_t out_size) {
  return tell_failure(failure, out, out_size);
}

}  // extern "C"
