"""The topten package as a game meets it: installed from its wheel, with the
library and the program the wheel holds.

Run by run_installed.py in a fresh venv that has only the wheel installed
(and Debian's pytest); the source tree is never on the path. Environment:
TOPTEN_STAND_INS, the folder of the stand-in programs that misbehave in one
way each; TOPTEN_EXPECTED_VERSION, the release.
"""

import asyncio
import errno
import gc
import os
import pathlib
import pydoc
import threading

import pytest

import topten
from topten import Status, Subject

STAND_INS = os.environ["TOPTEN_STAND_INS"]
# The time limit of the entries that are not about the limit: enough for a
# program started on a busy, slow machine, so no outcome turns on its speed.
PATIENT_MS = 60000
# Every call is bounded by its time limit; this bounds the tests' own waits.
WAIT_S = 120


def stand_in(name):
    return os.path.join(STAND_INS, "stand_in_" + name)


def ranking_line(place, name, score):
    """One line as the program writes it, spelled out apart from the library."""
    return b"%d\x88\xca\x81\x40%s-%s\r\n" % (place, name, score)


FULL = b"".join(ranking_line(i + 1, bytes([ord("A") + i]), b"%d" % (100 - 10 * i))
                for i in range(10))


@pytest.fixture
def data_home(tmp_path, monkeypatch):
    """The player's data folder, in the test's scratch folder."""
    home = tmp_path / "data Zoë"
    monkeypatch.setenv("XDG_DATA_HOME", str(home))
    return home


def shown(ranking):
    return [(entry.place, entry.name, entry.score, entry.score_text) for entry in ranking.read()]


def test_runs_from_the_installed_wheel_with_its_own_files():
    package = pathlib.Path(topten.__file__).parent
    assert "site-packages" in package.parts
    assert not (package.parent / "pyproject.toml").exists()  # not the source tree
    assert pathlib.Path(topten.program_path()).parent == package
    assert os.access(topten.program_path(), os.X_OK)
    assert pathlib.Path(topten.library().path).parent == package
    assert topten.__version__ == topten.library().version() == os.environ[
        "TOPTEN_EXPECTED_VERSION"]
    assert (package / "py.typed").is_file()
    assert topten.lowlevel.Library is type(topten.library())


def test_a_game_enters_and_reads_names_as_text(data_home):
    ranking = topten.Ranking.for_game("My Game")
    assert ranking.path == str(data_home / "My Game" / "ranking.txt")
    assert ranking.program == topten.program_path()
    assert (data_home / "My Game").is_dir()
    ranking.check()
    assert os.listdir(data_home / "My Game") == []  # check() makes no file
    assert ranking.would_place(100) == 1
    assert ranking.enter("Jean-Luc", 300) == 1
    assert ranking.enter("Zoë", 200) == 2
    assert ranking.enter("花子", 400) == 1
    assert ranking.would_place(250) == 3
    assert ranking.would_place(250, time_limit_ms=0) == 3
    assert shown(ranking)[:4] == [(1, "花子", 400, "400"), (2, "Jean-Luc", 300, "300"),
                                  (3, "Zoe", 200, "200"), (4, "", 0, "")]
    # The hyphen is kept full-width, so the line reads back with its score.
    assert "Jean\uff0dLuc".encode("cp932") in pathlib.Path(ranking.path).read_bytes()


