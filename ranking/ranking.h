// The ranking of the ten best: the exchange-file and rank-file formats, the
// table of ten entries, the merge of one submission into the current ranking
// and the writing of the ten ranking lines.
//
// Pure code over byte text: no I/O and no platform headers. Shift-JIS text is
// never decoded; the only multi-byte awareness is that a field is never cut
// between the two bytes of one character.
#ifndef TOPTEN_RANKING_RANKING_H_
#define TOPTEN_RANKING_RANKING_H_

#include <stddef.h>
#include <stdint.h>

constexpr int kRankingSlots = 10;
constexpr size_t kNameSize = 256;           // 255 bytes of name and its NUL
constexpr size_t kScoreSize = 32;           // 31 bytes of score text and its NUL
constexpr size_t kRankingLineMax = 255;     // one ranking line with its CR LF
constexpr size_t kRankingTextSize = 65536;  // the buffer format_ranking fills
constexpr size_t kPlaceTextSize = 256;      // the buffer format_place fills

// merge_submission's result when the exchange text is no request: no valid
// name and score header, or a finished ranking. The run must then leave both
// files alone.
constexpr int kMalformedExchange = -1;

struct RankingEntry {
  char name[kNameSize];
  char score[kScoreSize];
};

struct RankingTable {
  RankingEntry entries[kRankingSlots];
};

// The score text's value for comparing: leading white space, an optional
// sign, then decimal digits up to the first other byte; 0 without digits.
// Values beyond the int32 range saturate to its minimum or maximum.
int32_t score_value(const char* score_text);

// Copies `src` into a field of `field_size` bytes, keeping at most
// field_size - 1 bytes and never cutting a two-byte Shift-JIS character in
// half. Always NUL-terminates.
void copy_field(char* field, size_t field_size, const char* src);

// Copies a submitted name into a field of `field_size` bytes as copy_field
// does, with every "-" byte written as the full-width hyphen 81 7C. A line's
// name ends at its first "-" when it is read back, so a hyphen kept in a name
// would turn the rest of the name into the score on the next run. The cut
// counts the widened hyphens and never splits one.
void copy_submitted_name(char* field, size_t field_size, const char* name);

// Writes `value` in decimal at `out`, with no NUL; returns the digit count
// (at most 20).
size_t put_decimal(uint64_t value, char* out);

// The number of bytes of `text` (of `length` bytes) that fit in `limit` bytes
// without cutting a two-byte Shift-JIS character in half.
size_t fitting_prefix(const char* text, size_t length, size_t limit);

// Reads up to ten ranking lines from `text` (which ends at its first NUL),
// cutting it in place, into slots 0.. of `table`, which is cleared first.
// A line's name follows the first 81 40 pair and ends at the first hyphen on
// its own line; its score runs to the CR. Reading ends at a line with no
// separator, no hyphen before its CR, or no CR; a CR that is the text's last
// byte still ends a line. Fields are kept as copy_field keeps them. Returns
// the number of lines read, 0 to 10.
int read_ranking_lines(char* text, RankingTable* table);

// True when `text` opens with ranking lines 1 and 2 as format_ranking writes
// them: the place label, 88 CA 81 40, bytes without CR or LF holding at least
// one hyphen, then CR LF. Such a text is a finished ranking, not a request.
bool is_finished_ranking(const char* text);

// Reads the submission and the current ranking from the exchange text (which
// ends at its first NUL), cutting it in place, and fills `table` with the new
// ranking. Returns the place won (1 to 10), 0 when the submission did not
// enter the ranking, or kMalformedExchange when the text does not open with
// the header, a name line and a score line each non-empty and ended by CR LF,
// or is a finished ranking (the table is then cleared).
int merge_submission(char* exchange, RankingTable* table);

// A request the host library wrote over a ranking, told by a record it keeps
// in the rank file from before the request is written until the program
// writes the place there. Where the record does not name the exchange text
// exactly, the text is a ranking and is read whole, whatever its lines or
// labels look like: the same lines the program reads from a request's
// ranking part. A record names the new request and, where the old text was
// itself an unfinished request, that one too, so that a crash between the
// two writes leaves whichever text stands recognised.
constexpr int kRecordedRequests = 2;
constexpr size_t kRequestRecordSize = 160;

struct RequestMark {
  size_t header_length;  // the name and score lines, CR LF included
  size_t length;         // the whole text, up to its first NUL
  uint64_t digest;
};

// The mark of the request `text` (up to its first NUL), whose first
// `header_length` bytes are its name and score lines.
RequestMark mark_request(const char* text, size_t header_length);

// Writes the record of `count` marks (at most kRecordedRequests) into
// `record` (kRequestRecordSize bytes), NUL-terminated; returns its length.
// A record never reads as a place.
size_t format_request_record(const RequestMark* marks, int count, char* record);

// Where the ranking part of the exchange text `text` begins: past the
// header of a request that `record` (the rank file's text; may be null)
// names by its length and digest, and otherwise 0.
size_t recorded_header_length(const char* text, const char* record);

// Writes the ten ranking lines of `table` into `text` (kRankingTextSize
// bytes), NUL-terminated. Returns the length of the text.
size_t format_ranking(const RankingTable& table, char* text);

// Writes `place` (0 to 10) as decimal text into `text` (kPlaceTextSize bytes).
void format_place(int place, char* text);

#endif  // TOPTEN_RANKING_RANKING_H_
