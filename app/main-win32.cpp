// Windows entry: a GUI-subsystem process that never opens a window. The C
// runtime hands over the command-line tail with the program's own name and
// the blanks after it already removed.
#include <string.h>
#include <windows.h>

#include "run.h"

namespace {

// Keyword, space and the longest path, with room to tell a longer tail.
char g_tail[MAX_PATH + 64];

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_tail, int) {
  if (!command_tail) return 0;
  // The run cuts the tail in place; it works on its own copy, and a tail too
  // long to hold a usable path is never cut to fit.
  size_t length = strlen(command_tail);
  if (length >= sizeof g_tail) return 0;
  memcpy(g_tail, command_tail, length + 1);
  return run_update(g_tail);
}
