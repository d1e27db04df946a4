/* The game's side of topten: enters one result in the ranking of the ten
 * best by starting the topten program, and reads the ranking for display.
 *
 * A C header, usable from C, C++ and any language's foreign-function
 * interface. The implementation is C++17 and shares the program's own file
 * and format code; the files a game ships are listed in README ("Files to
 * ship"). All text is bytes, passed through unchanged: names in Shift-JIS
 * (code page 932) are written and read back byte for byte. Paths are in the
 * system's ANSI code page for the calls without a suffix, as for Windows' own
 * `A` calls, and in UTF-8 for the `_utf8` calls, which reach any folder
 * whatever the code page (see "Paths in UTF-8" below). Natively a path is
 * bytes, and both forms take the same bytes.
 *
 * The exchange file is the game's only copy of its ranking between runs. The
 * library and the program write it with one writer, by one of two paths, and
 * a process killed at any moment of either (the game, the program, or both)
 * leaves the ranking as it was or as it became, never cut or emptied:
 * - Replaced: the text goes to a temporary file beside it, flushed, then
 *   renamed over it. A full disk, a crash or a power cut leaves the old or
 *   the new ranking. The temporary file's name is fixed for each file, so a
 *   killed entry leaves at most one per file, which the next entry removes.
 * - Rewritten in place, where the folder refuses new files, where another
 *   handle holds the file (Windows, after about 1.4 s of retries by the
 *   program), or where the lock is on the ranking itself (below): the new
 *   text is written over the old in one write, followed by a NUL where the
 *   old text runs on, and only then is the file cut to the new length; the
 *   file is never emptied first, and every reader stops at that NUL. A kill
 *   leaves the old or the new ranking; a disk that refuses part of the new
 *   text gets the old text back. A power cut in the moment between the write
 *   and the flush is the one thing this path cannot promise against.
 * A symbolic link stays a link and its target gets the text; a read-only
 * file is never replaced; and only regular files are read or written: an
 * exchange or rank path that is, or links to, a folder, a device, a FIFO or
 * a socket (on Windows a device name such as NUL or \\.\COM1) is refused
 * (TOPTEN_ERROR_FILE with that path) and left untouched.
 *
 * Overlapping calls on one exchange file, from threads of one process or
 * from several processes, take turns: topten_enter holds an exclusive lock,
 * topten_read a shared one, on the lock file "<exchange path>.lock" beside
 * the exchange file. The lock file is created on first use and never
 * deleted; the system releases the lock when its holder ends, so a crashed
 * game never leaves the ranking locked. The lock lasts as long as the entry:
 * the program holds it until it ends, even where the game that started it
 * has died (natively the program inherits the lock's descriptor; on Windows
 * the lock file records the running program's id and start time, and the
 * next entry waits for that program within its own time limit, else
 * TOPTEN_ERROR_BUSY). Where the lock file can be neither opened nor made (a
 * folder that refuses new files, a name too long for the system), the lock
 * is taken on the ranking itself (natively flock on it; on Windows
 * LockFileEx on a byte far past its end), and the ranking is then rewritten
 * in place, never replaced. Where neither can be had, an entry fails
 * (TOPTEN_ERROR_FILE, subject TOPTEN_SUBJECT_LOCK_FILE, with the lock file's
 * system error) and never runs unlocked; a read, which changes nothing, goes
 * on. */
#ifndef TOPTEN_HOST_H_
#define TOPTEN_HOST_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every function uses the Win32 calling convention (__stdcall) on 32-bit
 * Windows, as other languages' declarations of a DLL assume, whether the
 * library is linked statically or used as topten_host.dll. TOPTEN_API marks
 * what the DLL (natively, the shared library libtopten_host.so) exports. */
#if defined(_WIN32) && !defined(_WIN64)
#define TOPTEN_CALL __stdcall
#else
#define TOPTEN_CALL
#endif
#if defined(_WIN32) && defined(TOPTEN_BUILDING_DLL)
#define TOPTEN_API __declspec(dllexport)
#elif defined(_WIN32) && defined(TOPTEN_USING_DLL)
#define TOPTEN_API __declspec(dllimport)
#elif defined(TOPTEN_BUILDING_DLL) && defined(__GNUC__)
#define TOPTEN_API __attribute__((visibility("default")))
#else
#define TOPTEN_API
#endif

