/* A game that takes every call of topten_host.dll from its import library
 * and nothing else of ours: no C runtime either, only ExitProcess from
 * kernel32, so any compiler for either ABI builds it alone (MinGW against
 * libtopten_host.dll.a, clang for the Visual C++ ABI against
 * topten_host.lib). Linking it proves the import library holds every name
 * the header makes a caller use (on 32-bit, the __stdcall ones such as
 * _topten_enter@20). Run, it finds topten.exe and its ranking beside
 * itself, enters two results through both kinds of path, reads the ranking
 * back, asks a place and reads a failure, and exits with 0 only when every
 * call gave what it promises, else with the number of the first check that
 * failed. */
#include "topten_host.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

/* Static, not on the stack: a large frame would call the C runtime's stack
 * probe, which this program does not link. */
static char program[4096];
static char ranking[4096];
static char absent[4096];
static topten_entry entries[TOPTEN_RANKING_SLOTS];
static topten_failure failure;

static int same_text(const char* text, const char* expected) {
  while (*text != '\0' && *text == *expected) {
    ++text;
    ++expected;
  }
  return *text == *expected;
}

static void check(unsigned number, int good) {
  if (!good) ExitProcess(number);
}

/* Every call, so that the program imports each one. */
static void (*volatile every_call[27])(void);

void start(void) {
  int place = -1;
  unsigned index;
  every_call[0] = (void (*)(void))topten_status_text;
  every_call[1] = (void (*)(void))topten_enter;
  every_call[2] = (void (*)(void))topten_enter_timed;
  every_call[3] = (void (*)(void))topten_read;
  every_call[4] = (void (*)(void))topten_read_timed;
  every_call[5] = (void (*)(void))topten_enter_start;
  every_call[6] = (void (*)(void))topten_enter_poll;
  every_call[7] = (void (*)(void))topten_place_for;
  every_call[8] = (void (*)(void))topten_place_for_timed;
  every_call[9] = (void (*)(void))topten_clean_name;
  every_call[10] = (void (*)(void))topten_name_from_utf8;
  every_call[11] = (void (*)(void))topten_name_to_utf8;
  every_call[12] = (void (*)(void))topten_path_beside_program;
  every_call[13] = (void (*)(void))topten_enter_utf8;
  every_call[14] = (void (*)(void))topten_enter_start_utf8;
  every_call[15] = (void (*)(void))topten_read_utf8;
  every_call[16] = (void (*)(void))topten_place_for_utf8;
  every_call[17] = (void (*)(void))topten_path_beside_program_utf8;
  every_call[18] = (void (*)(void))topten_last_failure;
  every_call[19] = (void (*)(void))topten_failure_message;
  every_call[20] = (void (*)(void))topten_ranking_path_utf8;
  every_call[21] = (void (*)(void))topten_version;
  every_call[22] = (void (*)(void))topten_check;
  every_call[23] = (void (*)(void))topten_check_utf8;
  every_call[24] = (void (*)(void))topten_enter_poll_failure;
  every_call[25] = (void (*)(void))topten_enter_cancel;
  every_call[26] = (void (*)(void))topten_failure_detail;
  for (index = 0; index < sizeof every_call / sizeof every_call[0]; ++index) {
    check(1, every_call[index] != 0);
  }
  check(10, topten_path_beside_program_utf8("topten.exe", program, sizeof program) == TOPTEN_OK);
  check(11, topten_path_beside_program("import-ranking.txt", ranking, sizeof ranking) == TOPTEN_OK);
  /* Entries with a minute's limit: starting topten.exe under emulation on a
   * busy machine can take longer than the default 10 s. */
  check(12, topten_enter_timed(program, ranking, "Hanako", 78400, 60000, &place) == TOPTEN_OK &&
                place == 1);
  place = -1;
  check(13,
        topten_enter_utf8(program, ranking, "Taro", 500, 60000, &place) == TOPTEN_OK && place == 2);
  check(14, topten_read_utf8(ranking, 60000, entries) == TOPTEN_OK);
  check(15, entries[0].place == 1 && entries[0].score == 78400 &&
                same_text(entries[0].name, "Hanako") && same_text(entries[0].score_text, "78400"));
  check(16, entries[1].place == 2 && entries[1].score == 500 && same_text(entries[1].name, "Taro"));
  check(17, entries[2].place == 3 && same_text(entries[2].name, ""));
  place = -1;
  check(18, topten_place_for(ranking, 1000, &place) == TOPTEN_OK && place == 2);
  /* A failure comes back through the record, laid out as the header says:
   * a program that is not there, the ranking left as it was. */
  check(19, topten_path_beside_program("absent.exe", absent, sizeof absent) == TOPTEN_OK &&
                topten_enter(absent, ranking, "Jiro", 90000, &place) == TOPTEN_ERROR_NOT_STARTED);
  topten_last_failure(&failure);
  check(20, failure.status == TOPTEN_ERROR_NOT_STARTED &&
                failure.subject == TOPTEN_SUBJECT_PROGRAM && same_text(failure.path, absent));
  check(21, topten_read_utf8(ranking, 60000, entries) == TOPTEN_OK && entries[0].score == 78400 &&
                entries[2].score == 0);
  ExitProcess(0);
}
