"""A pygame high-score screen over the topten package.

Each round ends with a score (given on the command line here). The screen
asks the ranking whether the score would place; if so it takes the player's
name as typed, shows it as the ranking will keep it, enters it without
holding a frame, and shows the ten best. A failure shows the player's
sentence and logs the developer's.

    pip install --no-index topten-<version>-py3-none-<platform>.whl
    python pygame_game.py 78400 91500      (with pygame installed)
"""

import sys
from typing import List, Optional, Sequence

import pygame

import topten

GAME_FOLDER = "topten-pygame-sample"  # in the player's own data folder
WIDTH, HEIGHT = 640, 480


class HighScoreScreen:
    """One result's way into the ranking. ``state`` is "asking" until the
    ranking says whether the score places, "name" while the player types,
    "entering" while the entry runs, "table" while the table waits for the
    ranking, then "shown" or "failed"."""

    def __init__(self, ranking: topten.Ranking, score: int) -> None:
        self.ranking = ranking
        self.score = score
        self.typed = ""
        self.shown: Optional[topten.ShownName] = None
        self.entry: Optional[topten.PendingEntry] = None
        self.place: Optional[int] = None
        self.message = ""
        self.table: List[topten.Entry] = []
        self.state = "asking"
        self.update()

    def handle(self, event: pygame.event.Event) -> None:
        """Takes the typed name; Return enters it."""
        if self.state != "name":
            return
        if event.type == pygame.TEXTINPUT:
            self._type(self.typed + event.text)
        elif event.type == pygame.KEYDOWN and event.key == pygame.K_BACKSPACE:
            self._type(self.typed[:-1])
        elif event.type == pygame.KEYDOWN and event.key == pygame.K_RETURN and self.shown:
            try:
                self.entry = self.ranking.start(self.typed, self.score)
                self.state = "entering"
            except topten.ToptenError as error:
                self._fail(error)

    def _type(self, text: str) -> None:
        self.typed = text
        try:
            self.shown = topten.shown_name(text)
        except topten.NameRefusedError:
            self.shown = None  # nothing to enter yet

    def update(self) -> None:
        """Once a frame: asks, polls the entry, reads the table, never waiting."""
        try:
            if self.state == "asking":
                # Before the player types a name: would it be kept, would it rank?
                self.ranking.check()
                if self.ranking.would_place(self.score, time_limit_ms=0) == 0:
                    self.message = "%d is not in the ten best." % self.score
                    self.state = "table"
                else:
                    self.state = "name"
            if self.state == "entering" and self.entry is not None:
                place = self.entry.poll()
                if place is not None:
                    self.place = place
                    self.message = "Place %d!" % place if place else "Not in the ten best."
                    self.state = "table"
            if self.state == "table":
                self.table = self.ranking.read(time_limit_ms=0)
                self.state = "shown"
        except topten.BusyError:
            pass  # another entry holds the ranking: next frame
        except topten.ToptenError as error:
            self._fail(error)

    def _fail(self, error: topten.ToptenError) -> None:
        self.state = "failed"
        self.message = str(error)
        print(error.detail, file=sys.stderr)

    def lines(self) -> List[str]:
        """What the screen shows."""
        shown = ["Score %d" % self.score]
        if self.state == "name":
            shown.append("Your name: " + self.typed)
            if self.shown is not None and self.shown.changed:
                shown.append("It will show as: " + self.shown.name)
        elif self.state == "asking":
            shown.append("...")
        elif self.state in ("entering", "table"):
            shown.append("Entering %s..." % (self.shown.name if self.shown else ""))
        else:
            shown.append(self.message)
        for entry in self.table:
            shown.append("%2d  %-24s %s" % (entry.place, entry.name, entry.score_text))
        return shown

    def close(self) -> None:
        """A game that quits mid-entry lets it finish in the background."""
        if self.entry is not None:
            self.entry.cancel()


class Game:
    """The rounds, one screen each; Return after a shown table goes on."""

    def __init__(self, ranking: topten.Ranking, scores: Sequence[int]) -> None:
        self.ranking = ranking
        self.scores = list(scores)
        self.screen: Optional[HighScoreScreen] = None
        self.surface = pygame.display.set_mode((WIDTH, HEIGHT))
        self.font = pygame.font.Font(None, 28)
        self._next()

    def _next(self) -> None:
        self.screen = HighScoreScreen(self.ranking, self.scores.pop(0)) if self.scores else None

    def frame(self, events: Sequence[pygame.event.Event]) -> bool:
        """One frame; False once the game is over."""
        screen = self.screen
        if screen is None:
            return False
        for event in events:
            if event.type == pygame.QUIT:
                screen.close()
                return False
            if (screen.state in ("shown", "failed") and event.type == pygame.KEYDOWN
                    and event.key == pygame.K_RETURN):
                self._next()
                return self.screen is not None
            screen.handle(event)
        screen.update()
        self.surface.fill((0, 0, 40))
        for row, line in enumerate(screen.lines()):
            self.surface.blit(self.font.render(line, True, (240, 240, 240)), (24, 16 + 28 * row))
        pygame.display.flip()
        return True


def main(argv: Sequence[str]) -> int:
    pygame.init()
    pygame.key.start_text_input()
    try:
        game = Game(topten.Ranking.for_game(GAME_FOLDER), [int(score) for score in argv])
    except topten.ToptenError as error:
        print(error, file=sys.stderr)
        return 1
    clock = pygame.time.Clock()
    while game.frame(pygame.event.get()):
        clock.tick(60)
    pygame.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
