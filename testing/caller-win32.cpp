#include <windows.h>

#include "testing/caller.h"
#include "testing/process-win32.h"

namespace {

// Starts the caller through `start` (CreateProcessA or CreateProcessW),
// given the startup's standard handles.
template <typename Start>
bool start_with(Start start, Caller* caller) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE input_read, input_write, output_read, output_write;
  if (!CreatePipe(&input_read, &input_write, &inheritable, 0)) return false;
  if (!CreatePipe(&output_read, &output_write, &inheritable, 0)) return false;
  // The test's own ends stay out of every caller, so each barrier opens when
  // the test closes its ends; the caller's ends are closed here once passed.
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process = {};
  BOOL started = start(input_read, output_write, &process);
  CloseHandle(input_read);
  CloseHandle(output_write);
  if (!started) {
    CloseHandle(input_write);
    CloseHandle(output_read);
    return false;
  }
  CloseHandle(process.hThread);
  caller->process = reinterpret_cast<intptr_t>(process.hProcess);
  caller->input = reinterpret_cast<intptr_t>(input_write);
  caller->output = reinterpret_cast<intptr_t>(output_read);
  return true;
}

}  // namespace

bool start_caller(const std::string& program, const std::vector<std::string>& arguments,
                  Caller* caller) {
  std::string command_line = "\"" + program + "\"";
  for (const std::string& argument : arguments) command_line += " \"" + argument + "\"";
  return start_with(
      [&](HANDLE input, HANDLE output, PROCESS_INFORMATION* process) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        return CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, process);
      },
      caller);
}

bool start_wide_caller(const std::wstring& program, const std::vector<std::string>& arguments,
                       Caller* caller) {
  std::wstring command_line = L"\"" + program + L"\"";
  for (const std::string& argument : arguments) {
    command_line += L" \"" + wide_from_utf8(argument) + L"\"";
  }
  return start_with(
      [&](HANDLE input, HANDLE output, PROCESS_INFORMATION* process) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        return CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, process);
      },
      caller);
}

void release_callers(std::vector<Caller>& callers) {
  for (Caller& caller : callers) {
    if (caller.input != -1) CloseHandle(reinterpret_cast<HANDLE>(caller.input));
    caller.input = -1;
  }
}

std::string read_caller_line(Caller& caller) {
  std::string line;
  char byte;
  DWORD got = 0;
  while (ReadFile(reinterpret_cast<HANDLE>(caller.output), &byte, 1, &got, nullptr) && got == 1) {
    if (byte == '\n') break;
    if (byte != '\r') line += byte;
  }
  return line;
}

std::string finish_caller(Caller& caller) {
  std::string text;
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(reinterpret_cast<HANDLE>(caller.output), chunk, sizeof chunk, &got, nullptr) &&
         got > 0) {
    text.append(chunk, got);
  }
  CloseHandle(reinterpret_cast<HANDLE>(caller.output));
  if (caller.input != -1) CloseHandle(reinterpret_cast<HANDLE>(caller.input));
  WaitForSingleObject(reinterpret_cast<HANDLE>(caller.process), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(caller.process));
  caller = Caller();
  return text;
}

void kill_caller(Caller& caller) {
  TerminateProcess(reinterpret_cast<HANDLE>(caller.process), 1);
  // Its output is not read: a program it started may hold the pipe open
  // long after the caller is gone.
  CloseHandle(reinterpret_cast<HANDLE>(caller.output));
  if (caller.input != -1) CloseHandle(reinterpret_cast<HANDLE>(caller.input));
  WaitForSingleObject(reinterpret_cast<HANDLE>(caller.process), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(caller.process));
  caller = Caller();
}
