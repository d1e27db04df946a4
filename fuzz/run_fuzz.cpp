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
#include "fuzz/scratch_files.h"
#include "ranking/ranking.h"

namespace {

std::string folder() { return scratch_folder("topten-run-fuzz"); }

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
