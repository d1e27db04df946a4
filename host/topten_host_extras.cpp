// The host library's calls for a game loop: an entry that does not block,
// a name made fit for the format, and a path beside the game's program.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "host_platform.h"
#include "ranking/ranking.h"
#include "topten_host.h"
#include "topten_host_internal.h"

struct topten_pending {
  // Set by the entry's thread once everything below is final; the thread
  // touches nothing after that.
  std::atomic<bool> done{false};
  char* program = nullptr;
  char* exchange_path = nullptr;
  char* name = nullptr;
  int32_t score = 0;
  int64_t deadline_ms = 0;
  topten_status status = TOPTEN_PENDING;
  int place = 0;
  topten_failure failure;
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
  free(pending->name);
  delete pending;
}

void run_pending(void* argument) {
  topten_pending* pending = static_cast<topten_pending*>(argument);
  Outcome outcome = enter_blocking(pending->program, pending->exchange_path, pending->name,
                                   pending->score, pending->deadline_ms, &pending->place);
  record_outcome(outcome);
  copy_last_failure(&pending->failure);
  pending->status = outcome.status;
  pending->done.store(true, std::memory_order_release);
}

}  // namespace

extern "C" {

topten_status TOPTEN_CALL topten_enter_start(const char* program, const char* exchange_path,
                                             const char* name, int32_t score,
                                             unsigned time_limit_ms, topten_pending** pending) {
  const int64_t deadline = deadline_after(time_limit_ms);
  Outcome outcome = check_entry(program, exchange_path, name);
  if (outcome.status == TOPTEN_OK && !pending) {
    outcome = {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  }
  topten_pending* entry = nullptr;
  if (outcome.status == TOPTEN_OK) {
    entry = new (std::nothrow) topten_pending;
    if (entry) {
      entry->program = copy_text(program);
      entry->exchange_path = copy_text(exchange_path);
      entry->name = copy_text(name);
      entry->score = score;
      entry->deadline_ms = deadline;
    }
    if (!entry || !entry->program || !entry->exchange_path || !entry->name ||
        !start_thread(run_pending, entry)) {
      outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_NONE, nullptr);
      if (entry) release(entry);
      entry = nullptr;
    }
  }
  record_outcome(outcome);
  if (entry) *pending = entry;
  return outcome.status;
}

topten_status TOPTEN_CALL topten_enter_poll(topten_pending* pending, int* place) {
  if (!pending || !place) {
    record_outcome({TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0});
    return TOPTEN_ERROR_ARGUMENT;
  }
  if (!pending->done.load(std::memory_order_acquire)) return TOPTEN_PENDING;
  topten_status status = pending->status;
  if (status == TOPTEN_OK) *place = pending->place;
  set_last_failure(pending->failure);
  release(pending);
  return status;
}

topten_status TOPTEN_CALL topten_clean_name(const char* name, char* out, size_t out_size) {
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

topten_status TOPTEN_CALL topten_path_beside_program(const char* file_name, char* out,
                                                     size_t out_size) {
  if (!file_name || !out) return TOPTEN_ERROR_ARGUMENT;
  char folder[4096];
  if (!running_program_folder(folder, sizeof folder)) return TOPTEN_ERROR_ARGUMENT;
  size_t folder_length = strlen(folder);
  size_t name_length = strlen(file_name);
  if (folder_length + name_length + 1 > out_size) return TOPTEN_ERROR_ARGUMENT;
  memcpy(out, folder, folder_length);
  memcpy(out + folder_length, file_name, name_length + 1);
  return TOPTEN_OK;
}

}  // extern "C"