/* The release this header belongs to; topten_version() gives the
 * library's own, "1.2.0", which a game may compare with it. */
#define TOPTEN_VERSION_MAJOR 1
#define TOPTEN_VERSION_MINOR 2
#define TOPTEN_VERSION_PATCH 0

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
/* What topten_last_failure keeps of a path. */
#define TOPTEN_FAILURE_PATH_SIZE 4096
/* How long topten_enter waits for the lock and the program together, and
 * topten_read and topten_place_for for the lock, in milliseconds. A game
 * loop uses the _timed forms with a limit of its own choosing (0 for a
 * query that never waits). */
#define TOPTEN_DEFAULT_TIME_LIMIT_MS 10000u
/* The smallest limit worth giving an entry: it covers the slowest path an
 * entry takes, with a margin of about twice. An entry starts a program:
 * measured, one takes 7.5 to 81 ms natively and 57 to 973 ms under Wine.
 * The slowest path is a ranking another handle holds open without sharing
 * deletion (Windows: the game itself, a virus scanner, a sync tool): the
 * program retries its replacement for about 1.4 s, then rewrites the file
 * in place, and the library, which writes the same file just before, does
 * not retry, so the retries are spent once; measured, such an entry takes
 * 1.40 to 1.42 s under 64-bit Wine. Natively nothing is retried. A loaded
 * machine or a virus scanner that checks topten.exe at its start adds
 * more. Below this an entry may be ended before it finishes, losing nothing
 * but the result. A limit of 0 is refused (TOPTEN_ERROR_ARGUMENT): no
 * entry finishes in no time. */
#define TOPTEN_SMALLEST_ENTRY_LIMIT_MS 5000u

/* Every outcome of a call, with exactly what it promises about the files.
 * The values are fixed: other languages' declarations rely on them.
 * "Unchanged" means the ranking the next topten_read or topten_enter sees is
 * the one before the call: a request this call wrote above it and that was
 * not carried out is dropped by them, known by the record the entry keeps
 * in the rank file meanwhile (see topten_read). */
typedef enum topten_status {
  /* The call did what it was asked. topten_enter: the result went through
   * the ranking; *place holds the place won (1 to 10), or 0 when it did not
   * enter it (the ranking is then the same ten lines). topten_read: the
   * entries hold the ranking. Other calls: their output is set. */
  TOPTEN_OK = 0,
  /* A null pointer; an empty path or one too long (the exchange path with
   * ".sys" must fit the platform's longest path, counted as the system
   * counts it: 255 UTF-16 units for the exchange path on Windows, 4091
   * bytes natively, as the program takes); on Windows an exchange path
   * given to a _utf8 call that is not valid UTF-8; an entry's time limit
   * of 0; an output too small; a name refused by
   * topten_ranking_path_utf8. Nothing was written. */
  TOPTEN_ERROR_ARGUMENT = 1,
  /* The name is empty, longer than TOPTEN_NAME_MAX bytes, or holds CR, LF or
   * "-". A name is cut at its first hyphen when the ranking is read back, so
   * a hyphen would turn the rest of the name into its score. Nothing was
   * written. */
  TOPTEN_ERROR_NAME = 2,
  /* The exchange file could not be read or written, its folder is missing,
   * the rank file may not be written or could not be emptied, either is no
   * regular file, or neither the lock file nor the ranking could be locked
   * (subject TOPTEN_SUBJECT_LOCK_FILE), before the program was started; or
   * a folder could not be made
   * (topten_ranking_path_utf8), or no memory was left. The ranking is
   * unchanged. */
  TOPTEN_ERROR_FILE = 3,
  /* The program could not be started (not found, not executable). The
   * ranking is unchanged. */
  TOPTEN_ERROR_NOT_STARTED = 4,
  /* The program did not finish within the time limit and was ended before
   * it changed the exchange file. The ranking is unchanged. */
  TOPTEN_ERROR_TIME_LIMIT = 5,
  /* The program ended without changing the exchange file (a keyword that
   * does not match, a file it could not write). The ranking is unchanged. */
  TOPTEN_ERROR_NOT_ENTERED = 6,
  /* Another call held the lock for the whole time limit. Nothing was
   * written; the ranking is unchanged. */
  TOPTEN_ERROR_BUSY = 7,
  /* The program ended, or was ended at the time limit, after it had changed
   * the exchange file, but the file holds neither this call's request nor
   * the ranking the program makes of it (it was ended while rewriting the
   * file in place, or a writer outside the lock changed it), or it could not
   * be read back. The result may be in the ranking; the place is not known.
   * Do not enter the result again. */
  TOPTEN_ENTERED_PLACE_UNKNOWN = 8,
  /* topten_enter_poll: the entry is still running; poll again. */
  TOPTEN_PENDING = 9
} topten_status;

