// The host library's platform part on Windows: CreateProcessW with a time
// limit, LockFileEx on the lock file, and the paths' conversions. Paths come
// in UTF-8 and go to the wide calls in UTF-16.
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "fileio/fileio.h"
#include "host_platform.h"

namespace {

// `text` in `code_page` as UTF-16: a new buffer (release with free()), or
// null with the system's error set (not valid in that code page with
// MB_ERR_INVALID_CHARS among `flags`, or no memory left).
wchar_t* to_wide(UINT code_page, DWORD flags, const char* text) {
  int units = MultiByteToWideChar(code_page, flags, text, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  wchar_t* wide = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * static_cast<size_t>(units)));
  if (!wide) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MultiByteToWideChar(code_page, flags, text, -1, wide, units);
  return wide;
}

// `wide` in `code_page`: a new buffer (release with free()), or null with the
// system's error set.
char* from_wide(UINT code_page, DWORD flags, const wchar_t* wide) {
  int bytes = WideCharToMultiByte(code_page, flags, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char* text = static_cast<char*>(malloc(static_cast<size_t>(bytes)));
  if (!text) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  WideCharToMultiByte(code_page, flags, wide, -1, text, bytes, nullptr, nullptr);
  return text;
}

// Releases buffers, keeping the system's last error for the caller.
void release(void* first, void* second = nullptr) {
  DWORD error = GetLastError();
  free(first);
  free(second);
  SetLastError(error);
}

// The lock file's path in UTF-16, as CreateFileW takes it: a new buffer
// (release with free()), or null with the system's error set. The exchange
// path may be as long as the program takes it, so its lock file's path may
// pass MAX_PATH: such a path goes through the "\\?\" form of its full path,
// which has no such limit.
wchar_t* lock_file_path(const char* lock_path) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, lock_path);
  if (!wide || wcslen(wide) < MAX_PATH) return wide;
  DWORD units = GetFullPathNameW(wide, 0, nullptr, nullptr);
  // "\\?\UNC\" in place of a share's "\\" adds at most six units.
  wchar_t* full = units ? static_cast<wchar_t*>(malloc(sizeof(wchar_t) * (units + 8))) : nullptr;
  DWORD length = full ? GetFullPathNameW(wide, units, full + 8, nullptr) : 0;
  wchar_t* start = nullptr;
  if (length > 0 && length < units) {
    wchar_t* path = full + 8;
    const bool share = path[0] == L'\\' && path[1] == L'\\';
    const bool prefixed = share && (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
    if (prefixed) {
      start = path;
    } else if (share) {
      start = path + 2 - 8;  // "\\?\UNC\server\share\..."
      memcpy(start, L"\\\\?\\UNC\\", 8 * sizeof(wchar_t));
    } else {
      start = path - 4;  // "\\?\C:\..."
      memcpy(start, L"\\\\?\\", 4 * sizeof(wchar_t));
    }
    memmove(full, start, sizeof(wchar_t) * (wcslen(start) + 1));
  }
  if (!start) {
    if (full) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    release(full);
    full = nullptr;
  }
  release(wide);
  return full;
}

}  // namespace

int64_t monotonic_ms() { return static_cast<int64_t>(GetTickCount64()); }

namespace {

// What the lock file records of a running program: its process id and
// creation time, which tell it from a later process given the same id.
struct ProgramRecord {
  DWORD process_id;
  FILETIME created;
};

bool same_time(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Writes `record` (or, with null, nothing: an empty lock file) into the lock
// file through the lock's own handle. Best effort: a lock file opened for
// reading only cannot hold it.
void write_record(LockHandle lock, const ProgramRecord* record) {
  HANDLE file = reinterpret_cast<HANDLE>(lock);
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return;
  DWORD written = 0;
  if (record) WriteFile(file, record, sizeof *record, &written, nullptr);
  if (!record) SetEndOfFile(file);
}

}  // namespace

bool wait_for_recorded_program(LockHandle lock, bool lock_on_file, int64_t deadline_ms) {
  if (!lock_on_file) return true;  // the ranking's own text is no record
  HANDLE file = reinterpret_cast<HANDLE>(lock);
  ProgramRecord record = {};
  OVERLAPPED at = {};  // from the start, whatever the handle's position
  DWORD got = 0;
  if (!ReadFile(file, &record, sizeof record, &got, &at) || got != sizeof record) return true;
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, record.process_id);
  if (!process) return true;  // long gone
  FILETIME created, exited, kernel, user;
  bool same = GetProcessTimes(process, &created, &exited, &kernel, &user) &&
              same_time(created, record.created);
  bool ended = true;
  if (same) {
    int64_t left = deadline_ms - monotonic_ms();
    DWORD wait = left <= 0 ? 0 : left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
    ended = WaitForSingleObject(process, wait) == WAIT_OBJECT_0;
  }
  CloseHandle(process);
  return ended;
}

