/* The host library's protocol and the reading of the ranking, on any
 * platform. */
#include "topten_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "topten_host_platform.h"

/* The program's second ranking line opens with "2", 位 and the ideographic
 * space (Shift-JIS). A request's second line is its score, which never does. */
static const char kSecondLabel[] = "2\x88\xCA\x81\x40";

const char* topten_status_text(topten_status status) {
  switch (status) {
    case TOPTEN_OK:
      return "entered";
    case TOPTEN_ERROR_ARGUMENT:
      return "missing argument or path too long";
    case TOPTEN_ERROR_NAME:
      return "name refused (empty, too long, or holding CR, LF or '-')";
    case TOPTEN_ERROR_FILE:
      return "exchange file or rank file not readable or writable";
    case TOPTEN_ERROR_NOT_STARTED:
      return "program not started";
    case TOPTEN_ERROR_TIME_LIMIT:
      return "program did not finish in time and was ended";
    case TOPTEN_ERROR_NOT_ENTERED:
      return "program left no place: nothing entered";
  }
  return "unknown status";
}

/* Shift-JIS lead byte: it and the next byte form one character. */
static int is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

/* Copies `length` bytes of `text` into a field of `size` bytes, cut to fit
 * without splitting a two-byte character. */
static void copy_field(char* field, size_t size, const char* text, size_t length) {
  size_t kept = length;
  if (kept > size - 1) {
    kept = 0;
    while (kept < size - 1) {
      size_t width = is_lead_byte((unsigned char)text[kept]) ? 2 : 1;
      if (kept + width > size - 1) break;
      kept += width;
    }
  }
  memcpy(field, text, kept);
  field[kept] = '\0';
}

/* The score's value as the program compares it: blanks, a sign, digits;
 * saturated to the int32_t range. */
static int32_t score_value(const char* text) {
  const char* p = text;
  int negative = 0;
  long long magnitude = 0;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 2147483648LL) magnitude = 2147483648LL;
  }
  if (negative) return (int32_t)-magnitude;
  return magnitude > 2147483647LL ? INT32_MAX : (int32_t)magnitude;
}

/* The ranking part of an exchange text. A text whose second line is not the
 * program's second ranking line still holds the name and score lines of a
 * request that was never carried out: they are skipped. */
static const char* ranking_part(const char* text) {
  const char* first_end = strstr(text, "\r\n");
  if (text[0] == '\0') return text;
  if (first_end && strncmp(first_end + 2, kSecondLabel, sizeof kSecondLabel - 1) == 0) {
    return text;
  }
  for (int line = 0; line < 2; ++line) {
    const char* end = strstr(text, "\r\n");
    if (!end) return text + strlen(text);
    text = end + 2;
  }
  return text;
}

/* Reads the ranking lines of `text` into the entries, as the program does:
 * the name follows the first ideographic space and ends at the first hyphen
 * of its line; the score text runs to the CR. */
static void read_ranking(const char* text, topten_entry* entries) {
  const char* cursor = ranking_part(text);
  for (int slot = 0; slot < TOPTEN_RANKING_SLOTS; ++slot) {
    topten_entry* entry = &entries[slot];
    memset(entry, 0, sizeof *entry);
    entry->place = slot + 1;
    if (!cursor) continue;
    const char* separator = strstr(cursor, "\x81\x40");
    const char* name = separator ? separator + 2 : NULL;
    const char* cr = name ? strchr(name, '\r') : NULL;
    const char* hyphen = cr ? memchr(name, '-', (size_t)(cr - name)) : NULL;
    if (!hyphen) {
      cursor = NULL; /* a line that cannot be read ends the ranking */
      continue;
    }
    copy_field(entry->name, sizeof entry->name, name, (size_t)(hyphen - name));
    copy_field(entry->score_text, sizeof entry->score_text, hyphen + 1, (size_t)(cr - hyphen - 1));
    entry->score = score_value(entry->score_text);
    cursor = cr[1] == '\0' ? cr + 1 : cr + 2;
  }
}

