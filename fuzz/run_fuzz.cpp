// Arbitrary bytes as the exchange file of a whole run, on a real file in a
// private temporary folder. Both files must end up exactly as the ranking
// code says, or untouched when the header is refused, and no temporary file
// may be left behind.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/run.h"
#include "fuzz/exchange_oracle.h"
#include "ranking/ranking.h"

namespace {

void require(bool holds) {
  if (!holds) abort();
}

// A plain array, so the exit handler still finds the name after static
// objects are gone.
char g_folder[64];

void remove_folder() {
  std::string folder = g_folder;
  unlink((folder + "/ex.txt").c_str());
  unlink((folder + "/ex.txt.sys").c_str());
  rmdir(g_folder);
}

std::string folder() {
  if (g_folder[0] == '\0') {
    strcpy(g_folder, "/tmp/topten-run-fuzz-XXXXXX");
    require(mkdtemp(g_folder) != nullptr);
    atexit(remove_folder);
  }
  return g_folder;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(fwrite(data, 1, size, file) == size);
  require(fclose(file) == 0);
}

bool get(const std::string& path, std::string* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  fclose(file);
  return true;
}

int entries_in_folder() {
  DIR* dir = opendir(folder().c_str());
  require(dir != nullptr);
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string exchange_path = folder() + "/ex.txt";
  const std::string rank_path = exchange_path + ".sys";
  put(exchange_path, data, size);
  unlink(rank_path.c_str());

  std::string tail = std::string(TOPTEN_KEYWORD) + " " + exchange_path;
  require(run_update(&tail[0]) == 0);

  std::string written;
  require(get(exchange_path, &written));
  std::string rank;
  bool ranked = get(rank_path, &rank);

  const ExpectedHeader header = expected_header(reinterpret_cast<const char*>(data), size);
  if (!header.accepted) {
    require(written == std::string(reinterpret_cast<const char*>(data), size));
    require(!ranked);
    require(entries_in_folder() == 1);
    return 0;
  }

  std::unique_ptr<char[]> copy(new char[size + 1]);
  memcpy(copy.get(), data, size);
  copy[size] = '\0';
  static RankingTable table;
  int place = merge_submission(copy.get(), &table);
  std::unique_ptr<char[]> text(new char[kRankingTextSize]);
  format_ranking(table, text.get());
  char place_text[kPlaceTextSize];
  format_place(place, place_text);

  require(written == text.get());
  require(ranked && rank == place_text);
  require(entries_in_folder() == 2);
  return 0;
}
