// The host library's protocol, on any platform: the request, the run, the
// outcome told truthfully, and the reading of the ranking. Files and formats
// go through the program's own code (fileio/, ranking/).
#include "topten_host.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "fileio/fileio.h"
#include "host_platform.h"
#include "ranking/ranking.h"
#include "topten_host_internal.h"

static_assert(TOPTEN_RANKING_SLOTS == kRankingSlots, "one ranking size");
static_assert(TOPTEN_NAME_SIZE == kNameSize, "entries keep what the table keeps");
static_assert(TOPTEN_SCORE_TEXT_SIZE == kScoreSize, "entries keep what the table keeps");
// Other languages declare the records field by field with 4-byte integers:
// the same layout on every platform, 32- and 64-bit.
static_assert(sizeof(topten_entry) == 4 + TOPTEN_NAME_SIZE + TOPTEN_SCORE_TEXT_SIZE + 4,
              "one entry layout everywhere");
static_assert(offsetof(topten_failure, subject) == 8 && offsetof(topten_failure, path) == 12 &&
                  sizeof(topten_failure) == 12 + TOPTEN_FAILURE_PATH_SIZE,
              "one failure layout everywhere");

Outcome fails(topten_status status, topten_failure_subject subject, const char* path) {
  return {status, subject, path, last_system_error()};
}

// The calling thread's last failure, for topten_last_failure, and the form
// of its path, which the record itself cannot tell (zeroed: kLibrary).
struct LastFailure {
  topten_failure failure;
  PathForm form;
};
static_assert(sizeof(LastFailure) <= kThreadBlockLimit, "fits a thread's block");
static_assert(static_cast<int>(PathForm::kLibrary) == 0, "a new thread's form is kLibrary");

LastFailure* last_failure() {
  return static_cast<LastFailure*>(this_thread_block(sizeof(LastFailure)));
}

void record_outcome(const Outcome& outcome) {
  LastFailure* last = last_failure();
  topten_failure* failure = &last->failure;
  memset(failure, 0, sizeof *failure);
  failure->status = outcome.status;
  last->form = outcome.path_is_ansi ? PathForm::kAnsi : PathForm::kLibrary;
  if (outcome.status == TOPTEN_OK) return;
  failure->subject = outcome.subject;
  failure->system_error = outcome.system_error;
  if (!outcome.path) return;
  // The rank and lock files are named by the exchange path they sit beside.
  const char* suffix = outcome.subject == TOPTEN_SUBJECT_RANK_FILE   ? ".sys"
                       : outcome.subject == TOPTEN_SUBJECT_LOCK_FILE ? ".lock"
                                                                     : "";
  size_t room = sizeof failure->path - 1;
  size_t length = strnlen(outcome.path, room);
  memcpy(failure->path, outcome.path, length);
  if (outcome.folder_of_path) {
    // The folder, with its closing separator: "./" for the current one.
    failure->path[length] = '\0';
    length = folder_part_length(failure->path, outcome.path_is_ansi);
    if (length == 0) {
      failure->path[length++] = '.';
      failure->path[length++] = kFolderSeparator;
    }
  }
  size_t suffix_length = strlen(suffix);
  if (length + suffix_length > room) suffix_length = room - length;
  memcpy(failure->path + length, suffix, suffix_length);
  failure->path[length + suffix_length] = '\0';
}

topten_status record_name_outcome(topten_status status) {
  const topten_failure_subject subject =
      status == TOPTEN_OK ? TOPTEN_SUBJECT_NONE : TOPTEN_SUBJECT_NAME;
  record_outcome({status, subject, nullptr, 0});
  return status;
}

void copy_last_failure(topten_failure* failure) { *failure = last_failure()->failure; }

void set_last_failure(const topten_failure& failure, PathForm form) {
  LastFailure* last = last_failure();
  last->failure = failure;
  last->form = form;
}

PathForm recorded_path_form(const topten_failure& failure) {
  const LastFailure* last = last_failure();
  return memcmp(&failure, &last->failure, sizeof failure) == 0 ? last->form : PathForm::kUnknown;
}

