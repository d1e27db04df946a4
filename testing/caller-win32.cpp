#include <windows.h>

#include "testing/caller.h"

bool start_caller(const std::string& program, const std::vector<std::string>& arguments,
                  Caller* caller) {
  std::string command_line = "\"" + program + "\"";
  for (const std::string& argument : arguments) command_line += " \"" + argument + "\"";
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE input_read, input_write, output_read, output_write;
  if (!CreatePipe(&input_read, &input_write, &inheritable, 0)) return false;
  if (!CreatePipe(&output_read, &output_write, &inheritable, 0)) return false;
  // The test's own ends stay out of every caller, so each barrier opens when
  // the test closes its ends; the caller's ends are closed here once passed.
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process);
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
  finish_caller(caller);
}
