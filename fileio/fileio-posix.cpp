// POSIX file access: plain open/read for reading, and a crash-safe
// replacement (temporary file, fsync, rename) for writing, with the rewrite
// in place, which never empties the file, where the folder refuses the
// replacement.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio.h"

const size_t kPathLimit = PATH_MAX;

size_t path_units(const char* path) { return strlen(path); }

namespace {

// Whether `info` is of a regular file; else errno says why not: a folder
// holds no text (EISDIR), and a device, FIFO or socket is no file to read or
// write (EINVAL).
bool is_regular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return true;
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

}  // namespace

char* read_whole_file(const char* path, bool* missing) {
  if (missing) *missing = false;
  if (!path) return nullptr;
  // Opening a device or a FIFO can act on it (or wait for a writer): such a
  // path is looked at first and never opened.
  struct stat info;
  if (stat(path, &info) != 0) {
    if (missing) *missing = errno == ENOENT;
    return nullptr;
  }
  if (!is_regular(info)) return nullptr;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return nullptr;
  }
  // What was opened may have been put there since it was looked at.
  if (fstat(fd, &info) != 0 || !is_regular(info) || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) >= UINT64_C(0xFFFFFFFF)) {
    int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  size_t size = static_cast<size_t>(info.st_size);
  char* buffer = static_cast<char*>(calloc(size + 1, 1));
  if (!buffer) {
    close(fd);
    return nullptr;
  }
  // What cannot be read stays zero, as the buffer's contents then end there.
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return buffer;
}