/* A short English description of a status, for logs. */
TOPTEN_API const char* TOPTEN_CALL topten_status_text(topten_status status);

/* Enters `name` with `score` in the ranking kept in `exchange_path`, by
 * running `program` (the path of topten.exe), and sets *place to the place
 * won: 1 to 10, or 0 when the result did not enter the ranking. *place is
 * set only with TOPTEN_OK. Waits at most TOPTEN_DEFAULT_TIME_LIMIT_MS for
 * the lock and the program together; a program past the limit is ended. */
TOPTEN_API topten_status TOPTEN_CALL topten_enter(const char* program, const char* exchange_path,
                                                  const char* name, int32_t score, int* place);

/* topten_enter with a time limit in milliseconds of the caller's choosing,
 * at least TOPTEN_SMALLEST_ENTRY_LIMIT_MS is advised; 0 is refused
 * (TOPTEN_ERROR_ARGUMENT with subject TOPTEN_SUBJECT_TIME_LIMIT, nothing
 * written, no program started). */
TOPTEN_API topten_status TOPTEN_CALL topten_enter_timed(const char* program,
                                                        const char* exchange_path, const char* name,
                                                        int32_t score, unsigned time_limit_ms,
                                                        int* place);

/* One line of the ranking, as topten_read gives it. */
typedef struct topten_entry {
  int place;                               /* 1 to 10 */
  char name[TOPTEN_NAME_SIZE];             /* empty for an empty slot */
  char score_text[TOPTEN_SCORE_TEXT_SIZE]; /* as written, e.g. "0100" */
  int32_t score;                           /* its value, as the program compares it */
} topten_entry;

/* Reads the current ranking from `exchange_path` into ten entries, places 1
 * to 10, exactly as the program reads the ranking below a request: the lines
 * are found by their separator (the ideographic space 0x81 0x40), their place
 * labels are ignored, and a ranking may have any number of lines, of which
 * the first ten that can be read count. The text is never judged by how it
 * looks: only a request this library wrote and whose program did not carry
 * it out (a crash, a program ended at its time limit or one that entered
 * nothing) is read past its name and score lines, known by the record the
 * entry put in the rank file before it wrote the request ("topten request",
 * then the request's header length, length and digest), which the
 * program's place replaces. Another launcher's request, without a record,
 * is read as the program would read it. topten_place_for and every entry
 * read the ranking alike. A missing file in a folder that exists gives ten
 * empty entries (a first run); lines that cannot be read give empty entries
 * from there on. Returns TOPTEN_OK,
 * TOPTEN_ERROR_ARGUMENT, TOPTEN_ERROR_FILE (the file exists but cannot be
 * read, or its folder does not exist: system error ENOENT, or
 * ERROR_PATH_NOT_FOUND (3) on Windows) or TOPTEN_ERROR_BUSY (an entry held the lock
 * for TOPTEN_DEFAULT_TIME_LIMIT_MS); the entries are filled only with
 * TOPTEN_OK. */
TOPTEN_API topten_status TOPTEN_CALL topten_read(const char* exchange_path,
                                                 topten_entry entries[TOPTEN_RANKING_SLOTS]);

/* topten_read, waiting at most `time_limit_ms` for an entry to release the
 * lock. A limit of 0 never waits: while an entry holds the lock the call
 * returns TOPTEN_ERROR_BUSY at once, and a game loop asks again next frame. */
