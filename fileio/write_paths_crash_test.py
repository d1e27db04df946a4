"""Kills an entry at each of its system calls, on every write path.

For the program (topten started on a request, as a launcher does) and for
the library (host_caller entering a result, which starts topten), each run
is traced once to count its system calls by name, then run again once for
every one of them with strace killing the process just before that call
(-e inject=NAME:signal=KILL:when=N). The paths: the replacement beside a
lock file; the rewrite in place where the ranking's name leaves no room for
its lock file (the lock is then on the ranking itself); and, as uid 65534 in
a folder that refuses new files, the rewrite in place with and without a
lock file. The program runs as an entry starts it, under the entry's lock
(on the lock file, or where there is none on the ranking itself), and alone,
as a launcher without the lock would. After every kill the ranking reads back as the old one or the new
one (a request never carried out reads as the old ranking), the rank file is
never newer than the ranking, and the next entry succeeds, with the lock
free and no temporary file left.

A second table kills one game at each of its system calls while another
game enters at the same moment: no result the second game was told was
entered is lost, and the ranking is never garbled.
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

TOPTEN = os.environ["TOPTEN_BINARY"]
HOST_CALLER = os.environ["HOST_CALLER"]
KEYWORD = os.environ.get("TOPTEN_KEYWORD", "rankingentry")
NOBODY = 65534
# LeakSanitizer cannot run under ptrace: a sanitized build's programs would
# fail at their exit under strace for that alone.
os.environ["ASAN_OPTIONS"] = "detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", "")


def line(place, name, score):
    return b"%d\x88\xca\x81\x40%s-%s\r\n" % (place, name, score)


def ranking(*entries):
    lines = [line(i + 1, n, s) for i, (n, s) in enumerate(entries)]
    lines += [line(k, b"", b"") for k in range(len(entries) + 1, 11)]
    return b"".join(lines)


OLD = ranking((b"Ann", b"90"), (b"Bob", b"50"))
NEW = ranking((b"Ann", b"90"), (b"Zed", b"60"), (b"Bob", b"50"))
REQUEST = b"Zed\r\n60\r\n" + OLD
OLD_AND_NEXT = ranking((b"Ann", b"90"), (b"Nat", b"70"), (b"Bob", b"50"))
NEW_AND_NEXT = ranking((b"Ann", b"90"), (b"Nat", b"70"), (b"Zed", b"60"), (b"Bob", b"50"))


def text(path):
    """A file's text as every reader of the ranking takes it: up to its
    first NUL."""
    try:
        with open(path, "rb") as f:
            return f.read().split(b"\0", 1)[0]
    except FileNotFoundError:
        return None


class Scene:
    def __init__(self, name, as_nobody, lock_file, long_name):
        self.name = name
        self.as_nobody = as_nobody
        self.lock_file = lock_file
        self.long_name = long_name

    def __repr__(self):
        return self.name


SCENES = [
    Scene("replacing, lock file", False, True, False),
    Scene("in place, no room for the lock file", False, False, True),
    Scene("in place, folder refuses new files, lock file", True, True, False),
    Scene("in place, folder refuses new files, no lock file", True, False, False),
]


class Folder:
    """A scratch folder laid out for one run of a scene."""

    def __init__(self, scene, exchange):
        self.scene = scene
        self.root = tempfile.mkdtemp(prefix="topten-crash-")
        os.chmod(self.root, 0o755)
        self.dir = os.path.join(self.root, "ranking")
        os.mkdir(self.dir)
        base = "r" * 251 if scene.long_name else "ex.txt"
        self.exchange = os.path.join(self.dir, base)
        self.rank = self.exchange + ".sys"
        self.lock = self.exchange + ".lock"
        files = {self.exchange: exchange, self.rank: b"10"}
        if scene.lock_file:
            files[self.lock] = b""
        for path, data in files.items():
            with open(path, "wb") as f:
                f.write(data)
        if scene.as_nobody:
            # The user may write the files but add none beside them.
            for path in files:
                os.chown(path, NOBODY, NOBODY)
            os.chmod(self.dir, 0o755)
            for program in (TOPTEN, HOST_CALLER):
                shutil.copy(program, self.root)
        self.topten = os.path.join(self.root, "topten") if scene.as_nobody else TOPTEN
        self.host_caller = (
            os.path.join(self.root, "host_caller") if scene.as_nobody else HOST_CALLER)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def strace_prefix(self):
        return ["strace", "-qq"] + (["-u", "nobody"] if self.scene.as_nobody else [])

    def others(self):
        known = {os.path.basename(p) for p in (self.exchange, self.rank, self.lock)}
        return sorted(set(os.listdir(self.dir)) - known)

    def user(self):
        return {"user": NOBODY, "group": NOBODY} if self.scene.as_nobody else {}


def program_command(folder):
    return [folder.topten, KEYWORD, folder.exchange]


def library_command(folder, name=b"Zed", score=b"60"):
    return [folder.host_caller, "enter", folder.topten, folder.exchange, name, score]


def calls_of(folder, command):
    """The run's system calls, by name, with how many times each is made."""
    trace = os.path.join(folder.root, "trace")
    subprocess.run(folder.strace_prefix() + ["-o", trace] + command,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=300)
    counts = {}
    with open(trace, encoding="latin-1") as f:
        for entry in f:
            found = re.match(r"([a-z0-9_]+)\(", entry)
            if found:
                counts[found.group(1)] = counts.get(found.group(1), 0) + 1
    os.remove(trace)
    return counts


