"""Starting the real native topten in a scratch folder and comparing what it
left with what the model predicts."""

import os
import stat
import subprocess
import tempfile

import topten_model as model

BINARY = os.environ.get("TOPTEN_BINARY", "")
KEYWORD = os.environ.get("TOPTEN_KEYWORD", "rankingentry").encode()


def scratch_folder():
    """A scratch folder, in memory where possible: each run's two fsync calls
    would otherwise dominate the time of thousands of runs."""
    shm = "/dev/shm"
    where = shm if os.path.isdir(shm) and os.access(shm, os.W_OK) else None
    return tempfile.TemporaryDirectory(prefix="topten-model-", dir=os.environ.get("TOPTEN_SCRATCH", where))


def start(argv, folder):
    """Runs topten with `argv` (bytes, without the program name) in `folder`.
    It must exit with status 0 and print nothing (a sanitizer report fails)."""
    assert BINARY, "TOPTEN_BINARY must name the native topten"
    done = subprocess.run([BINARY.encode()] + argv, cwd=folder, capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    assert done.stdout == b"" and done.stderr == b"", done.stderr.decode(errors="replace")


def snapshot(folder):
    """Every file under `folder` (relative path -> bytes; paths are bytes
    when `folder` is). Works through folder handles, so paths longer than
    PATH_MAX from the root are fine."""
    files = {}
    for root, _, names, root_fd in os.fwalk(folder):
        for name in names:
            with open(os.open(name, os.O_RDONLY, dir_fd=root_fd), "rb") as f:
                files[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return files


def create(folder, path, data):
    """Writes `data` at the relative `path` under `folder`, making its
    folders one by one."""
    *folders, leaf = path.split(b"/")
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in folders:
            if name in (b"", b"."):
                continue
            try:
                os.mkdir(name, dir_fd=fd)
            except FileExistsError:
                pass
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        with open(os.open(leaf, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd), "wb") as f:
            f.write(data)
    finally:
        os.close(fd)


def is_file(folder, path):
    """Whether the relative `path` under `folder` names a regular file."""
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        return stat.S_ISREG(os.stat(path, dir_fd=fd).st_mode)
    except OSError:
        return False
    finally:
        os.close(fd)


def expect_files(before, after, exchange_name, outcome):
    """`after` is `before` with the exchange file and its rank file replaced
    as `outcome` (the model's run_files result) says, and nothing else."""
    expected = dict(before)
    if outcome is not None:
        expected[exchange_name] = outcome[0]
        expected[exchange_name + (b".sys" if isinstance(exchange_name, bytes) else ".sys")] = outcome[1]
    assert set(after) == set(expected), "files differ: %r" % (set(after) ^ set(expected))
    for name in expected:
        assert after[name] == expected[name], name


def run_exchange(exchange, old_rank=None):
    """One whole run on `exchange` at a short path, checked against the model."""
    with scratch_folder() as folder:
        create(folder.encode(), b"ex.txt", exchange)
        if old_rank is not None:
            create(folder.encode(), b"ex.txt.sys", old_rank)
        before = snapshot(folder)
        start([KEYWORD, b"ex.txt"], folder)
        expect_files(before, snapshot(folder), "ex.txt", model.run_files(exchange))
