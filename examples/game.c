/* A complete game's use of topten, as small as it can be: the game is over,
 * the player scored SCORE and typed NAME. It asks whether the score ranks
 * before it takes the name, shows the name back when the ranking will show
 * it otherwise, enters the result without ever blocking its frame loop, and
 * shows the ten best. Every failure is shown in a sentence a player can
 * read.
 *
 *   game SCORE NAME
 *
 * The command line is taken in UTF-8 (through wmain on Windows), the
 * program topten(.exe) is found beside the game, and the ranking is kept in
 * the player's own data folder. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "topten_host.h"

#ifdef _WIN32
#include <windows.h>
#define TOPTEN_PROGRAM "topten.exe"
static void wait_a_frame(void) { Sleep(16); }
#else
#include <time.h>
#define TOPTEN_PROGRAM "topten"
static void wait_a_frame(void) {
  struct timespec frame = {0, 16 * 1000 * 1000};
  nanosleep(&frame, NULL);
}
#endif

/* Paths in UTF-8: 3 bytes for each UTF-16 unit of the longest Windows path,
 * and room for a deep folder natively. */
#define PATH_SIZE 4096

/* Tells the player what failed and why, from the library's record of the
 * last failure. */
static int fail(const char* what) {
  topten_failure failure;
  static char message[3 * TOPTEN_FAILURE_PATH_SIZE + 1024]; /* the longest sentence */
  topten_last_failure(&failure);
  if (topten_failure_message(&failure, message, sizeof message) != TOPTEN_OK) {
    snprintf(message, sizeof message, "%s", topten_status_text(failure.status));
  }
  fprintf(stderr, "%s: %s\n", what, message);
  return 1;
}

/* Asks a yes-or-no question; Enter, or no answer at all, means yes. */
static int player_agrees(const char* question) {
  char answer[16];
  printf("%s [Y/n] ", question);
  fflush(stdout);
  if (!fgets(answer, sizeof answer, stdin)) {
    printf("\n");
    return 1;
  }
  return answer[0] != 'n' && answer[0] != 'N';
}

static void show_table(const topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  for (int i = 0; i < TOPTEN_RANKING_SLOTS; ++i) {
    char shown[3 * TOPTEN_NAME_SIZE]; /* always enough for a stored name */
    topten_name_to_utf8(entries[i].name, shown, sizeof shown);
    printf("%2d  %-24s %s\n", entries[i].place, shown, entries[i].score_text);
  }
}

/* The ranking as it stands; queries never wait: while another copy of the
 * game enters a result, they are asked again next frame. */
static topten_status read_table(const char* ranking, topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  topten_status status;
  while ((status = topten_read_utf8(ranking, 0, entries)) == TOPTEN_ERROR_BUSY) wait_a_frame();
  return status;
}

static int play(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: game SCORE NAME\n");
    return 2;
  }
  char* end = NULL;
  errno = 0;
  long parsed = strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) {
    fprintf(stderr, "usage: game SCORE NAME (SCORE a whole number)\n");
    return 2;
  }
  const int32_t score = (int32_t)parsed;

  static char ranking[PATH_SIZE], program[PATH_SIZE];
  if (topten_ranking_path_utf8("topten-sample", "ranking.txt", ranking, sizeof ranking) !=
      TOPTEN_OK) {
    return fail("No place for the ranking");
  }
  if (topten_path_beside_program_utf8(TOPTEN_PROGRAM, program, sizeof program) != TOPTEN_OK) {
    return fail("No path to " TOPTEN_PROGRAM);
  }
  printf("Ranking: %s\n", ranking);

  /* Would the score rank? Only then is the player asked for a name. */
  int place = 0;
  topten_status status;
  while ((status = topten_place_for_utf8(ranking, score, 0, &place)) == TOPTEN_ERROR_BUSY) {
    wait_a_frame();
  }
  if (status != TOPTEN_OK) return fail("The ranking cannot be read");
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  if (place == 0) {
    printf("%ld does not make the ten best.\n", (long)score);
    if (read_table(ranking, entries) != TOPTEN_OK) return fail("The ranking cannot be read");
    show_table(entries);
    return 0;
  }

  /* The name as the ranking will keep it: shown back when it differs. */
  char name[TOPTEN_NAME_MAX + 1];
  int changed = 0;
  if (topten_name_from_utf8(argv[2], name, sizeof name, &changed) != TOPTEN_OK) {
    return fail("That name cannot be entered");
  }
  if (changed) {
    char shown[3 * (TOPTEN_NAME_MAX + 1)];
    char question[sizeof shown + 64];
    topten_name_to_utf8(name, shown, sizeof shown);
    snprintf(question, sizeof question, "The ranking will show your name as \"%s\". Enter it?",
             shown);
    if (!player_agrees(question)) {
      printf("Not entered.\n");
      return 0;
    }
  }

  /* The entry runs beside the frame loop, which polls it once a frame. */
  topten_pending* pending = NULL;
  if (topten_enter_start_utf8(program, ranking, name, score, TOPTEN_DEFAULT_TIME_LIMIT_MS,
                              &pending) != TOPTEN_OK) {
    return fail("The result cannot be entered");
  }
  while ((status = topten_enter_poll(pending, &place)) == TOPTEN_PENDING) {
    wait_a_frame(); /* the game draws its frame here */
  }
  if (status != TOPTEN_OK) return fail("The result was not entered");
  if (place > 0) {
    printf("Place %d!\n", place);
  } else {
    /* Another copy of the game entered better results meanwhile. */
    printf("%ld no longer makes the ten best.\n", (long)score);
  }
  if (read_table(ranking, entries) != TOPTEN_OK) return fail("The ranking cannot be read");
  show_table(entries);
  return 0;
}

#ifdef _WIN32
/* Windows hands the command line over in UTF-16: every character the
 * player typed, whatever the system's code page. */
int wmain(int argc, wchar_t** wide) {
  char** argv = calloc((size_t)argc + 1, sizeof *argv);
  if (!argv) return 1;
  for (int i = 0; i < argc; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, NULL, 0, NULL, NULL);
    argv[i] = size > 0 ? malloc((size_t)size) : NULL;
    if (!argv[i] || !WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argv[i], size, NULL, NULL)) {
      return 1;
    }
  }
  SetConsoleOutputCP(CP_UTF8); /* the table's names, in a console */
  return play(argc, argv);
}
#else
int main(int argc, char** argv) { return play(argc, argv); }
#endif