ProgramOutcome run_program(const char* program, const char* keyword, const char* path,
                           int64_t deadline_ms, LockHandle lock, bool lock_on_file) {
  // The quoted program, then the tail exactly as topten reads it: the
  // keyword, one space and the path, unquoted even with spaces in it.
  size_t length = strlen(program) + strlen(keyword) + strlen(path) + 5;
  char* command_line = static_cast<char*>(malloc(length));
  if (!command_line) return ProgramOutcome::kNotStarted;
  char* out = command_line;
  *out++ = '"';
  out = static_cast<char*>(memcpy(out, program, strlen(program))) + strlen(program);
  *out++ = '"';
  *out++ = ' ';
  out = static_cast<char*>(memcpy(out, keyword, strlen(keyword))) + strlen(keyword);
  *out++ = ' ';
  memcpy(out, path, strlen(path) + 1);
  wchar_t* wide_line = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, command_line);
  free(command_line);
  wchar_t* wide_program = wide_line ? to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, program) : nullptr;
  if (!wide_program) {
    release(wide_line);
    return ProgramOutcome::kNotStarted;
  }

  STARTUPINFOW startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // Started suspended where it is to be recorded, so that it runs only once
  // the lock file names it: a game that dies in between leaves no program
  // the next entry would not wait for.
  const bool recorded = lock_on_file && lock != kNoLock;
  const DWORD flags = CREATE_NO_WINDOW | (recorded ? CREATE_SUSPENDED : 0);
  BOOL started = CreateProcessW(wide_program, wide_line, nullptr, nullptr, FALSE, flags, nullptr,
                                nullptr, &startup, &process);
  release(wide_program, wide_line);
  if (!started) return ProgramOutcome::kNotStarted;
  // A lock ends with the process that took it, and the program cannot
  // inherit it: the lock file names the program, so that the next entry
  // waits for it should this process die first.
  if (recorded) {
    ProgramRecord record = {process.dwProcessId, {}};
    FILETIME exited, kernel, user;
    if (GetProcessTimes(process.hProcess, &record.created, &exited, &kernel, &user)) {
      write_record(lock, &record);
    }
    if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
      const DWORD error = GetLastError();
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      write_record(lock, nullptr);
      SetLastError(error);
      return ProgramOutcome::kNotStarted;
    }
  }
  CloseHandle(process.hThread);
  int64_t left = deadline_ms - monotonic_ms();
  DWORD wait = left <= 0 ? 0 : left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
  ProgramOutcome outcome = ProgramOutcome::kEnded;
  if (WaitForSingleObject(process.hProcess, wait) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    outcome = ProgramOutcome::kTimedOut;
  }
  CloseHandle(process.hProcess);
  if (recorded) write_record(lock, nullptr);  // ended: the lock file is empty again
  return outcome;
}

