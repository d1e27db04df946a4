"""topten for Python: a game's ranking of the ten best results.

The package holds the host library and the ``topten`` program of its
platform, and finds both itself. Names and scores go in and come out as
``str`` and ``int``; every failure raises a :class:`ToptenError`, whose
``str()`` is the sentence to show the player and whose ``detail`` is the
one for the developer's log.

    import topten

    ranking = topten.Ranking.for_game("My Game")  # in the player's data folder
    if ranking.would_place(78400):
        name, changed = topten.shown_name("Zoë")  # ("Zoe", True): ask again?
        print("Place", ranking.enter(name, 78400))
    for entry in ranking.read():
        print(entry.place, entry.name, entry.score)

A game loop never waits: :meth:`Ranking.start` begins an entry that is
polled once a frame (or awaited, under asyncio), and the queries take
``time_limit_ms=0``. The low-level calls, one for each call of the C
library, with names in Shift-JIS bytes, are :mod:`topten.lowlevel`.
"""

import asyncio
import atexit
import contextlib
import importlib.metadata
import importlib.resources
import operator
import os
import pathlib
import sys
import threading
from dataclasses import dataclass
from types import TracebackType
from typing import (TYPE_CHECKING, Any, Dict, Generator, List, NamedTuple, Optional, SupportsIndex,
                    Tuple, Type, Union)

from . import lowlevel
from .lowlevel import Status, Subject

__all__ = [
    "DEFAULT_TIME_LIMIT_MS", "NAME_MAX", "RANKING_SLOTS", "SMALLEST_ENTRY_LIMIT_MS",
    "ArgumentError", "BusyError", "Entry", "FileError", "NameRefusedError", "NotEnteredError",
    "NotStartedError", "PendingEntry", "PlaceUnknownError", "Ranking", "ShownName", "Status",
    "Subject", "TimeLimitError", "ToptenError", "__version__", "library", "lowlevel",
    "program_path", "shown_name",
]

try:
    __version__: str = importlib.metadata.version(__name__)
except importlib.metadata.PackageNotFoundError:  # the source tree, not installed
    __version__ = "0+source"

RANKING_SLOTS = lowlevel.RANKING_SLOTS
NAME_MAX = lowlevel.NAME_MAX
DEFAULT_TIME_LIMIT_MS = lowlevel.DEFAULT_TIME_LIMIT_MS
SMALLEST_ENTRY_LIMIT_MS = lowlevel.SMALLEST_ENTRY_LIMIT_MS

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
_UINT_MAX = 2**32 - 1

if TYPE_CHECKING:
    PathArg = Union[str, "os.PathLike[str]"]
else:
    PathArg = Union[str, os.PathLike]


class ToptenError(Exception):
    """A call that did not succeed.

    ``str(error)`` is the player's sentence: what went wrong and what to do.
    ``detail`` is the developer's: the file by its role and path, the
    system's text for the error with its number, and the call to use.
    ``status`` is the library's :class:`Status`; ``system_error``,
    ``subject`` and ``path`` come from its failure record.
    """

    def __init__(self, status: Union[Status, int], message: str, detail: str,
                 failure: lowlevel.Failure):
        super().__init__(message)
        self.status = status
        self.message = message
        self.detail = detail
        self.failure = failure
        self.system_error: int = failure.system_error
        self.subject: Union[Subject, int] = failure.subject
        self.path: str = _text_path(failure.path)

    def __str__(self) -> str:
        return self.message


class ArgumentError(ToptenError, ValueError):
    """ERROR_ARGUMENT: a path too long, an entry's time limit of 0, or a game
    or file name the data folder cannot take."""


class NameRefusedError(ToptenError, ValueError):
    """ERROR_NAME: nothing is left of the name (empty, or white space only),
    or it is no Unicode text; :func:`shown_name` tells beforehand."""


class FileError(ToptenError):
    """ERROR_FILE: the ranking or a file beside it could not be read or
    written, or its folder is missing or could not be made."""


class NotStartedError(ToptenError):
    """ERROR_NOT_STARTED: the topten program could not be started."""


class TimeLimitError(ToptenError):
    """ERROR_TIME_LIMIT: the program ran past the time limit and was ended
    before it changed the ranking."""


class NotEnteredError(ToptenError):
    """ERROR_NOT_ENTERED: the program ran but left the ranking as it was."""


class BusyError(ToptenError):
    """ERROR_BUSY: another entry held the ranking for the whole time limit
    (with a limit of 0, at that moment); ask again next frame."""


class PlaceUnknownError(ToptenError):
    """ENTERED_PLACE_UNKNOWN: the ranking changed, but the place won cannot be
    known. Do not enter the result again; read and show the table."""


_ERRORS: Dict[int, Type[ToptenError]] = {
    Status.ERROR_ARGUMENT: ArgumentError,
    Status.ERROR_NAME: NameRefusedError,
    Status.ERROR_FILE: FileError,
    Status.ERROR_NOT_STARTED: NotStartedError,
    Status.ERROR_TIME_LIMIT: TimeLimitError,
    Status.ERROR_NOT_ENTERED: NotEnteredError,
    Status.ERROR_BUSY: BusyError,
    Status.ENTERED_PLACE_UNKNOWN: PlaceUnknownError,
}


