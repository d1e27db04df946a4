// Whole-file access for the run: read a file into one new NUL-terminated
// buffer, and replace a file's contents with a text. Contents are bytes,
// passed through unchanged. Paths are bytes natively; on Windows they are
// UTF-8, turned into UTF-16 for the system's wide calls, so a path can name
// any folder whatever the system's ANSI code page. Each platform has its own
// implementation file (fileio-posix.cpp, fileio-win32.cpp); the build picks
// one.
#ifndef TOPTEN_FILEIO_FILEIO_H_
#define TOPTEN_FILEIO_FILEIO_H_

#include <stddef.h>

// The longest path, with its NUL, that the platform's file API takes, in the
// units of path_units (PATH_MAX bytes on POSIX, MAX_PATH UTF-16 units on
// Windows).
extern const size_t kPathLimit;

// The length of `path` in the units the platform counts against kPathLimit:
// bytes natively, UTF-16 units on Windows. SIZE_MAX for a path that names no
// file at all (on Windows, one that is not valid UTF-8).
size_t path_units(const char* path);

// Reads the whole file at `path` into a new buffer of its size plus one,
// zero-filled beyond what was read, so the contents are always NUL-terminated.
// Returns null when the path is null, the file cannot be opened or is a
// folder, its size cannot be had or is 4,294,967,295 bytes or more, or no
// memory is left.
// Release the buffer with free(). When `missing` is not null, it is set to
// whether the result is null because no file exists at `path` (POSIX ENOENT;
// Windows ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND).
char* read_whole_file(const char* path, bool* missing = nullptr);

// Replaces the contents of the file at `path` with `text` up to its NUL, and
// nothing else. The text goes to a new temporary file in the same folder,
// which is flushed to disk and then renamed over the target, so the target
// holds either its old bytes or the whole new text, never a mix. Returns 1
// when the whole text was written, 0 otherwise.
//
// Where the folder refuses the temporary file or the rename (permissions; on
// Windows also another program holding the file open, after about 1.4 s of
// retries), the file is rewritten in place instead: truncated, written and
// flushed. Never after the disk refused a byte of the temporary file: then
// the result is 0, the target keeps its old bytes and no temporary file is
// left. On Windows, where the temporary file's full path would not fit within
// MAX_PATH, the file is rewritten in place too; a replaced file keeps its
// hidden, system and not-indexed attributes and is marked for backup.
//
// An existing file the caller may not write (POSIX permissions; Windows
// read-only attribute, refused at once, without retries) is left alone
// (result 0, with errno EACCES or GetLastError() ERROR_ACCESS_DENIED), as a
// plain open for writing would refuse it, although the folder may allow the
// rename. Natively, a symbolic link is followed where the kernel would follow
// it with fs.protected_symlinks=1, up to 40 links: the link stays and its
// target gets the text. Any other link makes the result 0, nothing written.
int write_text_file(const char* path, const char* text);

// Whether an existing file at `path` is one write_text_file leaves alone
// because the caller may not write it (POSIX permissions for the effective
// user, root excepted; Windows read-only attribute). False for a missing
// file, which the writer creates. Lets a run that writes two files refuse
// before it changes the first.
bool refuses_writing(const char* path);

#endif  // TOPTEN_FILEIO_FILEIO_H_
