// Test shim, preloaded into topten: kills the process with SIGKILL just before
// the Nth file operation that can change what is on disk (write, fsync,
// close, rename), N taken from TOPTEN_TEST_CRASH_AT. Simulates a power cut or
// a crash at every point of the writes.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void count_and_maybe_crash() {
  static long calls = 0;
  static const long crash_at = [] {
    const char* value = getenv("TOPTEN_TEST_CRASH_AT");
    return value ? atol(value) : 0L;
  }();
  if (++calls == crash_at) kill(getpid(), SIGKILL);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  count_and_maybe_crash();
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int fsync(int fd) {
  count_and_maybe_crash();
  return next<int (*)(int)>("fsync")(fd);
}

int close(int fd) {
  count_and_maybe_crash();
  return next<int (*)(int)>("close")(fd);
}

int rename(const char* from, const char* to) {
  count_and_maybe_crash();
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  count_and_maybe_crash();
  return next<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

}  // extern "C"
