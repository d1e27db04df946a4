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
#include <stdint.h>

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
// Returns null when the path is null, the file cannot be opened, is not a
// regular file (a folder, a device, a FIFO, a socket, or a link to one: such
// a path is never opened, so reading it has no effect on a device), its size
// cannot be had or is 4,294,967,295 bytes or more, or no memory is left.
// Release the buffer with free(). When `missing` is not null, it is set to
// whether the result is null because no file exists at `path` (POSIX ENOENT;
// Windows ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND).
char* read_whole_file(const char* path, bool* missing = nullptr);

// How write_text_file may put the new text in place.
enum class WriteWay {
  // Replace the file; where that is refused, rewrite it in place. On
  // Windows a rename refused by another program's handle is retried first
  // (about 1.4 s).
  kReplace,
  // The same without the retries: the rewrite in place at the first refusal.
  // For a write whose file the program writes again at once, so that the
  // retries are spent once per entry.
  kReplaceAtOnce,
  // Never replace: rewrite in place (creating a missing file). For a file
  // that carries its own lock, which a replacement would leave behind on the
  // old file.
  kInPlace
};

// Replaces the contents of the file at `path` with `text` up to its NUL, and
// nothing else. Returns 1 when the whole text was written, 0 otherwise.
//
// The replacement: the text goes to a temporary file in the same folder,
// flushed to disk and then renamed over the target, so the target holds
// either its old bytes or the whole new text, whatever stops the process or
// the machine. The temporary file's name is fixed for each target name
// (".topten-<16 hex digits>.tmp" natively, "~tt<16 hex digits>.tmp" on
// Windows), and a file left at that name by a killed writer is removed
// first: callers hold the ranking's lock, so leftovers never pile up.
//
// The rewrite in place, where the folder refuses the temporary file or the
// rename (permissions; on Windows also another program holding the file
// open), or with WriteWay::kInPlace: the new text is written over the old
// one in one write, followed by a NUL where the old text runs on past it;
// then the file is cut to the new length and flushed. The file is never
// emptied first, so a process killed at any moment leaves the old text or
// the new one: until the cut, every reader of this code stops at that NUL.
// A text of one page (4096 bytes, which a ranking of ten lines fits) goes to
// the disk in one piece. Never after the disk refused a byte of the
// temporary file: then the result is 0, the target keeps its old bytes and
// no temporary file is left. On Windows, where the temporary file's full
// path would not fit within MAX_PATH, the file is rewritten in place too; a
// replaced file keeps its hidden, system and not-indexed attributes and is
// marked for backup.
//
// Only regular files are written: a path that is, or links to, a folder, a
// device, a FIFO or a socket (on Windows also a device name such as NUL or
// \\.\COM1) gives 0 and is not touched (errno EISDIR or EINVAL; Windows
// ERROR_DIRECTORY or ERROR_BAD_FILE_TYPE).
//
// An existing file the caller may not write (POSIX permissions; Windows
// read-only attribute, refused at once, without retries) is left alone
// (result 0, with errno EACCES or GetLastError() ERROR_ACCESS_DENIED), as a
// plain open for writing would refuse it, although the folder may allow the
// rename. Natively, a symbolic link is followed where the kernel would follow
// it with fs.protected_symlinks=1, up to 40 links: the link stays and its
// target gets the text. Any other link makes the result 0, nothing written.
int write_text_file(const char* path, const char* text, WriteWay way = WriteWay::kReplace);

// Whether an existing file at `path` is one write_text_file leaves alone
// because the caller may not write it (POSIX permissions for the effective
// user, root excepted; Windows read-only attribute), or because it is no
// regular file. False for a missing file, which the writer creates. Lets a
// run that writes two files refuse before it changes the first.
bool refuses_writing(const char* path);

// Where an entry cannot have its lock file, it locks the ranking itself
// (natively flock on the whole file; on Windows LockFileEx on the one byte
// at kRankingLockOffset, far past any end a ranking has, so that its text
// stays readable and writable by every handle). A replacement would leave
// that lock on the old file, so such a ranking is rewritten in place
// (WriteWay::kInPlace).
extern const uint64_t kRankingLockOffset;

// Whether the regular file at `path` is locked so by another open of it:
// the program, started by an entry that holds such a lock, then rewrites it
// in place. False for a missing file or one no lock is on.
bool ranking_is_locked(const char* path);

#endif  // TOPTEN_FILEIO_FILEIO_H_
