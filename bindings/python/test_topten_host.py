"""The Python binding driving the real topten program, as a game does.

Environment: TOPTEN_HOST_LIBRARY (the shared library), TOPTEN_PROGRAM (topten)
and TOPTEN_STAND_INS (the folder of the stand-in programs); each defaults to
the native build folder.
"""

import concurrent.futures
import errno
import multiprocessing
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pytest

_BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "native")
if os.environ.get("TOPTEN_LOWLEVEL_FROM_PACKAGE"):
    # The module as the installed package holds it, topten.lowlevel, with
    # the package's own library and program (the source tree stays off the
    # path).
    import topten
    from topten import lowlevel as topten_host
    assert "site-packages" in topten.__file__, topten.__file__
    _DEFAULT_LIBRARY, _DEFAULT_PROGRAM = topten.library().path, topten.program_path()
else:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import topten_host  # noqa: E402
    _DEFAULT_LIBRARY = os.path.join(_BUILD, "libtopten_host.so")
    _DEFAULT_PROGRAM = os.path.join(_BUILD, "topten")
Status, Subject, ToptenError = topten_host.Status, topten_host.Subject, topten_host.ToptenError

LIBRARY = os.environ.get("TOPTEN_HOST_LIBRARY") or _DEFAULT_LIBRARY
PROGRAM = os.environ.get("TOPTEN_PROGRAM") or _DEFAULT_PROGRAM
STAND_INS = os.environ.get("TOPTEN_STAND_INS") or _BUILD

INT32_MIN = -(2**31)
# The time limit of the entries that are not about the limit: enough for a
# program started on a busy, slow machine, so no outcome turns on its speed.
PATIENT_MS = 60000
# Every call here is bounded by its time limit; these bound the test's own
# waits for threads and processes beyond it.
WAIT_S = 60


@pytest.fixture(scope="module")
def lib():
    return topten_host.Library(LIBRARY)


def ranking_line(place, name, score):
    """One line as topten writes it, spelled out independently of the library."""
    return b"%d\x88\xca\x81\x40%s-%s\r\n" % (place, name, score)


def empty_lines(first):
    return b"".join(ranking_line(place, b"", b"") for place in range(first, 11))


# The ranking A 100, B 90, ..., J 10.
FULL = [(bytes([ord("A") + i]), b"%d" % (100 - 10 * i)) for i in range(10)]
FULL_RANKING = b"".join(ranking_line(i + 1, name, score) for i, (name, score) in enumerate(FULL))


def shown(entries):
    """(name, score text) of each entry, checking places and values on the way."""
    assert [entry.place for entry in entries] == list(range(1, 11))
    for entry in entries:
        if entry.name:
            assert entry.score == int(entry.score_text)
    return [(entry.name, entry.score_text) for entry in entries]


def with_entry(ranking, place, name, score):
    """`ranking` with (name, score) inserted at `place` and the last line dropped."""
    if place == 0:
        return list(ranking)
    ranking = list(ranking)
    ranking.insert(place - 1, (name, b"%d" % score))
    return ranking[:10]


