// Arbitrary bytes as the contents of an exchange file, read with topten_read
// on a real file in a private temporary folder: ten entries, places 1 to 10,
// every field NUL-terminated within its array, each score the value of its
// score text; the file is never changed by reading it, and the UTF-8 form
// and a second read give the same entries. Aborts on any broken rule.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz/scratch_files.h"
#include "topten_host.h"

namespace {

std::string exchange_path() { return scratch_folder("topten-read-fuzz") + "/ex.txt"; }

std::string get(const std::string& path) {
  std::string bytes;
  require(::get(path, &bytes));
  return bytes;
}

// A score text that is plainly a decimal number, with its value: an
// optional minus and one to nine digits, nothing else.
bool plain_number(const char* text, int32_t* value) {
  const char* digits = text[0] == '-' ? text + 1 : text;
  const size_t count = strlen(digits);
  if (count == 0 || count > 9 || strspn(digits, "0123456789") != count) return false;
  *value = static_cast<int32_t>(strtol(text, nullptr, 10));
  return true;
}

void check_entries(const topten_entry* entries) {
  for (int slot = 0; slot < TOPTEN_RANKING_SLOTS; ++slot) {
    const topten_entry& entry = entries[slot];
    require(entry.place == slot + 1);
    require(memchr(entry.name, '\0', sizeof entry.name) != nullptr);
    require(memchr(entry.score_text, '\0', sizeof entry.score_text) != nullptr);
    int32_t value = 0;
    if (plain_number(entry.score_text, &value)) require(entry.score == value);
    // Text that opens with neither a sign, a digit nor white space has none.
    if (!strchr("+- \t\n\v\f\r0123456789", entry.score_text[0])) require(entry.score == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = exchange_path();
  put(path, data, size);

  // Filled with a pattern, so a field left unwritten shows.
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  memset(entries, 0xA5, sizeof entries);
  require(topten_read(path.c_str(), entries) == TOPTEN_OK);
  check_entries(entries);

  topten_entry again[TOPTEN_RANKING_SLOTS];
  memset(again, 0x5A, sizeof again);
  require(topten_read_utf8(path.c_str(), 0, again) == TOPTEN_OK);
  require(memcmp(entries, again, sizeof entries) == 0);

  int place = -1;
  require(topten_place_for(path.c_str(), 0, &place) == TOPTEN_OK);
  require(place >= 0 && place <= TOPTEN_RANKING_SLOTS);

  require(get(path) == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
