// The host library's platform part on POSIX systems: posix_spawn with a
// time limit, and flock on the lock file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host_platform.h"

extern char** environ;

namespace {

void pause_ms(long ms) {
  struct timespec pause = {0, ms * 1000 * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Waits for `child` without blocking. 1: it has ended; 0: still running.
// A game that ignores SIGCHLD has its children reaped by the system, and
// waitpid then reports ECHILD for a child that has ended.
int child_ended(pid_t child, bool* exec_failed) {
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      // An exec that failed after the spawn shows as exit status 127.
      *exec_failed = WIFEXITED(status) && WEXITSTATUS(status) == 127;
      return 1;
    }
    if (done == 0) return 0;
    if (errno == EINTR) continue;
    return 1;  // ECHILD: already reaped
  }
}

// Opens `path` with `flags`. The lock file's path may be one suffix longer
// than PATH_MAX, as the exchange path may be as long as the program takes
// it: such a path is opened from its folder, whose own path is shorter.
int open_long(const char* path, int flags) {
  size_t length = strlen(path);
  const char* slash = strrchr(path, '/');
  if (length < PATH_MAX || !slash) return open(path, flags, 0666);
  size_t folder_length = slash == path ? 1 : static_cast<size_t>(slash - path);
  char* folder = static_cast<char*>(malloc(folder_length + 1));
  if (!folder) return -1;
  memcpy(folder, path, folder_length);
  folder[folder_length] = '\0';
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  free(folder);
  if (dir < 0) return -1;
  int fd = openat(dir, slash + 1, flags, 0666);
  int error = errno;
  close(dir);
  errno = error;
  return fd;
}

}  // namespace

int64_t monotonic_ms() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

ProgramOutcome run_program(const char* program, const char* keyword, const char* path,
                           int64_t deadline_ms, LockHandle lock, bool) {
  // The program joins its arguments with single spaces, so the path stays
  // one argument, spaces and all; no shell is involved.
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(keyword), const_cast<char*>(path),
                  nullptr};
  // The lock's descriptor is close-on-exec, so that no other program the
  // game starts gets it; the program's own copy (dup2 onto itself clears
  // that flag in the child alone) keeps the lock held until the program
  // ends, whatever becomes of the game.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return ProgramOutcome::kNotStarted;
  const int lock_fd = static_cast<int>(lock);
  int spawn_error =
      lock == kNoLock ? 0 : posix_spawn_file_actions_adddup2(&actions, lock_fd, lock_fd);
  pid_t child;
  if (spawn_error == 0) {
    spawn_error = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    errno = spawn_error;
    return ProgramOutcome::kNotStarted;
  }
  bool exec_failed = false;
  // Short pauses first: the program usually ends within milliseconds.
  long pause = 1;
  while (!child_ended(child, &exec_failed)) {
    if (monotonic_ms() >= deadline_ms) {
      kill(child, SIGKILL);
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return ProgramOutcome::kTimedOut;
    }
    pause_ms(pause);
    if (pause < 8) pause *= 2;
  }
  if (exec_failed) {
    errno = ENOEXEC;
    return ProgramOutcome::kNotStarted;
  }
  return ProgramOutcome::kEnded;
}

namespace {

// Opens a file to lock: for writing (created where missing) or else for
// reading, never through a link, never a device, FIFO or folder. -1 with
// the system's error otherwise.
int open_to_lock(const char* path, bool create) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  struct stat info;
  // A device or FIFO is looked at, never opened.
  if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int fd = open_long(path, O_RDWR | (create ? O_CREAT : 0) | flags);
  if (fd < 0) {
    const int write_error = errno;  // the reason that tells: a missing file's is ENOENT
    fd = open_long(path, O_RDONLY | flags);
    if (fd < 0 && errno == ENOENT) errno = write_error;
  }
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Locks `fd` until `deadline_ms`.
LockOutcome lock_descriptor(int fd, bool exclusive, int64_t deadline_ms, LockOutcome held) {
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  long pause = 1;
  while (flock(fd, operation) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {  // a file system without locks
      int error = errno;
      close(fd);
      errno = error;
      return LockOutcome::kUnavailable;
    }
    if (monotonic_ms() >= deadline_ms) {
      close(fd);
      return LockOutcome::kBusy;
    }
    pause_ms(pause);
    if (pause < 4) pause *= 2;
  }
  return held;
}

}  // namespace