namespace {

// Opens `wide` to lock: for writing (created where missing with `create`)
// or else for reading; only a file on a disk, never a folder or a device.
HANDLE open_to_lock(const wchar_t* wide, bool create) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = CreateFileW(wide, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_BAD_FILE_TYPE);
    file = INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

LockOutcome take_lock(const char* lock_path, const char* ranking_path, bool exclusive,
                      int64_t deadline_ms, LockHandle* handle) {
  *handle = kNoLock;
  // Byte-range locks belong to the handle, so each call's own handle
  // excludes other threads of this process as well as other processes, and
  // the system drops the lock when the handle closes or its process ends.
  // The ranking is locked only where the lock file cannot be opened, the
  // very case in which the program finds no lock file and so rewrites the
  // ranking in place. An entry creates a missing ranking (an empty one); a
  // read makes nothing.
  wchar_t* wide = lock_file_path(lock_path);
  HANDLE file = wide ? open_to_lock(wide, true) : INVALID_HANDLE_VALUE;
  release(wide);
  LockOutcome held = LockOutcome::kHeld;
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD lock_error = GetLastError();
    held = LockOutcome::kHeldOnRanking;
    wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, ranking_path);
    file = wide ? open_to_lock(wide, exclusive) : INVALID_HANDLE_VALUE;
    release(wide);
    if (file == INVALID_HANDLE_VALUE) {
      SetLastError(lock_error);  // the lock file's reason: it is what an entry needs
      return LockOutcome::kUnavailable;
    }
  }
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  DWORD pause = 1;
  for (;;) {
    // The lock file's first byte (it holds no more than a record of the
    // running program, which its holder alone reads), or the ranking's own
    // lock byte, which the program looks for.
    OVERLAPPED at = {};
    if (held == LockOutcome::kHeldOnRanking) {
      at.Offset = static_cast<DWORD>(kRankingLockOffset);
      at.OffsetHigh = static_cast<DWORD>(kRankingLockOffset >> 32);
    }
    if (LockFileEx(file, flags, 0, 1, 0, &at)) break;
    if (GetLastError() != ERROR_LOCK_VIOLATION) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      SetLastError(error);
      return LockOutcome::kUnavailable;
    }
    if (monotonic_ms() >= deadline_ms) {
      CloseHandle(file);
      return LockOutcome::kBusy;
    }
    Sleep(pause);
    if (pause < 4) pause *= 2;
  }
  *handle = reinterpret_cast<LockHandle>(file);
  return held;
}

void release_lock(LockHandle handle) {
  // Closing the handle releases its locks.
  if (handle != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

uint32_t last_system_error() { return GetLastError(); }

void set_last_system_error(uint32_t error) { SetLastError(error); }

namespace {

// Fiber-local storage, whose callback frees a thread's block when it ends.
INIT_ONCE g_thread_block_once = INIT_ONCE_STATIC_INIT;
DWORD g_thread_block_index = FLS_OUT_OF_INDEXES;
alignas(16) unsigned char g_shared_thread_block[kThreadBlockLimit];

void WINAPI free_thread_block(void* block) { free(block); }

BOOL CALLBACK make_thread_block_index(INIT_ONCE*, void*, void**) {
  g_thread_block_index = FlsAlloc(free_thread_block);
  return TRUE;
}

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

DWORD WINAPI thread_main(void* start) {
  ThreadStart run = *static_cast<ThreadStart*>(start);
  free(start);
  run.body(run.argument);
  return 0;
}

}  // namespace

void* this_thread_block(size_t size) {
  DWORD error = GetLastError();  // FlsGetValue clears it
  InitOnceExecuteOnce(&g_thread_block_once, make_thread_block_index, nullptr, nullptr);
  void* block = g_shared_thread_block;
  if (g_thread_block_index != FLS_OUT_OF_INDEXES) {
    void* own = FlsGetValue(g_thread_block_index);
    if (!own) {
      own = calloc(1, size);
      if (own && !FlsSetValue(g_thread_block_index, own)) {
        free(own);
        own = nullptr;
      }
    }
    if (own) block = own;
  }
  SetLastError(error);
  return block;
}

bool start_thread(void (*body)(void*), void* argument) {
  ThreadStart* start = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
  if (!start) return false;
  start->body = body;
  start->argument = argument;
  HANDLE thread = CreateThread(nullptr, 0, thread_main, start, 0, nullptr);
  if (!thread) {
    free(start);
    return false;
  }
  CloseHandle(thread);
  return true;
}

bool running_program_folder(char* out, size_t out_size) {
  if (out_size == 0 || out_size > 0x7FFFFFFFu) return false;
  // The longest path Windows has, \\?\ paths included.
  const DWORD kUnits = 32768;
  wchar_t* wide = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * kUnits));
  if (!wide) return false;
  DWORD length = GetModuleFileNameW(nullptr, wide, kUnits);
  // A path cut to fit comes back as the full buffer.
  bool found = length != 0 && length < kUnits;
  if (found) {
    // No unit of another character is ever a separator in UTF-16.
    size_t folder = 0;
    for (size_t i = 0; i < length; ++i) {
      if (wide[i] == L'\\' || wide[i] == L'/') folder = i + 1;
    }
    found = folder != 0;
    if (found) {
      wide[folder] = L'\0';
      found = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out,
                                  static_cast<int>(out_size), nullptr, nullptr) != 0;
    }
  }
  release(wide);
  return found;
}

char* path_from_ansi(const char* ansi) {
  // As the ANSI file calls convert a path: the ANSI code page, no errors.
  wchar_t* wide = to_wide(CP_ACP, 0, ansi);
  char* path = wide ? from_wide(CP_UTF8, 0, wide) : nullptr;
  release(wide);
  return path;
}