def test_a_score_too_low_for_a_full_ranking_is_not_entered(tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    ranking = topten.Ranking(path)
    assert ranking.would_place(10) == 0
    assert ranking.enter("Low", 10, time_limit_ms=PATIENT_MS) == 0
    assert [entry.name for entry in ranking.read()] == list("ABCDEFGHIJ")


@pytest.mark.parametrize("typed,shown_back", [
    ("Jean-Luc", ("Jean-Luc", False)),
    ("花子", ("花子", False)),
    ("Zoë", ("Zoe", True)),
    ("  Ann\t", ("Ann", True)),
    ("Straße", ("Strasse", True)),
    ("n" * 300, ("n" * topten.NAME_MAX, True)),
])
def test_a_typed_name_is_shown_as_the_ranking_will_keep_it(typed, shown_back):
    assert topten.shown_name(typed) == shown_back
    assert topten.shown_name(typed).name == shown_back[0]


@pytest.mark.parametrize("typed", ["", "   ", "\u3000", "Ann\udc80"])
def test_a_name_with_nothing_left_is_refused_with_its_own_record(tmp_path, typed):
    # An older failure first: the name's error must not tell it.
    with pytest.raises(topten.FileError):
        topten.Ranking(tmp_path / "missing" / "r.txt").enter("Ann", 5)
    with pytest.raises(topten.NameRefusedError) as caught:
        topten.shown_name(typed)
    error = caught.value
    assert isinstance(error, ValueError) and isinstance(error, topten.ToptenError)
    assert error.status == Status.ERROR_NAME
    assert error.subject == Subject.NAME
    assert str(error) == topten.library().failure_message(error.failure)
    assert error.detail == topten.library().failure_detail(error.failure)
    assert "missing" not in str(error) + error.detail


def call_with(ranking, call, change):
    arguments = {"name": "Ann", "score": 5, "time_limit_ms": PATIENT_MS}
    arguments.update(change)
    if call == "would_place":
        arguments.pop("name")
    return getattr(ranking, call)(**arguments)


# Each as Python's own functions refuse it; none may reach C cut or wrapped.
REFUSED = [
    ({"name": "Ann\0Lee"}, ValueError),  # C would see "Ann"
    ({"name": b"Ann"}, TypeError),
    ({"name": 5}, TypeError),
    ({"score": 5.0}, TypeError),
    ({"score": "5"}, TypeError),
    ({"score": 2**31}, OverflowError),  # would wrap in an int32_t
    ({"score": -(2**31) - 1}, OverflowError),
    ({"time_limit_ms": -1}, ValueError),
    ({"time_limit_ms": 2**32}, OverflowError),  # would wrap in an unsigned
    ({"time_limit_ms": 2**40}, OverflowError),
    ({"time_limit_ms": 1.5}, TypeError),
]


@pytest.mark.parametrize("call,change,error", [
    (call, change, error) for call in ("enter", "start", "would_place")
    for change, error in REFUSED if not (call == "would_place" and "name" in change)])
def test_arguments_are_checked_as_python_checks_its_own(tmp_path, call, change, error):
    ranking = topten.Ranking(tmp_path / "r.txt")
    with pytest.raises(error):
        call_with(ranking, call, change)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("make,error", [
    (lambda folder: topten.Ranking.for_game("Ga\0/../../etc"), ValueError),
    (lambda folder: topten.Ranking.for_game(5), TypeError),
    (lambda folder: topten.Ranking.for_game("Game", b"r.txt"), TypeError),
    (lambda folder: topten.Ranking(str(folder / "r.txt\0x")), ValueError),
    (lambda folder: topten.Ranking(os.fsencode(folder / "r.txt")), TypeError),
    (lambda folder: topten.Ranking(folder / "r.txt", program=folder / "p\0"), ValueError),
    (lambda folder: topten.shown_name(b"Ann"), TypeError),
    (lambda folder: topten.shown_name("Ann\0"), ValueError),
    (lambda folder: topten.Ranking.for_game(".."), topten.ArgumentError),
    (lambda folder: topten.Ranking.for_game("Game", "a/b"), topten.ArgumentError),
])
def test_texts_and_paths_are_never_cut(tmp_path, data_home, make, error):
    with pytest.raises(error):
        make(tmp_path)
    assert not data_home.exists()
    assert sorted(os.listdir(tmp_path)) == []


def test_an_argument_refused_by_the_library_is_a_value_error(tmp_path):
    path = tmp_path / "r.txt"
    with pytest.raises(ValueError) as caught:
        topten.Ranking(path).enter("Ann", 5, time_limit_ms=0)  # no entry finishes in no time
    assert isinstance(caught.value, topten.ArgumentError)
    assert caught.value.status == Status.ERROR_ARGUMENT
    assert os.listdir(tmp_path) == []


def test_each_failure_tells_the_player_and_the_developer(tmp_path):
    missing = str(tmp_path / "no such program")
    ranking = topten.Ranking(tmp_path / "ranking.txt", program=missing)
    # check() touches nothing; the entry makes only the lock file it takes turns on.
    for attempt, left in ((ranking.check, []),
                          (lambda: ranking.enter("Ann", 5, time_limit_ms=PATIENT_MS),
                           ["ranking.txt.lock"])):
        with pytest.raises(topten.NotStartedError) as caught:
            attempt()
        assert os.listdir(tmp_path) == left
        error = caught.value
        assert error.status == Status.ERROR_NOT_STARTED
        assert error.subject == Subject.PROGRAM
        assert error.path == missing
        assert error.system_error == errno.ENOENT
        assert str(error) == error.message == topten.library().failure_message(error.failure)
        assert error.detail == topten.library().failure_detail(error.failure)
        assert str(error) and error.detail and str(error) != error.detail
        assert missing in error.detail

    folder = tmp_path / "gone"
    with pytest.raises(topten.FileError) as caught:
        topten.Ranking(folder / "ranking.txt").enter("Ann", 5, time_limit_ms=PATIENT_MS)
    assert caught.value.system_error == errno.ENOENT
    assert not folder.exists()


@pytest.mark.parametrize("program,limit,error", [
    ("does_nothing", PATIENT_MS, topten.NotEnteredError),
    ("sleeps", 3000, topten.TimeLimitError),
    ("garbles_sleeps", 6000, topten.PlaceUnknownError),
])
def test_every_outcome_has_its_own_exception(tmp_path, program, limit, error):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    ranking = topten.Ranking(path, program=stand_in(program))
    with pytest.raises(error) as caught:
        ranking.enter("Old", 95, time_limit_ms=limit)
    assert str(caught.value) == topten.library().failure_message(caught.value.failure)
    if error is not topten.PlaceUnknownError:
        # A request left above the ranking is dropped by the next read.
        assert [entry.name for entry in ranking.read()] == list("ABCDEFGHIJ")


def wait_for(condition):
    """Polls `condition` until it holds, for at most WAIT_S seconds."""
    done = threading.Event()
    for _ in range(WAIT_S * 20):
        if condition():
            return True
        done.wait(0.05)
    return False


def test_an_entry_that_does_not_block_is_polled_to_its_place(tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    ranking = topten.Ranking(path)
    with ranking.start("Zoë", 95, time_limit_ms=PATIENT_MS) as entry:
        polls = 0
        while not entry.done:
            place = entry.poll()
            polls += 1
            assert polls < WAIT_S * 1000
            if place is None:
                threading.Event().wait(0.001)  # a frame
        assert place == 2
        assert entry.poll() == 2  # the end, again
    assert [entry.name for entry in ranking.read()][:3] == ["A", "Zoe", "B"]


def test_an_entry_polled_by_another_thread_fails_with_its_own_record(tmp_path):
    missing = str(tmp_path / "no such program")
    entry = topten.Ranking(tmp_path / "r.txt", program=missing).start("Ann", 5)
    caught = []

    def poll():
        try:
            while entry.poll() is None:
                threading.Event().wait(0.001)
        except topten.ToptenError as error:
            caught.append(error)

    poller = threading.Thread(target=poll)
    poller.start()
    poller.join(WAIT_S)
    (error,) = caught
    assert isinstance(error, topten.NotStartedError)
    assert error.path == missing and error.subject == Subject.PROGRAM
    assert missing in error.detail


def test_a_busy_ranking_is_told_at_once_to_a_query_that_may_not_wait(tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    held = topten.Ranking(path, program=stand_in("sleeps"))
    ranking = topten.Ranking(path)
    with held.start("Old", 95, time_limit_ms=6000):
        # The entry holds the ranking once it has begun.
        def busy():
            try:
                ranking.would_place(5, time_limit_ms=0)
                return False
            except topten.BusyError as error:
                assert error.status == Status.ERROR_BUSY
                return True
        assert wait_for(busy)
        with pytest.raises(topten.BusyError):
            ranking.read(time_limit_ms=0)
    # Left, the entry was cancelled: it ends at its limit, the ranking as it was.
    assert wait_for(lambda: ranking.read()[0].name == "A")
    assert [entry.name for entry in ranking.read()] == list("ABCDEFGHIJ")


def test_a_cancelled_entry_finishes_in_the_background_as_it_would_have(tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    ranking = topten.Ranking(path)
    entry = ranking.start("Zoë", 95, time_limit_ms=PATIENT_MS)
    entry.cancel()
    assert entry.done
    with pytest.raises(RuntimeError):
        entry.poll()
    entry.cancel()  # again: nothing
    assert wait_for(lambda: [e.name for e in ranking.read()][1] == "Zoe")
    assert [e.name for e in ranking.read()] == ["A", "Zoe"] + list("BCDEFGHI")
    assert (tmp_path / "ranking.txt.sys").read_bytes() == b"2"


def test_an_entry_left_unpolled_still_finishes(tmp_path):
    path = tmp_path / "ranking.txt"
    ranking = topten.Ranking(path)
    ranking.start("Hanako", 78400, time_limit_ms=PATIENT_MS)  # dropped at once
    gc.collect()
    assert wait_for(lambda: ranking.read()[0].name == "Hanako")


def test_an_entry_for_asyncio_lets_the_loop_run(tmp_path):
    ranking = topten.Ranking(tmp_path / "ranking.txt")

    async def game():
        ticks = 0
        entry = asyncio.ensure_future(ranking.enter_async("Zoë", 5, time_limit_ms=PATIENT_MS))
        while not entry.done():
            ticks += 1
            await asyncio.sleep(0.001)
        second = await ranking.start("Ann", 7, time_limit_ms=PATIENT_MS)
        return entry.result(), second, ticks

    first, second, ticks = asyncio.run(game())
    assert (first, second) == (1, 1)
    assert ticks > 0
    assert [e.name for e in ranking.read()][:2] == ["Ann", "Zoe"]


def test_a_cancelled_task_cancels_its_entry(tmp_path):
    path = tmp_path / "ranking.txt"
    path.write_bytes(FULL)
    ranking = topten.Ranking(path, program=stand_in("sleeps"))

    async def game():
        task = asyncio.ensure_future(ranking.enter_async("Old", 95, time_limit_ms=3000))
        await asyncio.sleep(0.05)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await task

    asyncio.run(game())
    # The entry ends at its limit in the background: the ranking as it was.
    assert wait_for(lambda: topten.Ranking(path).read()[0].name == "A")
    assert [entry.name for entry in topten.Ranking(path).read()] == list("ABCDEFGHIJ")


def test_the_low_level_calls_stay_reachable(tmp_path):
    lib = topten.library()
    path = tmp_path / "ranking.txt"
    name = lib.name_from_str("花子")
    assert name == "花子".encode("shift_jis")
    assert lib.enter(topten.program_path(), path, name, 5, PATIENT_MS) == 1
    assert lib.read(path)[0].name == name


def test_help_shows_a_docstring_for_everything_public():
    for name in topten.__all__:
        value = getattr(topten, name)
        if callable(value) or isinstance(value, type(topten)):
            assert (value.__doc__ or "").strip(), name
    text = pydoc.plain(pydoc.render_doc(topten.Ranking))
    assert "player's own data folder" in text and "would_place" in text