topten_status topten_read(const char* exchange_path, topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  if (!exchange_path || !entries) return TOPTEN_ERROR_ARGUMENT;
  char* text = NULL;
  size_t size = 0;
  topten_read_result result = topten_read_file(exchange_path, &text, &size);
  if (result == TOPTEN_READ_FAILED) return TOPTEN_ERROR_FILE;
  read_ranking(result == TOPTEN_READ_OK ? text : "", entries);
  free(text);
  return TOPTEN_OK;
}

static int name_is_valid(const char* name) {
  size_t length = strlen(name);
  return length > 0 && length <= TOPTEN_NAME_MAX && strpbrk(name, "\r\n-") == NULL;
}

/* The place the program wrote: "0" to "10", nothing else. */
static int parse_place(const char* text, int* place) {
  size_t length = strlen(text);
  if (length == 0 || length > 2 || (length == 2 && text[0] == '0')) return 0;
  int value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  if (value > TOPTEN_RANKING_SLOTS) return 0;
  *place = value;
  return 1;
}

topten_status topten_enter_timed(const char* program, const char* exchange_path, const char* name,
                                 int32_t score, unsigned time_limit_ms, int* place) {
  if (!program || !exchange_path || !name || !place) return TOPTEN_ERROR_ARGUMENT;
  size_t path_length = strlen(exchange_path);
  if (path_length == 0 || path_length + sizeof ".sys" > topten_path_limit) {
    return TOPTEN_ERROR_ARGUMENT;
  }
  if (!name_is_valid(name)) return TOPTEN_ERROR_NAME;
  char rank_path[4096];
  if (path_length + sizeof ".sys" > sizeof rank_path) return TOPTEN_ERROR_ARGUMENT;
  memcpy(rank_path, exchange_path, path_length);
  memcpy(rank_path + path_length, ".sys", sizeof ".sys");

  /* The request: name, score, then the ranking lines left by the last run. */
  char* old_text = NULL;
  size_t old_size = 0;
  topten_read_result read = topten_read_file(exchange_path, &old_text, &old_size);
  if (read == TOPTEN_READ_FAILED) return TOPTEN_ERROR_FILE;
  const char* ranking = read == TOPTEN_READ_OK ? ranking_part(old_text) : "";
  char head[TOPTEN_NAME_MAX + 32];
  int head_length = snprintf(head, sizeof head, "%s\r\n%ld\r\n", name, (long)score);
  size_t ranking_length = strlen(ranking);
  char* request = malloc((size_t)head_length + ranking_length + 1);
  if (!request) {
    free(old_text);
    return TOPTEN_ERROR_FILE;
  }
  memcpy(request, head, (size_t)head_length);
  memcpy(request + head_length, ranking, ranking_length + 1);
  free(old_text);
  int written = topten_replace_file(exchange_path, request, (size_t)head_length + ranking_length);
  free(request);
  /* A rank file left from an earlier run would be read as this run's. */
  if (!written || !topten_delete_file(rank_path)) return TOPTEN_ERROR_FILE;

  topten_status run = topten_run_program(program, TOPTEN_KEYWORD, exchange_path, time_limit_ms);
  if (run != TOPTEN_OK) return run;

  char* place_text = NULL;
  size_t place_size = 0;
  if (topten_read_file(rank_path, &place_text, &place_size) != TOPTEN_READ_OK) {
    return TOPTEN_ERROR_NOT_ENTERED;
  }
  int parsed = place_size == strlen(place_text) && parse_place(place_text, place);
  free(place_text);
  return parsed ? TOPTEN_OK : TOPTEN_ERROR_NOT_ENTERED;
}

topten_status topten_enter(const char* program, const char* exchange_path, const char* name,
                           int32_t score, int* place) {
  return topten_enter_timed(program, exchange_path, name, score, TOPTEN_DEFAULT_TIME_LIMIT_MS,
                            place);
}
