// Test shim, preloaded into topten, that makes the system fail the way disks
// and folders do:
//
// TOPTEN_TEST_CRASH_AT=N kills the process with SIGKILL just before the Nth
// file operation that can change what is on disk (write, fsync, close,
// rename), as a power cut or a crash would at that point.
//
// TOPTEN_TEST_FAIL=CALL:N:HOW[,CALL:N:HOW...] makes the Nth call of CALL
// (open, openat, read, readlink, write, fsync, close, renameat, unlinkat) fail. HOW is an errno
// name (EACCES, ENOSPC, EIO, EINTR, ...): the call does nothing and returns -1 with that errno,
// except close, which closes the descriptor first as Linux does. HOW "short" makes a read or write
// move only half of its bytes; "eof" makes a read find the end of the file at once, as if the file
// had shrunk.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Fault {
  char call[16] = "";
  long nth = 0;
  int error = 0;
  bool short_io = false;
  bool end_of_file = false;
};

int errno_named(const char* name) {
  static const struct {
    const char* name;
    int value;
  } kErrors[] = {{"EACCES", EACCES}, {"EPERM", EPERM},   {"ENOSPC", ENOSPC}, {"EIO", EIO},
                 {"EINTR", EINTR},   {"EBUSY", EBUSY},   {"EROFS", EROFS},   {"ENOENT", ENOENT},
                 {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM}, {"EXDEV", EXDEV}};
  for (const auto& entry : kErrors) {
    if (strcmp(entry.name, name) == 0) return entry.value;
  }
  abort();  // a test asked for an errno this shim does not know
}

struct Faults {
  Fault list[4];
  int count = 0;
};

Faults parse_faults() {
  Faults faults;
  const char* value = getenv("TOPTEN_TEST_FAIL");
  while (value && *value) {
    if (faults.count == 4) abort();
    Fault& fault = faults.list[faults.count++];
    char how[16] = "";
    if (sscanf(value, "%15[^:]:%ld:%15[^,]", fault.call, &fault.nth, how) != 3) abort();
    fault.short_io = strcmp(how, "short") == 0;
    fault.end_of_file = strcmp(how, "eof") == 0;
    if (!fault.short_io && !fault.end_of_file) fault.error = errno_named(how);
    value = strchr(value, ',');
    if (value) ++value;
  }
  return faults;
}

void count_and_maybe_crash() {
  static long calls = 0;
  static const long crash_at = [] {
    const char* value = getenv("TOPTEN_TEST_CRASH_AT");
    return value ? atol(value) : 0L;
  }();
  if (++calls == crash_at) kill(getpid(), SIGKILL);
}

enum class Action { kPass, kFail, kShort, kEndOfFile };

// Whether this call of `call` (counted in `calls`) is the one to fail.
Action decide(const char* call, long* calls) {
  static const Faults faults = parse_faults();
  ++*calls;
  for (int i = 0; i < faults.count; ++i) {
    const Fault& fault = faults.list[i];
    if (strcmp(fault.call, call) != 0 || *calls != fault.nth) continue;
    if (fault.short_io) return Action::kShort;
    if (fault.end_of_file) return Action::kEndOfFile;
    errno = fault.error;
    return Action::kFail;
  }
  return Action::kPass;
}

// The mode argument of open and openat, which comes only with O_CREAT.
mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static long calls = 0;
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (decide("open", &calls) == Action::kFail) return -1;
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static long calls = 0;
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (decide("openat", &calls) == Action::kFail) return -1;
  return next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

ssize_t read(int fd, void* data, size_t size) {
  static long calls = 0;
  Action action = decide("read", &calls);
  if (action == Action::kFail) return -1;
  if (action == Action::kEndOfFile) return 0;
  if (action == Action::kShort && size > 1) size /= 2;
  return next<ssize_t (*)(int, void*, size_t)>("read")(fd, data, size);
}

// A link that vanishes or changes between being seen and being read.
ssize_t readlink(const char* path, char* target, size_t size) {
  static long calls = 0;
  if (decide("readlink", &calls) == Action::kFail) return -1;
  return next<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, target, size);
}

ssize_t write(int fd, const void* data, size_t size) {
  static long calls = 0;
  count_and_maybe_crash();
  Action action = decide("write", &calls);
  if (action == Action::kFail) return -1;
  if (action == Action::kShort && size > 1) size /= 2;
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int fsync(int fd) {
  static long calls = 0;
  count_and_maybe_crash();
  if (decide("fsync", &calls) == Action::kFail) return -1;
  return next<int (*)(int)>("fsync")(fd);
}

int close(int fd) {
  static long calls = 0;
  count_and_maybe_crash();
  if (decide("close", &calls) == Action::kFail) {
    int error = errno;
    next<int (*)(int)>("close")(fd);
    errno = error;
    return -1;
  }
  return next<int (*)(int)>("close")(fd);
}

int rename(const char* from, const char* to) {
  count_and_maybe_crash();
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static long calls = 0;
  count_and_maybe_crash();
  if (decide("renameat", &calls) == Action::kFail) return -1;
  return next<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

int unlinkat(int dir, const char* path, int flags) {
  static long calls = 0;
  if (decide("unlinkat", &calls) == Action::kFail) return -1;
  return next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

}  // extern "C"
