"""Whole runs of the native topten on argument lists built around the
command-line contract: exactly the file the model names is updated, or none
when it refuses the start."""

import os

from hypothesis import event, example, given
from hypothesis import settings as hsettings
from hypothesis import strategies as st

import topten_model as model
from conftest import examples
from harness import KEYWORD, create, expect_files, is_file, scratch_folder, snapshot, start

REQUEST = b"Ann\r\n75\r\n" + b"".join(
    b"%d\x88\xca\x81\x40P%d-%d\r\n" % (i + 1, i, 100 - 10 * i) for i in range(10)
)
COMPONENT_MAX = 255


def keyword_variant(kind):
    """The keyword, or a near miss of it."""
    return {
        "exact": KEYWORD,
        "upper": KEYWORD.upper(),
        "capital": KEYWORD[:1].upper() + KEYWORD[1:],
        "short": KEYWORD[:-1],
        "long": KEYWORD + KEYWORD[-1:],
        "quoted": b'"' + KEYWORD + b'"',
    }[kind]


def long_path(length, leaf):
    """A relative path of exactly `length` bytes ending in `leaf`, through
    nested folders of at most 255-byte names."""
    room = length - len(leaf)
    folders = []
    while room > COMPONENT_MAX + 1:
        size = min(COMPONENT_MAX, room - 1 - 2)  # leave at least "x/" for the next
        folders.append(b"d" * size)
        room -= size + 1
    if room > 0:
        folders.append(b"e" * (room - 1))
    return b"".join(folder + b"/" for folder in folders) + leaf


# Names of the exchange file: spaces inside and at the end, quotes, tabs,
# a backslash and Shift-JIS bytes.
leaf_names = st.sampled_from(
    [
        b"ex.txt",
        b"my game.txt",
        b"ex.txt ",
        b"ex.txt  ",
        b" ex.txt",
        b'"ex.txt"',
        b"ex\ttxt",
        b"\x83\x89\x83\x93\x83\x4c\x83\x93\x83\x4f\x95\x5c",  # ends in 0x5C, no backslash
        b"a\\b",
    ]
)
# Path lengths: short, or around the longest usable path (4091 bytes: with
# ".sys" and the NUL it fills PATH_MAX).
path_lengths = st.one_of(st.none(), st.none(), st.integers(4085, 4095), st.integers(200, 4095))
keyword_kinds = st.sampled_from(["exact"] * 8 + ["upper", "capital", "short", "long", "quoted"])
# What stands between keyword and path: a separate argument (joined with one
# space), or the same argument with one space, two spaces, a tab or nothing.
joints = st.sampled_from([None, None, b" ", b"  ", b"\t", b""])
leading_args = st.lists(st.sampled_from([b"", b" ", b"   ", b"\t"]), max_size=3)


@st.composite
def starts(draw):
    """(folders and files to create, argv)."""
    leaf = draw(leaf_names)
    length = draw(path_lengths)
    path = leaf if length is None or length <= len(leaf) else long_path(length, leaf)
    if draw(st.integers(0, 4)) == 0:
        path = b"./" + path

    keyword = keyword_variant(draw(keyword_kinds))
    joint = draw(joints)
    split_path = path.split(b" ") if draw(st.booleans()) else [path]  # joined again by spaces
    if joint is None:
        argv = [keyword] + split_path
    else:
        argv = [keyword + joint + split_path[0]] + split_path[1:]

    # Leading spaces, often enough to bring the tail right to its limit.
    lead = draw(leading_args)
    if draw(st.integers(0, 2)) == 0:
        tail = len(b" ".join(argv))
        spaces = model.TAIL_MAX - tail - 1 + draw(st.integers(-2, 2))
        lead = [b" " * max(0, spaces)]
    argv = lead + argv
    # Arguments after the path that push the tail past its limit.
    if draw(st.integers(0, 5)) == 0:
        room = model.TAIL_MAX - len(b" ".join(argv)) - 1
        argv = argv + [b"x" * max(0, room + draw(st.integers(-1, 2)))]
    return path, argv


def decoys(path):
    """Other files a wrong reading of the tail might open."""
    names = {path.rstrip(b" "), path.strip(b" "), path.strip(b'"'), path.replace(b"\t", b" ")}
    names.discard(path)
    return [name for name in names if name and not name.endswith(b"/")]


@hsettings(max_examples=examples(700))
@given(starts())
@example((b"ex.txt ", [KEYWORD, b"ex.txt", b""]))
@example((b"ex.txt", [KEYWORD, b"ex.txt", b"x" * (model.TAIL_MAX - len(KEYWORD) - 7)]))
def test_start_matches_the_model(start_case):
    path, argv = start_case
    with scratch_folder() as folder:
        folder = folder.encode()
        create(folder, path, REQUEST)
        for name in decoys(path):
            create(folder, name, REQUEST)
        before = snapshot(folder)

        start(argv, folder)

        target = model.exchange_path(argv, KEYWORD)
        outcome = None
        if target is not None and is_file(folder, target):
            outcome = model.run_files(REQUEST)
            target = os.path.normpath(target)
        event("runs" if outcome else "no run")
        event("path of %s bytes" % ("4080 or more" if len(path) >= 4080 else "fewer than 4080"))
        event("tail %s the limit" % ("within" if len(b" ".join(argv)) <= model.TAIL_MAX else "beyond"))
        expect_files(before, snapshot(folder), target, outcome)