namespace {

bool write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

// Whether `errno`, after an access check for writing, says the caller may
// not write the file (rather than that it is missing).
bool is_write_refusal(int error) { return error == EACCES || error == EROFS || error == EPERM; }

// The folder refuses what was asked (a new entry, a rename), while the file
// itself may still be writable in place.
bool is_refusal(int error) { return error == EACCES || error == EPERM || error == EBUSY; }

// As many links as the kernel follows in one path (its MAXSYMLINKS).
const int kMostLinks = 40;

// Whether the kernel, with fs.protected_symlinks=1, would follow the link
// at `link` (its lstat in `info`): not a link in a sticky, world-writable
// folder owned by neither the caller nor that folder's owner. There such a
// link may have been planted by another user to redirect the write.
bool may_follow(const char* link, const struct stat& info) {
  if (info.st_uid == geteuid()) return true;
  char folder[PATH_MAX];
  const char* slash = strrchr(link, '/');
  if (!slash) {
    strcpy(folder, ".");
  } else {
    size_t length = slash == link ? 1 : static_cast<size_t>(slash - link);
    memcpy(folder, link, length);
    folder[length] = '\0';
  }
  struct stat folder_info;
  if (stat(folder, &folder_info) != 0) return false;
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((folder_info.st_mode & shared) != shared) return true;
  return info.st_uid == folder_info.st_uid;
}

// Follows `path` through symbolic links to the file they name, so that a link
// stays a link and its target gets the new text. A relative link is taken
// from the folder of the link. A missing final target ends the walk (it will
// be created). Fails on a link the kernel would not follow, on more than
// kMostLinks links, or on a path longer than PATH_MAX.
bool resolve_links(const char* path, char* resolved) {
  size_t length = strlen(path);
  if (length >= PATH_MAX) return false;
  memcpy(resolved, path, length + 1);
  for (int followed = 0;; ++followed) {
    struct stat info;
    if (lstat(resolved, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    if (followed == kMostLinks || !may_follow(resolved, info)) return false;
    char link[PATH_MAX];
    ssize_t link_length = readlink(resolved, link, sizeof link);
    if (link_length <= 0 || static_cast<size_t>(link_length) >= sizeof link) return false;
    size_t keep = 0;
    if (link[0] != '/') {
      const char* slash = strrchr(resolved, '/');
      keep = slash ? static_cast<size_t>(slash - resolved) + 1 : 0;
    }
    if (keep + static_cast<size_t>(link_length) >= PATH_MAX) return false;
    memcpy(resolved + keep, link, static_cast<size_t>(link_length));
    resolved[keep + static_cast<size_t>(link_length)] = '\0';
  }
}

// The temporary file's name for the target `base`: fixed for each target
// (FNV-1a of its name), so a writer killed before its rename leaves at most
// one file per target, which the next writer, under the same lock, removes.
void temporary_name(const char* base, char* name, size_t name_size) {
  uint64_t hash = UINT64_C(0xcbf29ce484222325);
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(base); *c; ++c) {
    hash = (hash ^ *c) * UINT64_C(0x100000001b3);
  }
  snprintf(name, name_size, ".topten-%016llx.tmp", static_cast<unsigned long long>(hash));
}

// Creates a new, empty temporary file for `base` in the folder `dir` and
// puts its name into `name`. What a killed writer left at that name goes
// first; the new file never follows or reuses an existing entry.
int create_temporary(int dir, const char* base, char* name, size_t name_size) {
  temporary_name(base, name, name_size);
  unlinkat(dir, name, 0);  // nothing there, or a leftover: either way it is gone
  return openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

enum class Replace { kDone, kFailed, kRefused };

// Writes the temporary file and renames it over `base` in `dir`. kRefused
// when the folder refused the temporary file or the rename, before any byte
// of the text was refused.
Replace replace_in_folder(int dir, const char* base, const char* text) {
  // A replaced file keeps its permission bits and, where allowed, its owner.
  struct stat old_info = {};
  bool replacing = fstatat(dir, base, &old_info, 0) == 0 && S_ISREG(old_info.st_mode);

  char temporary[64];
  int fd = create_temporary(dir, base, temporary, sizeof temporary);
  if (fd < 0) return is_refusal(errno) ? Replace::kRefused : Replace::kFailed;
  if (replacing) {
    if (fchown(fd, old_info.st_uid, old_info.st_gid) != 0) {
      // Not permitted for other users' files; the new file is then ours.
    }
    fchmod(fd, old_info.st_mode & 07777);
  }
  bool written = write_all(fd, text, strlen(text)) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written) {
    unlinkat(dir, temporary, 0);
    return Replace::kFailed;
  }
  if (renameat(dir, temporary, dir, base) == 0) {
    fsync(dir);  // makes the rename itself durable; the data already is
    return Replace::kDone;
  }
  int error = errno;
  unlinkat(dir, temporary, 0);
  errno = error;  // the rename's reason, for the fallback's record
  return is_refusal(error) ? Replace::kRefused : Replace::kFailed;
}

// The rewrite in place, where its folder refuses the replacement
// (`refusal` is the folder's reason; 0 for a file that carries its own lock,
// which is created where missing). The new text goes over the old in one
// write, with a NUL after it where the old text runs on, and only then is
// the file cut to the new length: a kill at any moment leaves the old text
// or the new one, as every reader stops at the first NUL. Where the disk
// refuses part of the new text, the old one is written back. With no file to
// rewrite, the folder's refusal is the cause, not the missing file.
int rewrite_in_place(int dir, const char* base, const char* text, int refusal) {
  // A replacement killed before its rename may have left its temporary
  // file; this writer holds the same lock, so it is no one else's. (Without
  // the folder open, `base` is the whole path and there is none to find.)
  if (dir != AT_FDCWD) {
    char temporary[64];
    temporary_name(base, temporary, sizeof temporary);
    unlinkat(dir, temporary, 0);
  }
  const int create = refusal == 0 ? O_CREAT : 0;
  int fd =
      openat(dir, base, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | create, 0666);
  if (fd < 0) {
    if (errno == ENOENT && refusal != 0) errno = refusal;
    return 0;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !is_regular(info)) {
    int error = errno;
    close(fd);
    errno = error;
    return 0;
  }
  const size_t length = strlen(text);
  const size_t old_length = static_cast<size_t>(info.st_size);
  // The old text, to put back should the disk refuse part of the new one.
  char* old_text = static_cast<char*>(malloc(old_length + 1));
  size_t kept = 0;
  while (old_text && kept < old_length) {
    ssize_t got = pread(fd, old_text + kept, old_length - kept, static_cast<off_t>(kept));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    kept += static_cast<size_t>(got);
  }
  // The text's own NUL marks its end over what is left of the old one.
  const size_t marked = old_length > length ? length + 1 : length;
  bool written = write_all(fd, text, marked);
  if (!written && old_text && kept == old_length) {
    int error = errno;
    if (lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, old_text, old_length) &&
        ftruncate(fd, static_cast<off_t>(old_length)) == 0) {
      fsync(fd);
    }
    errno = error;
  }
  free(old_text);
  written = written && ftruncate(fd, static_cast<off_t>(length)) == 0 && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  return written ? 1 : 0;
}

}  // namespace

