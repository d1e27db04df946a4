#include "run.h"

#include <stdlib.h>
#include <string.h>

#include "fileio/fileio.h"
#include "ranking/ranking.h"

static_assert(sizeof(TOPTEN_KEYWORD) == 13, "the keyword is twelve letters");

namespace {

const char kRankSuffix[] = ".sys";

// Fixed storage of the run. The rank path buffer takes the longest path any
// platform allows; the platform's own limit is checked against the path.
constexpr size_t kRankPathSize = 4096;
char g_rank_path[kRankPathSize];

RankingTable g_table;
char g_ranking_text[kRankingTextSize];
char g_place_text[kPlaceTextSize];

}  // namespace

int run_update(char* tail) {
  // The keyword token: leading spaces skipped, ended by the next space only.
  char* token = tail;
  while (*token == ' ') ++token;
  char* token_end = strchr(token, ' ');
  // An empty tail, or the keyword alone with no space and so no path after
  // it, is no request.
  if (!token_end) return 0;
  *token_end = '\0';
  if (strcmp(token, TOPTEN_KEYWORD) != 0) return 0;

  // The exchange path is everything after that one space, taken verbatim.
  const char* exchange_path = token_end + 1;
  size_t path_length = strlen(exchange_path);
  // The platform's limit in its own units (UTF-16 units on Windows); the
  // buffer's in bytes.
  size_t path_units_used = path_units(exchange_path);
  if (path_units_used >= kPathLimit || kPathLimit - path_units_used < sizeof kRankSuffix ||
      path_length + sizeof kRankSuffix > kRankPathSize) {
    return 0;
  }
  memcpy(g_rank_path, exchange_path, path_length);
  memcpy(g_rank_path + path_length, kRankSuffix, sizeof kRankSuffix);

  // The merge cuts the buffer in place and copies what it keeps into the
  // table, so the buffer is not needed after it.
  char* exchange = read_whole_file(exchange_path);
  if (!exchange) return 0;
  int place = merge_submission(exchange, &g_table);
  free(exchange);
  if (place == kMalformedExchange) return 0;

  format_ranking(g_table, g_ranking_text);
  format_place(place, g_place_text);

  // A rank file the run may not write (or no regular file) would keep an old
  // place beside the new ranking, so the ranking is not replaced either.
  if (refuses_writing(g_rank_path)) return 0;

  // An entry that could not have its lock file holds its lock on the
  // exchange file itself, which a replacement would leave on the old file:
  // it is rewritten in place.
  const WriteWay way = ranking_is_locked(exchange_path) ? WriteWay::kInPlace : WriteWay::kReplace;

  // The rank file tells the game that the exchange file holds the new
  // ranking, so it is written only once that is true.
  if (write_text_file(exchange_path, g_ranking_text, way)) {
    write_text_file(g_rank_path, g_place_text);
  }
  return 0;
}
