"""The model itself on cases worked out by hand from README.md, so that a
broken model cannot silently agree with a broken program."""

import os

import pytest

import topten_model as model

MARK = b"\x88\xca\x81\x40"
SAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "sample", "exchange.txt")


def line(place, name, score):
    return str(place).encode() + MARK + name + b"-" + score + b"\r\n"


def ranking(scores):
    return b"".join(line(i + 1, b"P%d" % i, s) for i, s in enumerate(scores))


FULL = [b"100", b"90", b"80", b"70", b"60", b"50", b"40", b"30", b"20", b"10"]


def test_sample_file_places_hanako_fifth():
    with open(SAMPLE, "rb") as f:
        exchange = f.read()
    hikari, takeshi = b"\x82\xd0\x82\xa9\x82\xe8", b"Takeshi"
    third = b"\x8e\x52\x93\x63\x81\x40\x91\xbe\x98\x59"
    sakura, hanako = b"\x82\xb3\x82\xad\x82\xe7", b"\x89\xd4\x8e\x71"
    expected = (
        line(1, hikari, b"98200")
        + line(2, takeshi, b"91500")
        + line(3, third, b"87340")
        + line(4, sakura, b"80010")
        + line(5, hanako, b"78400")
        + line(6, b"KEN", b"75000")
        + line(7, b"\x8d\xb2\x93\xa1", b"62800")
        + line(8, b"\x82\xdd\x82\xc7\x82\xe8", b"55120")
        + line(9, b"Yuki", b"43900")
        + line(10, b"\x97\xe9\x96\xd8\x81\x40\x88\xea\x98\x59", b"30000")
    )
    assert model.run_files(exchange) == (expected, b"5")


@pytest.mark.parametrize(
    "score, place, kept",
    [
        (b"75", b"4", [b"100", b"90", b"80", b"75", b"70", b"60", b"50", b"40", b"30", b"20"]),
        (b"100", b"2", [b"100", b"100", b"90", b"80", b"70", b"60", b"50", b"40", b"30", b"20"]),
        (b"15", b"10", [b"100", b"90", b"80", b"70", b"60", b"50", b"40", b"30", b"20", b"15"]),
        (b"10", b"0", FULL),
        (b"-5", b"0", FULL),
        (b"99999999999", b"1", [b"99999999999"] + FULL[:9]),
    ],
)
def test_full_ranking(score, place, kept):
    new_exchange, rank = model.run_files(b"New\r\n" + score + b"\r\n" + ranking(FULL))
    assert rank == place
    scores = [l.split(b"-", 1)[1] for l in new_exchange.split(b"\r\n")[:-1]]
    assert scores == kept


def test_result_below_three_lines_takes_fourth_slot_and_empty_slots_follow():
    exchange = b"Ann\r\n5\r\n" + ranking([b"30", b"20", b"10"])
    expected = ranking([b"30", b"20", b"10"]) + line(4, b"Ann", b"5")
    expected += b"".join(line(p, b"", b"") for p in range(5, 11))
    assert model.run_files(exchange) == (expected, b"4")


def test_empty_slots_count_as_zero():
    exchange = b"Ann\r\n0\r\n" + ranking([b"30", b"20", b"10"])
    exchange += b"".join(line(p, b"", b"") for p in range(4, 11))
    assert model.run_files(exchange)[1] == b"0"
    assert model.run_files(exchange.replace(b"Ann\r\n0", b"Ann\r\n1"))[1] == b"4"


def test_nine_lines_then_a_damaged_line_leave_the_tenth_slot_free():
    exchange = b"Ann\r\n1\r\n" + ranking(FULL[:9]) + b"10" + MARK + b"no hyphen\r\n"
    new_exchange, rank = model.run_files(exchange)
    assert rank == b"10"
    assert new_exchange.endswith(line(10, b"Ann", b"1"))


def test_placed_ninth_in_full_ranking_keeps_old_ninth_as_tenth():
    new_exchange, rank = model.run_files(b"Ann\r\n25\r\n" + ranking(FULL))
    assert rank == b"9"
    assert new_exchange.endswith(line(9, b"Ann", b"25") + line(10, b"P8", b"20"))


@pytest.mark.parametrize(
    "name, kept",
    [
        (b"Jean-Luc", b"Jean\x81\x7cLuc"),
        (b"-", b"\x81\x7c"),
        (b"x" * 253 + b"-", b"x" * 253 + b"\x81\x7c"),
        (b"x" * 254 + b"-", b"x" * 254),  # the widened hyphen does not fit whole
    ],
)
def test_hyphen_in_submitted_name_is_widened_and_reads_back(name, kept):
    entered, rank = model.run_files(name + b"\r\n95000\r\n")
    assert rank == b"1"
    assert model.merge(name + b"\r\n95000\r\n")[1][0] == (kept, b"95000")
    room = 255 - len(b"1" + MARK) - len(b"-95000\r\n")  # the written line's cut
    assert model.read_ranking_lines(entered, 0)[0] == (kept[:room], b"95000")
    again, rank = model.run_files(b"Bob\r\n50\r\n" + entered)
    assert rank == b"2"
    first = again.split(b"\r\n")[0]
    assert first.endswith(b"-95000") and first.count(b"-") == 1