LockOutcome take_lock(const char* lock_path, const char* ranking_path, bool exclusive,
                      int64_t deadline_ms, LockHandle* handle) {
  *handle = kNoLock;
  // flock belongs to the open file description, so it excludes other
  // threads of this process (each opens its own) as well as other
  // processes, and ends with the last descriptor. A lock file that cannot be
  // written (another user's) can still be locked through a read-only open.
  // The ranking is locked only where the lock file cannot be opened, the
  // very case in which the program finds no lock file and so rewrites the
  // ranking in place. An entry creates a missing ranking (an empty one); a
  // read makes nothing.
  LockOutcome held = LockOutcome::kHeld;
  int fd = open_to_lock(lock_path, true);
  if (fd < 0) {
    const int lock_error = errno;
    held = LockOutcome::kHeldOnRanking;
    fd = open_to_lock(ranking_path, exclusive);
    if (fd < 0) {
      errno = lock_error;  // the lock file's reason: it is what an entry needs
      return LockOutcome::kUnavailable;
    }
  }
  LockOutcome outcome = lock_descriptor(fd, exclusive, deadline_ms, held);
  if (outcome == held) *handle = fd;
  return outcome;
}

bool wait_for_recorded_program(LockHandle, bool, int64_t) { return true; }

void release_lock(LockHandle handle) {
  if (handle != kNoLock) close(static_cast<int>(handle));
}

uint32_t last_system_error() { return static_cast<uint32_t>(errno); }

void set_last_system_error(uint32_t error) { errno = static_cast<int>(error); }

namespace {

pthread_key_t g_thread_block_key;
bool g_thread_block_key_made = false;
pthread_once_t g_thread_block_once = PTHREAD_ONCE_INIT;
alignas(16) unsigned char g_shared_thread_block[kThreadBlockLimit];

void make_thread_block_key() {
  g_thread_block_key_made = pthread_key_create(&g_thread_block_key, free) == 0;
}

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

void* thread_main(void* start) {
  ThreadStart run = *static_cast<ThreadStart*>(start);
  free(start);
  run.body(run.argument);
  return nullptr;
}

}  // namespace

void* this_thread_block(size_t size) {
  int error = errno;
  pthread_once(&g_thread_block_once, make_thread_block_key);
  void* block = g_shared_thread_block;
  if (g_thread_block_key_made) {
    void* own = pthread_getspecific(g_thread_block_key);
    if (!own) {
      own = calloc(1, size);
      if (own && pthread_setspecific(g_thread_block_key, own) != 0) {
        free(own);
        own = nullptr;
      }
    }
    if (own) block = own;
  }
  errno = error;
  return block;
}

bool start_thread(void (*body)(void*), void* argument) {
  ThreadStart* start = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
  if (!start) return false;
  *start = ThreadStart{body, argument};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, thread_main, start) != 0) {
    free(start);
    return false;
  }
  pthread_detach(thread);
  return true;
}

bool running_program_folder(char* out, size_t out_size) {
  if (out_size == 0) return false;
  ssize_t length = readlink("/proc/self/exe", out, out_size);
  if (length <= 0 || static_cast<size_t>(length) >= out_size) return false;
  out[length] = '\0';
  char* slash = strrchr(out, '/');
  if (!slash) return false;
  slash[1] = '\0';
  return true;
}

char* path_from_ansi(const char* ansi) {
  size_t size = strlen(ansi) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy) memcpy(copy, ansi, size);
  return copy;
}

bool path_to_ansi(const char* path, char* out, size_t out_size) {
  size_t size = strlen(path) + 1;
  if (size > out_size) return false;
  memmove(out, path, size);
  return true;
}

SystemCause system_error_cause(uint32_t error) {
  switch (error) {
    case ENOENT:
      return SystemCause::kNotFound;
    case ENOTDIR:
      return SystemCause::kNotAFolder;
    case EACCES:
    case EPERM:
    case EROFS:
      return SystemCause::kAccessDenied;
    default:
      return SystemCause::kOther;
  }
}

const FailureWords& failure_words() {
  static const FailureWords words = {
      "topten",
      "neither XDG_DATA_HOME nor HOME is set to an absolute path",
      "start the game with HOME set to the player's home folder, or give the exchange path"
      " yourself",
      "give the player write permission on the file and its folder (chmod u+w), and keep the"
      " ranking in the player's own folder, such as one from topten_ranking_path_utf8",
      "give the player write permission on the folder (chmod u+w; chattr -i where it is"
      " immutable, and a file system mounted for writing), or keep the ranking in a folder from"
      " topten_ranking_path_utf8",
      "give the player write permission on the folder above it, or choose another folder",
      "create the folder first, and check the path",
      "could not be given as a path",
      "use topten_path_beside_program_utf8, which gives any folder",
  };
  return words;
}

