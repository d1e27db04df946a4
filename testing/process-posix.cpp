#include <errno.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/process.h"

namespace {

std::string topten_beside_this_program() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "topten";
  std::string path(self, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + "topten";
}

}  // namespace

ProcessOutcome run_topten_with_arguments(const std::vector<std::string>& arguments,
                                         const std::string& folder) {
  ProcessOutcome outcome;
  std::string program = topten_beside_this_program();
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

ProcessOutcome run_topten(const std::string& tail, const std::string& folder) {
  // One argument carries any tail verbatim, spaces and tabs included.
  if (tail.empty()) return run_topten_with_arguments({}, folder);
  return run_topten_with_arguments({tail}, folder);
}
