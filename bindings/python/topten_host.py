"""Python binding of the topten host library (ctypes only, Python 3.9+).

The low-level calls, one for each call of ``topten_host.h``; the ``topten``
package's own API is built on them, and this module is its
``topten.lowlevel``. Enters a game's results in its ranking of the ten best
by starting the topten program, and reads the ranking back, through the
shared host library (``libtopten_host.so.1``, or ``topten_host.dll`` on
Windows).

Names and score texts are bytes (Shift-JIS, code page 932), passed through
unchanged; ``name_from_str`` and ``name_to_str`` convert for a program that
works in ``str``, through the library's own conversion. Paths are ``str``,
``bytes`` or path-like objects: ``str`` paths go to the library's UTF-8
calls, which reach any folder on Windows whatever its code page, ``bytes``
paths to its ANSI calls as they are (on Windows, in the ANSI code page).
Natively a ``str`` path is the file system's bytes (``os.fsencode``). A call
that fails raises ``ToptenError`` with the status and the failure's detail;
the failure's path is the bytes the library was given, and
``failure_message(error.failure)`` tells it in one sentence for a log or the
player.

    lib = topten_host.Library()
    ranking = lib.ranking_path("YourGame", "ranking.txt")  # the player's data folder
    name = lib.name_from_str("花子")
    place = lib.enter("/path/to/topten", ranking, name, 78400)
    for entry in lib.read(ranking):
        print(entry.place, lib.name_to_str(entry.name), entry.score)
"""

import ctypes
import enum
import operator
import os
import sys
from dataclasses import dataclass
from types import TracebackType
from typing import TYPE_CHECKING, Any, List, Optional, Tuple, Type, TypeVar, Union

__all__ = [
    "DEFAULT_TIME_LIMIT_MS", "NAME_MAX", "RANKING_SLOTS", "Entry", "Failure", "Library",
    "PendingEntry", "Status", "Subject", "ToptenError", "clean_name", "default_library", "enter",
    "failure_message", "last_failure", "name_from_str", "name_to_str", "path_beside_program",
    "place_for", "read", "start",
    "SMALLEST_ENTRY_LIMIT_MS", "ranking_path", "version", "check", "failure_detail",
]

# The header's sizes.
RANKING_SLOTS = 10
NAME_MAX = 235
NAME_SIZE = 256
SCORE_TEXT_SIZE = 32
DEFAULT_TIME_LIMIT_MS = 10000
SMALLEST_ENTRY_LIMIT_MS = 5000
FAILURE_PATH_SIZE = 4096

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
_UINT_MAX = 2**32 - 1

_WINDOWS = sys.platform == "win32"

if TYPE_CHECKING:
    PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
else:
    PathArg = Union[str, bytes, os.PathLike]


class Status(enum.IntEnum):
    """The outcome of a call (``topten_status``)."""

    OK = 0
    ERROR_ARGUMENT = 1
    ERROR_NAME = 2
    ERROR_FILE = 3
    ERROR_NOT_STARTED = 4
    ERROR_TIME_LIMIT = 5
    ERROR_NOT_ENTERED = 6
    ERROR_BUSY = 7
    ENTERED_PLACE_UNKNOWN = 8
    PENDING = 9


class Subject(enum.IntEnum):
    """Which file or step a failure concerns (``topten_failure_subject``)."""

    NONE = 0
    EXCHANGE_FILE = 1
    RANK_FILE = 2
    LOCK_FILE = 3
    PROGRAM = 4
    NAME = 5
    FOLDER = 6
    TIME_LIMIT = 7


class _Entry(ctypes.Structure):
    _fields_ = [
        ("place", ctypes.c_int),
        ("name", ctypes.c_char * NAME_SIZE),
        ("score_text", ctypes.c_char * SCORE_TEXT_SIZE),
        ("score", ctypes.c_int32),
    ]


class _Failure(ctypes.Structure):
    _fields_ = [
        ("status", ctypes.c_int),
        ("system_error", ctypes.c_uint32),
        ("subject", ctypes.c_int),
        ("path", ctypes.c_char * FAILURE_PATH_SIZE),
    ]


