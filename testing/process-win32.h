// Windows-only test helpers: starting topten with a whole command line of
// the caller's making, program name included, to test how the tail is found;
// a file's identity; and what the process holds, to find leaks.
#ifndef TOPTEN_TESTING_PROCESS_WIN32_H_
#define TOPTEN_TESTING_PROCESS_WIN32_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "testing/caller.h"
#include "testing/process.h"

// Starts topten, which sits beside the test program, with `command_line`
// given verbatim to CreateProcessA, in the working folder `folder`.
ProcessOutcome run_topten_command_line(const std::string& command_line, const std::string& folder);

// The same through CreateProcessW, as a launcher that works in UTF-16 does.
ProcessOutcome run_topten_wide_command_line(const std::wstring& command_line,
                                            const std::wstring& folder);

// Text between the tests' own UTF-16 paths and the forms the calls under
// test take. ansi_from_wide is empty where the ANSI code page cannot spell
// `wide` exactly.
std::wstring wide_from_utf8(const std::string& utf8);
std::string utf8_from_wide(const std::wstring& wide);
std::wstring wide_from_ansi(const std::string& ansi);
std::string ansi_from_wide(const std::wstring& wide);

// Whole-file bytes and folders by UTF-16 paths; "<missing>" as read_bytes.
void write_wide_bytes(const std::wstring& path, const std::string& bytes);
std::string read_wide_bytes(const std::wstring& path);
void make_wide_folders(const std::wstring& path);
// The names in `folder`, sorted, without "." and "..".
std::vector<std::wstring> wide_entries(const std::wstring& folder);

// The file's identity: a replaced file is a new one, a rewritten one is not.
unsigned long long file_index(const std::string& path);

// start_caller for a program named in UTF-16, started with CreateProcessW.
bool start_wide_caller(const std::wstring& program, const std::vector<std::string>& arguments,
                       Caller* caller);

// How many handles this process has open.
int open_handles();

// Bytes the C runtime's heap and the process heap hold in use: what malloc,
// LocalAlloc or CoTaskMemAlloc gave and was not given back.
size_t heap_in_use();

#endif  // TOPTEN_TESTING_PROCESS_WIN32_H_