namespace {

const char kRankSuffix[] = ".sys";
#define TOPTEN_VERSION_DIGITS(major, minor, patch) #major "." #minor "." #patch
#define TOPTEN_VERSION_TEXT(major, minor, patch) TOPTEN_VERSION_DIGITS(major, minor, patch)
const char kLockSuffix[] = ".lock";

// The exchange path with a suffix: room for the longest exchange path the
// program takes (natively PATH_MAX bytes with ".sys"; on Windows MAX_PATH
// UTF-16 units, at most three bytes each) with ".lock".
struct SidePath {
  char text[4096 + 8];
};

// Fails only for a path longer than any exchange path that fits.
bool side_path(const char* path, const char* suffix, SidePath* out) {
  size_t length = strlen(path);
  size_t suffix_size = strlen(suffix) + 1;
  if (length + suffix_size > sizeof out->text) return false;
  memcpy(out->text, path, length);
  memcpy(out->text + length, suffix, suffix_size);
  return true;
}

// The ranking lines of an exchange text: the whole text, read as the
// program reads a request's ranking part, except past the header of a
// request this library wrote and that `record` (the rank file's text, or
// null) still names.
const char* ranking_part(const char* text, const char* record) {
  return text + recorded_header_length(text, record);
}

bool name_is_valid(const char* name) {
  size_t length = strlen(name);
  return length > 0 && length <= TOPTEN_NAME_MAX && strpbrk(name, "\r\n-") == nullptr;
}

// The place the program wrote: "0" to "10", nothing else.
bool parse_place(const char* text, int* place) {
  size_t length = strlen(text);
  if (length == 0 || length > 2 || (length == 2 && text[0] == '0')) return false;
  int value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > kRankingSlots) return false;
  *place = value;
  return true;
}

