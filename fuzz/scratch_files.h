// What the fuzz targets that work on real files share: a private scratch
// folder for this process, removed with whatever is in it when the process
// ends, and whole files written and read back. Any failure aborts, as a
// finding would.
#ifndef TOPTEN_FUZZ_SCRATCH_FILES_H_
#define TOPTEN_FUZZ_SCRATCH_FILES_H_

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

inline void require(bool holds) {
  if (!holds) abort();
}

// A plain array, so the exit handler still finds the name after static
// objects are gone.
inline char g_scratch_folder[64];

inline void remove_scratch_folder() {
  if (DIR* dir = opendir(g_scratch_folder)) {
    while (dirent* entry = readdir(dir)) {
      if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
      unlink((std::string(g_scratch_folder) + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(g_scratch_folder);
}

// This process's scratch folder, made on first use under /tmp with a name
// that starts with `prefix` (at most 40 bytes).
inline std::string scratch_folder(const char* prefix) {
  if (g_scratch_folder[0] == '\0') {
    require(snprintf(g_scratch_folder, sizeof g_scratch_folder, "/tmp/%s-XXXXXX", prefix) <
            static_cast<int>(sizeof g_scratch_folder));
    require(mkdtemp(g_scratch_folder) != nullptr);
    atexit(remove_scratch_folder);
  }
  return g_scratch_folder;
}

inline void put(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(fwrite(data, 1, size, file) == size);
  require(fclose(file) == 0);
}

// The whole file into *bytes; false when it cannot be opened.
inline bool get(const std::string& path, std::string* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  fclose(file);
  return true;
}

#endif  // TOPTEN_FUZZ_SCRATCH_FILES_H_
