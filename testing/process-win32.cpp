#include "testing/process-win32.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <windows.h>

#include <algorithm>
#include <string>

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

namespace {

// Starts the program with the command line through `start` (CreateProcessA
// or CreateProcessW), its output collected, and waits for it.
template <typename Start>
ProcessOutcome run_and_collect(Start start) {
  ProcessOutcome outcome;

  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    outcome.output = "no pipe for the program's output: error " + std::to_string(GetLastError());
    return outcome;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  PROCESS_INFORMATION process = {};
  BOOL started = start(write_end, &process);
  DWORD start_error = started ? 0 : GetLastError();
  CloseHandle(write_end);
  if (!started) {
    outcome.output = "the program did not start: error " + std::to_string(start_error);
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

}  // namespace

ProcessOutcome run_topten_command_line(const std::string& command_line, const std::string& folder) {
  std::string program = program_beside_this_one("topten");
  // CreateProcessA may write into the command line.
  std::string writable = command_line;
  return run_and_collect([&](HANDLE output, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    return CreateProcessA(program.c_str(), &writable[0], nullptr, nullptr, TRUE, 0, nullptr,
                          folder.c_str(), &startup, process);
  });
}

ProcessOutcome run_topten_wide_command_line(const std::wstring& command_line,
                                            const std::wstring& folder) {
  std::wstring program = wide_from_ansi(program_beside_this_one("topten"));
  std::wstring writable = command_line;
  return run_and_collect([&](HANDLE output, PROCESS_INFORMATION* process) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    return CreateProcessW(program.c_str(), &writable[0], nullptr, nullptr, TRUE, 0, nullptr,
                          folder.c_str(), &startup, process);
  });
}

namespace {

std::wstring to_wide(UINT code_page, const std::string& text) {
  int units =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

std::string from_wide(UINT code_page, DWORD flags, const std::wstring& wide) {
  int bytes = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                  nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), &text[0], bytes,
                      nullptr, nullptr);
  return text;
}

}  // namespace

std::wstring wide_from_utf8(const std::string& utf8) { return to_wide(CP_UTF8, utf8); }
std::string utf8_from_wide(const std::wstring& wide) { return from_wide(CP_UTF8, 0, wide); }
std::wstring wide_from_ansi(const std::string& ansi) { return to_wide(CP_ACP, ansi); }

std::string ansi_from_wide(const std::wstring& wide) {
  std::string ansi = from_wide(CP_ACP, WC_NO_BEST_FIT_CHARS, wide);
  return wide_from_ansi(ansi) == wide ? ansi : std::string();
}

void write_wide_bytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << utf8_from_wide(path);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
  CloseHandle(file);
}

std::string read_wide_bytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

void make_wide_folders(const std::wstring& path) {
  for (size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = path.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
  DWORD attributes = GetFileAttributesW(path.c_str());
  ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      << utf8_from_wide(path);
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
  // The process heap too, which the system's own allocations (LocalAlloc,
  // CoTaskMemAlloc) come from.
  HANDLE process_heap = GetProcessHeap();
  if (HeapLock(process_heap)) {
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(process_heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    }
    HeapUnlock(process_heap);
  }
  return used;
}

std::vector<std::wstring> wide_entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}