TOPTEN_API topten_status TOPTEN_CALL topten_read_timed(const char* exchange_path,
                                                       unsigned time_limit_ms,
                                                       topten_entry entries[TOPTEN_RANKING_SLOTS]);

/* An entry that does not block the game: topten_enter_start begins it (the
 * same lock, program and statuses as topten_enter_timed) and sets *pending;
 * call topten_enter_poll once a frame until it returns anything but
 * TOPTEN_PENDING. That final status and *place mean what topten_enter's
 * would; the entry is then finished and `pending` released: never pass it
 * again. Every started
 * entry must be polled to its end or abandoned (topten_enter_cancel).
 * topten_enter_start returns TOPTEN_OK
 * when the entry is under way, or an error (TOPTEN_ERROR_ARGUMENT,
 * TOPTEN_ERROR_NAME, TOPTEN_ERROR_FILE when no thread or memory can be had)
 * with nothing started. */
typedef struct topten_pending topten_pending;
TOPTEN_API topten_status TOPTEN_CALL topten_enter_start(const char* program,
                                                        const char* exchange_path, const char* name,
                                                        int32_t score, unsigned time_limit_ms,
                                                        topten_pending** pending);
TOPTEN_API topten_status TOPTEN_CALL topten_enter_poll(topten_pending* pending, int* place);

/* Abandons a pending entry, for a game that quits or no longer waits: the
 * entry finishes in the background exactly as it would have (the lock held
 * to its end, the program waited for within its limit, the ranking left
 * holding its old lines or its new ones, never a part), and its memory is
 * released then. Its outcome is not told. `pending` must not be passed
 * again; null is ignored. A process that ends meanwhile ends the wait, not
 * the program: the program finishes the entry under its own lock. */
TOPTEN_API void TOPTEN_CALL topten_enter_cancel(topten_pending* pending);

/* Whether an entry can succeed now, for a game to ask at its start or
 * before it asks the player for a name: the program runnable, the exchange
 * file's folder there, and the ranking, the rank file and the lock file
 * writable or creatable. Changes no file and starts no program. Returns the
 * status, and leaves the failure record, that topten_enter would for the
 * same cause: TOPTEN_OK, TOPTEN_ERROR_ARGUMENT, TOPTEN_ERROR_FILE or
 * TOPTEN_ERROR_NOT_STARTED. A missing exchange file in a folder that refuses
 * new files leaves subject TOPTEN_SUBJECT_FOLDER with that folder's path and
 * its closing separator. Paths in the ANSI code page; topten_check_utf8
 * takes them in UTF-8. Another entry holding the lock is not a failure. */
TOPTEN_API topten_status TOPTEN_CALL topten_check(const char* program, const char* exchange_path);
TOPTEN_API topten_status TOPTEN_CALL topten_check_utf8(const char* program,
                                                      const char* exchange_path);

/* The place `score` would win in the ranking now (1 to 10, or 0), without
 * entering it: ask before asking the player for a name. Statuses as for
 * topten_read. */
TOPTEN_API topten_status TOPTEN_CALL topten_place_for(const char* exchange_path, int32_t score,
                                                      int* place);

/* topten_place_for with a time limit, as topten_read_timed: 0 never waits. */
TOPTEN_API topten_status TOPTEN_CALL topten_place_for_timed(const char* exchange_path,
                                                            int32_t score, unsigned time_limit_ms,
                                                            int* place);

/* Turns any name into one topten_enter takes: each "-" becomes the
 * full-width hyphen of Shift-JIS (0x81 0x7C), CR and LF become spaces, and
 * the name is cut to TOPTEN_NAME_MAX bytes without splitting a two-byte
 * character. `out` takes `out_size` bytes (TOPTEN_NAME_MAX + 1 always
 * suffice). Returns TOPTEN_OK, TOPTEN_ERROR_ARGUMENT (null pointer, or
 * `out` too small for the result) or TOPTEN_ERROR_NAME (nothing is left of
 * the name). */
TOPTEN_API topten_status TOPTEN_CALL topten_clean_name(const char* name, char* out,
                                                       size_t out_size);

