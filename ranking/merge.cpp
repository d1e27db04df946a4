// The single pass that reads the submission and the current ranking from the
// exchange text and places the submission by its score.
#include <string.h>

#include "ranking.h"

namespace {

const char kIdeographicSpace[2] = {'\x81', '\x40'};

// The first 0x81 0x40 pair in [from, end), or null. A plain pass over the
// bytes: memchr for the first byte would be restarted at every 0x81 and
// crawl through text made of lead bytes.
char* find_separator(char* from, char* end) {
  for (char* p = from; p + 1 < end; ++p) {
    if (p[0] == kIdeographicSpace[0] && p[1] == kIdeographicSpace[1]) return p;
  }
  return nullptr;
}

char* find_byte(char* from, char* end, char byte) {
  if (from >= end) return nullptr;
  return static_cast<char*>(memchr(from, byte, end - from));
}

// Cuts one header line: it begins at the first byte that is not CR and ends
// before the next CR, which becomes NUL. The CR must be followed by at least
// one more byte, which is stepped over unread. Returns the line's start and
// sets `*next` two bytes past the CR, or returns null.
char* cut_header_line(char* from, char* end, char** next) {
  while (from < end && *from == '\r') ++from;
  char* cr = find_byte(from, end, '\r');
  if (!cr || cr + 1 >= end) return nullptr;
  *cr = '\0';
  *next = cr + 2;
  return from;
}

void store(RankingEntry* entry, const char* name, const char* score) {
  copy_field(entry->name, sizeof entry->name, name);
  copy_field(entry->score, sizeof entry->score, score);
}

}  // namespace

int merge_submission(char* exchange, RankingTable* table) {
  memset(table, 0, sizeof *table);
  char* end = exchange + strlen(exchange);

  char* after_name = nullptr;
  char* name = cut_header_line(exchange, end, &after_name);
  if (!name) return kMalformedExchange;
  char* ranking = nullptr;
  char* score_text = cut_header_line(after_name, end, &ranking);
  if (!score_text) return kMalformedExchange;

  // The submission as it will be stored; its value comes from the kept text
  // so that it compares the same when read back on a later run.
  RankingEntry submission;
  store(&submission, name, score_text);
  const int32_t submitted = score_value(submission.score);

  int place = 0;
  int slot = 0;
  char* cursor = ranking;
  for (; slot < kRankingSlots; ++slot) {
    char* separator = find_separator(cursor, end);
    if (!separator) break;
    char* line_name = separator + 2;
    // The name may not run past its own line: a line without a hyphen
    // cannot be cut, and must not swallow the next line into a name.
    char* cr = find_byte(line_name, end, '\r');
    char* hyphen = find_byte(line_name, cr ? cr : end, '-');
    if (!hyphen || !cr) break;
    *hyphen = '\0';
    *cr = '\0';
    char* line_score = hyphen + 1;

    RankingEntry line;
    store(&line, line_name, line_score);
    if (place == 0 && submitted > score_value(line.score)) {
      table->entries[slot] = submission;
      place = slot + 1;
      ++slot;
      if (slot == kRankingSlots) break;  // the full table drops this line
    }
    table->entries[slot] = line;
    // A CR that is the last byte still ends a line; the text ends after it.
    cursor = cr + 1 < end ? cr + 2 : end;
  }

  // The scan ended at the end of the text or at a line that could not be
  // cut. A submission that beat none of the lines read goes just below them
  // if there is room, so a first run with an empty ranking, or a ranking with
  // a damaged tail, records the result.
  if (place == 0 && slot < kRankingSlots) {
    table->entries[slot] = submission;
    place = slot + 1;
  }
  return place;
}