// Decimal text of a score, sign included.
void format_score(int32_t score, char* out) {
  char digits[12];
  size_t count = 0;
  int64_t magnitude = score < 0 ? -int64_t{score} : int64_t{score};
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (score < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

// name CR LF, score CR LF, then `ranking`; its header's length goes to
// `*header_length`. Null when no memory is left.
char* make_request(const char* name, int32_t score, const char* ranking, size_t* header_length) {
  char score_text[16];
  format_score(score, score_text);
  size_t name_length = strlen(name);
  size_t score_length = strlen(score_text);
  size_t ranking_length = strlen(ranking);
  char* request = static_cast<char*>(malloc(name_length + score_length + ranking_length + 5));
  if (!request) return nullptr;
  char* out = request;
  memcpy(out, name, name_length);
  out += name_length;
  memcpy(out, "\r\n", 2);
  out += 2;
  memcpy(out, score_text, score_length);
  out += score_length;
  memcpy(out, "\r\n", 2);
  out += 2;
  *header_length = static_cast<size_t>(out - request);
  memcpy(out, ranking, ranking_length + 1);
  return request;
}

// What the program makes of `request`: the ranking text it writes (into
// `text`, kRankingTextSize bytes) and the place. False when no memory is left.
bool expected_outcome(const char* request, char* text, int* place) {
  size_t length = strlen(request);
  char* copy = static_cast<char*>(malloc(length + 1));
  RankingTable* table = static_cast<RankingTable*>(malloc(sizeof(RankingTable)));
  bool done = copy && table;
  if (done) {
    memcpy(copy, request, length + 1);
    *place = merge_submission(copy, table);
    done = *place != kMalformedExchange;
    if (done) format_ranking(*table, text);
  }
  free(copy);
  free(table);
  return done;
}

// After a run that left no place it can be trusted with: the exchange file
// tells whether the ranking changed. Still the request: nothing happened.
// Exactly the program's ranking of the request: the result is in, and its
// place is certain. Anything else: changed, place unknown.
topten_status judge_by_exchange_file(const char* exchange_path, const char* request,
                                     topten_status unchanged, int* place) {
  char* now = read_whole_file(exchange_path);
  if (!now) return TOPTEN_ENTERED_PLACE_UNKNOWN;
  topten_status status = TOPTEN_ENTERED_PLACE_UNKNOWN;
  if (strcmp(now, request) == 0) {
    status = unchanged;
  } else {
    char* expected = static_cast<char*>(malloc(kRankingTextSize));
    int expected_place = 0;
    if (expected && expected_outcome(request, expected, &expected_place) &&
        strcmp(now, expected) == 0) {
      *place = expected_place;
      status = TOPTEN_OK;
    }
    free(expected);
  }
  free(now);
  return status;
}

// Reads the rank file: true with a place "0" to "10".
bool read_place(const char* rank_path, int* place) {
  char* text = read_whole_file(rank_path);
  if (!text) return false;
  bool parsed = parse_place(text, place);
  free(text);
  return parsed;
}

// Makes sure no earlier place is read as this run's, and that the request
// about to be written is known for one until the program writes the place:
// the rank file gets `record`. Where it cannot be written but is missing or
// empty, no place is there either and the entry goes on, its request then
// unrecorded (a folder that allows no new file and has no rank file).
bool record_request(const char* rank_path, const char* record) {
  // No retries: the program retries this file's replacement itself, and
  // the record is as good rewritten in place.
  if (write_text_file(rank_path, record, WriteWay::kReplaceAtOnce)) return true;
  // The write's reason, should the rank file stay: reading it may change it.
  const uint32_t error = last_system_error();
  bool missing = false;
  char* old = read_whole_file(rank_path, &missing);
  bool cleared = old ? old[0] == '\0' : missing;
  free(old);
  set_last_system_error(error);
  return cleared;
}

// Writes `record` back into the rank file where it is no longer there, for
// a request the program left standing. The outcome is already known; the
// system's error stays the one that explains it.
void keep_record(const char* rank_path, const char* record) {
  const uint32_t error = last_system_error();
  char* now = read_whole_file(rank_path);
  if (!now || strcmp(now, record) != 0)
    write_text_file(rank_path, record, WriteWay::kReplaceAtOnce);
  free(now);
  set_last_system_error(error);
}

Outcome judged(topten_status status, const char* exchange_path, const char* program) {
  if (status == TOPTEN_ENTERED_PLACE_UNKNOWN) {
    return {status, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path, 0};
  }
  return {status, TOPTEN_SUBJECT_PROGRAM, program, 0};
}

// What an entry makes sure of before it writes anything, in the order it
// does: the program may run, the exchange file can be read where it exists
// and its folder is there, and neither the exchange file nor the rank file
// refuses writing. With `old_text`, the exchange file's text goes there
// (null for a missing file).
Outcome check_before_writing(const char* program, const char* exchange_path, const char* rank_path,
                             char** old_text) {
  if (old_text) *old_text = nullptr;
  if (!program_may_run(program))
    return fails(TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, program);
  bool missing = false;
  char* text = read_whole_file(exchange_path, &missing);
  if (!text && (!missing || !file_folder_exists(exchange_path))) {
    return fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  }
  if (old_text) {
    *old_text = text;
  } else {
    free(text);
  }
  Outcome outcome = {TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0};
  // A rank file the program may not write would make it refuse the entry.
  if (refuses_writing(exchange_path)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  } else if (refuses_writing(rank_path)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, exchange_path);
  }
  if (outcome.status != TOPTEN_OK && old_text) {
    free(*old_text);
    *old_text = nullptr;
  }
  return outcome;
}

// The entry itself, with the lock `lock` held, on the ranking itself where
// `on_ranking`.
Outcome enter_locked(const char* program, const char* exchange_path, const char* rank_path,
                     const char* name, int32_t score, int64_t deadline_ms, LockHandle lock,
                     bool on_ranking, int* place) {
  char* old_text = nullptr;
  Outcome checked = check_before_writing(program, exchange_path, rank_path, &old_text);
  if (checked.status != TOPTEN_OK) return checked;
  // The old text's own record, should it be a request of an earlier entry
  // that never ran: the new request carries over its ranking part only.
  char* old_record = old_text ? read_whole_file(rank_path) : nullptr;
  const char* old = old_text ? old_text : "";
  const size_t old_header = recorded_header_length(old, old_record);
  free(old_record);
  size_t header_length = 0;
  char* request = make_request(name, score, old + old_header, &header_length);
  RequestMark marks[kRecordedRequests] = {};
  int marked = 0;
  if (request) {
    marks[marked++] = mark_request(request, header_length);
    if (old_header > 0) marks[marked++] = mark_request(old, old_header);
  }
  free(old_text);
  if (!request) return fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr);
  char record[kRequestRecordSize];
  format_request_record(marks, marked, record);

  Outcome outcome;
  // The rank file is written first: if the request were written and the
  // rank file then could not be, a stale place would look like this run's,
  // and the request would pass for a ranking.
  if (!record_request(rank_path, record)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_RANK_FILE, exchange_path);
  } else if (!write_text_file(exchange_path, request,
                              // A refused replacement is retried by the program,
                              // once per entry; a locked ranking is never replaced.
                              on_ranking ? WriteWay::kInPlace : WriteWay::kReplaceAtOnce)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  } else {
    switch (run_program(program, TOPTEN_KEYWORD, exchange_path, deadline_ms, lock, !on_ranking)) {
      case ProgramOutcome::kNotStarted:
        outcome = fails(TOPTEN_ERROR_NOT_STARTED, TOPTEN_SUBJECT_PROGRAM, program);
        break;
      case ProgramOutcome::kTimedOut:
        outcome =
            judged(judge_by_exchange_file(exchange_path, request, TOPTEN_ERROR_TIME_LIMIT, place),
                   exchange_path, program);
        break;
      case ProgramOutcome::kEnded:
        // The program writes the place only once the exchange file holds the
        // new ranking; without one, the exchange file tells what happened.
        outcome = read_place(rank_path, place)
                      ? Outcome{TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0}
                      : judged(judge_by_exchange_file(exchange_path, request,
                                                      TOPTEN_ERROR_NOT_ENTERED, place),
                               exchange_path, program);
    }
    // The request still stands: its record must stand too, whatever the
    // program did to the rank file.
    if (outcome.status == TOPTEN_ERROR_TIME_LIMIT || outcome.status == TOPTEN_ERROR_NOT_ENTERED) {
      keep_record(rank_path, record);
    }
  }
  free(request);
  return outcome;
}

}  // namespace