/* Makes a name topten_enter takes from the UTF-8 text `utf8`, as the player
 * typed it: white space before and after the name (spaces, tabs, CR, LF and
 * the ideographic space U+3000) dropped; controls (C0, DEL, C1) and
 * invisible format characters (zero-width characters, joiners, variation
 * selectors, a BOM, line and paragraph separators) dropped; other white
 * space (U+00A0, U+2003, a tab inside the name) as a space; each character
 * in Shift-JIS, one that Shift-JIS lacks as its closest look-alike (every
 * Latin letter with diacritics as its base letter, "é" as "e", "ễ" as "e",
 * "ß" as "ss") or else "?", then
 * topten_clean_name's rules; a cut leaves no white space at the end either.
 * Every platform makes the same name of the same text. Sets *changed (unless
 * `changed` is null) to 1 when the name shown back (topten_name_to_utf8)
 * differs from `utf8` in any way, white space or an invisible character
 * dropped, a letter folded or the name cut included, so the game can ask
 * again; else 0 ("Jean-Luc"
 * comes back as typed: its hyphen is stored full-width and shown as "-";
 * a typed full-width U+FF0D comes back as "-", changed). `out` takes `out_size`
 * bytes (TOPTEN_NAME_MAX + 1 always suffice). Returns TOPTEN_OK,
 * TOPTEN_ERROR_ARGUMENT (null pointer, or `out` too small) or
 * TOPTEN_ERROR_NAME (`utf8` is not UTF-8, or nothing is left of the name);
 * `out` and *changed are set only with TOPTEN_OK. */
TOPTEN_API topten_status TOPTEN_CALL topten_name_from_utf8(const char* utf8, char* out,
                                                           size_t out_size, int* changed);

/* A Shift-JIS name (from topten_read) as UTF-8, for display. The full-width
 * hyphen 0x81 0x7C, which every "-" of an entered name becomes, shows as the
 * ASCII "-", so a Latin name shows as typed in any font. Bytes that are no
 * character of Shift-JIS (code page 932) each show as U+FFFD; that is never
 * an error. `out` takes `out_size` bytes (three per byte of `sjis`,
 * and one, always suffice). Returns TOPTEN_OK, or TOPTEN_ERROR_ARGUMENT (null
 * pointer, or `out` too small; `out` is then left alone). */
TOPTEN_API topten_status TOPTEN_CALL topten_name_to_utf8(const char* sjis, char* out,
                                                         size_t out_size);

/* The path of `file_name` in the folder of the running program (the game's
 * executable), e.g. to find topten.exe beside it, in the ANSI code page.
 * Returns TOPTEN_OK, or TOPTEN_ERROR_ARGUMENT when a pointer is null, the
 * path does not fit in `out_size` bytes, or the folder's ANSI form would
 * lose or change a character and so name another folder (a game installed
 * under a name the code page lacks): the last failure then has subject
 * TOPTEN_SUBJECT_PROGRAM, the system error ERROR_NO_UNICODE_TRANSLATION
 * (1113) and the folder's path in UTF-8, the one form that spells it;
 * topten_path_beside_program_utf8 gives such a path. */
TOPTEN_API topten_status TOPTEN_CALL topten_path_beside_program(const char* file_name, char* out,
                                                                size_t out_size);

/* Paths in UTF-8. One form of each call that takes or gives a path, with
 * paths in UTF-8 and a time limit in milliseconds; otherwise as the call
 * without the suffix. On Windows the library turns the paths into UTF-16
 * for the system's wide calls and starts the program with CreateProcessW,
 * so any folder is in reach whatever the system's code page; a path that is
 * not valid UTF-8 names no file (TOPTEN_ERROR_ARGUMENT for the exchange
 * path, TOPTEN_ERROR_NOT_STARTED for the program). The longest path is
 * counted as the system counts it, in UTF-16 units on Windows.
 *
 * topten_enter_utf8 and topten_enter_start_utf8: the limit holds for the
 * lock and the program together, as for topten_enter_timed and
 * topten_enter_start. topten_read_utf8 and topten_place_for_utf8: the limit
 * is the wait for the lock; 0 means "do not wait", TOPTEN_ERROR_BUSY at once
 * while an entry holds the lock, for a game that asks once a frame. */
