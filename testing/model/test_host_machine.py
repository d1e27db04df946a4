"""The host library, through its Python binding, as a state machine.

Hypothesis makes a sequence of calls on one exchange file in a scratch folder:
entries with the real topten, with each stand-in that misbehaves and with no
program at all, blocking or polled; reads; the place a score would win; names
made fit; paths at and past the longest; the lock held by another launcher; a
folder where a file should be; and the files a game may leave behind (a
ranking of an earlier version, the request and record of an entry killed
before its program ran, another launcher's request, a stale place, no
exchange file). The machine keeps the files it expects with the
reference model, and after every step the status, the place, both files, the
folder's other files and the ten entries read back must be exactly those.

Environment: TOPTEN_HOST_LIBRARY (the shared library), TOPTEN_BINARY (the
native topten), TOPTEN_STAND_INS (the folder of the stand-ins); each defaults
to the native build folder. TOPTEN_HYPOTHESIS_EXAMPLES sets the number of
call sequences for a long run.
"""

import collections
import ctypes
import errno
import fcntl
import os
import shutil
import subprocess
import sys
import time

import pytest
from hypothesis import event
from hypothesis import settings as hsettings
from hypothesis import strategies as st
from hypothesis.stateful import RuleBasedStateMachine, initialize, invariant, rule

import topten_model as model
from conftest import examples
from harness import scratch_folder

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_HERE, "..", "..", "bindings", "python"))
import topten_host  # noqa: E402
from topten_host import Status, Subject, ToptenError  # noqa: E402

_BUILD = os.path.join(_HERE, "..", "..", "build", "native")
LIBRARY = os.environ.get("TOPTEN_HOST_LIBRARY") or os.path.join(_BUILD, "libtopten_host.so")
PROGRAM = os.environ.get("TOPTEN_BINARY") or os.path.join(_BUILD, "topten")
STAND_INS = os.environ.get("TOPTEN_STAND_INS") or os.path.dirname(PROGRAM)

NAME_MAX = topten_host.NAME_MAX
PATH_MAX = 4096  # natively, with the NUL
# The program's longest exchange path, which the library takes too: ".sys"
# and the NUL fit; the lock file's path, a byte longer, is opened from its
# folder.
LONGEST_PATH = PATH_MAX - 1 - len(".sys")
FULL_WIDTH_HYPHEN = b"\x81\x7c"
# Where a symbolic link at the exchange path points, in the same folder.
LINK_TARGET = b"kept ranking.txt"
# What the garbling stand-in writes over the exchange file.
GARBLED = b"1\x88\xca\x81\x40half a ranking"
# Bounds the test's own wait for a polled entry, far beyond any limit used.
WAIT_S = 60

# ---------------------------------------------------------------------------
# The host's side of the protocol, as README and the header state it.


def digest(text):
    """FNV-1a, 64 bits."""
    value = 0xCBF29CE484222325
    for byte in text:
        value = ((value ^ byte) * 0x100000001B3) % 2**64
    return value


RECORD_TITLE = b"topten request\r\n"


def request_record(marks):
    """The rank file's text while requests (text, header length) stand
    unfinished: the record that tells them from rankings."""
    return RECORD_TITLE + b"".join(b"%d %d %016x\r\n" % (header, len(text), digest(text))
                                   for text, header in marks)


def recorded_header(text, rank):
    """The header length of the request `text` where the rank file's text
    `rank` names it exactly, else 0."""
    if rank is None or not rank.startswith(RECORD_TITLE):
        return 0
    for line in rank[len(RECORD_TITLE):].split(b"\r\n")[:2]:
        fields = line.split(b" ")
        if len(fields) == 3 and int(fields[1]) == len(text) and int(fields[2], 16) == digest(text):
            return int(fields[0])
    return 0


def ranking_part(text, rank):
    """The ranking a file holds for the host: the whole text, read as the
    program reads a request's ranking part, or what follows the header of a
    request the library wrote and the rank file's record still names. A
    missing file is an empty ranking."""
    text = (text or b"").split(b"\0", 1)[0]
    return text[recorded_header(text, rank):]