int64_t deadline_after(unsigned time_limit_ms) { return monotonic_ms() + int64_t{time_limit_ms}; }

bool exchange_path_fits(const char* path) {
  // The program's own limit: the rank file's path must fit, counted in the
  // platform's units (UTF-16 units on Windows). The lock file's path, one
  // byte longer, is opened in a form of its own where it passes the limit.
  const size_t units = path_units(path);
  return path[0] != '\0' && units < kPathLimit && kPathLimit - units >= sizeof kRankSuffix;
}

Outcome check_entry(const char* program, const char* exchange_path, const char* name,
                    unsigned time_limit_ms) {
  if (!program || !exchange_path || !name) {
    return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  }
  if (time_limit_ms == 0) return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_TIME_LIMIT, nullptr, 0};
  if (!exchange_path_fits(exchange_path)) {
    return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path, 0};
  }
  if (!name_is_valid(name)) return {TOPTEN_ERROR_NAME, TOPTEN_SUBJECT_NAME, nullptr, 0};
  return {TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0};
}

namespace {

// Why an entry can have no lock, with the system's error the attempt left:
// a missing folder is the exchange path's fault, not the lock's; a folder
// that takes no new file, where there is no ranking to lock either, is the
// folder's.
Outcome no_lock_to_be_had(const char* exchange_path) {
  const uint32_t error = last_system_error();
  bool missing = false;
  free(read_whole_file(exchange_path, &missing));
  const topten_failure_subject subject =
      !file_folder_exists(exchange_path)                  ? TOPTEN_SUBJECT_EXCHANGE_FILE
      : missing && !folder_takes_new_files(exchange_path) ? TOPTEN_SUBJECT_FOLDER
                                                          : TOPTEN_SUBJECT_LOCK_FILE;
  set_last_system_error(error);
  Outcome outcome = fails(TOPTEN_ERROR_FILE, subject, exchange_path);
  // The folder that refuses is named, not the ranking it would hold.
  outcome.folder_of_path = subject == TOPTEN_SUBJECT_FOLDER;
  return outcome;
}

// Whether take_lock could have a lock for an entry on `exchange_path`,
// found without making the lock file: one is there, the folder takes it,
// or there is a ranking to lock instead.
bool lock_could_be_had(const char* lock_path, const char* exchange_path) {
  bool missing = false;
  char* lock_text = read_whole_file(lock_path, &missing);
  if (lock_text) {
    free(lock_text);
    return true;
  }
  if (folder_takes_new_files(lock_path)) return true;
  const uint32_t error = last_system_error();
  char* ranking = read_whole_file(exchange_path, &missing);
  free(ranking);
  set_last_system_error(error);
  return ranking != nullptr;
}

}  // namespace

