// The host library's platform part on Windows: CreateProcessA with a time
// limit, and LockFileEx on the lock file.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "host_platform.h"

int64_t monotonic_ms() { return static_cast<int64_t>(GetTickCount64()); }

ProgramOutcome run_program(const char* program, const char* keyword, const char* path,
                           int64_t deadline_ms) {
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

  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  BOOL started = CreateProcessA(program, command_line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &startup, &process);
  free(command_line);
  if (!started) return ProgramOutcome::kNotStarted;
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
  return outcome;
}

LockOutcome take_lock(const char* lock_path, bool exclusive, int64_t deadline_ms,
                      LockHandle* handle) {
  *handle = kNoLock;
  // Byte-range locks belong to the handle, so each call's own handle
  // excludes other threads of this process as well as other processes, and
  // the system drops the lock when the handle closes or its process ends.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(lock_path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = CreateFileA(lock_path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return LockOutcome::kUnavailable;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  DWORD pause = 1;
  for (;;) {
    OVERLAPPED at = {};  // the first byte of the file, which stays empty
    if (LockFileEx(file, flags, 0, 1, 0, &at)) break;
    if (GetLastError() != ERROR_LOCK_VIOLATION) {
      CloseHandle(file);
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
  return LockOutcome::kHeld;
}

void release_lock(LockHandle handle) {
  // Closing the handle releases its locks.
  if (handle != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

uint32_t last_system_error() { return GetLastError(); }

void set_last_system_error(uint32_t error) { SetLastError(error); }

namespace {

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
  if (out_size == 0 || out_size > 0xFFFFFFFFu) return false;
  DWORD length = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(out_size));
  // A path cut to fit comes back as the full buffer.
  if (length == 0 || length >= out_size) return false;
  // The ANSI code page may be a double-byte one, where 0x5C can be the
  // second byte of a character: lead bytes carry their second byte along.
  size_t folder = 0;
  for (size_t i = 0; i < length; ++i) {
    if (out[i] == '\\' || out[i] == '/') {
      folder = i + 1;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(out[i])) && i + 1 < length) {
      ++i;
    }
  }
  if (folder == 0) return false;
  out[folder] = '\0';
  return true;
}
