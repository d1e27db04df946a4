// Native entry: the arguments, joined by single spaces, form the command-line
// tail that the Windows entry receives as one string.
#include <limits.h>
#include <string.h>

#include "run.h"

namespace {

// Keyword, space and the longest path, with room to tell a longer tail.
char g_tail[PATH_MAX + 64];

}  // namespace

int main(int argc, char** argv) {
  size_t length = 0;
  for (int i = 1; i < argc; ++i) {
    size_t part = strlen(argv[i]);
    size_t needed = (i > 1 ? 1 : 0) + part;
    // A tail this long cannot hold a usable path; it is never cut to fit.
    if (length + needed >= sizeof g_tail) return 0;
    if (i > 1) g_tail[length++] = ' ';
    memcpy(g_tail + length, argv[i], part);
    length += part;
  }
  g_tail[length] = '\0';
  return run_update(g_tail);
}