_Kind = TypeVar("_Kind", Status, Subject)


def _enum(kind: Type[_Kind], value: int) -> Union[_Kind, int]:
    """A member of `kind`, or the bare number should a newer library return another."""
    try:
        return kind(value)
    except ValueError:
        return value


@dataclass(frozen=True)
class Entry:
    """One line of the ranking; an empty slot has an empty name."""

    place: int
    name: bytes
    score_text: bytes
    score: int


@dataclass(frozen=True)
class Failure:
    """The detail of the calling thread's last failure."""

    status: Union[Status, int]
    system_error: int
    subject: Union[Subject, int]
    path: bytes


class ToptenError(Exception):
    """A call that did not succeed: its status, the status text and the detail."""

    def __init__(self, status: Union[Status, int], status_text: str,
                 failure: Optional[Failure] = None):
        self.status = status
        self.status_text = status_text
        self.failure = failure
        self.system_error = failure.system_error if failure else 0
        self.subject: Union[Subject, int] = failure.subject if failure else Subject.NONE
        self.path = failure.path if failure else b""
        message = status_text
        if self.subject != Subject.NONE:
            subject = getattr(self.subject, "name", str(self.subject))
            # The path as text: the bytes the call was given, in UTF-8 or
            # (natively) the file system's encoding.
            shown = self.path.decode("utf-8", "replace") if _WINDOWS else os.fsdecode(self.path)
            message += ': %s "%s"' % (subject.lower().replace("_", " "), shown)
        if self.system_error:
            message += " (%s)" % _system_error_text(self.system_error)
        super().__init__(message)


def _system_error_text(code: int) -> str:
    if sys.platform == "win32":
        return "error %d: %s" % (code, ctypes.FormatError(code))
    return "errno %d: %s" % (code, os.strerror(code))


def _checked(raw: bytes) -> bytes:
    if b"\0" in raw:
        raise ValueError("embedded null byte in path")
    return raw


def _path(path: PathArg) -> bytes:
    """A path for the library's ANSI calls: bytes as they are, ``str`` in the
    ANSI code page on Windows."""
    path = os.fspath(path)
    if isinstance(path, str):
        path = path.encode("mbcs") if _WINDOWS else os.fsencode(path)
    return _checked(path)


def _utf8_path(path: PathArg) -> bytes:
    """A path for the library's UTF-8 calls. Bytes given beside a ``str`` are
    in the ANSI code page on Windows, as the ANSI calls would read them."""
    path = os.fspath(path)
    if not _WINDOWS:
        return _checked(os.fsencode(path))
    if isinstance(path, bytes):
        path = path.decode("mbcs")
    return _checked(path.encode("utf-8"))


def _is_text(*paths: PathArg) -> bool:
    """Whether a call on `paths` goes through the UTF-8 calls: any ``str``."""
    return any(isinstance(os.fspath(path), str) for path in paths)


def _name(name: bytes) -> bytes:
    if isinstance(name, str):
        raise TypeError("names are bytes (Shift-JIS): convert with name_from_str()")
    name = bytes(name)
    if b"\0" in name:
        # C would see only the part before it: a different name.
        raise ValueError("embedded null byte in name")
    return name


def _plain_name(name: Union[str, bytes], what: str) -> bytes:
    """A folder or file name for topten_ranking_path_utf8, in UTF-8."""
    if isinstance(name, str):
        raw = name.encode("utf-8", errors="surrogatepass")
    elif isinstance(name, bytes):
        raw = name
    else:
        raise TypeError("%s must be str, not %s" % (what, type(name).__name__))
    if b"\0" in raw:
        raise ValueError("embedded null character in %s" % what)
    return raw


def _in_range(value: int, low: int, high: int, what: str) -> int:
    # operator.index, not int(): a float or a str is refused, never cut.
    value = operator.index(value)
    if not low <= value <= high:
        raise ValueError("%s %d is outside %d to %d" % (what, value, low, high))
    return value


def _score(score: int) -> int:
    score = operator.index(score)
    if not _INT32_MIN <= score <= _INT32_MAX:
        raise ValueError("score %d is outside the signed 32-bit range" % score)
    return score