def request(name, score, old, old_rank):
    """The exchange file the host writes for an entry above the old ranking,
    and the record it puts in the rank file first."""
    header = name + b"\r\n" + b"%d" % score + b"\r\n"
    old = (old or b"").split(b"\0", 1)[0]
    old_header = recorded_header(old, old_rank)
    req = header + old[old_header:]
    marks = [(req, len(header))] + ([(old, old_header)] if old_header else [])
    return req, request_record(marks)


def shown(text, rank):
    """The ten (place, name, score text, value) that a read gives of `text`."""
    lines = model.read_ranking_lines(ranking_part(text, rank), 0)
    lines += [(b"", b"")] * (model.SLOTS - len(lines))
    return [(i + 1, name, score, model.score_value(score)) for i, (name, score) in enumerate(lines)]


def place_for(text, rank, score):
    """The place `score` would win in the ranking `text` holds."""
    return model.merge(request(b"x", score, text, rank)[0])[0]


def is_valid_name(name):
    return 0 < len(name) <= NAME_MAX and not any(c in name for c in b"\r\n-")


def cleaned(raw):
    """A name made fit for entry: hyphens to the full-width one, CR and LF to
    spaces, cut without splitting a two-byte character."""
    text = raw.replace(b"-", FULL_WIDTH_HYPHEN).replace(b"\r", b" ").replace(b"\n", b" ")
    return model.fitting_prefix(text, NAME_MAX)


# ---------------------------------------------------------------------------
# The programs an entry may start, each with its time limit and what becomes
# of the files. The stand-ins that sleep cost their limit and are drawn
# rarely; the others get a minute, so that no outcome turns on the machine's
# speed.

REAL, MISSING, NOT_EXECUTABLE = "real", "missing", "folder"
SLEEPS, ENTERS_SLEEPS, GARBLES_SLEEPS = "sleeps", "enters_sleeps", "garbles_sleeps"
ENTERS_NO_PLACE, DOES_NOTHING, ODD_PLACE = "enters_no_place", "does_nothing", "odd_place"
STAND_INS_DRAWN = [ENTERS_NO_PLACE, DOES_NOTHING, ODD_PLACE, MISSING, NOT_EXECUTABLE] * 6 + [
    SLEEPS, SLEEPS, ENTERS_SLEEPS, GARBLES_SLEEPS]
TIME_LIMITS = {SLEEPS: 300, ENTERS_SLEEPS: 1500, GARBLES_SLEEPS: 1500}
PATIENT_MS = 60000


def program_path(kind, folder):
    if kind == REAL:
        return PROGRAM
    if kind == MISSING:
        return os.path.join(STAND_INS, "no-such-program")
    if kind == NOT_EXECUTABLE:
        return folder  # a folder cannot be started
    return os.path.join(STAND_INS, "stand_in_" + kind)


