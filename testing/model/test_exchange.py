"""Whole runs of the native topten on exchange texts built by structure: both
files must be exactly what the model predicts, or untouched where it says
the run ends."""

import glob
import os

import pytest
from hypothesis import event, example, given
from hypothesis import settings as hsettings
from hypothesis import strategies as st

import topten_model as model
from conftest import examples
from harness import run_exchange

SEPARATOR = model.SEPARATOR
MARK = model.PLACE_MARK + SEPARATOR
CORPUS = sorted(glob.glob(os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "corpus", "*")))

# Named functions, not lambdas, in strategies: Hypothesis describes each
# call for its reports, and reading a lambda's source on every draw is slow.
def pair(lead, trail):
    return bytes([lead, trail])


def single(byte):
    return bytes([byte])


def repeat_to(length, unit):
    return (unit * length)[:length]


def followed_by(head, pieces):
    return head + b"".join(pieces)


def concat(*parts):
    return b"".join(parts)


def after_one(text):
    return b"1" + text


def descending(values):
    return sorted(values, reverse=True)


LEADS = [0x81, 0x88, 0x9F, 0xE0, 0xEA, 0xFC]
NOT_LEADS = [0x7F, 0x80, 0xA0, 0xC0, 0xDF, 0xFD, 0xFF]
TRAILS = [0x40, 0x5C, 0x7E, 0x80, 0x9F, 0xCA, 0xFC]

# Bytes a name is made of: ordinary text, two-byte characters (lead bytes
# at both ends of their ranges), bytes next to the lead ranges, and the
# format's own marks.
plain_piece = st.one_of(
    st.sampled_from([b"a", b"Z", b"7", b" ", b"\t", b"\\", model.SEPARATOR, MARK]),
    st.builds(pair, st.sampled_from(LEADS), st.sampled_from(TRAILS)),
    st.sampled_from(LEADS + NOT_LEADS).map(single),
)
# Bytes that break lines or fields when they stand in the wrong place.
odd_piece = st.sampled_from([b"-", b"\r", b"\n", b"\r\n", b"\n\r", b"\0", b"\x81\r", b"\x81-"])


def filled(pieces, lengths):
    """A filler of a chosen length (one-byte or two-byte characters) followed
    by a few pieces: places lead bytes exactly at and around the cuts."""
    filler = st.builds(
        repeat_to,
        lengths,
        # Second bytes in the lead range too (82 9F is a hiragana, 83 81 a
        # katakana): only a walk from the field's start pairs them rightly.
        st.sampled_from([b"a", b"\x82\xa0", b"a\x82\xa0", b"\x81\x40", b"\x82\x9f", b"a\x83\x81", b"\xfc\xfc"]),
    )
    return st.builds(followed_by, filler, st.lists(pieces, max_size=4))


# Up to 260 bytes: around 255 (the field) and 215-247 (the room on a line
# beside a score text of 0 to 31 bytes).
name_lengths = st.one_of(st.integers(0, 8), st.integers(212, 260))
short_names = st.lists(plain_piece, min_size=0, max_size=6).map(b"".join)
line_names = st.one_of(
    short_names,
    short_names,
    short_names,
    filled(plain_piece, name_lengths),
    st.lists(st.one_of(plain_piece, odd_piece), max_size=6).map(b"".join),
)
header_names = st.one_of(
    short_names.filter(len),
    short_names.filter(len),
    filled(plain_piece, name_lengths),
    filled(plain_piece, name_lengths),
    filled(st.one_of(plain_piece, odd_piece), name_lengths),
)


score_blanks = st.sampled_from([b"", b"", b" ", b"\t", b"  \t"])
score_zeros = st.one_of(st.just(0), st.just(0), st.integers(0, 35))
score_plus = st.sampled_from([b"", b"", b"+"])
score_tails = st.sampled_from([b"", b"", b"pt", b" 1", b"\x82\x4f", b"-5"])


def draw_score_text(draw, value):
    """A text that has `value`: leading zeros and blanks, a plus sign, text
    after the digits."""
    sign = b"-" if value < 0 else draw(score_plus)
    digits = b"0" * draw(score_zeros) + str(abs(value)).encode()
    return draw(score_blanks) + sign + digits + draw(score_tails)


# Score texts that are not chosen for their value: 0 to 40 digits (beyond
# the int32 range), signs, blanks, and two-byte characters at the 31-byte cut.
wild_scores = st.one_of(
    st.builds(
        concat,
        st.sampled_from([b"", b" ", b"\t\t", b"\n"]),
        st.sampled_from([b"", b"+", b"-", b"+-", b"--"]),
        st.text("0123456789", max_size=40).map(str.encode),
    ),
    st.sampled_from([b"2147483647", b"2147483648", b"-2147483648", b"-2147483649", b"4294967296", b"x", b""]),
    filled(st.one_of(plain_piece, st.just(b"9")), st.integers(27, 33)).map(after_one),
)

# Place labels: mostly the right one (None), sometimes wrong ones, which are
# ignored on reading.
labels = st.sampled_from([None] * 6 + [b"", b"0", b"11", b"x", b"3\r", b"1" + SEPARATOR])
line_kinds = st.sampled_from(["good"] * 8 + ["wild", "empty", "damaged"])
junk_tails = st.one_of(st.just(b""), st.just(b""), st.binary(max_size=12), st.sampled_from([b"\r\n", b"\0junk"]))