Outcome enter_blocking(const char* program, const char* exchange_path, const char* name,
                       int32_t score, unsigned time_limit_ms, int64_t deadline_ms, int* place) {
  Outcome checked = check_entry(program, exchange_path, name, time_limit_ms);
  if (checked.status != TOPTEN_OK) return checked;
  if (!place) return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  SidePath rank_path;
  SidePath lock_path;
  side_path(exchange_path, kRankSuffix, &rank_path);
  side_path(exchange_path, kLockSuffix, &lock_path);

  // A device or folder at the path is refused before its lock is looked
  // for, as that would be a device too ("NUL.lock" on Windows).
  if (refuses_writing(exchange_path)) {
    return fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  }
  LockHandle lock = kNoLock;
  const LockOutcome locked = take_lock(lock_path.text, exchange_path, true, deadline_ms, &lock);
  if (locked == LockOutcome::kBusy) {
    return {TOPTEN_ERROR_BUSY, TOPTEN_SUBJECT_LOCK_FILE, exchange_path, 0};
  }
  // An entry never runs unlocked. A missing folder is the exchange path's
  // fault, not the lock's; a folder that takes no new file, where there is
  // no ranking to lock either, is the folder's, as topten_check tells it.
  if (locked == LockOutcome::kUnavailable) return no_lock_to_be_had(exchange_path);
  // A program an earlier entry started, whose game has died, may still be
  // writing.
  if (!wait_for_recorded_program(lock, locked == LockOutcome::kHeld, deadline_ms)) {
    release_lock(lock);
    return {TOPTEN_ERROR_BUSY, TOPTEN_SUBJECT_LOCK_FILE, exchange_path, 0};
  }
  int won = 0;
  Outcome outcome = enter_locked(program, exchange_path, rank_path.text, name, score, deadline_ms,
                                 lock, locked == LockOutcome::kHeldOnRanking, &won);
  release_lock(lock);
  if (outcome.status == TOPTEN_OK) *place = won;
  return outcome;
}

Outcome check_entry_now(const char* program, const char* exchange_path) {
  if (!program || !exchange_path) return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  if (!exchange_path_fits(exchange_path)) {
    return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path, 0};
  }
  SidePath rank_path;
  SidePath lock_path;
  side_path(exchange_path, kRankSuffix, &rank_path);
  side_path(exchange_path, kLockSuffix, &lock_path);
  // In the order the entry finds them: the path itself, the lock, then what
  // the entry checks before it writes.
  if (refuses_writing(exchange_path)) {
    return fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  }
  if (!lock_could_be_had(lock_path.text, exchange_path)) return no_lock_to_be_had(exchange_path);
  char* old_text = nullptr;
  Outcome outcome = check_before_writing(program, exchange_path, rank_path.text, &old_text);
  const bool exchange_missing = !old_text;
  free(old_text);
  // Without a ranking to rewrite in place, the entry's request needs a new
  // file in the folder.
  if (outcome.status == TOPTEN_OK && exchange_missing && !folder_takes_new_files(exchange_path)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, exchange_path);
    outcome.folder_of_path = true;
  }
  return outcome;
}

Outcome read_exchange_text(const char* exchange_path, int64_t deadline_ms, char** text,
                           char** record) {
  *text = nullptr;
  *record = nullptr;
  SidePath lock_path;
  if (!exchange_path) return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  SidePath rank_path;
  if (!exchange_path_fits(exchange_path) || !side_path(exchange_path, kLockSuffix, &lock_path) ||
      !side_path(exchange_path, kRankSuffix, &rank_path)) {
    return {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path, 0};
  }
  LockHandle lock = kNoLock;
  // A read changes nothing, and every writer leaves the old text or the new
  // one: a read that can have neither lock goes on without.
  switch (take_lock(lock_path.text, exchange_path, false, deadline_ms, &lock)) {
    case LockOutcome::kBusy:
      return {TOPTEN_ERROR_BUSY, TOPTEN_SUBJECT_LOCK_FILE, exchange_path, 0};
    default:
      break;
  }
  bool missing = false;
  *text = read_whole_file(exchange_path, &missing);
  Outcome outcome = {TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0};
  // A missing file in a folder that is there is a first run; a missing
  // folder is a path that names no place for a ranking.
  if (!*text && (!missing || !file_folder_exists(exchange_path))) {
    missing = false;
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_EXCHANGE_FILE, exchange_path);
  }
  // Under the same lock, so that the record and the text belong together.
  if (*text) *record = read_whole_file(rank_path.text);
  release_lock(lock);
  // A missing file is an empty ranking.
  if (!*text && missing) {
    *text = static_cast<char*>(calloc(1, 1));
    if (!*text) outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr);
  }
  return outcome;
}