namespace {

// strerror_r comes in two forms: the XSI one fills the buffer and returns 0,
// the GNU one returns the text, which may be a constant of its own.
[[maybe_unused]] const char* error_text(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* error_text(const char* result, const char*) { return result; }

}  // namespace

bool system_error_text(uint32_t error, char* out, size_t out_size) {
  out[0] = '\0';
  char buffer[512];
  const char* text = error_text(strerror_r(static_cast<int>(error), buffer, sizeof buffer), buffer);
  if (!text) return false;
  size_t length = strlen(text);
  while (length > 0 && strchr(".\r\n ", text[length - 1])) --length;
  if (length >= out_size) {
    // Cut before the character that does not fit whole.
    length = out_size - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memmove(out, text, length);
  out[length] = '\0';
  return length > 0;
}

namespace {

// A variable's value where it is an absolute path, or null.
const char* absolute_variable(const char* name) {
  const char* value = getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

bool copy_joined(char* out, size_t out_size, const char* first, const char* second) {
  size_t first_length = strlen(first);
  size_t second_length = strlen(second);
  if (first_length + second_length + 1 > out_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(out, first, first_length);
  memcpy(out + first_length, second, second_length + 1);
  return true;
}

}  // namespace

const char kFolderSeparator = '/';

bool is_folder_separator(char c) { return c == '/'; }

bool user_data_folder(char* out, size_t out_size) {
  // The XDG Base Directory rules: a relative value is to be ignored.
  const char* data_home = absolute_variable("XDG_DATA_HOME");
  const char* home = absolute_variable("HOME");
  bool found = data_home ? copy_joined(out, out_size, data_home, "")
               : home    ? copy_joined(out, out_size, home, "/.local/share")
                         : (errno = ENOENT, false);
  if (!found) return false;
  // "/data/" and "/data" are one folder; the root stays "" + "/name".
  size_t length = strlen(out);
  while (length > 0 && out[length - 1] == '/') out[--length] = '\0';
  return true;
}

size_t folder_part_length(const char* path, bool) {
  const char* slash = strrchr(path, '/');
  return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

FolderOutcome make_folder(const char* path) {
  if (mkdir(path, 0700) == 0) return FolderOutcome::kReady;
  if (errno == ENOENT) return FolderOutcome::kNoParent;
  if (errno != EEXIST) return FolderOutcome::kFailed;
  struct stat info;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return FolderOutcome::kReady;
  errno = ENOTDIR;
  return FolderOutcome::kFailed;
}

bool file_folder_exists(const char* path) {
  const char* slash = strrchr(path, '/');
  if (!slash) return true;  // the current folder
  size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  char* folder = static_cast<char*>(malloc(length + 1));
  if (!folder) return true;  // unknown: the read's own outcome stands
  memcpy(folder, path, length);
  folder[length] = '\0';
  // Only a folder that is not there counts; one that cannot be looked at
  // leaves the read's own outcome standing.
  struct stat info;
  bool missing = stat(folder, &info) != 0 && errno == ENOENT;
  free(folder);
  if (missing) errno = ENOENT;
  return !missing;
}

bool program_may_run(const char* program) {
  struct stat info;
  if (stat(program, &info) != 0) return false;
  // posix_spawn refuses a folder, or a file without permission to run it,
  // with EACCES.
  if (!S_ISREG(info.st_mode) || faccessat(AT_FDCWD, program, X_OK, AT_EACCESS) != 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool folder_takes_new_files(const char* path) {
  const char* slash = strrchr(path, '/');
  size_t length = !slash ? 1 : slash == path ? 1 : static_cast<size_t>(slash - path);
  char* folder = static_cast<char*>(malloc(length + 1));
  if (!folder) {
    errno = ENOMEM;
    return false;
  }
  memcpy(folder, slash ? path : ".", length);
  folder[length] = '\0';
  // A file with no name, which vanishes when closed: the folder's answer to
  // a new file, without a trace even if this process is killed meanwhile.
  int fd = open(folder, O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  bool takes = fd >= 0;
  int error = errno;
  if (takes) {
    close(fd);
  } else if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
    // A file system without unnamed files: the permission the folder gives
    // a new entry stands for the answer.
    takes = faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
    error = errno;
  }
  free(folder);
  if (!takes) errno = error;
  return takes;
}