def _time_limit(time_limit_ms: Optional[int]) -> int:
    if time_limit_ms is None:
        return DEFAULT_TIME_LIMIT_MS
    time_limit_ms = operator.index(time_limit_ms)
    if not 0 <= time_limit_ms <= _UINT_MAX:
        raise ValueError("time limit %d ms is out of range" % time_limit_ms)
    return time_limit_ms


def library_file_names() -> Tuple[str, ...]:
    """The names the library goes by on this platform, the one to ship first:
    natively its SONAME, then the development link."""
    return ("topten_host.dll",) if _WINDOWS else ("libtopten_host.so.1", "libtopten_host.so")


def _default_library_path() -> str:
    """The library beside this module; failing that, natively, the one of the
    installed kit this module belongs to (share/topten/python/ beside lib/)."""
    here = os.path.dirname(os.path.abspath(__file__))
    folders = [here]
    if not _WINDOWS:
        folders.append(os.path.normpath(os.path.join(here, os.pardir, os.pardir, os.pardir, "lib")))
    for folder in folders:
        for name in library_file_names():
            if os.path.exists(os.path.join(folder, name)):
                return os.path.join(folder, name)
    return os.path.join(here, library_file_names()[0])


def _load(path: str) -> ctypes.CDLL:
    # 32-bit Windows exports use __stdcall; everything else the C convention.
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        return ctypes.WinDLL(path)
    return ctypes.CDLL(path)


