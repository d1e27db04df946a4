/* How a game uses the host library: enters one result, then shows the
 * ranking. Usage: example PROGRAM EXCHANGE_FILE NAME SCORE [TIME_LIMIT_MS] */
#include <stdio.h>
#include <stdlib.h>

#include "topten_host.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: %s PROGRAM EXCHANGE_FILE NAME SCORE [TIME_LIMIT_MS]\n", argv[0]);
    return 2;
  }
  const char* program = argv[1];
  const char* ranking_file = argv[2];
  const int32_t score = (int32_t)strtol(argv[4], NULL, 10);

  /* topten_enter waits the default time limit; another may be given. */
  int place = 0;
  topten_status status = argc == 6
                             ? topten_enter_timed(program, ranking_file, argv[3], score,
                                                  (unsigned)strtoul(argv[5], NULL, 10), &place)
                             : topten_enter(program, ranking_file, argv[3], score, &place);
  if (status != TOPTEN_OK) {
    printf("not entered: %s\n", topten_status_text(status));
    return 1;
  }
  if (place > 0) {
    printf("place %d\n", place);
  } else {
    printf("not ranked\n");
  }

  topten_entry entries[TOPTEN_RANKING_SLOTS];
  if (topten_read(ranking_file, entries) != TOPTEN_OK) return 1;
  for (int i = 0; i < TOPTEN_RANKING_SLOTS; ++i) {
    printf("%2d  %-24s %s\n", entries[i].place, entries[i].name, entries[i].score_text);
  }
  return 0;
}
