// The ranking's place in the player's own data folder: a folder named for
// the game and a file name, each checked to be one plain name that every
// platform can hold, joined to the platform's data folder, and the folders
// made where missing.
#include <stdint.h>
#include <string.h>

#include "fileio/fileio.h"
#include "host_platform.h"
#include "topten_host.h"
#include "topten_host_internal.h"

namespace {

// Whether `text` is whole UTF-8: no overlong form, surrogate or code point
// beyond U+10FFFF, nothing cut short.
bool is_utf8(const unsigned char* text) {
  while (*text != '\0') {
    const unsigned char lead = *text;
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0) return false;
    uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      if ((text[i] & 0xC0) != 0x80) return false;  // the closing NUL too
      value = value << 6 | (text[i] & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (length > 1 && (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
      return false;
    text += length;
  }
  return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows gives these names to devices, with any extension and in any case:
// "con.txt" opens the console, not a file. The ports are numbered 0 to 9 and
// by the superscripts 1, 2 and 3 (U+00B9, U+00B2, U+00B3), as Windows'
// own list of names to avoid gives them.
bool is_device_name(const char* name) {
  size_t stem = strcspn(name, ".");
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  // The console's own input and output.
  static const char* const kConsoles[] = {"CONIN$", "CONOUT$"};
  for (const char* console : kConsoles) {
    size_t length = strlen(console);
    bool same = stem == length;
    for (size_t i = 0; same && i < length; ++i) same = upper(name[i]) == console[i];
    if (same) return true;
  }
  if (stem < 3 || stem > 5) return false;
  char word[4] = {upper(name[0]), upper(name[1]), upper(name[2]), '\0'};
  const char* number = name + 3;
  if (stem == 3) {
    return strcmp(word, "CON") == 0 || strcmp(word, "PRN") == 0 || strcmp(word, "AUX") == 0 ||
           strcmp(word, "NUL") == 0;
  }
  const bool numbered =
      (stem == 4 && number[0] >= '0' && number[0] <= '9') ||
      (stem == 5 && (strncmp(number, "\xC2\xB9", 2) == 0 || strncmp(number, "\xC2\xB2", 2) == 0 ||
                     strncmp(number, "\xC2\xB3", 2) == 0));
  return numbered && (strcmp(word, "COM") == 0 || strcmp(word, "LPT") == 0);
}

// The longest name of one file or folder: NAME_MAX (255 bytes) natively,
// 255 UTF-16 units on Windows, each counted by path_units.
const size_t kNameLimit = 255;

// One name of a file or folder that is the same plain name on every
// platform: not empty, no separator or drive (so never absolute, never a
// way up), none of the characters Windows refuses, no control character
// (C0, DEL or C1, U+0080 to U+009F), not ending in a dot or space (Windows
// drops them, which makes "." and ".." and "x." other names), no device
// name, whole UTF-8, and short enough for the system with `suffix` added.
bool is_plain_name(const char* name, const char* suffix) {
  if (!name || name[0] == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7F || strchr("<>:\"/\\|?*", byte)) return false;
    // U+0080 to U+009F in UTF-8.
    if (byte == 0xC2 && static_cast<unsigned char>(c[1]) >= 0x80 &&
        static_cast<unsigned char>(c[1]) <= 0x9F) {
      return false;
    }
  }
  const char last = name[strlen(name) - 1];
  if (last == '.' || last == ' ') return false;
  if (is_device_name(name) || !is_utf8(reinterpret_cast<const unsigned char*>(name))) return false;
  const size_t units = path_units(name);
  return units != SIZE_MAX && units + strlen(suffix) <= kNameLimit;
}

// The longest suffix the library adds beside a ranking's file name.
const char kLongestSuffix[] = ".lock";

// Appends the separator and `name` to `path` (`size` bytes); false when it
// does not fit.
bool append_name(char* path, size_t size, const char* name) {
  size_t length = strlen(path);
  size_t name_length = strlen(name);
  if (length + 1 + name_length + 1 > size) return false;
  path[length] = kFolderSeparator;
  memcpy(path + length + 1, name, name_length + 1);
  return true;
}

// The last separator in `path` past its first character, or null.
char* last_separator(char* path) {
  char* found = nullptr;
  for (char* c = path + 1; *c != '\0'; ++c) {
    if (is_folder_separator(*c)) found = c;
  }
  return found;
}

// Makes `path` and every missing folder above it. On failure `path` is cut
// to the folder that could not be made, and the system's error tells why.
bool make_folders(char* path) {
  FolderOutcome made = make_folder(path);
  if (made != FolderOutcome::kNoParent) return made == FolderOutcome::kReady;
  char* cut = last_separator(path);
  if (!cut) return false;
  const char separator = *cut;
  *cut = '\0';
  if (!make_folders(path)) return false;
  *cut = separator;
  return make_folder(path) == FolderOutcome::kReady;
}

// A path the longest of the platform's data folders and two names can make.
const size_t kFolderPathSize = 4096;

}  // namespace

extern "C" topten_status TOPTEN_CALL topten_ranking_path_utf8(const char* game_folder,
                                                              const char* file_name, char* out,
                                                              size_t out_size) {
  Outcome outcome = {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_NONE, nullptr, 0};
  char folder[kFolderPathSize];
  char path[kFolderPathSize];
  if (!out || !game_folder || !file_name) {
    record_outcome(outcome);
    return outcome.status;
  }
  // A refused name is told by itself. The ranking's rank and lock files
  // must fit too: a name one suffix too long would leave every entry
  // without its lock file.
  const bool folder_is_plain = is_plain_name(game_folder, "");
  if (!folder_is_plain || !is_plain_name(file_name, kLongestSuffix)) {
    outcome.subject = TOPTEN_SUBJECT_NAME;
    outcome.path = folder_is_plain ? file_name : game_folder;
    record_outcome(outcome);
    return outcome.status;
  }
  // No data folder at all: a folder's failure without a path.
  if (!user_data_folder(folder, sizeof folder)) {
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, nullptr);
    record_outcome(outcome);
    return outcome.status;
  }
  // The folders are made only for a path the caller can take and use.
  bool fits = append_name(folder, sizeof folder, game_folder);
  if (fits) {
    memcpy(path, folder, strlen(folder) + 1);
    fits = append_name(path, sizeof path, file_name);
    if (fits && !exchange_path_fits(path)) {
      outcome = {TOPTEN_ERROR_ARGUMENT, TOPTEN_SUBJECT_EXCHANGE_FILE, path, 0};
      fits = false;
    } else if (fits && strlen(path) >= out_size) {
      fits = false;  // no room for the result
    }
  }
  if (fits && make_folders(folder)) {
    memcpy(out, path, strlen(path) + 1);
    outcome = {TOPTEN_OK, TOPTEN_SUBJECT_NONE, nullptr, 0};
  } else if (fits) {
    // The folder that could not be made, by its own path.
    outcome = fails(TOPTEN_ERROR_FILE, TOPTEN_SUBJECT_FOLDER, folder);
  }
  record_outcome(outcome);
  return outcome.status;
}