def test_line_without_separator_is_passed_over():
    # The separator is searched from the end of the last line read, across
    # a line that has none.
    exchange = b"Ann\r\n5\r\njunk-1\r\n" + line(1, b"B", b"9")
    assert model.run_files(exchange)[1] == b"2"


@pytest.mark.parametrize(
    "after_cr, place",
    [(b"\n", b"3"), (b"X", b"3"), (b"", b"2")],  # the byte after a CR is not looked at
)
def test_next_line_starts_two_bytes_past_the_cr(after_cr, place):
    exchange = b"Ann\r\n5\r\n" + line(1, b"A", b"9")[:-1] + after_cr + model.SEPARATOR + b"B-7\r\n"
    assert model.run_files(exchange)[1] == place


@pytest.mark.parametrize(
    "text, value",
    [
        (b"0100", 100),
        (b"  -12x", -12),
        (b"\t+7", 7),
        (b"", 0),
        (b"-", 0),
        (b"+-5", 0),
        (b"1 2", 1),
        (b"2147483647", 2**31 - 1),
        (b"2147483648", 2**31 - 1),
        (b"-2147483648", -(2**31)),
        (b"-2147483649", -(2**31)),
        (b"0000000000000000000000000000042", 42),
    ],
)
def test_score_value(text, value):
    assert model.score_value(text) == value


@pytest.mark.parametrize(
    "text, limit, kept",
    [
        (b"ab\x81\x40", 3, b"ab"),
        (b"ab\x81\x40", 4, b"ab\x81\x40"),
        (b"a\x81", 2, b"a\x81"),  # a lead byte with nothing after it is one byte
        (b"\x80\x40", 1, b"\x80"),  # 0x80 is no lead byte
        (b"\xa0\xdf\xfd", 2, b"\xa0\xdf"),
        (b"\x9f\x9f\x9f", 1, b""),
        (b"\x9f\x9f\x9f", 2, b"\x9f\x9f"),
        (b"a\xe0\x40", 2, b"a"),
        (b"a\xfc\xfc", 3, b"a\xfc\xfc"),
    ],
)
def test_fitting_prefix(text, limit, kept):
    assert model.fitting_prefix(text, limit) == kept


def test_long_name_gives_way_to_score_on_its_line():
    name = b"n" * 300
    new_exchange, rank = model.run_files(name + b"\r\n" + b"9" * 40 + b"\r\n")
    first = new_exchange.split(b"\r\n")[0] + b"\r\n"
    assert rank == b"1"
    assert len(first) == 255
    assert first == line(1, b"n" * (255 - 8 - 31), b"9" * 31)


def test_name_cut_never_splits_a_character():
    # 246 bytes of room on line 1 with a one-byte score: 245 + a lead byte.
    name = b"n" * 245 + b"\x82\xa0"
    first = model.run_files(name + b"\r\n1\r\n")[0].split(b"\r\n")[0]
    assert first == line(1, b"n" * 245, b"1")[:-2]


@pytest.mark.parametrize(
    "exchange",
    [
        b"",
        b"Ann\r\n",
        b"Ann\r\n75",
        b"Ann\r\n75\r",
        b"Ann\r\n\r\n",
        b"\r\nAnn\r\n75\r\n",
        b"Ann\rX75\r\n",
        b"Ann\r\n75\rX",
        b"Ann",
        b"Ann\r\n7\x005\r\n",
        line(1, b"A", b"9") + line(2, b"", b""),
        ranking(FULL) + b"junk",
    ],
)
def test_run_ends_on_bad_header_or_finished_ranking(exchange):
    assert model.run_files(exchange) is None


@pytest.mark.parametrize(
    "exchange",
    [
        b"\nAnn\r\n\n75\r\n",
        line(1, b"A", b"9") + b"2" + MARK + b"B\r\n",  # no hyphen on line 2
        line(1, b"A", b"9") + b"2" + MARK + b"B\n-1\r\n",  # an LF inside line 2
        b"1" + MARK + b"A\r\n" + line(2, b"B", b"1"),
    ],
)
def test_requests_that_only_look_unusual(exchange):
    assert model.run_files(exchange) is not None


@pytest.mark.parametrize(
    "argv, path",
    [
        ([b"rankingentry", b"ex.txt"], b"ex.txt"),
        ([b"rankingentry ex.txt"], b"ex.txt"),
        ([b"", b" rankingentry", b"my", b"game.txt "], b"my game.txt "),
        ([b"rankingentry", b"", b"ex.txt"], b" ex.txt"),
        ([b"rankingentry", b'"ex.txt"'], b'"ex.txt"'),
        ([b"rankingentry"], None),
        ([b"rankingentry", b""], None),
        ([b"\trankingentry", b"ex.txt"], None),
        ([b"rankingentry\tex.txt"], None),
        ([b"RankingEntry", b"ex.txt"], None),
        ([b"rankingentr", b"ex.txt"], None),
        ([b"rankingentryy", b"ex.txt"], None),
        ([b"rankingentry", b"p" * 4091], b"p" * 4091),
        ([b"rankingentry", b"p" * 4092], None),
        ([b" " * 55, b"rankingentry", b"p" * 4090], b"p" * 4090),
        ([b" " * 56, b"rankingentry", b"p" * 4090], None),
        ([b"rankingentry", b"ex.txt", b"x" * 4200], None),
    ],
)
def test_exchange_path(argv, path):
    assert model.exchange_path(argv) == path