int write_text_file(const char* path, const char* text, WriteWay way) {
  if (!path || !text) return 0;
  char target[PATH_MAX];
  if (!resolve_links(path, target)) return 0;
  const char* slash = strrchr(target, '/');
  const char* base = slash ? slash + 1 : target;
  if (*base == '\0') return 0;

  // The folder is opened once, so the temporary file, the rename and the
  // folder's flush all refer to the same folder, whatever its path length.
  char folder[PATH_MAX];
  size_t folder_length = slash ? static_cast<size_t>(slash - target) : 0;
  if (slash == target) {
    folder_length = 1;  // the root folder
  }
  if (folder_length == 0) {
    folder[0] = '.';
    folder_length = 1;
  } else {
    memcpy(folder, target, folder_length);
  }
  folder[folder_length] = '\0';

  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    // A folder that may not be listed can still hold a writable file.
    if (way == WriteWay::kInPlace) return rewrite_in_place(AT_FDCWD, target, text, 0);
    return is_refusal(errno) ? rewrite_in_place(AT_FDCWD, target, text, errno) : 0;
  }
  // Only a regular file is written; a device, FIFO, socket or folder stays
  // as it is (links were followed above).
  struct stat info;
  if (fstatat(dir, base, &info, AT_SYMLINK_NOFOLLOW) == 0 && !is_regular(info)) {
    int error = errno;
    close(dir);
    errno = error;
    return 0;
  }
  // The rename needs only the folder's permission, so it would replace a
  // file the caller may not write. A plain open for writing would refuse
  // it; so does the writer. Root passes, as with that open.
  if (faccessat(dir, base, W_OK, AT_EACCESS) != 0 && is_write_refusal(errno)) {
    close(dir);
    return 0;
  }
  if (way == WriteWay::kInPlace) {
    int result = rewrite_in_place(dir, base, text, 0);
    close(dir);
    return result;
  }
  Replace outcome = replace_in_folder(dir, base, text);
  // Never after a refused byte: that would truncate the old file on the very
  // disk that just failed.
  int result = outcome == Replace::kDone      ? 1
               : outcome == Replace::kRefused ? rewrite_in_place(dir, base, text, errno)
                                              : 0;
  close(dir);
  return result;
}

bool refuses_writing(const char* path) {
  if (!path) return false;
  // Judged at the file the writer would write: a link's target.
  char target[PATH_MAX];
  if (!resolve_links(path, target)) return false;
  struct stat info;
  if (lstat(target, &info) == 0 && !is_regular(info)) return true;
  return faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0 && is_write_refusal(errno);
}

const uint64_t kRankingLockOffset = 0;  // flock takes the whole file

bool ranking_is_locked(const char* path) {
  if (!path) return false;
  struct stat info;
  // Looked at before it is opened, as a device or FIFO must not be.
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // A lock of this open's own would conflict with any held by another.
  bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // and with it the lock it may have taken
  return locked;
}