bool path_to_ansi(const char* path, char* out, size_t out_size) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, path);
  if (!wide) return false;
  // No best fit (which makes "é" an "e" in code page 932): a character the
  // code page lacks shows as the default character, and the way back then
  // gives another path. Only a path that comes back whole names its file.
  char* ansi = from_wide(CP_ACP, WC_NO_BEST_FIT_CHARS, wide);
  wchar_t* back = ansi ? to_wide(CP_ACP, 0, ansi) : nullptr;
  bool kept = back && wcscmp(back, wide) == 0;
  bool fits = kept && strlen(ansi) < out_size;
  if (fits) memcpy(out, ansi, strlen(ansi) + 1);
  if (back && !kept) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  if (kept && !fits) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  release(wide, back);
  release(ansi);
  return fits;
}

SystemCause system_error_cause(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return SystemCause::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return SystemCause::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return SystemCause::kSharingViolation;
    case ERROR_INVALID_NAME:
      return SystemCause::kInvalidName;
    case ERROR_NO_UNICODE_TRANSLATION:
      return SystemCause::kNoUnicodeTranslation;
    case ERROR_DIRECTORY:
      return SystemCause::kNotAFolder;
    default:
      return SystemCause::kOther;
  }
}

const FailureWords& failure_words() {
  static const FailureWords words = {
      "topten.exe",
      "Windows gives no local application data folder (FOLDERID_LocalAppData)",
      "give the exchange path yourself, in a folder the player may write",
      "make the file writable (clear its read-only attribute), and keep the ranking in a"
      " per-user folder that the player may write, such as one from topten_ranking_path_utf8",
      "clear the folder's read-only attribute or let the player write in it, or keep the"
      " ranking in a per-user folder from topten_ranking_path_utf8",
      "let the player write in the folder above it, or choose another folder",
      "create the folder first, and check the path; where the game turned a name into the ANSI"
      " code page itself, a letter the code page lacks became another (\"caf\xC3\xA9\" as"
      " \"cafe\"): give the path in UTF-8 to the _utf8 calls",
      "could not be given as a path in the ANSI code page",
      "use topten_path_beside_program_utf8, which gives any folder",
  };
  return words;
}

bool system_error_text(uint32_t error, char* out, size_t out_size) {
  out[0] = '\0';
  wchar_t* wide = nullptr;
  // In the user's language, as the system words it.
  DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  if (units == 0 || !wide) return false;
  while (units > 0 && wcschr(L".\r\n \u3002", wide[units - 1])) --units;
  wide[units] = L'\0';
  char* text = units > 0 ? from_wide(CP_UTF8, 0, wide) : nullptr;
  LocalFree(wide);
  if (!text) return false;
  size_t length = strlen(text);
  if (length >= out_size) {
    // Cut before the character that does not fit whole.
    length = out_size - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(out, text, length);
  out[length] = '\0';
  free(text);
  return length > 0;
}

namespace {

// FOLDERID_LocalAppData, spelled out so that no game links uuid for it.
const GUID kLocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

typedef HRESULT(WINAPI* KnownFolderCall)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
typedef void(WINAPI* TaskFreeCall)(void*);

// The generic function type every function pointer passes through.
typedef void (*AnyFunction)(void);

// A system DLL's function, from the system folder alone (never a DLL of
// the same name beside the game); null when the system has none.
AnyFunction system_function(const wchar_t* dll, const char* function, HMODULE* module) {
  *module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  FARPROC found = *module ? GetProcAddress(*module, function) : nullptr;
  if (*module && !found) {
    FreeLibrary(*module);
    *module = nullptr;
  }
  return reinterpret_cast<AnyFunction>(found);
}

}  // namespace

const char kFolderSeparator = '\\';

bool is_folder_separator(char c) { return c == '\\' || c == '/'; }

bool user_data_folder(char* out, size_t out_size) {
  // shell32 and ole32 are loaded when asked for, so that a game linking the
  // library statically adds no system library to its own link, and the DLL
  // imports kernel32 and msvcrt alone.
  HMODULE shell = nullptr;
  HMODULE ole = nullptr;
  KnownFolderCall known_folder = reinterpret_cast<KnownFolderCall>(
      system_function(L"shell32.dll", "SHGetKnownFolderPath", &shell));
  TaskFreeCall task_free =
      reinterpret_cast<TaskFreeCall>(system_function(L"ole32.dll", "CoTaskMemFree", &ole));
  bool found = false;
  PWSTR folder = nullptr;
  if (known_folder && task_free) {
    // Not verified: a folder that is missing is made below, where a failure
    // can name it.
    HRESULT result = known_folder(kLocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
    if (SUCCEEDED(result) && folder) {
      size_t length = wcslen(folder);
      while (length > 0 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/')) {
        folder[--length] = L'\0';
      }
      found = out_size <= 0x7FFFFFFFu &&
              WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, folder, -1, out,
                                  static_cast<int>(out_size), nullptr, nullptr) != 0;
    } else {
      SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                              : ERROR_PATH_NOT_FOUND);
    }
  }
  DWORD error = GetLastError();
  if (folder) task_free(folder);
  if (shell) FreeLibrary(shell);
  if (ole) FreeLibrary(ole);
  SetLastError(found ? 0 : error);
  return found;
}

