#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/caller.h"

bool start_caller(const std::string& program, const std::vector<std::string>& arguments,
                  Caller* caller) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Close-on-exec, so no caller inherits another's pipe ends and every
  // barrier opens when the test closes its own ends.
  int input[2];
  int output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  caller->process = child;
  caller->input = input[1];
  caller->output = output[0];
  return true;
}

void release_callers(std::vector<Caller>& callers) {
  for (Caller& caller : callers) {
    if (caller.input >= 0) close(static_cast<int>(caller.input));
    caller.input = -1;
  }
}

std::string read_caller_line(Caller& caller) {
  std::string line;
  char byte;
  for (;;) {
    ssize_t got = read(static_cast<int>(caller.output), &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == '\n') return line;
    line += byte;
  }
}

std::string finish_caller(Caller& caller) {
  std::string text;
  char chunk[512];
  for (;;) {
    ssize_t got = read(static_cast<int>(caller.output), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  close(static_cast<int>(caller.output));
  if (caller.input >= 0) close(static_cast<int>(caller.input));
  int status;
  while (waitpid(static_cast<pid_t>(caller.process), &status, 0) < 0 && errno == EINTR) {
  }
  caller = Caller();
  return text;
}

void kill_caller(Caller& caller) {
  kill(static_cast<pid_t>(caller.process), SIGKILL);
  // Its output is not read: a program it started may hold the pipe open
  // long after the caller is gone.
  close(static_cast<int>(caller.output));
  if (caller.input >= 0) close(static_cast<int>(caller.input));
  int status;
  while (waitpid(static_cast<pid_t>(caller.process), &status, 0) < 0 && errno == EINTR) {
  }
  caller = Caller();
}
