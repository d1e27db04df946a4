// Writing the ten ranking lines and the place text.
#include <string.h>

#include "ranking.h"

namespace {

// "位" followed by the ideographic space, in Shift-JIS.
const char kPlaceSuffix[4] = {'\x88', '\xCA', '\x81', '\x40'};

}  // namespace

size_t format_ranking(const RankingTable& table, char* text) {
  size_t length = 0;
  for (int slot = 0; slot < kRankingSlots; ++slot) {
    const RankingEntry& entry = table.entries[slot];
    char* line = text + length;
    size_t used = put_decimal(static_cast<uint64_t>(slot + 1), line);
    memcpy(line + used, kPlaceSuffix, sizeof kPlaceSuffix);
    used += sizeof kPlaceSuffix;

    // The score text is never cut; the name gives way so that the whole
    // line, with hyphen and CR LF, stays within kRankingLineMax bytes.
    size_t score_length = strnlen(entry.score, sizeof entry.score - 1);
    size_t name_room = kRankingLineMax - used - 1 - score_length - 2;
    size_t name_length =
        fitting_prefix(entry.name, strnlen(entry.name, sizeof entry.name - 1), name_room);

    memcpy(line + used, entry.name, name_length);
    used += name_length;
    line[used++] = '-';
    memcpy(line + used, entry.score, score_length);
    used += score_length;
    line[used++] = '\r';
    line[used++] = '\n';
    length += used;
  }
  text[length] = '\0';
  return length;
}

void format_place(int place, char* text) {
  size_t length = put_decimal(static_cast<uint64_t>(place), text);
  text[length] = '\0';
}