Outcome out_of_memory() { return fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr); }

AnsiPaths paths_from_ansi(const char* program, const char* exchange_path) {
  AnsiPaths paths = {nullptr, nullptr, true};
  if (program) paths.program = path_from_ansi(program);
  if (exchange_path) paths.exchange_path = path_from_ansi(exchange_path);
  paths.complete = (paths.program || !program) && (paths.exchange_path || !exchange_path);
  return paths;
}

void release_paths(AnsiPaths* paths) {
  free(paths->program);
  free(paths->exchange_path);
  *paths = {nullptr, nullptr, true};
}

Outcome path_as_given(Outcome outcome, const char* used, const char* given) {
  if (outcome.path && outcome.path == used) {
    outcome.path = given;
    outcome.path_is_ansi = strcmp(used, given) != 0;
  }
  return outcome;
}

Outcome read_ranking(const char* exchange_path, int64_t deadline_ms,
                     topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  char* text = nullptr;
  char* record = nullptr;
  Outcome outcome = entries ? read_exchange_text(exchange_path, deadline_ms, &text, &record)
                            : Outcome{TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  RankingTable* table = nullptr;
  if (outcome.status == TOPTEN_OK) {
    table = static_cast<RankingTable*>(malloc(sizeof(RankingTable)));
    if (!table) outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr);
  }
  if (outcome.status == TOPTEN_OK) {
    read_ranking_lines(const_cast<char*>(ranking_part(text, record)), table);
    for (int slot = 0; slot < kRankingSlots; ++slot) {
      topten_entry* entry = &entries[slot];
      memset(entry, 0, sizeof *entry);
      entry->place = slot + 1;
      memcpy(entry->name, table->entries[slot].name, sizeof entry->name);
      memcpy(entry->score_text, table->entries[slot].score, sizeof entry->score_text);
      entry->score = score_value(entry->score_text);
    }
  }
  free(table);
  free(text);
  free(record);
  return outcome;
}

