// Windows file access through kernel32: a plain read, and a crash-safe
// replacement (temporary file, flush, MoveFileEx) for writing, with the
// rewrite in place, which never empties the file, where the replacement is
// refused. The replacement carries the old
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

// Whether an open handle is of a file on a disk; else the system's error
// says why not. A device (NUL, a serial port, a console) opens like a file
// but holds no ranking.
bool is_disk_file(HANDLE file) {
  if (GetFileType(file) == FILE_TYPE_DISK) return true;
  SetLastError(ERROR_BAD_FILE_TYPE);
  return false;
}

// Whether an existing `path` is something other than a regular file: a
// folder, or a device (a name such as NUL or \\.\COM1), which is opened
// without access, so that nothing is done to it. False for a regular or a
// missing file. Sets the system's error when true.
bool is_no_regular_file(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_DIRECTORY);
    return true;
  }
  HANDLE file =
      CreateFileW(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool device = !is_disk_file(file);
  CloseHandle(file);
  if (device) SetLastError(ERROR_BAD_FILE_TYPE);
  return device;
}

}  // namespace

char* read_whole_file(const char* path, bool* missing) {
  if (missing) *missing = false;
  if (!path) return nullptr;
  wchar_t* wide = wide_path(path);
  if (!wide) return nullptr;
  // Every sharing a holder may ask for: a game that still holds its
  // ranking open for writing (fopen "r+") must not stop the entry.
  // A device is never opened for reading, which could act on it.
  if (is_no_regular_file(wide)) {
    release_wide_path(wide);
    return nullptr;
  }
  HANDLE file = CreateFileW(wide, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  release_wide_path(wide);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (missing) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  if (!is_disk_file(file)) {
    CloseHandle(file);
    SetLastError(ERROR_BAD_FILE_TYPE);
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

// The rewrite in place: where the temporary file's full path does not fit
// within MAX_PATH, where the replacement is refused, or for a ranking that
// carries its own lock. The new text goes over the old in one write, with a
// NUL after it where the old text runs on, and only then is the file cut to
// the new length: a process killed at any moment leaves the old text or the
// new one, as every reader stops at the first NUL. A missing file is
// created.
int write_in_place(const wchar_t* path, const char* text, DWORD length) {
  // Shared as widely as any holder may have opened the file: another handle
  // that is why the rename was refused must not also stop this write. An
  // existing file is opened, never emptied, so it keeps its attributes.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size = {};
  if (!is_disk_file(file) || !GetFileSizeEx(file, &size)) {
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return 0;
  }
  // The text's own NUL marks its end over what is left of the old one.
  const DWORD marked = size.QuadPart > length ? length + 1 : length;
  DWORD written = 0;
  bool done = WriteFile(file, text, marked, &written, nullptr) && written == marked;
  LARGE_INTEGER end = {};
  end.QuadPart = length;
  done = done && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
         FlushFileBuffers(file);
  if (!CloseHandle(file)) done = false;
  return done ? 1 : 0;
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

// The temporary file's name for the target whose name is `name`: fixed for
// each target (FNV-1a of its name), so a writer killed before its move
// leaves at most one file per target, which the next writer, under the same
// lock, removes. "~tt", 16 hex digits, ".tmp": 23 units, as the MAX_PATH
// check below counts.
void temporary_name(const wchar_t* name, wchar_t* out) {
  uint64_t hash = UINT64_C(0xcbf29ce484222325);
  for (; *name != L'\0'; ++name) {
    hash = (hash ^ (*name & 0xFF)) * UINT64_C(0x100000001b3);
    hash = (hash ^ (*name >> 8)) * UINT64_C(0x100000001b3);
  }
  memcpy(out, L"~tt", 3 * sizeof(wchar_t));
  append_hex(out + 3, static_cast<DWORD>(hash >> 32));
  append_hex(out + 11, static_cast<DWORD>(hash));
  memcpy(out + 19, L".tmp", 5 * sizeof(wchar_t));
}

// write_text_file on the path in UTF-16.
int write_wide_path(const wchar_t* path, const char* text, WriteWay way) {
  if (path[folder_length(path)] == L'\0') return 0;  // no file name
  DWORD length = static_cast<DWORD>(strlen(text));
  // Only a regular file is written: a folder or a device stays as it is.
  if (is_no_regular_file(path)) return 0;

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
    return write_in_place(path, text, length);
  }
  size_t folder = folder_length(temporary);
  // "~tt" + 16 hex digits + ".tmp".
  const size_t kNameLength = 3 + 16 + 4;
  if (folder + kNameLength + 1 > MAX_PATH) {
    return write_in_place(path, text, length);
  }

  temporary_name(path + folder_length(path), temporary + folder);
  // What a killed writer left goes first, on every path (the writer holds
  // the ranking's lock, so it is no one else's); the new file never reuses
  // it.
  DeleteFileW(temporary);
  if (way == WriteWay::kInPlace) return write_in_place(path, text, length);
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A folder that allows no new files may still hold a writable file, and
    // so may one where a leftover could not be removed.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_FILE_EXISTS) {
      return write_in_place(path, text, length);
    }
    return 0;
  }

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
    if (retry == kReplaceRetries || way == WriteWay::kReplaceAtOnce) break;
    Sleep(kRetryPauseStep * (retry + 1));
  }
  DeleteFileW(temporary);
  return write_in_place(path, text, length);
}

}  // namespace

int write_text_file(const char* path, const char* text, WriteWay way) {
  if (!path || !text) return 0;
  wchar_t* wide = wide_path(path);
  if (!wide) return 0;
  int written = write_wide_path(wide, text, way);
  release_wide_path(wide);
  return written;
}

bool refuses_writing(const char* path) {
  if (!path) return false;
  wchar_t* wide = wide_path(path);
  if (!wide) return false;
  // No regular file: the writer's own reason stands.
  if (is_no_regular_file(wide)) {
    release_wide_path(wide);
    return true;
  }
  const bool read_only = is_read_only(GetFileAttributesW(wide));
  free(wide);
  // The reason a write would give, for the caller's record.
  if (read_only) SetLastError(ERROR_ACCESS_DENIED);
  return read_only;
}

const uint64_t kRankingLockOffset = UINT64_C(0x7FFFFFFF00000000);

bool ranking_is_locked(const char* path) {
  if (!path) return false;
  wchar_t* wide = wide_path(path);
  if (!wide) return false;
  bool locked = false;
  if (!is_no_regular_file(wide)) {
    HANDLE file = CreateFileW(wide, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // A shared lock of this handle's own conflicts with an exclusive one
      // held by another.
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(kRankingLockOffset);
      at.OffsetHigh = static_cast<DWORD>(kRankingLockOffset >> 32);
      locked = !LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) &&
               GetLastError() == ERROR_LOCK_VIOLATION;
      CloseHandle(file);  // and with it the lock it may have taken
    }
  }
  release_wide_path(wide);
  return locked;
}
