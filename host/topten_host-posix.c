/* The host library on POSIX systems: whole-file access, a crash-safe
 * replacement, and posix_spawn with a time limit. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "topten_host_platform.h"

/* Reads a whole file into heap memory, swaps in new contents through a temporary sibling and a
   rename, deletes files, and runs a program under a deadline. The functions keep no state between
   calls. A successful read hands its buffer to the caller, who frees it; the path limit counts the
   terminating null. */
const size_t topten_path_limit = PATH_MAX;

topten_read_result topten_read_file(const char* path, char** data, size_t* size) {
  *data = NULL;
  *size = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TOPTEN_READ_MISSING : TOPTEN_READ_FAILED;
  struct stat info;
  char* buffer = NULL;
  size_t done = 0;
  if (fstat(fd, &info) == 0 && info.st_size >= 0 && (unsigned long long)info.st_size < SIZE_MAX) {
    size_t length = (size_t)info.st_size;
    /* The extra zeroed byte ends the data as a C string. An empty file therefore yields a one-byte
       buffer rather than null, and still counts as read. */
    buffer = calloc(length + 1, 1);
    while (buffer && done < length) {
      ssize_t got = read(fd, buffer + done, length - done);
      if (got < 0 && errno == EINTR) continue;
      /* End of file before `length` means the file shrank after fstat; the check below turns that
         into a failure, not a shortened text. */
      if (got <= 0) break;
      done += (size_t)got;
    }
    if (buffer && done != length) {
      free(buffer);
      buffer = NULL;
    }
  }
  close(fd);
  if (!buffer) return TOPTEN_READ_FAILED;
  *data = buffer;
  *size = done;
  return TOPTEN_READ_OK;
}

static int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return 0;
    data += put;
    size -= (size_t)put;
  }
  return 1;
}

int topten_replace_file(const char* path, const char* data, size_t size) {
  char temporary[PATH_MAX];
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    int length =
        snprintf(temporary, sizeof temporary, "%s.%ld-%d.tmp", path, (long)getpid(), attempt);
    if (length < 0 || length >= (int)sizeof temporary) return 0;
    /* O_EXCL refuses a name already taken, so the next attempt number is tried: "a.41-0.tmp", then
       "a.41-1.tmp". */
    fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return 0;
  }
  if (fd < 0) return 0;
  int written = write_all(fd, data, size) && fsync(fd) == 0;
  /* close stands first so that the descriptor is released even after a failed write. The rename
     waits for fsync and close, so `path` never names half-written data. */
  written = close(fd) == 0 && written;
  if (written && rename(temporary, path) == 0) return 1;
  unlink(temporary);
  return 0;
}

int topten_delete_file(const char* path) { return unlink(path) == 0 || errno == ENOENT; }

static long long now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

extern char** environ;

topten_status topten_run_program(const char* program, const char* keyword, const char* path,
                                 unsigned time_limit_ms) {
  /* The program joins its arguments with single spaces, so the path stays
   * one argument, spaces and all; no shell is involved. */
  char* argv[] = {(char*)program, (char*)keyword, (char*)path, NULL};
  pid_t child;
  if (posix_spawn(&child, program, NULL, NULL, argv, environ) != 0) {
    return TOPTEN_ERROR_NOT_STARTED;
  }
  const long long deadline = now_ms() + time_limit_ms;
  for (;;) {
    int status;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      /* An exec that failed after the spawn shows as exit status 127. */
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return TOPTEN_ERROR_NOT_STARTED;
      return TOPTEN_OK;
    }
    if (done < 0 && errno != EINTR) return TOPTEN_ERROR_NOT_STARTED;
    /* The child is polled before the clock is checked, so one that has already ended counts as
       finished even at a limit of 0. */
    if (now_ms() >= deadline) {
      kill(child, SIGKILL);
      /* Waiting after the kill reaps the child. */
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return TOPTEN_ERROR_TIME_LIMIT;
    }
    struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
}
