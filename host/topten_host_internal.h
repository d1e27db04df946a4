// What the host library's own files share. Internal to the library.
#ifndef TOPTEN_HOST_TOPTEN_HOST_INTERNAL_H_
#define TOPTEN_HOST_TOPTEN_HOST_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "host_platform.h"
#include "topten_host.h"

// The outcome of a call: its status, and what a failure concerns. `path` is
// the exchange path (the rank and lock files are named by it) or program the
// call works on, until the call puts back the one its caller gave.
//
// Inside the library every path is in the form the file code takes (UTF-8
// on Windows, bytes natively); the `A`-style calls convert theirs once, on
// the way in.
struct Outcome {
  topten_status status;
  topten_failure_subject subject;
  const char* path;
  uint32_t system_error;
  // Whether `path` is the caller's, in the system's ANSI code page, where
  // that differs from the library's form (set by path_as_given).
  bool path_is_ansi = false;
  // Whether the failure concerns the folder that holds `path`, which the
  // record then names with its closing separator.
  bool folder_of_path = false;
};

// A failure, with the system's error code as the failing call left it.
Outcome fails(topten_status status, topten_failure_subject subject, const char* path);

// The deadline of a call that starts now; a limit of 0 gives a deadline
// already reached, at which a lock is tried once.
int64_t deadline_after(unsigned time_limit_ms);

// Whether `path` is an exchange path the program takes: not empty, and
// short enough for its rank file's path to fit the platform's limit.
bool exchange_path_fits(const char* path);

// The checks made before an entry touches anything: arguments (a time limit
// of 0 among them: no entry can finish in no time), the path's length, the
// name.
Outcome check_entry(const char* program, const char* exchange_path, const char* name,
                    unsigned time_limit_ms);

// A whole entry, lock included, given `time_limit_ms` that ends by
// `deadline_ms` on the monotonic clock. Sets *place only with TOPTEN_OK.
Outcome enter_blocking(const char* program, const char* exchange_path, const char* name,
                       int32_t score, unsigned time_limit_ms, int64_t deadline_ms, int* place);

// topten_check's answer: whether an entry on these paths could succeed now,
// with the outcome the entry would have. Changes nothing.
Outcome check_entry_now(const char* program, const char* exchange_path);

// The exchange file's text under the shared lock, waited for until
// `deadline_ms`: a new buffer (release with free()), empty for a missing file.
// With it, under the same lock, the rank file's text into *record (null when
// there is none), which tells a request left unfinished from a ranking.
// A deadline already reached still tries the lock once, without waiting.
Outcome read_exchange_text(const char* exchange_path, int64_t deadline_ms, char** text,
                           char** record);

// The ranking's ten entries, and the place `score` would win, as
// topten_read_timed and topten_place_for_timed give them, with the shared
// lock waited for until `deadline_ms` (deadline_after(0): one try). Set the
// entries or *place only with TOPTEN_OK; record nothing.
Outcome read_ranking(const char* exchange_path, int64_t deadline_ms,
                     topten_entry entries[TOPTEN_RANKING_SLOTS]);
Outcome place_for(const char* exchange_path, int32_t score, int64_t deadline_ms, int* place);

// A failure for want of memory.
Outcome out_of_memory();

// The paths of an `A`-style call in the library's form: null where the
// caller gave null; `complete` is false when no memory was left for them.
struct AnsiPaths {
  char* program;
  char* exchange_path;
  bool complete;
};
AnsiPaths paths_from_ansi(const char* program, const char* exchange_path);
void release_paths(AnsiPaths* paths);

// The outcome with the path its caller gave, `given`, where it names `used`.
Outcome path_as_given(Outcome outcome, const char* used, const char* given);

// Which form a failure's path is in: the library's (the `_utf8` calls'),
// the ANSI code page's (the `A`-style calls'), or not known.
enum class PathForm { kLibrary, kAnsi, kUnknown };

// The calling thread's last failure, as topten_last_failure gives it, with
// the form of its path.
void record_outcome(const Outcome& outcome);
// Records a name call's outcome, its failures with subject
// TOPTEN_SUBJECT_NAME, and returns its status.
topten_status record_name_outcome(topten_status status);
void copy_last_failure(topten_failure* failure);
void set_last_failure(const topten_failure& failure, PathForm form);

// The form of `failure`'s path where the record is, byte for byte, the
// calling thread's last failure; kUnknown for any other record.
PathForm recorded_path_form(const topten_failure& failure);

// The code point of the UTF-8 sequence at `text` into *code_point, and its
// length; 0 where the sequence is not UTF-8 (overlong, a surrogate, beyond
// U+10FFFF, cut short).
size_t decode_utf8(const unsigned char* text, uint32_t* code_point);

// The sentences topten_failure_message (the player's) and
// topten_failure_detail (the developer's) make of `failure`, with its path
// given as `path` and the system's text for its error as `system_text`
// (either may be empty; bytes that are not UTF-8 show as U+FFFD), and
// `cause`, what its error most likely means. Into `out` (`out_size` bytes,
// at least 1), cut at a whole character to fit.
void compose_failure_message(const topten_failure& failure, const char* path,
                             const char* system_text, SystemCause cause, char* out,
                             size_t out_size);
void compose_failure_detail(const topten_failure& failure, const char* path,
                            const char* system_text, SystemCause cause, char* out, size_t out_size);

#endif  // TOPTEN_HOST_TOPTEN_HOST_INTERNAL_H_