def kill_points(scene, exchange, command_of, locked=False):
    folder = Folder(scene, exchange)
    try:
        lock = EntryLock(folder) if locked else None
        counts = calls_of(folder, command_of(folder))
        if lock:
            lock.release()
    finally:
        folder.remove()
    return [(name, n) for name, count in sorted(counts.items()) for n in range(1, count + 1)]


def next_entry(folder):
    """The entry after a kill: it must succeed, as a game would make it."""
    done = subprocess.run(library_command(folder, b"Nat", b"70"), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300, **folder.user())
    return done.stdout.decode().split()


def check_after_kill(folder, old_texts, new_text, point):
    exchange = text(folder.exchange)
    rank = text(folder.rank)
    assert exchange in old_texts + [new_text], (point, exchange)
    # The old place, none, the new one, or the library's record of a request
    # still to be carried out (which is no place either).
    assert rank in (b"10", b"", b"2") or rank.startswith(b"topten request\r\n"), (point, rank)
    if rank == b"2":
        assert exchange == new_text, point
    # At most one temporary file per file, by its fixed name.
    leftovers = folder.others()
    assert all(re.fullmatch(r"\.topten-[0-9a-f]{16}\.tmp", n) for n in leftovers), leftovers
    assert len(leftovers) <= 2, leftovers

    status = next_entry(folder)
    assert status == ["0", "2"], (point, status)
    assert text(folder.exchange) in (OLD_AND_NEXT, NEW_AND_NEXT), point
    assert text(folder.rank) == b"2", point
    assert folder.others() == [], (point, folder.others())
    if folder.scene.lock_file:
        assert os.path.getsize(folder.lock) == 0


class EntryLock:
    """The lock an entry holds while it runs the program: on the lock file,
    or where there is none, on the ranking itself."""

    def __init__(self, folder):
        self.file = open(folder.lock if folder.scene.lock_file else folder.exchange, "rb")
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def release(self):
        self.file.close()


def kill_each_call(scene, exchange, command_of, old_texts, locked):
    points = kill_points(scene, exchange, command_of, locked)
    assert len(points) > 20, points
    for name, n in points:
        folder = Folder(scene, exchange)
        try:
            lock = EntryLock(folder) if locked else None
            subprocess.run(
                folder.strace_prefix() + ["-o", "/dev/null",
                                          "-e", "inject=%s:signal=KILL:when=%d" % (name, n)]
                + command_of(folder),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                timeout=300)
            if lock:
                lock.release()
            check_after_kill(folder, old_texts, NEW, (scene, name, n))
        finally:
            folder.remove()


def skip_without_root():
    if os.geteuid() != 0:
        pytest.skip("needs root, to run as uid 65534 and to trace as that user")


@pytest.mark.parametrize("scene", SCENES, ids=repr)
def test_the_program_killed_at_each_call_leaves_the_old_ranking_or_the_new(scene):
    skip_without_root()
    # Started as an entry starts it, under the entry's lock, and alone.
    for locked in (True, False):
        kill_each_call(scene, REQUEST, program_command, [REQUEST], locked)


@pytest.mark.parametrize("scene", SCENES, ids=repr)
def test_the_library_killed_at_each_call_leaves_the_old_ranking_or_the_new(scene):
    skip_without_root()
    # The library's request above the old ranking reads as the old ranking.
    kill_each_call(scene, OLD, library_command, [OLD, REQUEST], False)


@pytest.mark.parametrize("scene", SCENES[:2], ids=repr)
def test_a_game_killed_mid_entry_loses_no_other_games_result(scene):
    """One game killed at each of its calls (every third, both games'
    processes started together behind one barrier) while a second enters."""
    skip_without_root()
    points = kill_points(scene, OLD, library_command)[::3]
    for name, n in points:
        folder = Folder(scene, OLD)
        try:
            killed = subprocess.Popen(
                folder.strace_prefix() + ["-o", "/dev/null",
                                          "-e", "inject=%s:signal=KILL:when=%d" % (name, n)]
                + library_command(folder),
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            other = subprocess.Popen(library_command(folder, b"Nat", b"70"),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            # Both wait for their standard input to close: the barrier.
            killed.stdin.close()
            other.stdin.close()
            told = other.stdout.read().decode().split()
            other.wait(timeout=300)
            killed.wait(timeout=300)
            # Whatever the killed game left of its own entry, the other's
            # result is in, and the ranking is one of those two.
            assert told[0] == "0", ((name, n), told)
            final = text(folder.exchange)
            assert final in (OLD_AND_NEXT, NEW_AND_NEXT, b"Zed\r\n60\r\n" + OLD_AND_NEXT), (
                (name, n), final)
        finally:
            folder.remove()


if __name__ == "__main__":
    sys.exit(pytest.main([__file__, "-q"]))
