// Windows-only test helpers: starting topten with a whole command line of
// the caller's making, program name included, to test how the tail is found;
// a file's identity; and what the process holds, to find leaks.
#ifndef TOPTEN_TESTING_PROCESS_WIN32_H_
#define TOPTEN_TESTING_PROCESS_WIN32_H_

#include <stddef.h>

#include <string>

#include "testing/process.h"

// Starts topten, which sits beside the test program, with `command_line`
// given verbatim to CreateProcessA, in the working folder `folder`.
ProcessOutcome run_topten_command_line(const std::string& command_line, const std::string& folder);

// The file's identity: a replaced file is a new one, a rewritten one is not.
unsigned long long file_index(const std::string& path);

// How many handles this process has open.
int open_handles();

// Bytes the C runtime's heap holds in use: what malloc gave and free did not
// take back.
size_t heap_in_use();

#endif  // TOPTEN_TESTING_PROCESS_WIN32_H_