def programs_running_on(path):
    """The processes, zombies aside, whose command line holds `path`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if path in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def outcome(kind, written):
    """(status, place, exchange bytes, rank file bytes) after an entry that
    wrote `written`, the request and its record."""
    req, record = written
    if kind in (REAL, ENTERS_SLEEPS, ENTERS_NO_PLACE):
        exchange, rank = model.run_files(req)
        return Status.OK, int(rank), exchange, b"" if kind == ENTERS_NO_PLACE else rank
    if kind == GARBLES_SLEEPS:
        return Status.ENTERED_PLACE_UNKNOWN, None, GARBLED, record
    status = {
        SLEEPS: Status.ERROR_TIME_LIMIT,
        DOES_NOTHING: Status.ERROR_NOT_ENTERED,
        ODD_PLACE: Status.ERROR_NOT_ENTERED,
        MISSING: Status.ERROR_NOT_STARTED,
        NOT_EXECUTABLE: Status.ERROR_NOT_STARTED,
    }[kind]
    return status, None, req, record


# ---------------------------------------------------------------------------
# Arguments.

# Named functions, not lambdas, in strategies: Hypothesis describes each
# call for its reports, and reading a lambda's source on every draw is slow.
def pair(lead, trail):
    return bytes([lead, trail])


def single(byte):
    return bytes([byte])


def spoiled(head, bad, tail):
    return head + bad + tail


LEADS = [0x81, 0x88, 0x9F, 0xE0, 0xFC]
name_piece = st.one_of(
    st.sampled_from([b"a", b"Z", b"7", b" ", b"\\", b"\t", b"\x7f", b"\xff", model.SEPARATOR,
                     model.PLACE_MARK, b"1\x88\xca\x81\x40"]),
    st.builds(pair, st.sampled_from(LEADS),
              st.sampled_from([0x40, 0x5C, 0x7E, 0xCA, 0xFC])),
    st.sampled_from(LEADS).map(single),
)
short_names = st.lists(name_piece, min_size=1, max_size=6).map(b"".join)


def fill(length, unit, tail):
    return (unit * length)[:length - len(tail)] + tail if length >= len(tail) else tail[:length]


# Names around TOPTEN_NAME_MAX, with two-byte characters and lone lead bytes
# at the end.
long_names = st.builds(fill, st.integers(NAME_MAX - 3, NAME_MAX + 2),
                       st.sampled_from([b"a", b"\x82\xa0", b"a\x82\xa0", b"\x81\x40"]),
                       st.sampled_from([b"", b"\x81", b"\x82\xa0", b"z"]))
bad_names = st.one_of(
    st.just(b""),
    st.builds(spoiled, short_names,
              st.sampled_from([b"\r", b"\n", b"\r\n", b"-", b"\x81-"]), st.sampled_from([b"", b"b"])),
)
names = st.one_of(short_names, short_names, short_names, long_names, bad_names)
# Any name a player might type, for cleaning.
raw_names = st.lists(st.one_of(name_piece, st.sampled_from([b"-", b"\r", b"\n", b"\x81-", b"\x81\r"])),
                     max_size=8).map(b"".join) | st.builds(fill, st.integers(NAME_MAX - 3, 300),
                                                           st.sampled_from([b"-", b"a\x82\xa0", b"\x81\r"]),
                                                           st.sampled_from([b"", b"\x81", b"-"]))

INT32_MIN, INT32_MAX = model.INT32_MIN, model.INT32_MAX
scores = st.one_of(
    st.integers(INT32_MIN, INT32_MAX),
    st.integers(-200, 200),
    st.sampled_from([INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX]),
)
# Some scores tie with the ranking's line at this index (an empty slot's is 0).
ties = st.one_of(st.none(), st.none(), st.integers(0, 9))


def by_score(line):
    return line[1]


def score_of(score, tie, ranking):
    return score if tie is None else ranking[tie][3]


# Every status the calls returned, over the whole run.
SEEN = collections.Counter()

# ---------------------------------------------------------------------------


class HostMachine(RuleBasedStateMachine):
    def __init__(self):
        super().__init__()
        self.lib = topten_host.Library(LIBRARY)
        self.scratch = scratch_folder()
        self.folder = os.fsencode(self.scratch.name)
        self.name = b"ex.txt"
        self.exchange = None  # the bytes the exchange file must hold; None: no file
        self.rank = None  # the same for the rank file
        self.locked_once = False  # whether the lock file has been made
        self.linked = False  # whether the exchange path is a link to LINK_TARGET

    def teardown(self):
        self.scratch.cleanup()

    @property
    def path(self):
        return self.folder + b"/" + self.name

    def padded_path(self, length):
        """The exchange file's path, made `length` bytes long with "./"."""
        rest = length - len(self.path)
        path = self.folder + b"/" * (1 + rest % 2) + b"./" * (rest // 2) + self.name
        assert len(path) == length
        return path

    def path_form(self, longest):
        # Not through the link: its target's path, longer than the link's,
        # would pass the longest path (see the test at the end).
        return self.padded_path(LONGEST_PATH) if longest and not self.linked else self.path

    def file(self, suffix=b""):
        try:
            with open(self.path + suffix, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write(self, suffix, data):
        if data is None:
            if os.path.lexists(self.path + suffix):
                os.unlink(self.path + suffix)
            self.linked = self.linked and suffix != b""
        else:
            with open(self.path + suffix, "wb") as f:
                f.write(data)

    def ranking(self):
        return shown(self.exchange, self.rank)

    # A name with a space, and one whose last character's second byte is 5C,
    # the byte of a backslash.
    @initialize(name=st.sampled_from([b"ex.txt", b"my ranking.txt",
                                      b"\x83\x89\x83\x93\x83L\x83\x93\x83O\x95\\.txt"]),
                lines=st.none() | st.lists(st.tuples(short_names, scores, st.sampled_from([b"", b"0", b"+"])),
                                           min_size=1, max_size=10),
                linked=st.booleans())
    def start_from(self, name, lines, linked):
        """No file yet, or a ranking an earlier version of the game kept,
        scores kept as written ("0100", "+5"); the exchange file itself or a
        symbolic link to it."""
        self.name = name
        if linked:
            os.symlink(LINK_TARGET, self.path)
            self.linked = True
            self.exchange = b""
        if lines is not None:
            lines = sorted(lines, key=by_score, reverse=True)
            self.exchange = model.format_ranking(
                [(name, head + b"%d" % score if score >= 0 else b"%d" % score) for name, score, head in lines])
        if self.exchange is not None:
            self.write(b"", self.exchange)

    @invariant()
    def files_and_ranking_are_as_expected(self):
        allowed = {self.name, self.name + b".sys", self.name + b".lock", LINK_TARGET}
        present = set(os.listdir(self.folder))
        assert present <= allowed, "stray files: %r" % (present - allowed)
        if self.linked:
            assert os.readlink(self.path) == LINK_TARGET, "a link stays a link"
        else:
            assert not os.path.islink(self.path)
        assert self.file() == self.exchange
        assert self.file(b".sys") == self.rank
        lock = self.file(b".lock")
        assert lock == b"" or (lock is None and not self.locked_once), "the lock file stays, empty"
        self.locked_once = lock is not None
        read = [(e.place, e.name, e.score_text, e.score) for e in self.lib.read(self.path)]
        assert read == self.ranking()

    # -- entries -------------------------------------------------------------

    def enter(self, program, path, name, score, time_limit_ms, blocking):
        """Runs one entry, blocking or polled to its end; returns (status,
        place, failure)."""
        try:
            if blocking:
                place = self.lib.enter(program, path, name, score, time_limit_ms)
            else:
                try:
                    pending = self.lib.start(program, path, name, score, time_limit_ms)
                except ToptenError as error:
                    # Only what is known before anything starts.
                    assert error.status in (Status.ERROR_ARGUMENT, Status.ERROR_NAME), error
                    raise
                deadline = time.monotonic() + WAIT_S
                try:
                    place = pending.poll()
                    while place is None:
                        assert time.monotonic() < deadline, "the entry never ended"
                        time.sleep(0.002)
                        place = pending.poll()
                except ToptenError as error:
                    assert error.status not in (Status.ERROR_ARGUMENT, Status.ERROR_NAME), error
                    raise
                assert pending.done
            SEEN[Status.OK] += 1
            return Status.OK, place, self.lib.last_failure()
        except ToptenError as error:
            SEEN[error.status] += 1
            return error.status, None, error.failure

    def check_entry(self, kind, name, score, tie, blocking, longest=False):
        score = score_of(score, tie, self.ranking())
        program = program_path(kind, self.folder)
        status, place, failure = self.enter(program, self.path_form(longest), name, score,
                                            TIME_LIMITS.get(kind, PATIENT_MS), blocking)
        event("%s: %s" % (kind, getattr(status, "name", status)))
        if kind in TIME_LIMITS:
            assert not programs_running_on(self.path), "a program past the limit is ended"
        if not is_valid_name(name):
            # Refused before anything is written.
            assert status == Status.ERROR_NAME
            return
        before = self.ranking()
        expected_status, expected_place, exchange, rank = outcome(kind, request(name, score, self.exchange, self.rank))
        if kind in (ENTERS_SLEEPS, GARBLES_SLEEPS) and status == Status.ERROR_TIME_LIMIT:
            # Ended at its short limit before it got to its work, on a busy
            # machine: then exactly as a stand-in that only sleeps.
            event("%s: ended before its work" % kind)
            expected_status, expected_place, exchange, rank = outcome(
                SLEEPS, request(name, score, self.exchange, self.rank))
        assert (status, place) == (expected_status, expected_place), kind
        assert failure.status == status
        if status == Status.ERROR_NOT_STARTED:
            assert (failure.subject, failure.path) == (Subject.PROGRAM, os.fsencode(program))
            # Nothing is written before the program is known to run.
            exchange, rank = self.exchange, self.rank
        self.exchange, self.rank = exchange, rank
        if status not in (Status.OK, Status.ENTERED_PLACE_UNKNOWN):
            assert self.ranking() == before, "a failed entry must leave the ranking as it was"

    @rule(name=names, score=scores, tie=ties, blocking=st.booleans(), longest=st.booleans())
    def enter_result(self, name, score, tie, blocking, longest):
        self.check_entry(REAL, name, score, tie, blocking, longest)

    @rule(kind=st.sampled_from(STAND_INS_DRAWN), name=names, score=scores, tie=ties, blocking=st.booleans())
    def enter_with_stand_in(self, kind, name, score, tie, blocking):
        self.check_entry(kind, name, score, tie, blocking)

    @rule(raw=raw_names, score=scores)
    def enter_cleaned_name(self, raw, score):
        try:
            name = self.lib.clean_name(raw)
        except ToptenError as error:
            assert error.status == Status.ERROR_NAME and raw == b"", raw
            return
        assert name == cleaned(raw)
        # The exact size fits; a byte less does not.
        for size, expected in [(len(name) + 1, Status.OK), (len(name), Status.ERROR_ARGUMENT)]:
            out = ctypes.create_string_buffer(size)
            assert self.lib._lib.topten_clean_name(raw, out, size) == expected
        # Whatever it made, an entry takes.
        status, place, _ = self.enter(PROGRAM, self.path, name, score, PATIENT_MS, True)
        expected_status, expected_place, self.exchange, self.rank = outcome(
            REAL, request(name, score, self.exchange, self.rank))
        assert (status, place) == (expected_status, expected_place)

    # -- reading -------------------------------------------------------------

    @rule(longest=st.booleans())
    def read(self, longest):
        read = [(e.place, e.name, e.score_text, e.score) for e in self.lib.read(self.path_form(longest))]
        assert read == self.ranking()
        assert self.lib.last_failure().status == Status.OK

    @rule(score=scores, tie=ties, longest=st.booleans())
    def ask_place(self, score, tie, longest):
        score = score_of(score, tie, self.ranking())
        assert self.lib.place_for(self.path_form(longest), score) == place_for(self.exchange, self.rank, score)

    # -- refusals ------------------------------------------------------------

    @rule(call=st.sampled_from(["enter", "start", "read", "place_for"]))
    def path_too_long(self, call):
        path = self.padded_path(LONGEST_PATH + 1)
        with pytest.raises(ToptenError) as caught:
            if call == "enter":
                self.lib.enter(PROGRAM, path, b"Ann", 5)
            elif call == "start":
                self.lib.start(PROGRAM, path, b"Ann", 5)
            elif call == "read":
                self.lib.read(path)
            else:
                self.lib.place_for(path, 5)
        assert caught.value.status == Status.ERROR_ARGUMENT
        SEEN[caught.value.status] += 1

    @rule(mode=st.sampled_from([fcntl.LOCK_EX, fcntl.LOCK_SH]), blocking=st.booleans(), name=short_names,
          score=scores)
    def lock_held_by_another_launcher(self, mode, blocking, name, score):
        fd = os.open(self.path + b".lock", os.O_RDWR | os.O_CREAT, 0o644)
        try:
            # Free at once: no earlier call still holds it.
            fcntl.flock(fd, mode | fcntl.LOCK_NB)
            status, _, failure = self.enter(PROGRAM, self.path, name, score, 10, blocking)
            assert status == Status.ERROR_BUSY
            assert failure.status == Status.ERROR_BUSY
            # The place is set only when the result is in.
            place = ctypes.c_int(-7)
            status = self.lib._lib.topten_enter_timed(os.fsencode(PROGRAM), self.path, name, score, 10,
                                                      ctypes.byref(place))
            assert (status, place.value) == (Status.ERROR_BUSY, -7)
            if mode == fcntl.LOCK_SH:
                # Readers share the lock.
                read = [(e.place, e.name, e.score_text, e.score) for e in self.lib.read(self.path)]
                assert read == self.ranking()
                assert self.lib.place_for(self.path, score) == place_for(self.exchange, self.rank, score)
        finally:
            os.close(fd)

    @rule(blocking=st.booleans(), name=short_names, score=scores)
    def exchange_path_is_a_folder(self, blocking, name, score):
        """The entry cannot read the old ranking and changes nothing."""
        self.write(b"", None)
        os.mkdir(self.path)
        try:
            status, _, failure = self.enter(PROGRAM, self.path, name, score, PATIENT_MS, blocking)
            assert status == Status.ERROR_FILE
            assert (failure.subject, failure.path) == (Subject.EXCHANGE_FILE, self.path)
            assert failure.system_error == errno.EISDIR
        finally:
            os.rmdir(self.path)
        self.write(b"", self.exchange)
        # The rank file may have been emptied before the exchange file was read.
        if self.file(b".sys") == b"":
            self.rank = b""

    @rule(blocking=st.booleans(), name=short_names, score=scores)
    def rank_path_is_a_folder(self, blocking, name, score):
        """The rank file can be neither emptied nor read: the entry stops
        before it writes anything, as for any rank file it cannot empty."""
        self.write(b".sys", None)
        os.mkdir(self.path + b".sys")
        try:
            status, _, failure = self.enter(PROGRAM, self.path, name, score, PATIENT_MS, blocking)
            assert status == Status.ERROR_FILE
            assert (failure.subject, failure.path) == (Subject.RANK_FILE, self.path + b".sys")
        finally:
            os.rmdir(self.path + b".sys")
        self.rank = None

    # -- files the game may leave ---------------------------------------------

    @rule(name=short_names, score=scores, written=st.sampled_from(["record", "both"]))
    def crash_in_entry(self, name, score, written):
        """The game killed in an entry before its program ran: after the
        record went to the rank file, or after the request too. The request
        is told by its record, however its ranking looks."""
        req, record = request(name, score, self.exchange, self.rank)
        self.rank = record
        self.write(b".sys", self.rank)
        if written == "both":
            self.exchange = req
            self.write(b"", self.exchange)

    @rule(name=short_names, score=scores, stale_rank=st.sampled_from([None, b"", b"3", b"0"]))
    def leave_request_of_another_launcher(self, name, score, stale_rank):
        """A request another launcher wrote and never ran, with no record:
        it is read as the program would read it, as a ranking."""
        self.exchange = request(name, score, self.exchange, self.rank)[0]
        self.write(b"", self.exchange)
        if stale_rank is not None:
            self.rank = stale_rank
            self.write(b".sys", self.rank)

    @rule(rank_too=st.booleans())
    def delete_exchange_file(self, rank_too):
        self.exchange = None
        self.write(b"", None)
        if rank_too:
            self.rank = None
            self.write(b".sys", None)


TestHostMachine = HostMachine.TestCase
TestHostMachine.settings = hsettings(max_examples=examples(50), stateful_step_count=40)


def test_the_machine_reached_every_status_of_an_entry():
    if not SEEN:
        pytest.skip("the machine did not run")
    assert set(SEEN) == set(Status) - {Status.PENDING}, dict(SEEN)


@pytest.mark.parametrize("call", ["read", "place_for"])
def test_a_folder_at_the_exchange_path_cannot_be_read(tmp_path, call):
    # The header: a file that exists but cannot be read is TOPTEN_ERROR_FILE,
    # as topten_enter already reports it; a game must not show it as empty.
    lib = topten_host.Library(LIBRARY)
    path = tmp_path / "ex.txt"
    path.mkdir()
    with pytest.raises(ToptenError) as caught:
        lib.read(path) if call == "read" else lib.place_for(path, 5)
    assert caught.value.status == Status.ERROR_FILE



@pytest.mark.skipif(os.geteuid() != 0, reason="running as another user needs root")
def test_a_stale_place_that_cannot_be_emptied_stops_the_entry():
    # An unprivileged caller, and a stale place it may not overwrite: were
    # the request written, the old place would be read as this run's. The
    # caller runs copies of the binding, the library and topten that it can
    # reach wherever the checkout is.
    with scratch_folder() as folder, scratch_folder() as copies:
        os.chmod(copies, 0o755)
        for source in (os.path.join(_HERE, "..", "..", "bindings", "python", "topten_host.py"),
                       LIBRARY, PROGRAM):
            shutil.copy(source, copies)
            os.chmod(os.path.join(copies, os.path.basename(source)), 0o755)
        library = os.path.join(copies, os.path.basename(LIBRARY))
        program = os.path.join(copies, os.path.basename(PROGRAM))
        os.chmod(folder, 0o777)
        rank = os.path.join(folder, "ex.txt.sys")
        with open(rank, "wb") as f:
            f.write(b"3")
        path = os.fsencode(os.path.join(folder, "ex.txt"))
        code = ("import sys; sys.path.insert(0, %r); import topten_host as t\n"
                "try:\n    t.Library(%r).enter(%r, %r, b'Ann', 5)\n"
                "except t.ToptenError as e:\n    print(int(e.status), int(e.subject), e.path)\n") % (
                    copies, library, program, path)
        done = subprocess.run([sys.executable, "-c", code], user=65534, capture_output=True, timeout=WAIT_S)
        assert done.stderr == b""
        with open(rank, "rb") as f:
            assert f.read() == b"3"
        assert sorted(os.listdir(folder)) == ["ex.txt.lock", "ex.txt.sys"]
        assert done.stdout.decode().split(" ", 2) == [
            str(int(Status.ERROR_FILE)), str(int(Subject.RANK_FILE)), repr(path + b".sys") + "\n"]


@pytest.mark.xfail(strict=True, reason="a link is followed by its path, which then passes the longest")
def test_an_entry_through_a_link_at_the_longest_path_writes_its_target():
    # The kernel follows the link from its folder, whatever the length of
    # the two paths joined; the entry should too.
    lib = topten_host.Library(LIBRARY)
    with scratch_folder() as folder:
        folder = os.fsencode(folder)
        os.symlink(LINK_TARGET, folder + b"/ex.txt")
        rest = LONGEST_PATH - len(folder) - len(b"/ex.txt")
        path = folder + b"/" * (1 + rest % 2) + b"./" * (rest // 2) + b"ex.txt"
        assert lib.enter(PROGRAM, path, b"Ann", 5) == 1
        assert os.path.islink(folder + b"/ex.txt")
        with open(folder + b"/" + LINK_TARGET, "rb") as f:
            assert f.read() == model.run_files(request(b"Ann", 5, None, None)[0])[0]
