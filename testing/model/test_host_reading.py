"""The host library reads every ranking as the program reads it.

For random rankings (0 to 12 lines, any place labels, names holding
ideographic spaces and other Shift-JIS, texts ending with or without CR LF),
read through the Python binding, topten_read gives the lines the real
program keeps of them, and an entry through the library leaves the same
bytes and the same place as the program given the same request on a copy.
Requests the library itself left unfinished (a program that did not carry
them out) change neither.

Environment: TOPTEN_HOST_LIBRARY (the shared library), TOPTEN_BINARY (the
native topten), TOPTEN_STAND_INS (the folder of the stand-ins); each defaults
to the native build folder.
"""

import os
import subprocess
import sys

from hypothesis import given
from hypothesis import settings as hsettings
from hypothesis import strategies as st

import topten_model as model
from conftest import examples
from harness import scratch_folder

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_HERE, "..", "..", "bindings", "python"))
import topten_host  # noqa: E402
from topten_host import Status, ToptenError  # noqa: E402

_BUILD = os.path.join(_HERE, "..", "..", "build", "native")
LIBRARY = os.environ.get("TOPTEN_HOST_LIBRARY") or os.path.join(_BUILD, "libtopten_host.so")
PROGRAM = os.environ.get("TOPTEN_BINARY") or os.path.join(_BUILD, "topten")
STAND_INS = os.environ.get("TOPTEN_STAND_INS") or os.path.dirname(PROGRAM)
DOES_NOTHING = os.path.join(STAND_INS, "stand_in_does_nothing")
PATIENT_MS = 60000

SJIS = [model.SEPARATOR, model.SEPARATOR, b"\x82\xa0", b"\x83\x5c", b"\x88\xca", b"\x81\x7c",
        b"\x95\x5c", b"\x81", b"1\x88\xca"]
name_piece = st.sampled_from([b"a", b"Z", b"7", b" ", b"@"] + SJIS)
ranking_names = st.lists(name_piece, max_size=6).map(b"".join)
entered_names = st.lists(name_piece, min_size=1, max_size=8).map(b"".join)
labels = st.one_of(
    st.sampled_from([b"", b"1\x88\xca", b"01\x88\xca", b"10\x88\xca", b"\x88\xca", b"No.3 ",
                     b"\x91\xe61\x88\xca"]),
    st.integers(0, 99).map(lambda n: b"%d\x88\xca" % n),
    st.binary(max_size=6),  # any bytes at all, separators and line ends included
)
scores = st.one_of(st.integers(-1000, 100000).map(lambda n: b"%d" % n),
                   st.sampled_from([b"0100", b"+5", b" -7", b"", b"abc", b"99999999999", b"12 points"]))
line = st.tuples(labels, ranking_names, st.booleans(), scores)
ends = st.sampled_from([b"\r\n", b"\r\n", b"", b"\r"])


@st.composite
def rankings(draw):
    lines = draw(st.lists(line, max_size=12))
    parts = [label + model.SEPARATOR + name + (b"-" + score if hyphen else b"")
             for label, name, hyphen, score in lines]
    return b"\r\n".join(parts) + (draw(ends) if parts else b"")


entered_scores = st.one_of(st.integers(-1000, 100000),
                           st.sampled_from([model.INT32_MIN, -1, 0, 1, model.INT32_MAX]))


def program_on_copy(folder, name, score, ranking):
    """What topten makes of the request `name` with `score` over `ranking`."""
    path = os.path.join(folder, "copy.txt")
    with open(path, "wb") as f:
        f.write(name + b"\r\n" + score + b"\r\n" + ranking)
    for stale in (path + ".sys",):
        if os.path.exists(stale):
            os.unlink(stale)
    subprocess.run([PROGRAM, "rankingentry", path], check=True, timeout=60)
    with open(path, "rb") as f, open(path + ".sys", "rb") as g:
        return f.read(), g.read()


def written_lines(text):
    """(name, score text) of each line topten wrote."""
    lines = []
    for written in text.split(b"\r\n")[:-1]:
        name_and_score = written.split(model.PLACE_MARK + model.SEPARATOR, 1)[1]
        name, score = name_and_score.split(b"-", 1)
        lines.append((name, score))
    return lines


def lines_kept(folder, ranking):
    """The ten slots the program keeps of `ranking`: what it writes around a
    submission that beats none of its lines."""
    text, place = program_on_copy(folder, b"x", b"%d" % model.INT32_MIN, ranking)
    lines = written_lines(text)
    place = int(place)
    if place:
        assert lines.pop(place - 1) == (b"x", b"%d" % model.INT32_MIN)
        lines.append((b"", b""))
    return lines


@hsettings(max_examples=examples(500))
@given(ranking=rankings(), name=entered_names, score=entered_scores,
       unfinished=st.lists(st.tuples(entered_names, entered_scores), max_size=2),
       stale_place=st.sampled_from([None, b"", b"3"]))
def test_the_library_reads_and_enters_every_ranking_as_the_program_does(
        ranking, name, score, unfinished, stale_place):
    lib = topten_host.Library(LIBRARY)
    with scratch_folder() as folder:
        path = os.path.join(folder, "ranking.txt")
        with open(path, "wb") as f:
            f.write(ranking)
        if stale_place is not None:
            with open(path + ".sys", "wb") as f:
                f.write(stale_place)
        for other_name, other_score in unfinished:
            try:
                lib.enter(DOES_NOTHING, path, other_name, other_score, PATIENT_MS)
                raise AssertionError("a program that does nothing enters nothing")
            except ToptenError as error:
                assert error.status == Status.ERROR_NOT_ENTERED

        kept = lines_kept(folder, ranking)
        assert kept == (model.read_ranking_lines(ranking.split(b"\0", 1)[0], 0)
                        + [(b"", b"")] * model.SLOTS)[:model.SLOTS]
        assert [(e.place, e.name, e.score_text) for e in lib.read(path)] == [
            (i + 1, n, s) for i, (n, s) in enumerate(kept)]

        exchange, rank = program_on_copy(folder, name, b"%d" % score, ranking)
        assert lib.place_for(path, score, 0) == int(rank)
        assert lib.enter(PROGRAM, path, name, score, PATIENT_MS) == int(rank)
        with open(path, "rb") as f, open(path + ".sys", "rb") as g:
            assert (f.read(), g.read()) == (exchange, rank)
