/* Every call of topten_host.h, linked through topten_host.dll's import
 * library as a C game links it: each must resolve under the name the header
 * gives it (on 32-bit Windows its __stdcall-decorated name, "name@bytes")
 * and answer. Each is given arguments it refuses, so nothing is touched. */
#include <stdio.h>
#include <string.h>

#include "topten_host.h"

int main(void) {
  int place = 0;
  topten_pending* pending = NULL;
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  char out[8];
  const topten_status refused[] = {
      topten_enter(NULL, NULL, NULL, 0, &place),
      topten_enter_timed(NULL, NULL, NULL, 0, 1, &place),
      topten_read(NULL, entries),
      topten_read_timed(NULL, 0, entries),
      topten_enter_start(NULL, NULL, NULL, 0, 1, &pending),
      topten_enter_poll(NULL, &place),
      topten_place_for(NULL, 0, &place),
      topten_place_for_timed(NULL, 0, 0, &place),
      topten_clean_name(NULL, out, sizeof out),
      topten_name_from_utf8(NULL, out, sizeof out, NULL),
      topten_name_to_utf8(NULL, out, sizeof out),
      topten_path_beside_program(NULL, out, sizeof out),
      topten_enter_utf8(NULL, NULL, NULL, 0, 1, &place),
      topten_enter_start_utf8(NULL, NULL, NULL, 0, 1, &pending),
      topten_read_utf8(NULL, 0, entries),
      topten_place_for_utf8(NULL, 0, 0, &place),
      topten_path_beside_program_utf8(NULL, out, sizeof out),
      topten_ranking_path_utf8(NULL, NULL, out, sizeof out),
      topten_failure_message(NULL, out, sizeof out),
      topten_failure_detail(NULL, out, sizeof out),
      topten_enter_poll_failure(NULL, &place, NULL),
      topten_check(NULL, NULL),
      topten_check_utf8(NULL, NULL),
  };
  int failed = 0;
  size_t i;
  topten_failure failure;
  for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    if (refused[i] != TOPTEN_ERROR_ARGUMENT) {
      printf("call %u: status %d, not TOPTEN_ERROR_ARGUMENT\n", (unsigned)i, (int)refused[i]);
      failed = 1;
    }
  }
  topten_last_failure(&failure);
  if (failure.status != TOPTEN_ERROR_ARGUMENT) failed = 1;
  topten_enter_cancel(NULL); /* ignored */
  if (strcmp(topten_status_text(TOPTEN_OK), "OK") != 0) failed = 1;
  if (strcmp(topten_version(), "1.2.0") != 0) failed = 1;
  printf(failed ? "some call failed\n" : "every call links and answers\n");
  return failed;
}
