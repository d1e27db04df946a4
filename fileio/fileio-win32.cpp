// Windows file access through kernel32: a plain read, and a crash-safe
// replacement (temporary file, flush, MoveFileEx) for writing, with the plain
// rewrite where the replacement is refused. The replacement carries the old
// file's attributes over. Paths come in UTF-8 and go to the wide calls in
// UTF-16, so that no folder is out of reach in any ANSI code page.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "fileio.h"

const size_t kPathLimit = MAX_PATH;

size_t path_units(const char* path) {
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  return units <= 0 ? SIZE_MAX : static_cast<size_t>(units) - 1;
}

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file the writer leaves alone, as a plain write would be refused.
bool is_read_only(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// `path` in UTF-16: a new buffer (release with free()), or null with the
// system's error set when it is not valid UTF-8 (a byte sequence no file
// name can hold) or no memory is left.
wchar_t* wide_path(const char* path) {
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  wchar_t* wide = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * static_cast<size_t>(units)));
  if (!wide) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, units);
  return wide;
}

// Releases a buffer from wide_path, keeping the system's last error for the
// caller, who reads it after a failed call.
void release_wide_path(wchar_t* wide) {
  DWORD error = GetLastError();
  free(wide);
  SetLastError(error);
}

}  // namespace

char* read_whole_file(const char* path, bool* missing) {
  if (missing) *missing = false;
  if (!path) return nullptr;
  wchar_t* wide = wide_path(path);
  if (!wide) return nullptr;
  // Every sharing a holder may ask for: a game that still holds its
  // ranking open for writing (fopen "r+") must not stop the entry.
  HANDLE file = CreateFileW(wide, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  release_wide_path(wide);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (missing) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == 0xFFFFFFFF || high != 0) {
    CloseHandle(file);
    return nullptr;
  }
  char* buffer = static_cast<char*>(malloc(size_t{size} + 1));
  if (!buffer) {
    CloseHandle(file);
    return nullptr;
  }
  memset(buffer, 0, size_t{size} + 1);
  // What cannot be read stays zero, as the buffer's contents then end there.
  DWORD got = 0;
  ReadFile(file, buffer, size, &got, nullptr);
  CloseHandle(file);
  return buffer;
}

namespace {

// The length of `path`'s folder part in UTF-16 units, its last separator
// included. No unit of another character is ever a separator in UTF-16.
size_t folder_length(const wchar_t* path) {
  size_t folder = 0;
  for (size_t i = 0; path[i] != L'\0'; ++i) {
    if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') folder = i + 1;
  }
  return folder;
}

void append_hex(wchar_t* out, DWORD value) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
  *out = L'\0';
}

bool write_and_close(HANDLE file, const char* text, DWORD length, bool flush) {
  DWORD written = 0;
  bool done = WriteFile(file, text, length, &written, nullptr) && written == length;
  if (done && flush) done = FlushFileBuffers(file) != 0;
  if (!CloseHandle(file)) done = false;
  return done;
}

// What a replaced file keeps of the attributes users and tools set on it.
// Read-only is not among them: such a file is never replaced. The archive
// attribute is set on the written file, as any write sets it, so backup
// tools see the change.
const DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes a file written over one with `attributes` gets, or 0 to
// leave the system's default for a new file.
DWORD attributes_to_keep(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kKeptAttributes) == 0) return 0;
  return (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
}

// The plain rewrite: where the temporary file's full path does not fit
// within MAX_PATH, or where the replacement is refused. `attributes` are the
// existing file's (INVALID_FILE_ATTRIBUTES for none): CREATE_ALWAYS refuses
// a hidden or system file unless they are given again.
int write_in_place(const wchar_t* path, const char* text, DWORD length, DWORD attributes) {
  DWORD kept = attributes_to_keep(attributes);
  // Shared as widely as any holder may have opened the file: another handle
  // that is why the rename was refused must not also stop this write.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                            kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  return write_and_close(file, text, length, true) ? 1 : 0;
}

