// The single pass that reads the submission and the current ranking from the
// exchange text and places the submission by its score.
#include <string.h>

#include "ranking.h"

namespace {

const char kIdeographicSpace[2] = {'\x81', '\x40'};
// "位" and the ideographic space after a place label, in Shift-JIS.
const char kPlaceSuffix[4] = {'\x88', '\xCA', '\x81', '\x40'};

// The text ends at its first NUL, and nothing here measures it first: a
// scan stops at the NUL, so bytes past the tenth line (a junk tail of any
// size) are never looked at.

// The first 0x81 0x40 pair at or after `from`, or null. A plain pass over
// the bytes: a search for the first byte would be restarted at every 0x81 and
// crawl through text made of lead bytes. p[1] is at most the NUL.
char* find_separator(char* from) {
  for (char* p = from; p[0] != '\0'; ++p) {
    if (p[0] == kIdeographicSpace[0] && p[1] == kIdeographicSpace[1]) return p;
  }
  return nullptr;
}

// Cuts one header line: the bytes from `from` up to the first CR, which
// must be followed by LF and becomes NUL. An empty line, or a CR without its
// LF, is no header line: reading on past it would take one of its bytes
// into the next field or lose the ranking's first line. Returns the line's
// start and sets `*next` past the LF, or returns null.
char* cut_header_line(char* from, char** next) {
  char* cr = strchr(from, '\r');
  if (!cr || cr == from || cr[1] != '\n') return nullptr;
  *cr = '\0';
  *next = cr + 2;
  return from;
}

void store(RankingEntry* entry, const char* name, const char* score) {
  copy_field(entry->name, sizeof entry->name, name);
  copy_field(entry->score, sizeof entry->score, score);
}

// Whether `text` opens with ranking line `place` (a one-digit label) as
// format_ranking writes it; sets `*next` past its CR LF.
bool is_written_line(const char* text, char place, const char** next) {
  if (text[0] != place) return false;
  // Byte by byte, so that nothing past the text's NUL is read.
  const char* p = text + 1;
  for (char expected : kPlaceSuffix) {
    if (*p++ != expected) return false;
  }
  bool hyphen = false;
  for (; *p != '\0' && *p != '\r' && *p != '\n'; ++p) hyphen = hyphen || *p == '-';
  if (!hyphen || p[0] != '\r' || p[1] != '\n') return false;
  *next = p + 2;
  return true;
}

}  // namespace

int read_ranking_lines(char* text, RankingTable* table) {
  memset(table, 0, sizeof *table);
  int count = 0;
  char* cursor = text;
  for (; count < kRankingSlots; ++count) {
    char* separator = find_separator(cursor);
    if (!separator) break;
    char* line_name = separator + 2;
    // The name may not run past its own line: a line without a hyphen
    // cannot be cut, and must not swallow the next line into a name.
    char* cr = strchr(line_name, '\r');
    if (!cr) break;
    char* hyphen = static_cast<char*>(memchr(line_name, '-', static_cast<size_t>(cr - line_name)));
    if (!hyphen) break;
    *hyphen = '\0';
    *cr = '\0';
    store(&table->entries[count], line_name, hyphen + 1);
    // A CR that is the last byte still ends a line; the text ends after it.
    cursor = cr[1] != '\0' ? cr + 2 : cr + 1;
  }
  return count;
}

bool is_finished_ranking(const char* text) {
  const char* second = nullptr;
  const char* rest = nullptr;
  return is_written_line(text, '1', &second) && is_written_line(second, '2', &rest);
}

int merge_submission(char* exchange, RankingTable* table) {
  memset(table, 0, sizeof *table);
  // The program's own output fed back in: taking its first two lines as a
  // name and a score would garble the ranking for good.
  if (is_finished_ranking(exchange)) return kMalformedExchange;

  char* after_name = nullptr;
  char* name = cut_header_line(exchange, &after_name);
  if (!name) return kMalformedExchange;
  char* ranking = nullptr;
  char* score_text = cut_header_line(after_name, &ranking);
  if (!score_text) return kMalformedExchange;

  // The submission as it will be stored, its hyphens widened so that the
  // line reads back with this name and score; its value comes from the kept
  // text so that it compares the same when read back on a later run.
  RankingEntry submission;
  copy_submitted_name(submission.name, sizeof submission.name, name);
  copy_field(submission.score, sizeof submission.score, score_text);
  const int32_t submitted = score_value(submission.score);

  int count = read_ranking_lines(ranking, table);

  // Above the first line it beats strictly, so on equal scores the older
  // entry stays above; else in the first free slot. A full table drops its
  // lowest line.
  int slot = 0;
  while (slot < count && submitted <= score_value(table->entries[slot].score)) ++slot;
  if (slot == kRankingSlots) return 0;
  int kept = count < kRankingSlots ? count : kRankingSlots - 1;
  memmove(&table->entries[slot + 1], &table->entries[slot],
          static_cast<size_t>(kept - slot) * sizeof table->entries[0]);
  table->entries[slot] = submission;
  return slot + 1;
}