def _error(raised: lowlevel.ToptenError) -> ToptenError:
    """The family's exception for a low-level one, told by the library."""
    failure = raised.failure
    if failure is None:
        failure = lowlevel.Failure(raised.status, 0, Subject.NONE, b"")
    kind = _ERRORS.get(int(raised.status), ToptenError)
    lib = library()
    return kind(raised.status, lib.failure_message(failure), lib.failure_detail(failure), failure)


@contextlib.contextmanager
def _told() -> Generator[None, None, None]:
    try:
        yield
    except lowlevel.ToptenError as raised:
        raise _error(raised) from None


def _text_path(raw: bytes) -> str:
    return raw.decode("utf-8", "replace") if sys.platform == "win32" else os.fsdecode(raw)


# Arguments are checked as Python checks its own: a wrong type is a
# TypeError, a NUL in text or a number out of range a ValueError or
# OverflowError; nothing is ever cut or wrapped on its way to C.


def _text(value: object, what: str) -> str:
    if not isinstance(value, str):
        raise TypeError("%s must be str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("embedded null character in %s" % what)
    return value


def _path(value: object, what: str) -> str:
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if not isinstance(value, str):
        raise TypeError("%s must be str or os.PathLike[str], not %s (bytes paths: topten.lowlevel)"
                        % (what, type(value).__name__))
    return _text(value, what)


def _integer(value: SupportsIndex, what: str, low: int, high: int) -> int:
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be int, not %s" % (what, type(value).__name__)) from None
    if number < low:
        if low == 0:
            raise ValueError("%s must not be negative, got %d" % (what, number))
        raise OverflowError("%s %d is below %d" % (what, number, low))
    if number > high:
        raise OverflowError("%s %d is above %d" % (what, number, high))
    return int(number)


def _score(value: SupportsIndex) -> int:
    return _integer(value, "score", _INT32_MIN, _INT32_MAX)


def _limit(value: SupportsIndex) -> int:
    return _integer(value, "time_limit_ms", 0, _UINT_MAX)


# The library and the program of this package's platform, beside its modules.
_files = contextlib.ExitStack()
atexit.register(_files.close)
_library: Optional[lowlevel.Library] = None
_loading = threading.Lock()


def _resource(names: List[str]) -> str:
    """The real path of the first of `names` the package holds. A package in
    a zip file has its file extracted for the life of the interpreter."""
    folder = importlib.resources.files(__name__)
    for name in names:
        ref = folder.joinpath(name)
        if ref.is_file():
            if isinstance(ref, pathlib.Path):
                return str(ref)
            return str(_files.enter_context(importlib.resources.as_file(ref)))
    raise FileNotFoundError("the topten package holds none of %s: install the wheel of this "
                            "platform" % ", ".join(names))


def program_path() -> str:
    """The path of the topten program this package holds."""
    return _resource(["topten.exe" if sys.platform == "win32" else "topten"])


def library() -> lowlevel.Library:
    """The host library this package holds, loaded on first use: the
    low-level calls of :mod:`topten.lowlevel` (bytes names, Shift-JIS)."""
    global _library
    with _loading:
        if _library is None:
            _library = lowlevel.Library(_resource(list(lowlevel.library_file_names())))
        return _library


class ShownName(NamedTuple):
    """A typed name as the ranking will show it, and whether that differs
    from what was typed (white space around it dropped, a letter Shift-JIS
    lacks folded, as "ë" to "e", or the name cut to fit)."""

    name: str
    changed: bool


def shown_name(typed: str) -> ShownName:
    """The name `typed` as the ranking will keep and show it, and whether it
    changed: ``shown_name("Zoë")`` is ``("Zoe", True)``, ``shown_name(
    "Jean-Luc")`` is ``("Jean-Luc", False)``. A game shows a changed name
    and lets the player type again. Raises NameRefusedError when nothing is
    left of it."""
    lib = library()
    with _told():
        raw, changed = lib.name_from_str_changed(_text(typed, "name"))
        return ShownName(lib.name_to_str(raw), changed)


@dataclass(frozen=True)
class Entry:
    """One line of the ranking. An empty slot has the name "" and score 0.
    ``score_text`` is the score as written in the file ("0100" stays so)."""

    place: int
    name: str
    score: int
    score_text: str


class PendingEntry:
    """An entry under way, which never blocks: poll it once a frame, or
    await it. Leaving a ``with`` block, or losing the last reference,
    cancels an entry that has not ended: it finishes in the background,
    exactly as it would have, and the ranking holds the old lines or the
    new, never half.

        with ranking.start("Hanako", 78400) as entry:
            while not entry.done:
                place = entry.poll()  # None while it runs
                draw_frame()
    """

    def __init__(self, pending: lowlevel.PendingEntry):
        self._pending = pending

    @property
    def done(self) -> bool:
        """True once poll() has given the end (a place or an error), or after
        cancel()."""
        return self._pending.done

    def poll(self) -> Optional[int]:
        """None while the entry runs; then the place won (1 to 10, 0 when not
        ranked), again on every later call, or the entry's ToptenError.
        Raises RuntimeError after cancel()."""
        with _told():
            return self._pending.poll()

    def cancel(self) -> None:
        """Lets the entry go (a game that quits): it ends in the background as
        it would have, and this object hears no more of it. Does nothing once
        the entry has ended."""
        self._pending.cancel()

    async def wait(self, interval: float = 0.01) -> int:
        """The place won, polling every `interval` seconds without blocking
        the event loop; a cancelled task cancels the entry."""
        try:
            while True:
                place = self.poll()
                if place is not None:
                    return place
                await asyncio.sleep(interval)
        except asyncio.CancelledError:
            self.cancel()
            raise

    def __await__(self) -> Generator[Any, None, int]:
        return self.wait().__await__()

    def __enter__(self) -> "PendingEntry":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.cancel()

    def __del__(self) -> None:
        # An entry dropped unpolled still finishes, and its memory is freed.
        pending = getattr(self, "_pending", None)
        if pending is not None:
            pending.cancel()


class Ranking:
    """A ranking of the ten best, kept in the file at `path`, entered through
    `program` (by default the one this package holds). Use
    :meth:`for_game` for the file in the player's own data folder."""

    def __init__(self, path: PathArg, program: Optional[PathArg] = None):
        self.path: str = _path(path, "path")
        self.program: str = program_path() if program is None else _path(program, "program")

    @classmethod
    def for_game(cls, game: str, file_name: str = "ranking.txt") -> "Ranking":
        """The ranking `file_name` of the game `game` in the player's own data
        folder: %LOCALAPPDATA%\\<game> on Windows, $XDG_DATA_HOME/<game> or
        ~/.local/share/<game> on Linux, its folders made. Each must be one
        plain name (no slash, not "..", no device name): ArgumentError
        otherwise."""
        game = _text(game, "game")
        file_name = _text(file_name, "file_name")
        with _told():
            return cls(library().ranking_path(game, file_name))

    def __repr__(self) -> str:
        return "Ranking(%r, program=%r)" % (self.path, self.program)

    def check(self) -> None:
        """Raises the ToptenError an entry would raise now, before the player
        types a name: the program missing, the folder gone, a file that may
        not be written. Changes no file and starts nothing."""
        with _told():
            library().check(self.program, self.path)

    def would_place(self, score: int, *, time_limit_ms: int = DEFAULT_TIME_LIMIT_MS) -> int:
        """The place `score` would win now (1 to 10), or 0 when it would not
        rank: ask before asking for a name. With ``time_limit_ms=0`` it never
        waits, raising BusyError while an entry holds the ranking."""
        score, limit = _score(score), _limit(time_limit_ms)
        with _told():
            return library().place_for(self.path, score, limit)

    def enter(self, name: str, score: int, *,
              time_limit_ms: int = DEFAULT_TIME_LIMIT_MS) -> int:
        """Enters `name` with `score`, waiting for the program; returns the
        place won (1 to 10), or 0 when it did not rank. The name is kept as
        :func:`shown_name` shows it."""
        raw, score, limit = self._request(name, score, time_limit_ms)
        with _told():
            return library().enter(self.program, self.path, raw, score, limit)

    def start(self, name: str, score: int, *,
              time_limit_ms: int = DEFAULT_TIME_LIMIT_MS) -> PendingEntry:
        """Begins an entry that does not block the game (see PendingEntry)."""
        raw, score, limit = self._request(name, score, time_limit_ms)
        with _told():
            return PendingEntry(library().start(self.program, self.path, raw, score, limit))

    async def enter_async(self, name: str, score: int, *,
                          time_limit_ms: int = DEFAULT_TIME_LIMIT_MS,
                          interval: float = 0.01) -> int:
        """enter() for asyncio: the entry runs while the event loop goes on,
        polled every `interval` seconds; cancelling the task cancels it."""
        return await self.start(name, score, time_limit_ms=time_limit_ms).wait(interval)

    def read(self, *, time_limit_ms: int = DEFAULT_TIME_LIMIT_MS) -> List[Entry]:
        """The ten entries, places 1 to 10, with names as text. A ranking not
        made yet reads as ten empty slots. With ``time_limit_ms=0`` it never
        waits, raising BusyError while an entry holds the ranking."""
        limit = _limit(time_limit_ms)
        lib = library()
        with _told():
            return [Entry(entry.place, lib.name_to_str(entry.name), entry.score,
                          lib.name_to_str(entry.score_text))
                    for entry in lib.read(self.path, limit)]

    def _request(self, name: str, score: SupportsIndex,
                 time_limit_ms: SupportsIndex) -> Tuple[bytes, int, int]:
        text, score, limit = _text(name, "name"), _score(score), _limit(time_limit_ms)
        with _told():
            return library().name_from_str(text), score, limit
