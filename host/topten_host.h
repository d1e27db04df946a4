/* The game's side of topten: enters one result in the ranking of the ten
 * best by starting the topten program, and reads the ranking for display.
 *
 * C99, usable from C++. Add topten_host.h, topten_host_platform.h,
 * topten_host.c and the source for your platform (topten_host-win32.c on
 * Windows) to the game. All text is bytes, passed through unchanged: names in
 * Shift-JIS (code page 932) are written and read back byte for byte, and
 * paths are in the system's ANSI code page.
 *
 * The exchange file is the game's only copy of its ranking between runs; the
 * library writes it crash-safely (a temporary file beside it, flushed, then
 * renamed over it), so a crash or a full disk never loses the ranking. */
#ifndef TOPTEN_HOST_H_
#define TOPTEN_HOST_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The word that opens topten's command line; it must match the program's. */
#ifndef TOPTEN_KEYWORD
#define TOPTEN_KEYWORD "rankingentry"
#endif

#define TOPTEN_RANKING_SLOTS 10
/* The longest name entered, in bytes: with any int32_t score, every place's
 * line keeps it whole (a line holds at most 255 bytes). */
#define TOPTEN_NAME_MAX 235
/* What topten_read keeps of a name and a score text read from the file. */
#define TOPTEN_NAME_SIZE 256
#define TOPTEN_SCORE_TEXT_SIZE 32
/* How long topten_enter waits for the program, in milliseconds. */
#define TOPTEN_DEFAULT_TIME_LIMIT_MS 10000u

typedef enum topten_status {
  TOPTEN_OK = 0,
  /* A null pointer, or a path too long for the program (the exchange path
   * and ".sys" must fit the platform's longest path). Nothing was written. */
  TOPTEN_ERROR_ARGUMENT,
  /* The name is empty, longer than TOPTEN_NAME_MAX bytes, or holds CR, LF or
   * "-". A name is cut at its first hyphen when the ranking is read back, so
   * a hyphen would turn the rest of the name into its score. Nothing was
   * written. */
  TOPTEN_ERROR_NAME,
  /* The exchange file could not be read, or written, or its old rank file
   * could not be deleted. The ranking is unchanged. */
  TOPTEN_ERROR_FILE,
  /* The program could not be started (not found, not executable). */
  TOPTEN_ERROR_NOT_STARTED,
  /* The program did not finish within the time limit and was ended. */
  TOPTEN_ERROR_TIME_LIMIT,
  /* The program ran but left no place: nothing was entered (an exchange
   * file it could not write, a keyword that does not match). */
  TOPTEN_ERROR_NOT_ENTERED
} topten_status;

/* A short English description of a status, for logs. */
const char* topten_status_text(topten_status status);

/* Enters `name` with `score` in the ranking kept in `exchange_path`, by
 * running `program` (the path of topten.exe), and sets *place to the place
 * won: 1 to 10, or 0 when the result did not enter the ranking. On any error
 * *place is left alone and the ranking is unchanged; the name and score lines
 * this call wrote above it are dropped by the next call and by topten_read.
 * Waits at most TOPTEN_DEFAULT_TIME_LIMIT_MS for the program. */
topten_status topten_enter(const char* program, const char* exchange_path, const char* name,
                           int32_t score, int* place);

/* topten_enter with a time limit in milliseconds of the caller's choosing. */
topten_status topten_enter_timed(const char* program, const char* exchange_path, const char* name,
                                 int32_t score, unsigned time_limit_ms, int* place);

/* One line of the ranking, as topten_read gives it. */
typedef struct topten_entry {
  int place;                               /* 1 to 10 */
  char name[TOPTEN_NAME_SIZE];             /* empty for an empty slot */
  char score_text[TOPTEN_SCORE_TEXT_SIZE]; /* as written, e.g. "0100" */
  int32_t score;                           /* its value, as the program compares it */
} topten_entry;

/* Reads the current ranking from `exchange_path` into ten entries, places 1
 * to 10, with the program's reading rules. A missing file gives ten empty
 * entries; lines that cannot be read give empty entries from there on. */
topten_status topten_read(const char* exchange_path, topten_entry entries[TOPTEN_RANKING_SLOTS]);

#ifdef __cplusplus
}
#endif

#endif /* TOPTEN_HOST_H_ */