// Refusals that pass: virus scanners, indexers and backup tools hold files
// open for a moment without FILE_SHARE_DELETE, which blocks a rename over
// them.
bool is_passing_refusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// Retries of a refused replacement, pausing 25 ms longer each time: about
// 1.4 s in all.
const int kReplaceRetries = 10;
const DWORD kRetryPauseStep = 25;

// write_text_file on the path in UTF-16.
int write_wide_path(const wchar_t* path, const char* text) {
  if (path[folder_length(path)] == L'\0') return 0;  // no file name
  DWORD length = static_cast<DWORD>(strlen(text));

  // A read-only file is refused at once, as a plain write would be refused;
  // no retry would change that. Otherwise the new file takes on the old
  // one's attributes.
  const DWORD attributes = GetFileAttributesW(path);
  if (is_read_only(attributes)) {
    SetLastError(ERROR_ACCESS_DENIED);  // the reason that write would give
    return 0;
  }

  // The temporary file goes beside the target, named from the target's full
  // path: a relative path from a deep current folder can be short while the
  // temporary file's full path would not fit within MAX_PATH.
  wchar_t temporary[MAX_PATH];
  DWORD full_length = GetFullPathNameW(path, MAX_PATH, temporary, nullptr);
  if (full_length == 0 || full_length >= MAX_PATH) {
    return write_in_place(path, text, length, attributes);
  }
  size_t folder = folder_length(temporary);
  // "~tt" + 8 hex digits of the process id + 8 of a counter + ".tmp".
  const size_t kNameLength = 3 + 8 + 8 + 4;
  if (folder + kNameLength + 1 > MAX_PATH) {
    return write_in_place(path, text, length, attributes);
  }

  // Shared by the threads of a game that enters results through the host
  // library.
  static DWORD counter = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t* name = temporary + folder;
    memcpy(name, L"~tt", 3 * sizeof(wchar_t));
    append_hex(name + 3, GetCurrentProcessId());
    append_hex(name + 11, __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED));
    memcpy(name + 19, L".tmp", 5 * sizeof(wchar_t));
    file = CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    DWORD error = GetLastError();
    // A folder that allows no new files may still hold a writable file.
    if (error == ERROR_ACCESS_DENIED) return write_in_place(path, text, length, attributes);
    if (error != ERROR_FILE_EXISTS) return 0;
  }
  if (file == INVALID_HANDLE_VALUE) return 0;

  // Never fall back after a refused byte: that would truncate the old file
  // on the very disk that just failed.
  if (!write_and_close(file, text, length, true)) {
    DeleteFileW(temporary);
    return 0;
  }
  // ReplaceFile would keep the attributes too, but it fails for reasons of
  // its own (relative paths under Wine, a target shared for writing) where
  // the move and its fallbacks succeed; so the attributes are carried over
  // by hand. Best effort: the text is what must not be lost.
  if (DWORD kept = attributes_to_keep(attributes)) SetFileAttributesW(temporary, kept);
  for (int retry = 0;; ++retry) {
    if (MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 1;
    DWORD error = GetLastError();
    if (!is_passing_refusal(error)) {
      DeleteFileW(temporary);
      return 0;
    }
    if (retry == kReplaceRetries) break;
    Sleep(kRetryPauseStep * (retry + 1));
  }
  DeleteFileW(temporary);
  return write_in_place(path, text, length, attributes);
}

}  // namespace

int write_text_file(const char* path, const char* text) {
  if (!path || !text) return 0;
  wchar_t* wide = wide_path(path);
  if (!wide) return 0;
  int written = write_wide_path(wide, text);
  release_wide_path(wide);
  return written;
}

bool refuses_writing(const char* path) {
  if (!path) return false;
  wchar_t* wide = wide_path(path);
  if (!wide) return false;
  const bool read_only = is_read_only(GetFileAttributesW(wide));
  free(wide);
  // The reason a write would give, for the caller's record.
  if (read_only) SetLastError(ERROR_ACCESS_DENIED);
  return read_only;
}