size_t folder_part_length(const char* path, bool ansi) {
  size_t length = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    if (ansi && IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1] != '\0') {
      ++i;  // a second byte is never a separator
    } else if (is_folder_separator(path[i])) {
      length = i + 1;
    }
  }
  return length;
}

FolderOutcome make_folder(const char* path) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, path);
  if (!wide) return FolderOutcome::kFailed;
  FolderOutcome outcome = FolderOutcome::kReady;
  if (!CreateDirectoryW(wide, nullptr)) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(wide);
    const bool is_folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A drive's root is refused as "access denied", yet it is there.
    if (!is_folder) {
      outcome = error == ERROR_PATH_NOT_FOUND ? FolderOutcome::kNoParent : FolderOutcome::kFailed;
      if (error == ERROR_ALREADY_EXISTS) error = ERROR_DIRECTORY;
      SetLastError(error);
    }
  }
  release(wide);
  return outcome;
}

bool file_folder_exists(const char* path) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, path);
  if (!wide) return true;  // unknown: the read's own outcome stands
  size_t folder = 0;
  for (size_t i = 0; wide[i] != L'\0'; ++i) {
    if (wide[i] == L'\\' || wide[i] == L'/' || wide[i] == L':') folder = i + 1;
  }
  bool missing = false;
  if (folder > 0) {
    wide[folder] = L'\0';
    DWORD attributes = GetFileAttributesW(wide);
    DWORD error = GetLastError();
    missing = attributes == INVALID_FILE_ATTRIBUTES &&
              (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND);
  }
  free(wide);
  if (missing) SetLastError(ERROR_PATH_NOT_FOUND);
  return !missing;
}

bool program_may_run(const char* program) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, program);
  if (!wide) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  DWORD attributes = GetFileAttributesW(wide);
  DWORD error = GetLastError();
  free(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetLastError(error);
    return false;
  }
  // CreateProcessW refuses a folder with access denied.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

bool folder_takes_new_files(const char* path) {
  wchar_t* wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, path);
  if (!wide) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  size_t folder = 0;
  for (size_t i = 0; wide[i] != L'\0'; ++i) {
    if (wide[i] == L'\\' || wide[i] == L'/' || wide[i] == L':') folder = i + 1;
  }
  // A hidden file that the system deletes when its handle closes, even if
  // this process is ended meanwhile.
  static const wchar_t kProbe[] = L".topten-check.tmp";
  size_t size = folder + sizeof kProbe / sizeof kProbe[0];
  wchar_t* probe = static_cast<wchar_t*>(malloc(size * sizeof(wchar_t)));
  if (!probe) {
    free(wide);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  memcpy(probe, wide, folder * sizeof(wchar_t));
  memcpy(probe + folder, kProbe, sizeof kProbe);
  free(wide);
  HANDLE file = CreateFileW(
      probe, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
      nullptr);
  DWORD error = GetLastError();
  free(probe);
  // A probe another check holds right now shows the folder takes files.
  if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) {
    SetLastError(error);
    return false;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return true;
}

#ifdef TOPTEN_BUILDING_DLL
// A DLL that is unloaded first frees every thread's block: the storage's
// callback must not outlive the DLL's code. At the process's end (`reserved`
// set) nothing needs freeing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_DETACH && !reserved && g_thread_block_index != FLS_OUT_OF_INDEXES) {
    FlsFree(g_thread_block_index);
  }
  return TRUE;
}
#endif