TOPTEN_API topten_status TOPTEN_CALL topten_enter_utf8(const char* program,
                                                       const char* exchange_path, const char* name,
                                                       int32_t score, unsigned time_limit_ms,
                                                       int* place);
TOPTEN_API topten_status TOPTEN_CALL topten_enter_start_utf8(const char* program,
                                                             const char* exchange_path,
                                                             const char* name, int32_t score,
                                                             unsigned time_limit_ms,
                                                             topten_pending** pending);
TOPTEN_API topten_status TOPTEN_CALL topten_read_utf8(const char* exchange_path,
                                                      unsigned time_limit_ms,
                                                      topten_entry entries[TOPTEN_RANKING_SLOTS]);
TOPTEN_API topten_status TOPTEN_CALL topten_place_for_utf8(const char* exchange_path, int32_t score,
                                                           unsigned time_limit_ms, int* place);
/* topten_path_beside_program in UTF-8: any folder. */
TOPTEN_API topten_status TOPTEN_CALL topten_path_beside_program_utf8(const char* file_name,
                                                                     char* out, size_t out_size);

/* The path of the ranking file `file_name` in the folder `game_folder` of
 * the player's own data folder, in UTF-8, for the _utf8 calls; the folders
 * that are missing are made. On Windows %LOCALAPPDATA%\<game_folder>\
 * <file_name> (the known folder FOLDERID_LocalAppData); natively
 * $XDG_DATA_HOME/<game_folder>/<file_name>, or $HOME/.local/share/... where
 * XDG_DATA_HOME is unset, empty or not absolute; new folders are made for
 * their owner alone (mode 0700). No library needs to be added to a game's
 * link for it.
 *
 * Each of `game_folder` and `file_name` must be one plain name, the same
 * on every platform: not empty, valid UTF-8, without "/", "\", ":" (so
 * never absolute), control characters (U+0000 to U+001F, U+007F and the C1
 * controls U+0080 to U+009F) or any of <>"|?*, not ending in "." or " " (so
 * never "." or ".."), none of Windows' device names (CON, PRN, AUX, NUL,
 * CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, COM or LPT with a
 * superscript 1, 2 or 3, in any case, with any extension), and short enough
 * for the system's longest name (255 bytes natively, 255 UTF-16 units on
 * Windows): `game_folder` itself, and `file_name` with ".lock", so that its
 * lock and rank files fit too. Returns TOPTEN_OK;
 * TOPTEN_ERROR_ARGUMENT for a null pointer, a name refused (subject
 * TOPTEN_SUBJECT_NAME, with that name as the path), or a path that does not
 * fit in `out_size` bytes or is longer than an exchange path may be (subject
 * TOPTEN_SUBJECT_EXCHANGE_FILE with the path), nothing made; or
 * TOPTEN_ERROR_FILE when the data folder is unknown or a folder cannot be
 * made: the last failure then has the system's error and subject
 * TOPTEN_SUBJECT_FOLDER, with the folder that could not be made, or an
 * empty path where no data folder is known. `out` is set only with
 * TOPTEN_OK. */
TOPTEN_API topten_status TOPTEN_CALL topten_ranking_path_utf8(const char* game_folder,
                                                              const char* file_name, char* out,
                                                              size_t out_size);

/* The library's version, "1.2.0": major, minor and patch as the
 * TOPTEN_VERSION_ macros of its own header. */
TOPTEN_API const char* TOPTEN_CALL topten_version(void);

/* Which file or step a failure concerns. */
typedef enum topten_failure_subject {
  TOPTEN_SUBJECT_NONE = 0,
  TOPTEN_SUBJECT_EXCHANGE_FILE = 1,
  TOPTEN_SUBJECT_RANK_FILE = 2,
  TOPTEN_SUBJECT_LOCK_FILE = 3,
  TOPTEN_SUBJECT_PROGRAM = 4,
  /* The name given to an entry or to a name call. */
  TOPTEN_SUBJECT_NAME = 5,
  /* A folder: the player's data folder (the path empty where none is
   * known), one that could not be made (its path), or one that refuses new
   * files (its path with the closing separator). */
  TOPTEN_SUBJECT_FOLDER = 6,
  /* The time limit given to an entry (a limit of 0). */
  TOPTEN_SUBJECT_TIME_LIMIT = 7
} topten_failure_subject;

