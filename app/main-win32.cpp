// Windows entry: a GUI-subsystem process that never opens a window. The
// command-line tail is taken from the process's own command line by the
// rule Windows itself uses to find where the program's name ends; the C
// runtime's own tail is not used, as some runtimes run a quoted name on
// into the next word (`"topten.exe"rankingentry` would lose the keyword).
#include <string.h>
#include <windows.h>

#include "run.h"

namespace {

// Keyword, space and the longest path, with room to tell a longer tail.
char g_tail[MAX_PATH + 64];

// A blank between the program's name and the tail: any byte from 0x01 to
// 0x20 (spaces, tabs and other control bytes).
bool is_blank(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte != 0 && byte <= 0x20;
}

// The tail of `command_line`: a quoted program name runs to its closing
// quote (or to the end without one), an unquoted one to the first blank;
// the blanks after it are skipped.
const char* command_tail(const char* command_line) {
  const char* p = command_line;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && !is_blank(*p)) ++p;
  }
  while (is_blank(*p)) ++p;
  return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* command_line = GetCommandLineA();
  if (!command_line) return 0;
  const char* tail = command_tail(command_line);
  // The run cuts the tail in place; it works on its own copy, and a tail too
  // long to hold a usable path is never cut to fit.
  size_t length = strlen(tail);
  if (length >= sizeof g_tail) return 0;
  memcpy(g_tail, tail, length + 1);
  return run_update(g_tail);
}
