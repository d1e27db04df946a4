/* The host library on Windows: whole-file access through kernel32, a
 * crash-safe replacement, and CreateProcessA with a time limit. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "topten_host_platform.h"

/* Provides whole-file reading, replacement and deletion, and runs a program under a time limit,
   all through Windows calls. Replacement normally writes a temporary file beside the target,
   flushes and closes it, then moves it over the target. The functions keep no state between calls,
   and a successful read leaves its buffer for the caller to free. */
const size_t topten_path_limit = MAX_PATH;

topten_read_result topten_read_file(const char* path, char** data, size_t* size) {
  *data = NULL;
  *size = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TOPTEN_READ_MISSING
                                                                          : TOPTEN_READ_FAILED;
  }
  DWORD high = 0;
  DWORD length = GetFileSize(file, &high);
  char* buffer = NULL;
  DWORD got = 0;
  /* A nonzero high half means 4 GiB or more, which is refused, as one ReadFile call takes a 32-bit
     count. */
  if (length != INVALID_FILE_SIZE && high == 0) {
    buffer = calloc((size_t)length + 1, 1);
    if (buffer && (!ReadFile(file, buffer, length, &got, NULL) || got != length)) {
      free(buffer);
      buffer = NULL;
    }
  }
  CloseHandle(file);
  if (!buffer) return TOPTEN_READ_FAILED;
  *data = buffer;
  *size = got;
  return TOPTEN_READ_OK;
}

static int write_and_close(HANDLE file, const char* data, size_t size) {
  DWORD written = 0;
  int done = WriteFile(file, data, (DWORD)size, &written, NULL) && written == size &&
             FlushFileBuffers(file);
  /* CloseHandle comes first in the condition, so the handle is released even when the write or
     flush failed. The caller must not use it again. */
  return CloseHandle(file) && done;
}

int topten_replace_file(const char* path, const char* data, size_t size) {
  char temporary[MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;
  /* Only where no temporary name fits within MAX_PATH, or the folder allows
   * no new files, is the file rewritten in place. Any other failure (a full
   * disk, say) leaves the ranking as it is. */
  int rewrite_in_place = 0;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    int length = snprintf(temporary, sizeof temporary, "%s.%lx-%d.tmp", path,
                          (unsigned long)GetCurrentProcessId(), attempt);
    if (length < 0 || length >= (int)sizeof temporary) {
      rewrite_in_place = 1;
      break;
    }
    file = CreateFileA(temporary, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) break;
    DWORD error = GetLastError();
    /* This error also ends the loop at the next test; only a name already taken leads to another
       attempt. */
    if (error == ERROR_ACCESS_DENIED) rewrite_in_place = 1;
    if (error != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    /* A hundred taken names end here too, with the target untouched. */
    if (!rewrite_in_place) return 0;
    file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
    return file != INVALID_HANDLE_VALUE && write_and_close(file, data, size);
  }
  /* The handle must be closed before the move: it was opened without sharing, and an open
     temporary file could not be renamed. */
  if (write_and_close(file, data, size) &&
      MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 1;
  }
  DeleteFileA(temporary);
  return 0;
}

int topten_delete_file(const char* path) {
  if (DeleteFileA(path)) return 1;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

topten_status topten_run_program(const char* program, const char* keyword, const char* path,
                                 unsigned time_limit_ms) {
  /* The quoted program, then the tail exactly as topten reads it: the
   * keyword, one space and the path, unquoted even with spaces in it. */
  size_t length = strlen(program) + strlen(keyword) + strlen(path) + 5;
  /* The five extra bytes are two quotes, two spaces and the terminating null. Lengths of 5, 3 and
     4 make 16 characters, so 17 bytes are allocated. */
  char* command_line = malloc(length);
  if (!command_line) return TOPTEN_ERROR_NOT_STARTED;
  snprintf(command_line, length, "\"%s\" %s %s", program, keyword, path);

  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  /* The program is also passed by itself, so Windows need not find where its name ends in the
     command line. */
  BOOL started = CreateProcessA(program, command_line, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL,
                                NULL, &startup, &process);
  free(command_line);
  if (!started) return TOPTEN_ERROR_NOT_STARTED;
  /* Closing the thread handle does not stop the program; only the process handle is needed for the
     wait. */
  CloseHandle(process.hThread);
  topten_status status = TOPTEN_OK;
  if (WaitForSingleObject(process.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    /* TerminateProcess only starts the ending. Waiting for it keeps the caller from looking at the
       files while the program may still hold them. */
    WaitForSingleObject(process.hProcess, INFINITE);
    status = TOPTEN_ERROR_TIME_LIMIT;
  }
  CloseHandle(process.hProcess);
  return status;
}
