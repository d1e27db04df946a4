"""The example game run as a player would see it: every line it prints and
its exit status, for each way an entry can go."""

import os
import shutil
import subprocess
import tempfile

import pytest

EXAMPLE = os.environ.get("HOST_EXAMPLE", "")
TOPTEN = os.environ.get("TOPTEN_BINARY", "")


def run(*arguments, cwd):
    assert EXAMPLE, "HOST_EXAMPLE must name the example"
    return subprocess.run([EXAMPLE, *arguments], cwd=cwd, capture_output=True, timeout=60)


def table(entries):
    """The ranking as the example prints it: place, name, score text."""
    lines = b""
    for place in range(1, 11):
        name, score = entries[place - 1] if place <= len(entries) else (b"", b"")
        lines += b"%2d  %-24s %s\n" % (place, name, score)
    return lines


def ranking_file(entries):
    """Ranking lines as topten writes them: place, the place mark (Shift-JIS
    for "place" and an ideographic space), name, hyphen, score."""
    mark = b"\x88\xca\x81\x40"
    return b"".join(b"%d%s%s-%s\r\n" % (i + 1, mark, n, s) for i, (n, s) in enumerate(entries))


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="topten-example-") as path:
        yield path


@pytest.fixture
def topten(folder):
    """A copy of the program beside the ranking: an example that took its
    arguments in the wrong order would write its request into the program
    it was given, which must not be the build's own."""
    assert TOPTEN, "TOPTEN_BINARY must name the program"
    copy = os.path.join(folder, "topten")
    shutil.copy2(TOPTEN, copy)
    return copy


@pytest.mark.parametrize("arguments", [(), ("a", "b", "c"), ("a", "b", "c", "1", "60000", "f")])
def test_a_wrong_number_of_arguments_shows_the_usage(arguments, folder):
    done = run(*arguments, cwd=folder)
    assert done.returncode == 2
    assert done.stdout == b""
    assert done.stderr == (b"usage: %s PROGRAM EXCHANGE_FILE NAME SCORE [TIME_LIMIT_MS]\n"
                           % EXAMPLE.encode())
    assert os.listdir(folder) == []


@pytest.mark.parametrize("limit", [(), ("60000",)])
def test_a_first_entry_wins_place_1(folder, topten, limit):
    done = run(topten, "ranking.txt", "Hanako", "78400", *limit, cwd=folder)
    assert done.returncode == 0, done.stderr
    assert done.stdout == b"place 1\n" + table([(b"Hanako", b"78400")])


def test_a_score_below_a_full_ranking_is_not_ranked(folder, topten):
    entries = [(b"P%d" % i, b"%d" % (100 - i)) for i in range(10)]
    with open(os.path.join(folder, "ranking.txt"), "wb") as f:
        f.write(ranking_file(entries))
    done = run(topten, "ranking.txt", "Low", "-7", cwd=folder)
    assert done.returncode == 0, done.stderr
    assert done.stdout == b"not ranked\n" + table(entries)


def test_a_negative_score_enters_with_its_sign(folder, topten):
    done = run(topten, "ranking.txt", "Neg", "-12", cwd=folder)
    assert done.returncode == 0, done.stderr
    assert done.stdout == b"place 1\n" + table([(b"Neg", b"-12")])


def test_a_program_that_cannot_start_is_reported(folder):
    done = run(os.path.join(folder, "no-such-program"), "ranking.txt", "Ann", "5", cwd=folder)
    assert done.returncode == 1
    assert done.stdout == b"not entered: program not started; ranking unchanged\n"


def test_the_time_limit_is_the_fifth_argument(folder, topten):
    # A limit of 0 is refused before anything is written: an example that
    # ignored the limit, or took the score (a huge limit once unsigned) in
    # its place, would enter the result.
    done = run(topten, "ranking.txt", "Ann", "-12", "0", cwd=folder)
    assert done.returncode == 1
    assert done.stdout == (b"not entered: argument refused (null, empty, too long, or not one"
                           b" this call takes)\n")
    assert os.listdir(folder) == ["topten"]