def test_first_run_records_the_result_and_leaves_the_lock_file(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    assert shown(lib.read(path)) == [(b"", b"")] * 10
    assert lib.enter(PROGRAM, path, b"Ann", 50, PATIENT_MS) == 1
    assert shown(lib.read(path)) == [(b"Ann", b"50")] + [(b"", b"")] * 9
    assert path.read_bytes() == ranking_line(1, b"Ann", b"50") + empty_lines(2)
    assert (tmp_path / "ranking.txt.sys").read_bytes() == b"1"
    assert sorted(os.listdir(tmp_path)) == ["ranking.txt", "ranking.txt.lock", "ranking.txt.sys"]
    assert (tmp_path / "ranking.txt.lock").read_bytes() == b""


@pytest.mark.parametrize("score,place", [(101, 1), (75, 4), (15, 10), (10, 0), (INT32_MIN, 0)])
def test_reports_the_place_won_and_the_new_ranking(lib, tmp_path, score, place):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    assert lib.enter(PROGRAM, str(path), b"Zed", score, PATIENT_MS) == place
    assert shown(lib.read(path)) == with_entry(FULL, place, b"Zed", score)
    assert (tmp_path / "ranking.txt.sys").read_bytes() == b"%d" % place


@pytest.mark.parametrize(
    "form",
    [str, os.fsencode, pathlib.Path],
    ids=["str", "bytes", "Path"],
)
def test_takes_paths_as_str_bytes_or_path_objects_byte_for_byte(lib, tmp_path, form):
    # A file name that is not UTF-8 (ランキング in Shift-JIS) and has spaces.
    raw = os.fsencode(tmp_path) + b"/\x83\x89\x83\x93\x83L\x83\x93\x83O my.txt"
    path = form(os.fsdecode(raw))
    assert lib.enter(PROGRAM, path, b"Ann", 7, PATIENT_MS) == 1
    assert lib.place_for(path, 8) == 1
    assert shown(lib.read(path))[0] == (b"Ann", b"7")
    name = raw.rsplit(b"/", 1)[1]
    assert sorted(os.listdir(os.fsencode(tmp_path))) == [name, name + b".lock", name + b".sys"]


@pytest.mark.parametrize("name", [b"", b"Ann\rLee", b"Ann\nLee", b"Ann-Lee", b"n" * 236])
def test_refuses_names_that_the_format_cannot_keep_and_writes_nothing(lib, tmp_path, name):
    with pytest.raises(ToptenError) as caught:
        lib.enter(PROGRAM, tmp_path / "r.txt", name, 5)
    assert caught.value.status == Status.ERROR_NAME
    assert caught.value.status_text == lib.status_text(Status.ERROR_NAME)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize(
    "change,error",
    [
        ({"name": "Ann"}, TypeError),  # text needs an explicit encoding
        ({"name": b"Ann\0Lee"}, ValueError),  # C would see only "Ann"
        ({"score": 5.5}, TypeError),  # would be cut to 5
        ({"score": "5"}, TypeError),
        ({"time_limit_ms": 1000.5}, TypeError),
        ({"score": 2**31}, ValueError),  # would wrap around in an int32_t
        ({"score": INT32_MIN - 1}, ValueError),
        ({"time_limit_ms": 2**32}, ValueError),  # would wrap around in an unsigned
        ({"time_limit_ms": -1}, ValueError),
        ({"exchange_path": b"r.txt\0.txt"}, ValueError),
    ],
)
def test_refuses_what_c_would_silently_change_and_writes_nothing(lib, tmp_path, monkeypatch,
                                                                 change, error):
    monkeypatch.chdir(tmp_path)  # where a relative path would be written
    args = {"exchange_path": tmp_path / "r.txt", "name": b"Ann", "score": 5, "time_limit_ms": None}
    args.update(change)
    for call in (lib.enter, lib.start):
        with pytest.raises(error):
            call(PROGRAM, **args)
    assert os.listdir(tmp_path) == []


# Every outcome is told truthfully: a ranking left unchanged is said to be
# unchanged, a changed one never is, and a place is given only when certain.
# The stand-ins that sleep do so for two minutes unless ended at the limit.
OUTCOMES = [
    ("no-such-program", PATIENT_MS, Status.ERROR_NOT_STARTED, None),
    ("stand_in_sleeps", 3000, Status.ERROR_TIME_LIMIT, None),
    ("stand_in_does_nothing", PATIENT_MS, Status.ERROR_NOT_ENTERED, None),
    ("stand_in_odd_place", PATIENT_MS, Status.ERROR_NOT_ENTERED, None),
    # The ranking changed but no place was written: the file shows it.
    ("stand_in_enters_no_place", PATIENT_MS, Status.OK, 2),
    # Ended at the limit after the ranking changed.
    ("stand_in_enters_sleeps", 6000, Status.OK, 2),
    ("stand_in_garbles_sleeps", 6000, Status.ENTERED_PLACE_UNKNOWN, None),
]


def run_outcome_case(lib, folder, program, time_limit_ms):
    """One case of OUTCOMES in its own folder; returns what was observed."""
    path = folder / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    (folder / "ranking.txt.sys").write_bytes(b"3")  # a stale place from an earlier run
    seen = {"program": os.path.join(STAND_INS, program)}
    started = time.monotonic()
    try:
        seen["place"] = lib.enter(seen["program"], path, b"Old", 95, time_limit_ms)
        seen["status"] = Status.OK
    except ToptenError as error:
        seen["status"], seen["error"] = error.status, error
        seen["failure_here"] = lib.last_failure()
    seen["seconds"] = time.monotonic() - started
    seen["ranking"] = shown(lib.read(path))
    seen["rank_file"] = (folder / "ranking.txt.sys").read_bytes()
    if seen["status"] != Status.ENTERED_PLACE_UNKNOWN:
        # The next entry drops a request that was never carried out.
        seen["next_place"] = lib.enter(PROGRAM, path, b"New", 85, PATIENT_MS)
        seen["next_ranking"] = shown(lib.read(path))
    return seen


def test_tells_the_truth_about_every_outcome(lib, tmp_path):
    # The cases are independent and mostly wait: they run side by side.
    folders = []
    for i in range(len(OUTCOMES)):
        folders.append(tmp_path / str(i))
        folders[-1].mkdir()
    lib.read(tmp_path / "none.txt")  # clears this thread's last failure
    with concurrent.futures.ThreadPoolExecutor(len(OUTCOMES)) as pool:
        futures = [
            pool.submit(run_outcome_case, lib, folder, program, limit)
            for folder, (program, limit, _, _) in zip(folders, OUTCOMES)
        ]
        results = [future.result(timeout=WAIT_S + 120) for future in futures]

    for (program, _, status, place), seen in zip(OUTCOMES, results):
        assert seen["status"] == status, program
        assert seen.get("place") == place, program
        assert seen["seconds"] < 110, program  # a sleeping stand-in was ended
        expected = with_entry(FULL, 2, b"Old", 95) if status == Status.OK else FULL
        if status != Status.ENTERED_PLACE_UNKNOWN:
            assert seen["ranking"] == expected, program
            new_place = 4 if status == Status.OK else 3
            assert seen["next_place"] == new_place, program
            assert seen["next_ranking"] == with_entry(expected, new_place, b"New", 85), program
        if status == Status.ERROR_NOT_STARTED:
            # Nothing is written before the program is known to run.
            assert seen["rank_file"] == b"3", program
        else:
            # The stale place was emptied before the run, never left to be misread.
            assert seen["rank_file"] != b"3", program
        if status != Status.OK:
            error = seen["error"]
            assert error.status_text == lib.status_text(status)
            assert error.failure == seen["failure_here"], program

    # The detail of a program that could not be started names it.
    error = results[0]["error"]
    assert error.subject == Subject.PROGRAM
    assert error.path == os.fsencode(results[0]["program"])
    assert error.system_error == errno.ENOENT
    assert "no-such-program" in str(error)
    # The failures were the worker threads' own, never this one's.
    assert lib.last_failure().status == Status.OK


def test_the_last_failure_names_the_file_and_a_success_clears_it(lib, tmp_path):
    path = tmp_path / "no-such-folder" / "ranking.txt"
    with pytest.raises(ToptenError) as caught:
        lib.enter(PROGRAM, path, b"Ann", 5)
    assert caught.value.status == Status.ERROR_FILE
    assert caught.value.subject != Subject.NONE
    assert caught.value.system_error == errno.ENOENT
    assert caught.value.path.startswith(os.fsencode(path))
    assert lib.last_failure() == caught.value.failure
    assert lib.enter(PROGRAM, tmp_path / "r.txt", b"Ann", 5, PATIENT_MS) == 1
    assert lib.last_failure() == topten_host.Failure(Status.OK, 0, Subject.NONE, b"")


def test_a_failure_is_told_in_one_sentence(lib, tmp_path):
    path = tmp_path / "no-such-folder" / "ranking.txt"
    with pytest.raises(ToptenError) as caught:
        lib.enter(PROGRAM, path, b"Ann", 5)
    sentence = ('The exchange file "%s" could not be read or written: %s (system error %d); '
                "create the folder first, and check the path." %
                (path, os.strerror(errno.ENOENT), errno.ENOENT))
    assert lib.failure_detail(caught.value.failure) == sentence
    assert lib.failure_detail() == sentence  # the thread's last failure
    assert lib.failure_message() == (
        'The high scores could not be read or saved: the folder for "%s" does not exist.' % path)
    assert lib.last_failure() == caught.value.failure  # left as it was
    # A record of the caller's own making; bytes that are not UTF-8 show as U+FFFD.
    busy = topten_host.Failure(Status.ERROR_BUSY, 0, Subject.LOCK_FILE, b"Zo\xeb.txt.lock")
    assert lib.failure_detail(busy) == (
        'The lock file "Zo\ufffd.txt.lock" was held by another entry for the whole time limit, '
        "and nothing was written; ask again next frame, or later.")
    with pytest.raises(TypeError):
        lib.failure_message(b"not a failure")
    with pytest.raises(TypeError):
        lib.failure_detail(b"not a failure")
    assert lib.enter(PROGRAM, tmp_path / "r.txt", b"Ann", 5, PATIENT_MS) == 1
    assert lib.failure_message() == "No failure."
    assert lib.failure_detail() == "No failure."


@pytest.mark.parametrize("folder", ["ランキング", "café", "Zoë Müller/ランキング", "\U0001f3c6 scores"])
def test_text_paths_reach_folders_of_any_name(lib, tmp_path, folder):
    # The program is installed in the folder too; every call takes str paths.
    where = tmp_path / folder
    where.mkdir(parents=True)
    program = str(where / "topten")
    shutil.copy(PROGRAM, program)
    path = str(where / "ranking.txt")
    assert lib.enter(program, path, b"Ann", 50) == 1
    assert poll_to_end(lib.start(program, path, b"Bo", 70, 20000)) == 1
    assert (where / "ranking.txt").read_bytes() == (
        ranking_line(1, b"Bo", b"70") + ranking_line(2, b"Ann", b"50") + empty_lines(3))
    assert (where / "ranking.txt.sys").read_bytes() == b"1"
    assert shown(lib.read(path))[:2] == [(b"Bo", b"70"), (b"Ann", b"50")]
    assert shown(lib.read(path, 0))[:2] == [(b"Bo", b"70"), (b"Ann", b"50")]
    assert lib.place_for(path, 60) == 2
    assert lib.place_for(path, 60, 0) == 2
    # A failure gives the path as the library was given it.
    missing = str(where / "none" / "ranking.txt")
    with pytest.raises(ToptenError) as caught:
        lib.enter(program, missing, b"Ann", 5)
    assert caught.value.status == Status.ERROR_FILE
    assert caught.value.path == os.fsencode(missing)


def test_a_query_that_may_not_wait_is_busy_at_once(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    holder = subprocess.Popen([os.path.join(STAND_INS, "host_caller"), "hold", str(path)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        assert holder.stdout.readline() == b"held\n"
        for call in (lambda: lib.read(str(path), 0), lambda: lib.place_for(path, 5, 0)):
            with pytest.raises(ToptenError) as caught:
                call()
            assert caught.value.status == Status.ERROR_BUSY
            assert caught.value.path == os.fsencode(path) + b".lock"
    finally:
        holder.stdin.close()
        holder.wait(WAIT_S)
    assert lib.place_for(path, 5, 0) == 0


def test_reads_with_the_programs_rules(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    # Names in Shift-JIS with an ideographic space, a score kept as written,
    # a line that cannot be read (no hyphen) ending the ranking.
    yamada = b"\x8e\x52\x93\x63\x81\x40\x91\xbe\x98\x59"
    path.write_bytes(
        ranking_line(1, yamada, b"0100") + ranking_line(2, b"B", b"-7") +
        b"3\x88\xca\x81\x40NoHyphen\r\n" + ranking_line(4, b"D", b"5"))
    entries = lib.read(path)
    assert (entries[0].name, entries[0].score_text, entries[0].score) == (yamada, b"0100", 100)
    assert (entries[1].name, entries[1].score_text, entries[1].score) == (b"B", b"-7", -7)
    assert [(e.name, e.score_text) for e in entries[2:]] == [(b"", b"")] * 8

    # Before the ranking, the name and score lines of a request never carried out.
    path.write_bytes(b"Old\r\n95\r\n" + FULL_RANKING)
    assert shown(lib.read(path)) == FULL
    # A finished ranking is read whole, even where its names look like scores.
    path.write_bytes(ranking_line(1, b"95", b"1") + ranking_line(2, b"85", b"0"))
    assert [e.name for e in lib.read(path)[:2]] == [b"95", b"85"]


def poll_to_end(pending):
    """Polls as a game does once a frame; bounded far beyond the time limit."""
    for _ in range(60 * 60):
        place = pending.poll()
        if place is not None:
            return place
        time.sleep(0.016)
    pytest.fail("the entry never ended")


def test_an_entry_that_does_not_block_ends_as_the_blocking_one_would(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    pending = lib.start(PROGRAM, path, b"Zed", 75, PATIENT_MS)
    assert poll_to_end(pending) == 4
    assert pending.done
    assert pending.poll() == 4  # the handle is gone; the answer stays
    assert (tmp_path / "ranking.txt.sys").read_bytes() == b"4"
    assert shown(lib.read(path)) == with_entry(FULL, 4, b"Zed", 75)

    # Failures found before anything starts come back at once; failures of
    # the run come back through the poll, with their detail.
    with pytest.raises(ToptenError) as caught:
        lib.start(PROGRAM, path, b"A-B", 5, 1000)
    assert caught.value.status == Status.ERROR_NAME
    missing = os.path.join(STAND_INS, "no-such-program")
    pending = lib.start(missing, path, b"Zed", 5)
    with pytest.raises(ToptenError) as caught:
        poll_to_end(pending)
    assert caught.value.status == Status.ERROR_NOT_STARTED
    assert (caught.value.subject, caught.value.path) == (Subject.PROGRAM, os.fsencode(missing))
    with pytest.raises(ToptenError):
        pending.poll()
    assert shown(lib.read(path)) == with_entry(FULL, 4, b"Zed", 75)


def test_tells_the_place_a_score_would_win_without_entering_it(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    for score, place in [(101, 1), (100, 2), (75, 4), (11, 10), (10, 0)]:
        assert lib.place_for(path, score) == place, score
    assert path.read_bytes() == FULL_RANKING
    # A short ranking has free slots; a missing one is empty.
    path.write_bytes(ranking_line(1, b"A", b"100") + ranking_line(2, b"B", b"90"))
    assert lib.place_for(path, -5) == 3
    assert lib.place_for(tmp_path / "none.txt", 0) == 1
    assert not (tmp_path / "none.txt").exists()


def test_queries_with_no_time_limit_are_busy_at_once_while_the_ranking_is_held(lib, tmp_path):
    import fcntl
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    # flock on a descriptor of its own excludes the library's own, as
    # another process's would.
    with open(str(path) + ".lock", "wb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        for query in (lambda: lib.read(path, time_limit_ms=0),
                      lambda: lib.place_for(path, 75, time_limit_ms=0)):
            with pytest.raises(ToptenError) as caught:
                query()
            assert caught.value.status == Status.ERROR_BUSY
            assert caught.value.subject == Subject.LOCK_FILE
        fcntl.flock(held, fcntl.LOCK_UN)
        assert shown(lib.read(path, time_limit_ms=0)) == FULL
        assert lib.place_for(path, 75, time_limit_ms=0) == 4
    with pytest.raises(ValueError):
        lib.read(path, time_limit_ms=-1)


FULLWIDTH_HYPHEN = b"\x81\x7c"
KANJI = b"\x89\xd4"  # 花


@pytest.mark.parametrize(
    "name,clean",
    [
        (b"Jean-Luc", b"Jean" + FULLWIDTH_HYPHEN + b"Luc"),
        (b"a\r\nb", b"a  b"),
        (KANJI + b"-", KANJI + FULLWIDTH_HYPHEN),
        # 0x5C and 0x7C as second bytes are part of their character.
        (b"\x95\x5c\x81\x7c", b"\x95\x5c\x81\x7c"),
        # Cut to the limit without splitting a character.
        (b"n" * (topten_host.NAME_MAX + 20), b"n" * topten_host.NAME_MAX),
        (b"x" + b"\x89" * topten_host.NAME_MAX, b"x" + b"\x89" * (topten_host.NAME_MAX - 1)),
        (b"n" + b"-" * 200, b"n" + FULLWIDTH_HYPHEN * ((topten_host.NAME_MAX - 1) // 2)),
    ],
)
def test_cleans_any_name_into_one_an_entry_keeps(lib, tmp_path, name, clean):
    assert lib.clean_name(name) == clean
    assert lib.enter(PROGRAM, tmp_path / "r.txt", clean, 1, PATIENT_MS) == 1
    assert lib.read(tmp_path / "r.txt")[0].name == clean


def test_cleaning_leaves_nothing_of_an_empty_name(lib):
    with pytest.raises(ToptenError) as caught:
        lib.clean_name(b"")
    assert caught.value.status == Status.ERROR_NAME


def test_text_names_convert_through_the_library(lib, tmp_path):
    hanako = lib.name_from_str("花子")
    assert hanako == b"\x89\xd4\x8e\x71"
    assert lib.name_to_str(hanako) == "花子"
    # What Shift-JIS lacks becomes a look-alike or '?', never an error, and
    # the name comes out fit for entry.
    assert lib.name_from_str("Zoë Müller😀") == b"Zoe Muller?"
    name = lib.name_from_str("花子-Jean")
    assert name == hanako + b"\x81\x7cJean"
    assert lib.name_from_str("n" * 300) == b"n" * topten_host.NAME_MAX
    # Any bytes show, what is not Shift-JIS as U+FFFD.
    assert lib.name_to_str(b"A\x81") == "A\ufffd"
    assert lib.name_to_str(b"\x80" + hanako) == "\ufffd花子"
    assert lib.name_to_str(b"") == ""

    assert lib.enter(PROGRAM, tmp_path / "r.txt", name, 78400, PATIENT_MS) == 1
    # The full-width hyphen the entry stored reads back as typed.
    assert lib.name_to_str(lib.read(tmp_path / "r.txt")[0].name) == "花子-Jean"


@pytest.mark.parametrize("text,name,shown", [
    ("Jean-Luc", b"Jean\x81\x7cLuc", "Jean-Luc"),
    ("Jean\uff0dLuc", b"Jean\x81\x7cLuc", "Jean-Luc"),
    (" Alice ", b"Alice", "Alice"),
    ("\u3000\t花子\r\n", b"\x89\xd4\x8e\x71", "花子"),
    ("Ann Lee", b"Ann Lee", "Ann Lee"),
])
def test_a_name_reads_back_as_typed_but_for_white_space_around_it(lib, text, name, shown):
    assert lib.name_from_str(text) == name
    assert lib.name_to_str(name) == shown


@pytest.mark.parametrize("text", ["", "\u0301", "Ann\udc80", " \u3000\t"])
def test_refuses_text_that_leaves_no_name_or_is_no_unicode(lib, tmp_path, text):
    # An older failure first: the name's error must carry its own record.
    with pytest.raises(ToptenError):
        lib.enter(PROGRAM, tmp_path / "missing" / "r.txt", b"Ann", 5)
    with pytest.raises(ToptenError) as caught:
        lib.name_from_str(text)
    assert caught.value.status == Status.ERROR_NAME
    failure = caught.value.failure
    assert failure is not None
    assert (failure.status, failure.subject, failure.path) == (Status.ERROR_NAME, Subject.NAME, b"")
    assert "missing" not in lib.failure_message(failure)


def test_the_name_calls_say_whether_the_name_shows_otherwise(lib):
    assert lib.name_from_str_changed("Jean-Luc") == (b"Jean\x81\x7cLuc", False)
    assert lib.name_from_str_changed("Zoë") == (b"Zoe", True)
    assert lib.name_from_str_changed(" Ann") == (b"Ann", True)


@pytest.mark.parametrize("call,argument,error", [
    ("name_from_str", b"Ann", TypeError),
    ("name_from_str", "Ann\0Lee", ValueError),  # C would see only "Ann"
    ("name_to_str", "Ann", TypeError),
    ("name_to_str", b"Ann\0Lee", ValueError),
])
def test_name_conversion_takes_text_one_way_and_bytes_the_other(lib, call, argument, error):
    with pytest.raises(error):
        getattr(lib, call)(argument)


@pytest.mark.parametrize("game_folder,file_name,error", [
    ("Ga\0/../../etc", "r.txt", ValueError),  # C would see only "Ga"
    ("Game", "r.txt\0", ValueError),
    (5, "r.txt", TypeError),
    ("Game", None, TypeError),
])
def test_the_ranking_path_takes_only_whole_text(lib, tmp_path, monkeypatch, game_folder,
                                                file_name, error):
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    with pytest.raises(error):
        lib.ranking_path(game_folder, file_name)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("field,value", [
    ("system_error", 2**40), ("system_error", -1), ("status", 2**31), ("subject", -(2**31) - 1),
    ("path", b"a" * topten_host.FAILURE_PATH_SIZE), ("path", b"a\0b"),
])
def test_a_failure_record_that_c_would_wrap_or_cut_is_refused(lib, field, value):
    fields = {"status": Status.ERROR_FILE, "system_error": 2, "subject": Subject.EXCHANGE_FILE,
              "path": b"r.txt"}
    fields[field] = value
    failure = topten_host.Failure(**fields)
    for tell in (lib.failure_message, lib.failure_detail):
        with pytest.raises(ValueError):
            tell(failure)


def test_an_error_shows_its_path_as_text(lib, tmp_path):
    path = tmp_path / "Zoë" / "ranking.txt"
    with pytest.raises(ToptenError) as caught:
        lib.enter(PROGRAM, path, b"Ann", 5)
    assert '"%s' % path in str(caught.value)
    assert "b'" not in str(caught.value)


def test_a_pending_entry_may_be_cancelled_and_finishes_as_it_would_have(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    with lib.start(PROGRAM, path, b"Zed", 95, PATIENT_MS) as pending:
        pass  # a game that quits at once
    assert pending.done and pending.cancelled
    with pytest.raises(RuntimeError):
        pending.poll()
    deadline = time.monotonic() + WAIT_S
    while shown(lib.read(path))[1] != (b"Zed", b"95"):
        assert time.monotonic() < deadline, "the cancelled entry never finished"
        time.sleep(0.05)
    assert shown(lib.read(path)) == with_entry(FULL, 2, b"Zed", 95)
    # An entry polled to its end is not cancelled by leaving the block.
    with lib.start(PROGRAM, path, b"Amy", 5, PATIENT_MS) as pending:
        while pending.poll() is None:
            time.sleep(0.01)
    assert not pending.cancelled and pending.poll() == 0


def test_finds_a_file_beside_the_running_program(lib):
    # For Python, the running program is the interpreter.
    folder = os.path.dirname(os.path.realpath(sys.executable))
    assert lib.path_beside_program("topten") == os.path.join(folder, "topten")
    assert lib.path_beside_program(b"topten") == os.path.join(os.fsencode(folder), b"topten")


def test_loads_from_the_environment_and_the_module_functions_use_it(monkeypatch, tmp_path):
    monkeypatch.setenv("TOPTEN_HOST_LIBRARY", LIBRARY)
    monkeypatch.setattr(topten_host, "_default", None)
    assert topten_host.enter(PROGRAM, tmp_path / "r.txt", b"Ann", 3, PATIENT_MS) == 1
    assert topten_host.place_for(tmp_path / "r.txt", 4) == 1
    assert topten_host.place_for(tmp_path / "r.txt", 4, time_limit_ms=0) == 1
    assert topten_host.read(tmp_path / "r.txt")[0].name == b"Ann"
    assert topten_host.read(tmp_path / "r.txt", time_limit_ms=0)[0].name == b"Ann"
    assert topten_host.default_library().path == LIBRARY
    assert topten_host.name_to_str(topten_host.name_from_str("Zoë")) == "Zoe"
    assert topten_host.failure_message(topten_host.last_failure()) == "No failure."
    monkeypatch.setenv("TOPTEN_HOST_LIBRARY", str(tmp_path / "missing.so"))
    with pytest.raises(OSError):
        topten_host.Library()


@pytest.mark.skipif(sys.platform == "win32", reason="the installed kit's layout is native")
@pytest.mark.parametrize("present, found", [
    (["beside.so.1", "beside.so", "kit.so.1"], "beside.so.1"),
    (["beside.so", "kit.so.1"], "beside.so"),
    (["kit.so.1", "kit.so"], "kit.so.1"),
    (["kit.so"], "kit.so"),
    ([], "beside.so.1"),
])
def test_without_a_path_loads_the_library_beside_the_module_else_the_kits(
        monkeypatch, tmp_path, present, found):
    # The module as the kit installs it: share/topten/python/ beside lib/.
    # The file README says to ship is named by its SONAME, libtopten_host.so.1.
    module_folder = tmp_path / "share" / "topten" / "python"
    module_folder.mkdir(parents=True)
    shutil.copy(topten_host.__file__, module_folder / "topten_host.py")
    (tmp_path / "lib").mkdir()
    paths = {}
    for where, folder in (("beside", module_folder), ("kit", tmp_path / "lib")):
        for suffix in ("so.1", "so"):
            paths[where + "." + suffix] = folder / ("libtopten_host." + suffix)
    for name in present:
        shutil.copy(LIBRARY, paths[name])
    monkeypatch.delenv("TOPTEN_HOST_LIBRARY", raising=False)
    code = ("import sys; sys.path.insert(0, sys.argv[1]); import topten_host\n"
            "try:\n    print(topten_host.Library().path)\n"
            "except OSError:\n    print('not loaded')")
    done = subprocess.run([sys.executable, "-c", code, str(module_folder)], check=True,
                          stdout=subprocess.PIPE, text=True, timeout=WAIT_S)
    expected = str(paths[found]) if paths[found].exists() else "not loaded"
    assert done.stdout.strip() == expected


# Overlapping calls on one ranking, from threads of this process and from
# separate processes: none may be lost or garbled, and every reported place
# must fit some serial order of the calls.


def score_for(index):
    """Distinct positive scores in a scattered order."""
    return 1 + (index * 7919) % 10007


def fits_a_serial_order(before, calls):
    """True when some order of `calls` ((score, place) pairs), entered one
    after another into a ranking holding `before`, gives every call the place
    it reported.

    With distinct positive scores, the place a score wins after a set of the
    calls is one more than the number of higher scores among `before` and
    that set, or 0 when ten are higher, whatever the set's order: so the
    sets reachable in some order are grown one call at a time.
    """
    count = len(calls)
    above_before = [sum(s > score for s in before) for score, _ in calls]
    higher = [
        sum(1 << j for j, (other, _) in enumerate(calls) if other > score) for score, _ in calls
    ]
    reachable = {0}
    for _ in range(count):
        grown = set()
        for mask in reachable:
            for i, (_, place) in enumerate(calls):
                if mask >> i & 1:
                    continue
                above = above_before[i] + bin(mask & higher[i]).count("1")
                if (above + 1 if above < 10 else 0) == place:
                    grown.add(mask | 1 << i)
        reachable = grown
    return bool(reachable)


@pytest.mark.parametrize(
    "before,calls,fits",
    [
        ([], [(5, 1), (9, 1)], True),  # 5 first
        ([], [(5, 2), (9, 1)], True),  # 9 first
        ([], [(5, 1), (9, 2)], False),
        ([], [(5, 2), (9, 2)], False),
        (list(range(10, 101, 10)), [(5, 0), (15, 10)], True),
        (list(range(10, 101, 10)), [(15, 10), (12, 10)], True),  # 12 first, then 15 above it
        (list(range(10, 101, 10)), [(15, 10), (12, 0)], True),
        (list(range(10, 101, 10)), [(15, 0), (12, 10)], False),
    ],
)
def test_the_serial_order_check_tells_possible_places_from_impossible(before, calls, fits):
    assert fits_a_serial_order(before, calls) == fits


def ranking_of(entered):
    """The file the ranking must end as: the ten best of all (name, score)."""
    best = sorted(entered, key=lambda call: -call[1])[:10]
    lines = [ranking_line(i + 1, name, b"%d" % score) for i, (name, score) in enumerate(best)]
    return b"".join(lines) + empty_lines(len(best) + 1)


def _caller(enter, path, calls, barrier, send):
    """One caller's entries, one a round, each as the barrier releases it."""
    for name, score in calls:
        barrier.wait(timeout=WAIT_S)
        try:
            send((int(Status.OK), enter(PROGRAM, path, name, score, PATIENT_MS)))
        except ToptenError as error:
            send((int(error.status), None))


def start_threads(lib, path, calls_by_caller, barrier):
    """Callers as threads of this process; returns each one's receiver and a
    function that waits for them all."""
    import queue

    inboxes = [queue.Queue() for _ in calls_by_caller]
    threads = [
        threading.Thread(target=_caller, args=(lib.enter, path, calls, barrier, inbox.put))
        for calls, inbox in zip(calls_by_caller, inboxes)
    ]
    for thread in threads:
        thread.start()

    def finish():
        for thread in threads:
            thread.join(timeout=WAIT_S + 15)
            assert not thread.is_alive()

    return [lambda inbox=inbox: inbox.get(timeout=WAIT_S + 15) for inbox in inboxes], finish


def _child(path, calls, barrier, sender):
    try:
        _caller(topten_host.Library(LIBRARY).enter, path, calls, barrier, sender.send)
    except BaseException as error:  # reported to the test, whatever it is
        sender.send((-1, repr(error)))
    finally:
        sender.close()


def start_processes(lib, path, calls_by_caller, barrier):
    """Callers as separate processes, each with the library of its own."""
    context = multiprocessing.get_context("fork")
    children = []
    for calls in calls_by_caller:
        receiver, sender = context.Pipe(duplex=False)
        child = context.Process(target=_child, args=(os.fspath(path), calls, barrier, sender))
        child.start()
        sender.close()
        children.append((child, receiver))

    def receive(receiver):
        assert receiver.poll(WAIT_S + 15), "a caller never answered"
        return receiver.recv()

    def finish():
        for child, receiver in children:
            child.join(timeout=WAIT_S)
            if child.is_alive():
                child.kill()
                child.join()
            receiver.close()
            assert child.exitcode == 0

    return [lambda receiver=receiver: receive(receiver) for _, receiver in children], finish


@pytest.fixture
def memory_folder(tmp_path):
    """A scratch folder in memory where there is one: on a disk, the calls'
    fsyncs take most of the time and change nothing in how they take turns."""
    if not os.access("/dev/shm", os.W_OK):
        yield tmp_path
        return
    folder = tempfile.mkdtemp(prefix="topten-overlap-", dir="/dev/shm")
    try:
        yield pathlib.Path(folder)
    finally:
        shutil.rmtree(folder)


@pytest.mark.parametrize("start_callers", [start_threads, start_processes],
                         ids=["threads", "processes"])
@pytest.mark.parametrize("callers", [2, 8, 16])
def test_overlapping_calls_lose_nothing(lib, memory_folder, start_callers, callers):
    path = memory_folder / "ranking.txt"
    rounds = 3
    calls = [[(b"r%dc%d" % (round_, i), score_for(round_ * callers + i))
              for i in range(callers)]
             for round_ in range(rounds)]
    # The callers and this test meet at the barrier before every round: the
    # callers' entries then start together, and the test has checked the
    # previous round's file before the next one starts.
    barrier = (threading.Barrier if start_callers is start_threads else
               multiprocessing.get_context("fork").Barrier)(callers + 1)
    receivers, finish = start_callers(lib, path, [list(c) for c in zip(*calls)], barrier)
    entered = []
    try:
        for round_ in range(rounds):
            barrier.wait(timeout=WAIT_S)
            results = [receive() for receive in receivers]
            assert [status for status, _ in results] == [Status.OK] * callers, results
            reported = [(score, place) for (_, score), (_, place) in zip(calls[round_], results)]
            assert fits_a_serial_order([score for _, score in entered], reported), round_
            entered += calls[round_]
            assert path.read_bytes() == ranking_of(entered), round_
    finally:
        barrier.abort()  # releases callers left waiting by a failed round
        finish()


def test_the_version_is_the_release(lib):
    assert lib.version() == "1.2.0"


def test_the_ranking_path_is_made_in_the_users_data_folder(lib, tmp_path, monkeypatch):
    home = tmp_path / "Zoë"
    home.mkdir()
    monkeypatch.delenv("XDG_DATA_HOME", raising=False)
    monkeypatch.setenv("HOME", str(home))
    path = lib.ranking_path("ランキング", "ranking.txt")
    assert path == str(home / ".local" / "share" / "ランキング" / "ranking.txt")
    assert (home / ".local" / "share" / "ランキング").is_dir()
    assert lib.enter(PROGRAM, path, b"Ann", 7, PATIENT_MS) == 1
    data = tmp_path / "data"
    monkeypatch.setenv("XDG_DATA_HOME", str(data))
    assert lib.ranking_path("Game", "r.txt") == str(data / "Game" / "r.txt")
    for game_folder, file_name in [("..", "r.txt"), ("Game", "a/b"), ("CON", "r.txt"),
                                   ("Game", ""), ("Game", "x?")]:
        with pytest.raises(ToptenError) as caught:
            lib.ranking_path(game_folder, file_name)
        assert caught.value.status == Status.ERROR_ARGUMENT
        assert caught.value.system_error == 0


def test_an_entry_with_no_time_is_refused(lib, tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL_RANKING)
    for call in (lambda: lib.enter(PROGRAM, path, b"Ann", 5, 0),
                 lambda: lib.enter(PROGRAM, str(path), b"Ann", 5, 0)):
        with pytest.raises(ToptenError) as caught:
            call()
        assert caught.value.status == Status.ERROR_ARGUMENT
    assert path.read_bytes() == FULL_RANKING
    assert sorted(os.listdir(tmp_path)) == ["ranking.txt"]


def test_the_modules_limits_are_the_headers():
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host",
                          "topten_host.h")
    with open(header, encoding="utf-8") as f:
        text = f.read()
    for name, value in [("TOPTEN_DEFAULT_TIME_LIMIT_MS", topten_host.DEFAULT_TIME_LIMIT_MS),
                        ("TOPTEN_SMALLEST_ENTRY_LIMIT_MS", topten_host.SMALLEST_ENTRY_LIMIT_MS),
                        ("TOPTEN_NAME_MAX", topten_host.NAME_MAX)]:
        assert re.search(r"#define %s %du?\n" % (name, value), text), name
