// POSIX-only ways to start topten under adverse conditions: a file-size
// limit, and a shim that kills it at a chosen file operation or makes one
// system call fail.
#ifndef TOPTEN_TESTING_PROCESS_POSIX_H_
#define TOPTEN_TESTING_PROCESS_POSIX_H_

#include <string>

#include "testing/process.h"

struct ChildConditions {
  long long file_size_limit = -1;        // RLIMIT_FSIZE in bytes; -1 leaves it
  bool ignore_file_size_signal = false;  // SIGXFSZ ignored: writes fail instead
  long long memory_limit = -1;           // RLIMIT_AS in bytes; -1 leaves it
  int crash_at = 0;                      // kill at this file operation (fault shim)
  std::string fail;                      // CALL:N:HOW, one failing call (fault shim)
};

ProcessOutcome run_topten_under(const std::string& tail, const std::string& folder,
                                const ChildConditions& conditions);

// Copies the program `name`, built beside the test program, into `folder`
// and returns the copy's path; the folder and the copy are opened to every
// user. A test that runs a program as another user runs such a copy: the
// build tree may sit in a checkout that only its owner can enter.
std::string copy_program_for_any_user(const std::string& name, const std::string& folder);

// How many descriptors this process holds open, for tests that code which runs
// inside a long-lived process releases every one it opens.
size_t open_descriptors();

#endif  // TOPTEN_TESTING_PROCESS_POSIX_H_
