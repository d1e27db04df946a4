// Test helper: starts other programs (callers of the host library) that wait
// on their standard input until released all at once, and collects what
// each prints.
#ifndef TOPTEN_TESTING_CALLER_H_
#define TOPTEN_TESTING_CALLER_H_

#include <stdint.h>

#include <string>
#include <vector>

struct Caller {
  intptr_t process = -1;  // pid, or the process handle on Windows
  intptr_t input = -1;    // the write end of its standard input
  intptr_t output = -1;   // the read end of its standard output
};

// Starts `program` with `arguments`; its standard input stays open until
// release_callers. False when it could not be started.
bool start_caller(const std::string& program, const std::vector<std::string>& arguments,
                  Caller* caller);

// Closes every caller's standard input at once: the barrier they wait on.
void release_callers(std::vector<Caller>& callers);

// Reads the caller's first line of output (without its line end); blocks
// until it is there or the caller has ended.
std::string read_caller_line(Caller& caller);

// Reads the rest of the caller's output and waits for it to end.
std::string finish_caller(Caller& caller);

// Ends the caller at once, as a crash would, and waits for it.
void kill_caller(Caller& caller);

#endif  // TOPTEN_TESTING_CALLER_H_
