// The host library's calls for a game loop: an entry that does not block,
// a name made fit for the format, and a path beside the game's program, each
// with its form for paths in the ANSI code page and in UTF-8.
#include <stdlib.h>
#include <string.h>

#include "host_platform.h"
#include "ranking/ranking.h"
#include "topten_host.h"
#include "topten_host_internal.h"

// Who releases a pending entry: its thread once the caller has abandoned
// it, or the poll that sees it finished.
enum PendingState { kRunning = 0, kFinished = 1, kAbandoned = 2 };

struct topten_pending {
  // kFinished, set by the entry's thread once everything below is final;
  // the thread touches nothing after that. kAbandoned, set by
  // topten_enter_cancel: the thread releases the entry when it is done.
  int state;
  // The paths in the library's form, and as the caller gave them, for the
  // last failure.
  char* program;
  char* exchange_path;
  char* given_program;
  char* given_exchange_path;
  char* name;
  int32_t score;
  unsigned time_limit_ms;
  int64_t deadline_ms;
  topten_status status;
  int place;
  topten_failure failure;
  PathForm failure_form;
};

namespace {

char* copy_text(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

void release(topten_pending* pending) {
  free(pending->program);
  free(pending->exchange_path);
  free(pending->given_program);
  free(pending->given_exchange_path);
  free(pending->name);
  free(pending);
}

void run_pending(void* argument) {
  topten_pending* pending = static_cast<topten_pending*>(argument);
  Outcome outcome =
      enter_blocking(pending->program, pending->exchange_path, pending->name, pending->score,
                     pending->time_limit_ms, pending->deadline_ms, &pending->place);
  outcome = path_as_given(outcome, pending->program, pending->given_program);
  outcome = path_as_given(outcome, pending->exchange_path, pending->given_exchange_path);
  record_outcome(outcome);
  copy_last_failure(&pending->failure);
  pending->failure_form = recorded_path_form(pending->failure);
  pending->status = outcome.status;
  if (__atomic_exchange_n(&pending->state, kFinished, __ATOMIC_ACQ_REL) == kAbandoned) {
    release(pending);
  }
}

// Begins an entry on paths in the library's form; `given_program` and
// `given_exchange_path` are the caller's, for the last failure.
Outcome start_entry(const char* program, const char* exchange_path, const char* name, int32_t score,
                    unsigned time_limit_ms, topten_pending** pending, const char* given_program,
                    const char* given_exchange_path) {
  // The deadline counts from the call, not from the thread's start.
  const int64_t deadline_ms = deadline_after(time_limit_ms);
  Outcome outcome = check_entry(program, exchange_path, name, time_limit_ms);
  if (outcome.status == TOPTEN_OK && !pending) {
    outcome = {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  }
  if (outcome.status != TOPTEN_OK) {
    outcome = path_as_given(outcome, program, given_program);
    return path_as_given(outcome, exchange_path, given_exchange_path);
  }
  topten_pending* entry = static_cast<topten_pending*>(calloc(1, sizeof(topten_pending)));
  if (entry) {
    entry->state = kRunning;
    entry->status = TOPTEN_PENDING;
    entry->failure_form = PathForm::kLibrary;
    entry->program = copy_text(program);
    entry->exchange_path = copy_text(exchange_path);
    entry->given_program = copy_text(given_program);
    entry->given_exchange_path = copy_text(given_exchange_path);
    entry->name = copy_text(name);
    entry->score = score;
    entry->time_limit_ms = time_limit_ms;
    entry->deadline_ms = deadline_ms;
  }
  if (entry && (!entry->given_program || !entry->given_exchange_path)) {
    release(entry);
    entry = nullptr;
  }
  if (!entry || !entry->program || !entry->exchange_path || !entry->name ||
      !start_thread(run_pending, entry)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr);
    if (entry) release(entry);
    entry = nullptr;
  }
  if (entry) *pending = entry;
  return outcome;
}

// The program's folder, as running_program_folder gives it.
struct ProgramFolder {
  char text[4096];
};

// The path of `file_name` beside the running program, in the library's form
// or, with `ansi`, in the system's ANSI code page. `program_folder` is the
// caller's, so that a failure's path outlives the call.
Outcome path_beside(const char* file_name, char* out, size_t out_size, bool ansi,
                    ProgramFolder* program_folder) {
  const Outcome refused = {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  if (!file_name || !out) return refused;
  char* folder = program_folder->text;
  if (!running_program_folder(folder, sizeof program_folder->text)) return refused;
  // A folder that the ANSI code page cannot spell would name another one:
  // the system's error tells why, and the record names the folder in
  // UTF-8, the one form that spells it.
  char ansi_folder[sizeof program_folder->text];
  if (ansi) {
    if (!path_to_ansi(folder, ansi_folder, sizeof ansi_folder)) {
      return fails(TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_PROGRAM, folder);
    }
    memcpy(folder, ansi_folder, strlen(ansi_folder) + 1);
  }
  size_t folder_length = strlen(folder);
  size_t name_length = strlen(file_name);
  if (folder_length + name_length + 1 > out_size) return refused;
  memcpy(out, folder, folder_length);
  memcpy(out + folder_length, file_name, name_length + 1);
  return {TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0};
}

}  // namespace

extern "C" {

topten_status TOPTEN_CALL topten_enter_start(const char* program, const char* exchange_path,
                                             const char* name, int32_t score,
                                             unsigned time_limit_ms, topten_pending** pending) {
  AnsiPaths paths = paths_from_ansi(program, exchange_path);
  Outcome outcome = paths.complete ? start_entry(paths.program, paths.exchange_path, name, score,
                                                 time_limit_ms, pending, program, exchange_path)
                                   : out_of_memory();
  release_paths(&paths);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_enter_start_utf8(const char* program, const char* exchange_path,
                                                  const char* name, int32_t score,
                                                  unsigned time_limit_ms,
                                                  topten_pending** pending) {
  Outcome outcome = start_entry(program, exchange_path, name, score, time_limit_ms, pending,
                                program, exchange_path);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_enter_poll_failure(topten_pending* pending, int* place,
                                                    topten_failure* failure) {
  if (!pending || !place) {
    record_outcome({TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0});
    if (failure) copy_last_failure(failure);
    return TOPTEN_ERROR_ARGUMENT;
  }
  if (__atomic_load_n(&pending->state, __ATOMIC_ACQUIRE) != kFinished) return TOPTEN_PENDING;
  topten_status status = pending->status;
  if (status == TOPTEN_OK) *place = pending->place;
  set_last_failure(pending->failure, pending->failure_form);
  if (failure) *failure = pending->failure;
  release(pending);
  return status;
}

topten_status TOPTEN_CALL topten_enter_poll(topten_pending* pending, int* place) {
  return topten_enter_poll_failure(pending, place, nullptr);
}

void TOPTEN_CALL topten_enter_cancel(topten_pending* pending) {
  if (!pending) return;
  // Whoever comes second releases it: this call when the entry is already
  // finished, else the entry's thread when it finishes.
  if (__atomic_exchange_n(&pending->state, kAbandoned, __ATOMIC_ACQ_REL) == kFinished) {
    release(pending);
  }
}

// topten_clean_name's work; the call records its outcome.
static topten_status clean_name(const char* name, char* out, size_t out_size) {
  if (!name || !out || out_size == 0) return TOPTEN_ERROR_ARGUMENT;
  // Hyphens widened and the name cut as the program stores a submitted
  // name; then CR and LF become spaces, one byte for one, so the cut falls
  // where it would have fallen had they been spaces from the start.
  char clean[TOPTEN_NAME_MAX + 1];
  copy_submitted_name(clean, sizeof clean, name);
  size_t length = 0;
  for (; clean[length] != '\0'; ++length) {
    if (clean[length] == '\r' || clean[length] == '\n') clean[length] = ' ';
  }
  if (length == 0) return TOPTEN_ERROR_NAME;
  if (length + 1 > out_size) return TOPTEN_ERROR_ARGUMENT;
  memcpy(out, clean, length);
  out[length] = '\0';
  return TOPTEN_OK;
}

topten_status TOPTEN_CALL topten_clean_name(const char* name, char* out, size_t out_size) {
  return record_name_outcome(clean_name(name, out, out_size));
}

topten_status TOPTEN_CALL topten_path_beside_program(const char* file_name, char* out,
                                                     size_t out_size) {
  ProgramFolder folder;
  Outcome outcome = path_beside(file_name, out, out_size, true, &folder);
  record_outcome(outcome);
  return outcome.status;
}

topten_status TOPTEN_CALL topten_path_beside_program_utf8(const char* file_name, char* out,
                                                          size_t out_size) {
  ProgramFolder folder;
  Outcome outcome = path_beside(file_name, out, out_size, false, &folder);
  record_outcome(outcome);
  return outcome.status;
}

}  // extern "C"