Outcome place_for(const char* exchange_path, int32_t score, int64_t deadline_ms, int* place) {
  char* text = nullptr;
  char* record = nullptr;
  Outcome outcome = place ? read_exchange_text(exchange_path, deadline_ms, &text, &record)
                          : Outcome{TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  if (outcome.status == TOPTEN_OK) {
    // The merge itself, on a request with a stand-in name, so the answer
    // follows every rule the program follows.
    size_t header_length = 0;
    char* request = make_request("?", score, ranking_part(text, record), &header_length);
    RankingTable* table = static_cast<RankingTable*>(malloc(sizeof(RankingTable)));
    if (request && table) {
      *place = merge_submission(request, table);
    } else {
      outcome = out_of_memory();
    }
    free(table);
    free(request);
  }
  free(text);
  free(record);
  return outcome;
}

extern "C" {

const char* TOPTEN_CALL topten_status_text(topten_status status) {
  switch (status) {
    case TOPTEN_OK:
      return "OK";
    case TOPTEN_ERROR_ARGUMENT:
      return "argument refused (null, empty, too long, or not one this call takes)";
    case TOPTEN_ERROR_NAME:
      return "name refused (empty, too long, not text, or holding CR, LF or '-')";
    case TOPTEN_ERROR_FILE:
      return "a file or folder could not be read, written or made, or no memory was left; "
             "ranking unchanged";
    case TOPTEN_ERROR_NOT_STARTED:
      return "program not started; ranking unchanged";
    case TOPTEN_ERROR_TIME_LIMIT:
      return "program did not finish in time and was ended; ranking unchanged";
    case TOPTEN_ERROR_NOT_ENTERED:
      return "program left the ranking unchanged: nothing entered";
    case TOPTEN_ERROR_BUSY:
      return "another entry held the ranking for the whole time limit; nothing written";
    case TOPTEN_ENTERED_PLACE_UNKNOWN:
      return "the ranking changed but the place is unknown; do not enter again";
    case TOPTEN_PENDING:
      return "the entry is still running";
  }
  return "unknown status";
}

topten_status TOPTEN_CALL topten_enter_timed(const char* program, const char* exchange_path,
                                             const char* name, int32_t score,
                                             unsigned time_limit_ms, int* place) {
  const int64_t deadline = deadline_after(time_limit_ms);
  AnsiPaths paths = paths_from_ansi(program, exchange_path);
  Outcome outcome = paths.complete ? enter_blocking(paths.program, paths.exchange_path, name, score,
                                                    time_limit_ms, deadline, place)
                                   : out_of_memory();
  outcome = path_as_given(outcome, paths.program, program);
  outcome = path_as_given(outcome, paths.exchange_path, exchange_path);
  release_paths(&paths);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_enter(const char* program, const char* exchange_path,
                                       const char* name, int32_t score, int* place) {
  return topten_enter_timed(program, exchange_path, name, score, TOPTEN_DEFAULT_TIME_LIMIT_MS,
                            place);
}

topten_status TOPTEN_CALL topten_read_timed(const char* exchange_path, unsigned time_limit_ms,
                                            topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  const int64_t deadline = deadline_after(time_limit_ms);
  AnsiPaths paths = paths_from_ansi(nullptr, exchange_path);
  Outcome outcome =
      paths.complete ? read_ranking(paths.exchange_path, deadline, entries) : out_of_memory();
  outcome = path_as_given(outcome, paths.exchange_path, exchange_path);
  release_paths(&paths);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_enter_utf8(const char* program, const char* exchange_path,
                                            const char* name, int32_t score, unsigned time_limit_ms,
                                            int* place) {
  Outcome outcome = enter_blocking(program, exchange_path, name, score, time_limit_ms,
                                   deadline_after(time_limit_ms), place);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_read(const char* exchange_path,
                                      topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  return topten_read_timed(exchange_path, TOPTEN_DEFAULT_TIME_LIMIT_MS, entries);
}

topten_status TOPTEN_CALL topten_place_for_timed(const char* exchange_path, int32_t score,
                                                 unsigned time_limit_ms, int* place) {
  const int64_t deadline = deadline_after(time_limit_ms);
  AnsiPaths paths = paths_from_ansi(nullptr, exchange_path);
  Outcome outcome =
      paths.complete ? place_for(paths.exchange_path, score, deadline, place) : out_of_memory();
  outcome = path_as_given(outcome, paths.exchange_path, exchange_path);
  release_paths(&paths);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_read_utf8(const char* exchange_path, unsigned time_limit_ms,
                                           topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  Outcome outcome = read_ranking(exchange_path, deadline_after(time_limit_ms), entries);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_place_for(const char* exchange_path, int32_t score, int* place) {
  return topten_place_for_timed(exchange_path, score, TOPTEN_DEFAULT_TIME_LIMIT_MS, place);
}

topten_status TOPTEN_CALL topten_place_for_utf8(const char* exchange_path, int32_t score,
                                                unsigned time_limit_ms, int* place) {
  Outcome outcome = place_for(exchange_path, score, deadline_after(time_limit_ms), place);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_check(const char* program, const char* exchange_path) {
  AnsiPaths paths = paths_from_ansi(program, exchange_path);
  Outcome outcome =
      paths.complete ? check_entry_now(paths.program, paths.exchange_path) : out_of_memory();
  outcome = path_as_given(outcome, paths.program, program);
  outcome = path_as_given(outcome, paths.exchange_path, exchange_path);
  release_paths(&paths);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_check_utf8(const char* program, const char* exchange_path) {
  Outcome outcome = check_entry_now(program, exchange_path);
  record_outcome(outcome);
  return outcome.status;
}

const char* TOPTEN_CALL topten_version(void) {
  return TOPTEN_VERSION_TEXT(TOPTEN_VERSION_MAJOR, TOPTEN_VERSION_MINOR, TOPTEN_VERSION_PATCH);
}

void TOPTEN_CALL topten_last_failure(topten_failure* failure) {
  if (failure) copy_last_failure(failure);
}

}  // extern "C"