/* The last failure of a call on this thread (a poll that finished counts
 * as the call): its status, the system's error code (errno, or
 * GetLastError() on Windows; 0 when no system call failed) and the file or
 * program concerned, with its path as the call was given it (in the ANSI
 * code page or UTF-8, as the call took it; with ".sys" or ".lock" for the
 * rank and lock files). The error code is a uint32_t, not an unsigned long
 * (4 bytes on Windows, 8 on 64-bit Linux and macOS), so that the record has
 * one layout on every platform and other languages declare it alike: 4-byte
 * status, error and subject, then the path. */
typedef struct topten_failure {
  topten_status status;
  uint32_t system_error;
  topten_failure_subject subject;
  char path[TOPTEN_FAILURE_PATH_SIZE];
} topten_failure;

/* Copies the calling thread's last failure into *failure. Every call that
 * returns a status records it: TOPTEN_OK clears the record, any other status
 * leaves a record of that status with its subject and path, so no call
 * returns a failure while the record tells another or none. The exceptions:
 * a poll that finds the entry still running (TOPTEN_PENDING) leaves the
 * record as it was, and topten_last_failure, topten_failure_message and
 * topten_failure_detail, which tell a record, leave it as it is whatever
 * they return (their own TOPTEN_ERROR_ARGUMENT included), so that a record
 * can be told in both sentences. The name calls record their failures with
 * subject TOPTEN_SUBJECT_NAME and no path. */
TOPTEN_API void TOPTEN_CALL topten_last_failure(topten_failure* failure);

/* topten_enter_poll that also copies the entry's own failure record into
 * *failure (unless `failure` is null) once it returns anything but
 * TOPTEN_PENDING: the record belongs to the entry, so it is the same
 * whichever thread started, polls or asks. The calling thread's last
 * failure is set to it too. */
TOPTEN_API topten_status TOPTEN_CALL topten_enter_poll_failure(topten_pending* pending, int* place,
                                                              topten_failure* failure);

/* The player's sentence in UTF-8 telling `failure`: what could not be done,
 * in words a player knows, with the file or folder concerned ("The high
 * scores could not be saved: the folder "..." may not be changed."), and no
 * call names, subjects or error numbers. Paths show in UTF-8 where the
 * record holds them in the ANSI code page. A record with status TOPTEN_OK
 * gives "No failure.". The text is
 * cut at a whole UTF-8 character to fit `out_size` bytes, NUL included:
 * 3 * TOPTEN_FAILURE_PATH_SIZE + 1024 bytes always hold all of it. A record
 * this thread's last call left is read exactly; for any other, a path that
 * is not valid UTF-8 is taken to be in the ANSI code page. Touches no file
 * and leaves the last failure as it is. Returns TOPTEN_OK, or
 * TOPTEN_ERROR_ARGUMENT (a null pointer, or `out_size` 0; `out` is then
 * left alone). */
TOPTEN_API topten_status TOPTEN_CALL topten_failure_message(const topten_failure* failure,
                                                            char* out, size_t out_size);

/* The developer's sentence for `failure`, for a log: the file or step by
 * its role (exchange file, rank file, lock file, program, name, folder, time
 * limit) and path, the system's own text for its error with the error's
 * number, and for the common causes the remedy in the platform's words
 * (REFERENCE's table "When a call fails"), naming the call to use. A status or
 * subject this library does not know is told as unknown, with its number.
 * Calls and constants are named as in C, each a whole word beginning
 * "topten_" or "TOPTEN_" (or "the _utf8 calls"), so that a binding can give
 * its own names in their place. Buffer rules and results as for
 * topten_failure_message. */
TOPTEN_API topten_status TOPTEN_CALL topten_failure_detail(const topten_failure* failure,
                                                           char* out, size_t out_size);

#ifdef __cplusplus
}
#endif

#endif /* TOPTEN_HOST_H_ */
