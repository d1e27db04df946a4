#include "testing/process-win32.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <windows.h>

std::string program_beside_this_one(const std::string& name) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + name + ".exe";
}

ProcessOutcome run_topten(const std::string& tail, const std::string& folder) {
  // As a game builds it: the quoted program, then the tail verbatim.
  std::string command_line = "\"" + program_beside_this_one("topten") + "\"";
  if (!tail.empty()) command_line += " " + tail;
  return run_topten_command_line(command_line, folder);
}

ProcessOutcome run_topten_command_line(const std::string& command_line, const std::string& folder) {
  ProcessOutcome outcome;
  std::string program = program_beside_this_one("topten");
  // CreateProcessA may write into the command line.
  std::string writable = command_line;

  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return outcome;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(program.c_str(), &writable[0], nullptr, nullptr, TRUE, 0, nullptr,
                                folder.c_str(), &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return outcome;
  }
  outcome.started = true;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    outcome.output.append(chunk, got);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  outcome.exited = true;
  outcome.exit_status = static_cast<int>(exit_code);
  return outcome;
}

ProcessOutcome run_topten_with_arguments(const std::vector<std::string>& arguments,
                                         const std::string& folder) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += " ";
    tail += argument;
  }
  return run_topten(tail, folder);
}

unsigned long long file_index(const std::string& path) {
  // Through the wide call, which takes \\?\ paths longer than MAX_PATH.
  std::wstring wide(path.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  BY_HANDLE_FILE_INFORMATION info = {};
  EXPECT_TRUE(GetFileInformationByHandle(file, &info));
  CloseHandle(file);
  return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

int open_handles() {
  // Handle values are small multiples of 4, and only an open one has
  // information to give.
  int open = 0;
  DWORD flags = 0;
  for (uintptr_t value = 4; value < 16384; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

size_t heap_in_use() {
  _HEAPINFO block = {};
  size_t used = 0;
  while (_heapwalk(&block) == _HEAPOK) {
    if (block._useflag == _USEDENTRY) used += block._size;
  }
  return used;
}
