/* What the host library needs from the platform; one implementation per
 * platform (topten_host-posix.c, topten_host-win32.c). Internal to the
 * library. */
#ifndef TOPTEN_HOST_PLATFORM_H_
#define TOPTEN_HOST_PLATFORM_H_

#include <stddef.h>

#include "topten_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The longest path the platform's file API takes, NUL included. */
extern const size_t topten_path_limit;

typedef enum topten_read_result {
  TOPTEN_READ_OK,
  TOPTEN_READ_MISSING,
  TOPTEN_READ_FAILED
} topten_read_result;

/* Reads the whole file into a new NUL-terminated buffer (release with
 * free()); *size is its length. */
topten_read_result topten_read_file(const char* path, char** data, size_t* size);

/* Replaces the file's contents: a temporary file beside it, flushed, then
 * renamed over it. Returns 1 when the whole text is in place. */
int topten_replace_file(const char* path, const char* data, size_t size);

/* Deletes the file. Returns 1 when it is gone (or was never there). */
int topten_delete_file(const char* path);

/* Starts `program` with the command-line tail `keyword path` and waits for
 * it at most `time_limit_ms`, ending it when the limit passes. */
topten_status topten_run_program(const char* program, const char* keyword, const char* path,
                                 unsigned time_limit_ms);

#ifdef __cplusplus
}
#endif

#endif /* TOPTEN_HOST_PLATFORM_H_ */
