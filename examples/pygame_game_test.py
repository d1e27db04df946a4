"""The pygame sample played headless (SDL's dummy drivers) from the installed
wheel, as a player would, frame by frame: typed names "Jean-Luc", "Zoë"
(shown back as "Zoe") and "ひかり" entered, a score too low for the ten best
told and not asked for, and a game whose program is missing told so.
Reports the longest frame while an entry ran.

    pygame_game_test.py      (XDG_DATA_HOME a scratch folder)
"""

import os
import sys
import time

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pygame  # noqa: E402

import pygame_game  # noqa: E402
import topten  # noqa: E402

# Frames are bounded by count, never by time: an entry on a loaded machine
# can take seconds of frames.
MAX_FRAMES = 60 * 600


def ranking_line(place, name, score):
    return b"%d\x88\xca\x81\x40%s-%d\r\n" % (place, name, score)


def typed(text):
    return [pygame.event.Event(pygame.TEXTINPUT, text=character) for character in text]


def key(code):
    return [pygame.event.Event(pygame.KEYDOWN, key=code, mod=0, unicode="", scancode=0)]


def main():
    data = os.environ["XDG_DATA_HOME"]
    if "site-packages" not in topten.__file__:
        sys.exit(f"topten is not the installed wheel's: {topten.__file__}")
    folder = os.path.join(data, pygame_game.GAME_FOLDER)
    os.makedirs(folder)
    # Ten results already kept, 10000 down to 1000.
    with open(os.path.join(folder, "ranking.txt"), "wb") as out:
        out.write(b"".join(ranking_line(i + 1, b"P%d" % (i + 1), 10000 - 1000 * i)
                           for i in range(10)))
    pygame.init()
    ranking = topten.Ranking.for_game(pygame_game.GAME_FOLDER)
    rounds = [(95000, "Jean-Luc", "Jean-Luc"), (50000, "Zoë", "Zoe"),
              (78400, "ひかり", "ひかり"), (500, None, None)]
    game = pygame_game.Game(ranking, [score for score, _, _ in rounds])
    problems = []
    longest = 0.0
    frames_entering = 0
    for score, name, shown in rounds:
        screen = game.screen
        assert screen is not None and screen.score == score
        if name is None:
            game.frame([])
            if screen.state != "shown" or "not in the ten best" not in screen.message:
                problems.append(f"{score}: {screen.state} {screen.message!r}")
        else:
            if screen.state != "name":
                problems.append(f"{score} is not asked for a name: {screen.message}")
                break
            for event in typed(name):
                game.frame([event])
            lines = screen.lines()
            changed = name != shown
            if changed != any(line == "It will show as: " + shown for line in lines):
                problems.append(f"{name!r} typed, the screen shows {lines}")
            game.frame(key(pygame.K_RETURN))
            for _ in range(MAX_FRAMES):
                if screen.state != "entering":
                    break
                started = time.perf_counter()
                game.frame([])
                longest = max(longest, time.perf_counter() - started)
                frames_entering += 1
                time.sleep(1 / 60)
            game.frame([])
            if screen.state != "shown":
                problems.append(f"{name!r}: {screen.state} {screen.message!r}")
        game.frame(key(pygame.K_RETURN))
    table = [(entry.name, entry.score) for entry in ranking.read()]
    want = [("Jean-Luc", 95000), ("ひかり", 78400), ("Zoe", 50000)] + [
        ("P%d" % (i + 1), 10000 - 1000 * i) for i in range(7)]
    if table != want:
        problems.append(f"the ranking reads {table}, want {want}")
    if game.screen is not None:
        problems.append("the game goes on after its rounds")

    # A game shipped without its program: told before a name is asked for.
    missing = topten.Ranking(ranking.path, program=os.path.join(folder, "no program"))
    screen = pygame_game.HighScoreScreen(missing, 99999)
    if screen.state != "failed" or "program" not in screen.message:
        problems.append(f"a missing program shows {screen.state} {screen.message!r}")
    pygame.quit()

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"entered Jean-Luc, Zoë as Zoe and ひかり, told 500 does not rank and a missing "
          f"program; longest frame during an entry {longest * 1000:.2f} ms "
          f"over {frames_entering} frames")


if __name__ == "__main__":
    main()