def _declare(lib: ctypes.CDLL) -> None:
    c_char_p, c_int, c_int32, c_uint = ctypes.c_char_p, ctypes.c_int, ctypes.c_int32, ctypes.c_uint
    int_p = ctypes.POINTER(c_int)
    out_p = ctypes.POINTER(ctypes.c_char)
    signatures = {
        "topten_status_text": (c_char_p, [c_int]),
        "topten_enter": (c_int, [c_char_p, c_char_p, c_char_p, c_int32, int_p]),
        "topten_enter_timed": (c_int, [c_char_p, c_char_p, c_char_p, c_int32, c_uint, int_p]),
        "topten_read": (c_int, [c_char_p, ctypes.POINTER(_Entry)]),
        "topten_read_timed": (c_int, [c_char_p, c_uint, ctypes.POINTER(_Entry)]),
        "topten_enter_start": (c_int, [
            c_char_p, c_char_p, c_char_p, c_int32, c_uint,
            ctypes.POINTER(ctypes.c_void_p)
        ]),
        "topten_enter_poll": (c_int, [ctypes.c_void_p, int_p]),
        "topten_enter_poll_failure": (c_int, [ctypes.c_void_p, int_p, ctypes.POINTER(_Failure)]),
        "topten_enter_cancel": (None, [ctypes.c_void_p]),
        "topten_check": (c_int, [c_char_p, c_char_p]),
        "topten_check_utf8": (c_int, [c_char_p, c_char_p]),
        "topten_place_for": (c_int, [c_char_p, c_int32, int_p]),
        "topten_place_for_timed": (c_int, [c_char_p, c_int32, c_uint, int_p]),
        "topten_clean_name": (c_int, [c_char_p, out_p, ctypes.c_size_t]),
        "topten_name_from_utf8": (c_int, [c_char_p, out_p, ctypes.c_size_t, int_p]),
        "topten_name_to_utf8": (c_int, [c_char_p, out_p, ctypes.c_size_t]),
        "topten_path_beside_program": (c_int, [c_char_p, out_p, ctypes.c_size_t]),
        "topten_last_failure": (None, [ctypes.POINTER(_Failure)]),
        "topten_failure_message": (c_int, [ctypes.POINTER(_Failure), out_p, ctypes.c_size_t]),
        "topten_failure_detail": (c_int, [ctypes.POINTER(_Failure), out_p, ctypes.c_size_t]),
        "topten_enter_utf8": (c_int, [c_char_p, c_char_p, c_char_p, c_int32, c_uint, int_p]),
        "topten_enter_start_utf8": (c_int, [
            c_char_p, c_char_p, c_char_p, c_int32, c_uint,
            ctypes.POINTER(ctypes.c_void_p)
        ]),
        "topten_read_utf8": (c_int, [c_char_p, c_uint, ctypes.POINTER(_Entry)]),
        "topten_place_for_utf8": (c_int, [c_char_p, c_int32, c_uint, int_p]),
        "topten_path_beside_program_utf8": (c_int, [c_char_p, out_p, ctypes.c_size_t]),
        "topten_ranking_path_utf8": (c_int, [c_char_p, c_char_p, out_p, ctypes.c_size_t]),
        "topten_version": (c_char_p, []),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes


class Library:
    """The host library, loaded from `path`, else from $TOPTEN_HOST_LIBRARY,
    else from the file beside this module, else (natively) from the lib/
    folder of the installed kit that holds this module."""

    def __init__(self, path: Optional[PathArg] = None):
        if path is None:
            path = os.environ.get("TOPTEN_HOST_LIBRARY") or _default_library_path()
        given = os.fspath(path)
        self.path: str = given if isinstance(given, str) else os.fsdecode(given)
        self._lib = _load(self.path)
        _declare(self._lib)

    def status_text(self, status: int) -> str:
        """The library's short English description of a status."""
        text: Optional[bytes] = self._lib.topten_status_text(
            _in_range(status, _INT32_MIN, _INT32_MAX, "status"))
        return text.decode("ascii", errors="replace") if text else ""

    def version(self) -> str:
        """The library's version, e.g. "1.2.0"."""
        text: bytes = self._lib.topten_version()
        return text.decode("ascii")

    def ranking_path(self, game_folder: str, file_name: str) -> str:
        """The path of `file_name` in the folder `game_folder` of the player's
        own data folder (%LOCALAPPDATA% on Windows, $XDG_DATA_HOME or
        ~/.local/share natively), with the missing folders made. Each must be
        one plain name; one that is not raises ToptenError (ERROR_ARGUMENT)."""
        raw = [_plain_name(game_folder, "game_folder"), _plain_name(file_name, "file_name")]
        out = ctypes.create_string_buffer(4 * FAILURE_PATH_SIZE)
        self._check(self._lib.topten_ranking_path_utf8(raw[0], raw[1], out, len(out)))
        return _text_path(out.value)

    def last_failure(self) -> Failure:
        """The calling thread's last failure (status OK after a call that succeeded)."""
        raw = _Failure()
        self._lib.topten_last_failure(ctypes.byref(raw))
        return _failure(raw)

    def failure_message(self, failure: Optional[Failure] = None) -> str:
        """`failure` (by default the calling thread's last failure) told in the
        player's sentence: what could not be done, in words a player knows."""
        return self._tell(self._lib.topten_failure_message, failure, "failure_message")

    def failure_detail(self, failure: Optional[Failure] = None) -> str:
        """`failure` told in the developer's sentence: what failed, with its
        path, the system's own text for the error and its number, and for the
        common causes what to do (naming the calls by their C names)."""
        return self._tell(self._lib.topten_failure_detail, failure, "failure_detail")

    def _tell(self, call: Any, failure: Optional[Failure], name: str) -> str:
        if failure is None:
            failure = self.last_failure()
        if not isinstance(failure, Failure):
            raise TypeError("%s takes a Failure, not %s" % (name, type(failure).__name__))
        if not isinstance(failure.path, bytes):
            raise TypeError("a Failure's path is bytes, not %s" % type(failure.path).__name__)
        if len(failure.path) >= FAILURE_PATH_SIZE or b"\0" in failure.path:
            raise ValueError("a Failure's path holds at most %d bytes and no NUL"
                             % (FAILURE_PATH_SIZE - 1))
        raw = _Failure(_in_range(failure.status, _INT32_MIN, _INT32_MAX, "status"),
                       _in_range(failure.system_error, 0, _UINT_MAX, "system error"),
                       _in_range(failure.subject, _INT32_MIN, _INT32_MAX, "subject"),
                       failure.path)
        out = ctypes.create_string_buffer(3 * FAILURE_PATH_SIZE + 1024)
        # Telling a failure leaves the last failure alone.
        status = call(ctypes.byref(raw), out, len(out))
        if status != Status.OK:
            raise ToptenError(_enum(Status, status), self.status_text(status))
        text: bytes = out.value
        return text.decode("utf-8")

    def check(self, program: PathArg, exchange_path: PathArg) -> None:
        """Whether an entry could succeed now, without changing any file or
        starting the program: the program runnable, the exchange file's folder
        there, the ranking and the files beside it writable or creatable.
        Raises ToptenError with the status the entry would give."""
        if _is_text(program, exchange_path):
            self._check(self._lib.topten_check_utf8(_utf8_path(program), _utf8_path(exchange_path)))
        else:
            self._check(self._lib.topten_check(_path(program), _path(exchange_path)))

    def _check(self, status: int) -> None:
        # The failure is per thread: read here, on the failing call's thread.
        if status != Status.OK:
            raise ToptenError(_enum(Status, status), self.status_text(status), self.last_failure())

    def enter(self, program: PathArg, exchange_path: PathArg, name: bytes, score: int,
              time_limit_ms: Optional[int] = None) -> int:
        """Enters `name` with `score` by running `program`; returns the place won
        (1 to 10, or 0 when not ranked). Waits at most `time_limit_ms`
        (default 10 s) for the lock and the program together."""
        place = ctypes.c_int(0)
        if _is_text(program, exchange_path):
            status = self._lib.topten_enter_utf8(_utf8_path(program), _utf8_path(exchange_path),
                                                 _name(name), _score(score),
                                                 _time_limit(time_limit_ms), ctypes.byref(place))
            self._check(status)
            return place.value
        args = (_path(program), _path(exchange_path), _name(name), _score(score))
        if time_limit_ms is None:
            status = self._lib.topten_enter(*args, ctypes.byref(place))
        else:
            status = self._lib.topten_enter_timed(*args, _time_limit(time_limit_ms),
                                                  ctypes.byref(place))
        self._check(status)
        return place.value

    def start(self, program: PathArg, exchange_path: PathArg, name: bytes, score: int,
              time_limit_ms: Optional[int] = None) -> "PendingEntry":
        """Begins an entry that does not block; poll the result until it ends."""
        handle = ctypes.c_void_p()
        if _is_text(program, exchange_path):
            start, paths = self._lib.topten_enter_start_utf8, (_utf8_path(program),
                                                               _utf8_path(exchange_path))
        else:
            start, paths = self._lib.topten_enter_start, (_path(program), _path(exchange_path))
        status = start(*paths, _name(name), _score(score), _time_limit(time_limit_ms),
                       ctypes.byref(handle))
        self._check(status)
        return PendingEntry(self, handle)

    def read(self, exchange_path: PathArg, time_limit_ms: Optional[int] = None) -> List[Entry]:
        """The ranking's ten entries, places 1 to 10, read with the program's rules.
        Waits at most `time_limit_ms` (default 10 s) while an entry holds the
        ranking; 0 never waits (ToptenError with status ERROR_BUSY at once)."""
        entries = (_Entry * RANKING_SLOTS)()
        if _is_text(exchange_path):
            status = self._lib.topten_read_utf8(_utf8_path(exchange_path),
                                                _time_limit(time_limit_ms), entries)
        else:
            status = self._lib.topten_read_timed(_path(exchange_path),
                                                 _time_limit(time_limit_ms), entries)
        self._check(status)
        return [Entry(e.place, e.name, e.score_text, e.score) for e in entries]

    def place_for(self, exchange_path: PathArg, score: int,
                  time_limit_ms: Optional[int] = None) -> int:
        """The place `score` would win now (1 to 10, or 0), without entering it.
        Waits for the ranking as `read` does."""
        place = ctypes.c_int(0)
        if _is_text(exchange_path):
            status = self._lib.topten_place_for_utf8(_utf8_path(exchange_path), _score(score),
                                                     _time_limit(time_limit_ms),
                                                     ctypes.byref(place))
        else:
            status = self._lib.topten_place_for_timed(_path(exchange_path), _score(score),
                                                      _time_limit(time_limit_ms),
                                                      ctypes.byref(place))
        self._check(status)
        return place.value

    def clean_name(self, name: bytes) -> bytes:
        """`name` made fit for entry: '-' to the full-width hyphen, CR and LF to
        spaces, cut to NAME_MAX bytes without splitting a character."""
        out = ctypes.create_string_buffer(NAME_MAX + 1)
        self._check_name(self._lib.topten_clean_name(_name(name), out, len(out)))
        clean: bytes = out.value
        return clean

    def name_from_str(self, text: str) -> bytes:
        """The name `text` makes in the ranking, as Shift-JIS bytes an entry
        takes: white space before and after it dropped, a character Shift-JIS
        lacks as its look-alike ('é' as 'e') or '?', '-' as the full-width
        hyphen (shown back as '-'), CR and LF as spaces, cut to NAME_MAX
        bytes. ``name_to_str(name) != text`` tells that the player would be
        shown something else. Raises ToptenError (ERROR_NAME) when
        nothing is left of it or it holds a lone surrogate."""
        name, _ = self.name_from_str_changed(text)
        return name

    def name_from_str_changed(self, text: str) -> Tuple[bytes, bool]:
        """name_from_str and whether the name shows back otherwise than `text`
        (``changed`` of topten_name_from_utf8)."""
        if not isinstance(text, str):
            raise TypeError("name_from_str takes str, not %s" % type(text).__name__)
        # A lone surrogate passes as the bytes UTF-8 forbids, which the library refuses.
        raw = _name(text.encode("utf-8", errors="surrogatepass"))
        out = ctypes.create_string_buffer(NAME_MAX + 1)
        changed = ctypes.c_int(0)
        self._check_name(self._lib.topten_name_from_utf8(raw, out, len(out),
                                                         ctypes.byref(changed)))
        name: bytes = out.value
        return name, changed.value != 0

    def name_to_str(self, raw: bytes) -> str:
        """Shift-JIS bytes from the ranking as text, the full-width hyphen
        as '-'; bytes that are no character of code page 932 show as U+FFFD."""
        raw = _name(raw)
        out = ctypes.create_string_buffer(3 * len(raw) + 1)
        self._check_name(self._lib.topten_name_to_utf8(raw, out, len(out)))
        text: bytes = out.value
        return text.decode("utf-8")

    def _check_name(self, status: int) -> None:
        # A name call's failure is about the name (subject NAME, no path). A
        # library that leaves no record for it would leave an older failure
        # standing: the error then carries the record the call stands for.
        if status != Status.OK:
            failure = self.last_failure()
            if failure.status != status or failure.subject != Subject.NAME:
                failure = Failure(_enum(Status, status), 0, Subject.NAME, b"")
            raise ToptenError(_enum(Status, status), self.status_text(status), failure)

    def path_beside_program(self, file_name: PathArg) -> Union[str, bytes]:
        """The path of `file_name` in the running program's folder (for Python,
        the interpreter's); ``str`` for a ``str`` argument, else ``bytes``."""
        given = os.fspath(file_name)
        if isinstance(given, str):
            raw = _utf8_path(given)
            out = ctypes.create_string_buffer(4 * FAILURE_PATH_SIZE + len(raw) + 1)
            self._check(self._lib.topten_path_beside_program_utf8(raw, out, len(out)))
            return _text_path(out.value)
        raw = _path(given)
        out = ctypes.create_string_buffer(FAILURE_PATH_SIZE + len(raw) + 1)
        self._check(self._lib.topten_path_beside_program(raw, out, len(out)))
        path: bytes = out.value
        return path


def _text_path(raw: bytes) -> str:
    """A path a _utf8 call gave, as ``str``."""
    return raw.decode("utf-8") if _WINDOWS else os.fsdecode(raw)


_Self = TypeVar("_Self", bound="PendingEntry")


class PendingEntry:
    """An entry under way. Poll it until it ends, or cancel it (a game that
    quits): either releases its handle. As a context manager it is
    cancelled on leaving unless it has ended."""

    def __init__(self, library: Library, handle: ctypes.c_void_p):
        self._library = library
        self._handle: Optional[ctypes.c_void_p] = handle
        self._place: Optional[int] = None
        self._error: Optional[ToptenError] = None
        self._cancelled = False

    @property
    def done(self) -> bool:
        """True once a poll has returned the entry's end, or it was cancelled."""
        return self._handle is None

    @property
    def cancelled(self) -> bool:
        """True once cancel() released an entry that had not ended."""
        return self._cancelled

    def poll(self) -> Optional[int]:
        """None while the entry runs; then the place won, or raises ToptenError
        with the entry's own failure (whichever thread polls). Polling again
        after the end repeats the same answer; after cancel() it raises
        RuntimeError."""
        if self._handle is not None:
            place = ctypes.c_int(0)
            raw = _Failure()
            status = self._library._lib.topten_enter_poll_failure(self._handle, ctypes.byref(place),
                                                                  ctypes.byref(raw))
            if status == Status.PENDING:
                return None
            # The library has released the handle: it must never be passed again.
            self._handle = None
            if status == Status.OK:
                self._place = place.value
            else:
                self._error = ToptenError(_enum(Status, status), self._library.status_text(status),
                                          _failure(raw))
        if self._cancelled:
            raise RuntimeError("the entry was cancelled")
        if self._error is not None:
            raise self._error
        return self._place

    def cancel(self) -> None:
        """Abandons the entry: it finishes in the background exactly as it would
        have (the ranking holds the old lines or the new, never half), and
        nothing more is heard of it. Does nothing once the entry has ended."""
        if self._handle is not None:
            handle, self._handle = self._handle, None
            self._cancelled = True
            self._library._lib.topten_enter_cancel(handle)

    def __enter__(self: _Self) -> _Self:
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.cancel()


def _failure(raw: _Failure) -> Failure:
    return Failure(_enum(Status, raw.status), raw.system_error, _enum(Subject, raw.subject),
                   raw.path)


_default: Optional[Library] = None


def default_library() -> Library:
    """The library loaded on first use, as Library() finds it."""
    global _default
    if _default is None:
        _default = Library()
    return _default


def enter(program: PathArg, exchange_path: PathArg, name: bytes, score: int,
          time_limit_ms: Optional[int] = None) -> int:
    """Library.enter on the default library."""
    return default_library().enter(program, exchange_path, name, score, time_limit_ms)


def start(program: PathArg, exchange_path: PathArg, name: bytes, score: int,
          time_limit_ms: Optional[int] = None) -> PendingEntry:
    """Library.start on the default library."""
    return default_library().start(program, exchange_path, name, score, time_limit_ms)


def read(exchange_path: PathArg, time_limit_ms: Optional[int] = None) -> List[Entry]:
    """Library.read on the default library."""
    return default_library().read(exchange_path, time_limit_ms)


def place_for(exchange_path: PathArg, score: int, time_limit_ms: Optional[int] = None) -> int:
    """Library.place_for on the default library."""
    return default_library().place_for(exchange_path, score, time_limit_ms)


def clean_name(name: bytes) -> bytes:
    """Library.clean_name on the default library."""
    return default_library().clean_name(name)


def name_from_str(text: str) -> bytes:
    """Library.name_from_str on the default library."""
    return default_library().name_from_str(text)


def name_to_str(raw: bytes) -> str:
    """Library.name_to_str on the default library."""
    return default_library().name_to_str(raw)


def path_beside_program(file_name: PathArg) -> Union[str, bytes]:
    """Library.path_beside_program on the default library."""
    return default_library().path_beside_program(file_name)


def ranking_path(game_folder: str, file_name: str) -> str:
    """Library.ranking_path on the default library."""
    return default_library().ranking_path(game_folder, file_name)


def version() -> str:
    """Library.version on the default library."""
    return default_library().version()


def last_failure() -> Failure:
    """Library.last_failure on the default library."""
    return default_library().last_failure()


def failure_message(failure: Optional[Failure] = None) -> str:
    """Library.failure_message on the default library."""
    return default_library().failure_message(failure)


def failure_detail(failure: Optional[Failure] = None) -> str:
    """Library.failure_detail on the default library."""
    return default_library().failure_detail(failure)


def check(program: PathArg, exchange_path: PathArg) -> None:
    """Library.check on the default library."""
    default_library().check(program, exchange_path)
