#include "testing/process-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/process.h"
#include "testing/scratch.h"

std::string program_beside_this_one(const std::string& name) {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return name;
  std::string path(self, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + name;
}

namespace {

// Sets up the child, after fork and before exec, for the given conditions.
void apply(const ChildConditions& conditions) {
  if (conditions.ignore_file_size_signal) signal(SIGXFSZ, SIG_IGN);  // kept across exec
  if (conditions.file_size_limit >= 0) {
    // A coverage build's counters, written at exit, would be cut short by
    // the limit and spoil the build's own; they go nowhere instead.
    setenv("GCOV_PREFIX", "/tmp/topten-discarded-coverage", 1);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(conditions.file_size_limit);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  if (conditions.memory_limit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(conditions.memory_limit);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
  }
  if (conditions.crash_at > 0 || !conditions.fail.empty()) {
    setenv("LD_PRELOAD", TOPTEN_FAULT_SHIM, 1);
    if (conditions.crash_at > 0) {
      setenv("TOPTEN_TEST_CRASH_AT", std::to_string(conditions.crash_at).c_str(), 1);
    }
    if (!conditions.fail.empty()) setenv("TOPTEN_TEST_FAIL", conditions.fail.c_str(), 1);
    // A sanitized topten insists on coming first; the shim only wraps libc.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
}

ProcessOutcome spawn(const std::vector<std::string>& arguments, const std::string& folder,
                     const ChildConditions& conditions) {
  ProcessOutcome outcome;
  std::string program = program_beside_this_one("topten");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return outcome;
  pid_t child = fork();
  if (child < 0) return outcome;
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    apply(conditions);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  outcome.started = true;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(pipe_ends[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    outcome.output.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exited = WIFEXITED(status);
  outcome.exit_status = outcome.exited ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::vector<std::string> tail_as_arguments(const std::string& tail) {
  // One argument carries any tail verbatim, spaces and tabs included.
  if (tail.empty()) return {};
  return {tail};
}

}  // namespace

ProcessOutcome run_topten_with_arguments(const std::vector<std::string>& arguments,
                                         const std::string& folder) {
  return spawn(arguments, folder, ChildConditions());
}

ProcessOutcome run_topten_under(const std::string& tail, const std::string& folder,
                                const ChildConditions& conditions) {
  return spawn(tail_as_arguments(tail), folder, conditions);
}

ProcessOutcome run_topten(const std::string& tail, const std::string& folder) {
  return spawn(tail_as_arguments(tail), folder, ChildConditions());
}

std::string copy_program_for_any_user(const std::string& name, const std::string& folder) {
  const std::string copy = folder + "/" + name;
  write_bytes(copy, read_bytes(program_beside_this_one(name)));
  if (chmod(copy.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0) return "<not copied>";
  return copy;
}

size_t open_descriptors() {
  size_t count = 0;
  for (int fd = 0; fd < 4096; ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}
