// What the host library needs from the platform, beyond the shared file
// code: starting the program with a time limit, the lock beside the exchange
// file, and a clock. One implementation per platform (host_platform-posix.cpp,
// host_platform-win32.cpp). Internal to the library.
//
// Every path here is in the library's own form, the one the file code takes:
// UTF-8 on Windows (the system's wide calls take it in UTF-16), bytes
// natively.
#ifndef TOPTEN_HOST_HOST_PLATFORM_H_
#define TOPTEN_HOST_HOST_PLATFORM_H_

#include <stddef.h>
#include <stdint.h>

// Milliseconds on a clock that never goes back.
int64_t monotonic_ms();

enum class ProgramOutcome { kEnded, kNotStarted, kTimedOut };

// A held lock, or kNoLock.
typedef intptr_t LockHandle;
constexpr LockHandle kNoLock = -1;

// Starts `program` with the command-line tail "keyword path" (the path
// unquoted, spaces and all, as topten takes it) and no window, and waits for
// it until `deadline_ms` on the monotonic clock; a program still running
// then is ended, and kTimedOut returned once it has ended. A program that
// ended is seen as ended whatever the caller does with child signals.
//
// The program holds the entry's lock `lock` until it ends, even when the
// caller dies first: natively it inherits the lock's descriptor (and no
// other); on Windows, where a lock belongs to its process alone, the
// program's identity is recorded in the lock file (`lock_on_file`: the lock
// is on the lock file, not the ranking), and the next entry waits for that
// program (wait_for_recorded_program).
ProgramOutcome run_program(const char* program, const char* keyword, const char* path,
                           int64_t deadline_ms, LockHandle lock, bool lock_on_file);

// After the lock is taken: waits until `deadline_ms` for a program an
// earlier entry started that may still be running (Windows: the one
// recorded in the lock file, where `lock_on_file`; natively the lock itself
// lasts as long as the program). False when it still runs at the deadline.
bool wait_for_recorded_program(LockHandle lock, bool lock_on_file, int64_t deadline_ms);

enum class LockOutcome { kHeld, kHeldOnRanking, kBusy, kUnavailable };

// Takes the entry's lock, exclusive or shared, waiting until `deadline_ms`.
// The lock excludes other processes and other threads of this one, and the
// system releases it when its holder ends. It is taken on the file
// `lock_path` (created empty where missing); where that cannot be opened or
// created, or is no regular file (a folder that refuses new files, a name
// too long for the system), on the ranking `ranking_path` itself, which an
// exclusive lock creates where missing and a shared one never
// (kHeldOnRanking: the ranking must then be rewritten in place, never
// replaced; natively flock on it, on Windows LockFileEx on a byte far past
// its end, so that its text stays readable and writable). kUnavailable:
// neither can be had (the system's error says why, the lock file's); no
// entry may run then, while a read, which changes nothing, may.
LockOutcome take_lock(const char* lock_path, const char* ranking_path, bool exclusive,
                      int64_t deadline_ms, LockHandle* handle);

// Releases a lock from take_lock; kNoLock is ignored.
void release_lock(LockHandle handle);

// The calling thread's last system error code (errno, or GetLastError()).
// run_program leaves the reason there when it could not start the program.
uint32_t last_system_error();

// Puts `error` back as the calling thread's last system error, after calls
// made since that may have changed it.
void set_last_system_error(uint32_t error);

// The calling thread's own block of `size` bytes (every call passes the same
// size, at most kThreadBlockLimit), zeroed at its first use and released when
// the thread ends. Never null: should no memory be left for a thread's block,
// it gets one that such threads share. (MinGW builds thread_local on libgcc's
// emulation over winpthreads, which a game linked without -static would have
// to ship as libwinpthread-1.dll; the system's own thread storage needs
// nothing.)
constexpr size_t kThreadBlockLimit = 8192;
void* this_thread_block(size_t size);

// Runs `body(argument)` on a new detached thread. False when no thread can
// be had.
bool start_thread(void (*body)(void*), void* argument);

// The folder of the running program, with its closing separator, into
// `out` (`out_size` bytes). False when it cannot be had or does not fit.
bool running_program_folder(char* out, size_t out_size);

