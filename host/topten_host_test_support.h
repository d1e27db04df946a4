// What the host library's test files share.
#ifndef TOPTEN_HOST_TOPTEN_HOST_TEST_SUPPORT_H_
#define TOPTEN_HOST_TOPTEN_HOST_TEST_SUPPORT_H_

#include <stdint.h>

#include <string>
#include <vector>

// The time limit of the tests' entries that are not about the limit: enough
// for a program started under emulated 32-bit Wine on a busy 2-core machine,
// so that no outcome turns on the machine's speed.
constexpr unsigned kPatientLimitMs = 60000;

// The real topten, built beside the tests.
std::string topten_program();

// How many callers at once the overlap tests start, per platform: as many as
// the platform starts processes fast enough for all to finish within the
// default time limit, one after another.
std::vector<int> overlapping_callers();

// Whether each call of a game loop is timed against a millisecond: natively,
// where the promise is made, but not under Wine, which adds its own server's
// round trips (in an emulated machine above all).
bool game_loop_calls_are_timed();

// How many random rankings the reading test tries: fewer where each start
// of the program costs what it costs under Wine.
int reading_examples();

// The system's error for a path whose folder does not exist: ENOENT
// natively, ERROR_PATH_NOT_FOUND on Windows.
uint32_t path_not_found_error();

// Checks the system's text for `error`, `whole` (in a language of
// three-byte characters), cut by system_error_text to every room: each cut
// is the longest start of whole characters that fits with its NUL.
void expect_system_text_cut_between_characters(uint32_t error, const std::string& whole);

#endif  // TOPTEN_HOST_TOPTEN_HOST_TEST_SUPPORT_H_
