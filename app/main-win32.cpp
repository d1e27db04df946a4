// Windows entry: a GUI-subsystem process that never opens a window. The
// command-line tail is taken from the process's own command line, in UTF-16
// so that a launcher using CreateProcessW can name any folder, by the rule
// Windows itself uses to find where the program's name ends; the C
// runtime's own tail is not used, as some runtimes run a quoted name on
// into the next word (`"topten.exe"rankingentry` would lose the keyword).
// A launcher using CreateProcessA loses nothing: Windows hands its command
// line over through the same conversion the ANSI calls make. The run gets
// the tail in UTF-8, the form the file code takes on Windows.
#include <wchar.h>
#include <windows.h>

#include "run.h"

namespace {

// Keyword, space and the longest path, in UTF-16 units as Windows counts
// them, with room to tell a longer tail.
const size_t kTailUnits = MAX_PATH + 64;

// The tail in UTF-8: at most three bytes for each UTF-16 unit.
char g_tail[3 * kTailUnits];

// A blank between the program's name and the tail: any unit from 0x01 to
// 0x20 (spaces, tabs and other control characters).
bool is_blank(wchar_t c) { return c != 0 && c <= 0x20; }

// The tail of `command_line`: a quoted program name runs to its closing
// quote (or to the end without one), an unquoted one to the first blank;
// the blanks after it are skipped.
const wchar_t* command_tail(const wchar_t* command_line) {
  const wchar_t* p = command_line;
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && !is_blank(*p)) ++p;
  }
  while (is_blank(*p)) ++p;
  return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const wchar_t* command_line = GetCommandLineW();
  if (!command_line) return 0;
  const wchar_t* tail = command_tail(command_line);
  // The run cuts the tail in place; it works on its own copy, and a tail too
  // long to hold a usable path is never cut to fit.
  if (wcslen(tail) >= kTailUnits) return 0;
  // A half of a surrogate pair alone names no file that UTF-8 could reach.
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, tail, -1, g_tail, sizeof g_tail, nullptr,
                          nullptr) == 0) {
    return 0;
  }
  return run_update(g_tail);
}