// The library's form of `ansi`, a path in the system's ANSI code page as the
// `A`-style calls take it, converted as the system's ANSI calls convert it:
// a new buffer (release with free()), or null when no memory is left.
// Natively a copy.
char* path_from_ansi(const char* ansi);

// `path` in the system's ANSI code page, into `out` (`out_size` bytes).
// False when it does not fit, or when the ANSI form would lose or change a
// character and so name another file (the system error is then
// ERROR_NO_UNICODE_TRANSLATION). Natively a copy. `out` may be `path` itself.
bool path_to_ansi(const char* path, char* out, size_t out_size);

// What a system error code most likely means, for the remedy that
// topten_failure_message offers: a file or folder not found, access denied,
// a file another program holds, a name the system refuses, a character the
// ANSI code page lacks; kOther for the rest.
// kNotAFolder: a file, or a link to nothing, where a folder was to be.
enum class SystemCause {
  kOther,
  kNotFound,
  kAccessDenied,
  kSharingViolation,
  kInvalidName,
  kNoUnicodeTranslation,
  kNotAFolder
};
SystemCause system_error_cause(uint32_t error);

// The words of the failure sentences that differ by platform: the remedies
// that name the system's own means (permissions natively, the read-only
// attribute on Windows), and the things only one platform has.
struct FailureWords {
  // The program's file name, "topten" or "topten.exe".
  const char* program_file;
  // Developer: why there is no data folder, and what to do.
  const char* no_data_folder;
  const char* no_data_folder_remedy;
  // Developer: a file that may not be written.
  const char* file_denied_remedy;
  // Developer: a folder that refuses new files, or one that could not be
  // made in the folder above it.
  const char* folder_denied_remedy;
  const char* folder_not_made_remedy;
  // Developer: a folder not found, which natively is just that and on
  // Windows may be a name the game itself best-fitted to the code page.
  const char* not_found_remedy;
  // Developer: the program's folder given in the calls' own path form.
  const char* program_folder_unspelt;
  const char* program_folder_remedy;
};
const FailureWords& failure_words();

// The system's own text for `error` (strerror, or FormatMessageW on Windows)
// in UTF-8 where the system gives it so, without a closing full stop or line
// end, into `out` (`out_size` bytes, at least 1, cut at a whole character).
// False, with `out` empty, when the system has no text for it.
bool system_error_text(uint32_t error, char* out, size_t out_size);
// The player's own folder for application data, in the library's form and
// without a closing separator: natively $XDG_DATA_HOME, or $HOME/.local/share
// where that is unset, empty or not absolute; on Windows the local
// application data folder (%LOCALAPPDATA%). False, with the system's error
// set, when there is none or it does not fit in `out_size` bytes.
bool user_data_folder(char* out, size_t out_size);

// The separator the library puts between folder names, and whether a byte
// is one the system takes as a separator ("/" natively; "\\" and "/" on
// Windows).
extern const char kFolderSeparator;
bool is_folder_separator(char c);

// The length of the folder part of `path`, its closing separator
// included; 0 where the path names no folder. With `ansi`, `path` is in the
// ANSI code page, whose two-byte characters may end in a separator's byte.
size_t folder_part_length(const char* path, bool ansi);

enum class FolderOutcome { kReady, kNoParent, kFailed };

// Makes the one folder `path` (natively with mode 0700, for its owner
// alone). kReady when it was made or is already a folder; kNoParent when
// the folder above it is missing; kFailed otherwise. The system's error
// tells why, except with kReady.
FolderOutcome make_folder(const char* path);

// Whether the folder that holds the file `path` exists. False, with the
// system's "not found" error set, when it does not.
bool file_folder_exists(const char* path);

// Whether `program` is a file this user may run, as run_program would start
// it. False, with the system's error set (not found, access denied), when it
// is not. A file that is no program at all is told only by its start.
bool program_may_run(const char* program);

// Whether the folder that holds the file `path` takes a new file from this
// user now, found without leaving one there. False, with the system's error
// set, when it refuses (permissions, a read-only or immutable folder).
bool folder_takes_new_files(const char* path);

#endif  // TOPTEN_HOST_HOST_PLATFORM_H_
