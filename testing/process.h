// Test helper: starts the built topten the way a host does and waits for it.
#ifndef TOPTEN_TESTING_PROCESS_H_
#define TOPTEN_TESTING_PROCESS_H_

#include <string>
#include <vector>

struct ProcessOutcome {
  bool started = false;
  int exit_status = -1;  // valid when the process ended normally
  bool exited = false;   // false when it was killed by a signal
  std::string output;    // everything it wrote to stdout and stderr, or why it
                         // did not start
};

// The path of the program `name` built beside the test program (".exe"
// added on Windows).
std::string program_beside_this_one(const std::string& name);

// Starts topten, which sits beside the test program, with the command-line
// tail `tail` (verbatim) in the working folder `folder`.
ProcessOutcome run_topten(const std::string& tail, const std::string& folder);

// Starts topten with separate arguments, as a shell would pass them; on
// Windows they are joined by single spaces into the command line.
ProcessOutcome run_topten_with_arguments(const std::vector<std::string>& arguments,
                                         const std::string& folder);

#endif  // TOPTEN_TESTING_PROCESS_H_