# Damaged ranking lines, as pieces: "L" the label, "M" mark and separator,
# "N" the name, "H" the name without hyphens, "S" the score text.
damaged_shapes = st.sampled_from(
    [
        ("L", model.PLACE_MARK, "N", b"-", "S", b"\r\n"),  # no separator
        ("L", "M", "H", b"\r\n"),  # no hyphen
        ("L", "M", "N", b"-", "S"),  # no CR
        ("L", "M", "N", b"-", "S", b"\r"),  # CR with nothing after it
        ("L", "M", "N", b"-", "S", b"\rX"),  # CR then another byte
        ("L", "M", "N", b"-", "S", b"\n"),  # LF alone
        ("L", "M", "H", b"\r\n-", "S", b"\r\n"),  # the hyphen on the next line
        (b"\r\n",),
        (b"junk\r\n",),
    ]
)


@st.composite
def ranking_part(draw):
    """0 to 12 ranking lines, mostly well formed and in order, with empty
    slots, damaged lines at any position and a junk tail."""
    count = draw(st.integers(0, 12))
    values = draw(st.lists(st.integers(-3, 120), min_size=count, max_size=count))
    if draw(st.booleans()):
        values.sort(reverse=True)
    text = b""
    for i, value in enumerate(values):
        label = draw(labels)
        label = str(i + 1).encode() if label is None else label
        kind = draw(line_kinds)
        if kind == "empty":
            text += label + MARK + b"-\r\n"
            continue
        name = draw(line_names)
        score = draw_score_text(draw, value) if kind != "wild" else draw(wild_scores)
        line = label + MARK + name + b"-" + score + b"\r\n"
        if kind == "damaged":
            fields = {"L": label, "M": MARK, "N": name, "H": name.replace(b"-", b""), "S": score}
            line = b"".join(fields.get(piece, piece) for piece in draw(damaged_shapes))
        text += line
    tail = draw(junk_tails)
    return text + tail, values


# How a header line is made around its field: mostly well, sometimes not.
header_shapes = st.sampled_from(
    [
        b"%s\r\n",
    ]
    * 30
    + [
        b"\r\n",  # empty
        b"\n%s\r\n",  # a leading LF belongs to the line
        b"\r%s\r\n",  # a leading CR: an empty line without its LF
        b"%s\rX",  # CR without LF
        b"%s\r",  # CR as the last byte so far
        b"%s",  # no CR
    ]
)


def header_line(draw, field):
    return draw(header_shapes).replace(b"%s", field)


text_shapes = st.sampled_from(["request"] * 14 + ["headerless", "finished"])


@st.composite
def exchange_texts(draw):
    ranking, values = draw(ranking_part())
    name = draw(header_names)
    # Equal to a line's value or one off it, or any value.
    value = draw(st.integers(-3, 120))
    if values and draw(st.integers(0, 3)) > 0:
        value = values[draw(st.integers(0, len(values) - 1))] + draw(st.integers(-1, 1))
    score = draw(wild_scores) if draw(st.integers(0, 2)) == 0 else draw_score_text(draw, value)
    shape = draw(text_shapes)
    if shape == "headerless":
        text = ranking  # line 1 and line 2 stand where the header belongs
    elif shape == "finished":
        text = model.format_ranking([(name.replace(b"\r", b"").replace(b"\n", b""), score)]) + ranking
    else:
        text = header_line(draw, name) + header_line(draw, score) + ranking
    if draw(st.integers(0, 9)) == 0:
        at = draw(st.integers(0, len(text)))
        text = text[:at] + b"\0" + text[at:]
    return text


old_ranks = st.one_of(st.none(), st.none(), st.sampled_from([b"7", b"", b"old rank\r\n"]))


# Ranking lines with empty names and score 0, for the explicit examples.
ZEROS = [b"%d" % p + MARK + b"-0\r\n" for p in range(1, 11)]


@hsettings(max_examples=examples(1500))
@given(exchange_texts(), old_ranks)
# A leading LF belongs to the score line.
@example(b"a\r\n\n-1\r\n1" + MARK + b"-0\r\n", None)
# Placed ninth in a full ranking: the old ninth line becomes the tenth.
@example(b"a\r\n+\r\n" + b"".join(ZEROS[:8]) + b"9" + MARK + b"--1\r\n10" + MARK + b"-0\r\n", None)
# A name of 256 bytes of characters whose second byte is in the lead range.
@example(b"a\r\n5\r\n1" + MARK + b"\x82\x9f" * 128 + b"-9\r\n", None)
# Nine lines and a damaged one: the tenth slot is free.
@example(b"a\r\n-1\r\n" + b"".join(ZEROS[:9]) + b"10" + MARK + b"0\r\n", b"3")
def test_whole_run_matches_the_model(exchange, old_rank):
    outcome = model.run_files(exchange)
    event("run ends" if outcome is None else "place %s" % outcome[1].decode())
    run_exchange(exchange, old_rank)


# Full rankings of distinct values, the result placed anywhere: the drop of
# the lowest line and the renumbering.
@hsettings(max_examples=examples(150))
@given(
    st.lists(st.integers(-50, 50), min_size=8, max_size=11, unique=True).map(descending),
    st.integers(-52, 52),
    st.sampled_from([b"", b"\r\n", b"10" + MARK + b"damaged\r\n"]),
)
def test_result_placed_in_a_sorted_ranking(values, value, tail):
    ranking = b"".join(b"%d" % (i + 1) + MARK + b"P%d-%d\r\n" % (i, v) for i, v in enumerate(values))
    run_exchange(b"New\r\n%d\r\n" % value + ranking + tail)


@pytest.mark.parametrize("path", CORPUS, ids=os.path.basename)
def test_corpus_file_matches_the_model(path):
    with open(path, "rb") as f:
        run_exchange(f.read())
