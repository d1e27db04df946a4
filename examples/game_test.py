#!/usr/bin/env python3
"""The sample game as a player meets it, from a folder of its own whose name
holds a space and non-ASCII characters, with the program beside it: a first
entry, a second that goes above it, a score too low for the ten best, a name
the player declines when shown back, and a game without the program beside
it. Each run's output is checked, and the ranking's bytes where a run must
leave them as they were.

    game_test.py [--wine PREFIX] GAME [FILE...] [-- RUNNER...]

GAME and each FILE (the program, a DLL, a shared library) are copied into
the game's folder; RUNNER may also be the runtime that runs a C# game
(mono).
Natively the ranking is kept under a scratch XDG_DATA_HOME; under Wine
(--wine, RUNNER the command that runs a program there) in the prefix's
AppData\\Local, which is removed first.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

FOLDER = "topten-sample"  # the game folder examples/game.c names


def parse(argv):
    prefix = None
    if argv[:1] == ["--wine"]:
        prefix, argv = argv[1], argv[2:]
    runner = []
    if "--" in argv:
        at = argv.index("--")
        argv, runner = argv[:at], argv[at + 1:]
    return prefix, argv[0], argv[1:], runner


class Game:
    def __init__(self, scratch, prefix, game, files, runner):
        self.prefix, self.runner = prefix, runner
        self.folder = os.path.join(scratch, "game Zoë ランキング")
        os.makedirs(self.folder)
        self.game = os.path.join(self.folder, os.path.basename(game))
        for file in [game] + files:
            shutil.copy(file, self.folder)
        self.env = dict(os.environ)
        if prefix:
            # Under Wine: the prefix's own per-user folder, as SHGetKnownFolderPath gives it.
            for old in glob.glob(os.path.join(prefix, "drive_c/users/*/AppData/Local", FOLDER)):
                shutil.rmtree(old)
        else:
            self.env["XDG_DATA_HOME"] = os.path.join(scratch, "data")

    def ranking_file(self):
        if self.prefix:
            found = glob.glob(os.path.join(self.prefix, "drive_c/users/*/AppData/Local", FOLDER,
                                           "ranking.txt"))
            return found[0] if found else None
        path = os.path.join(self.env["XDG_DATA_HOME"], FOLDER, "ranking.txt")
        return path if os.path.exists(path) else None

    def ranking_bytes(self):
        path = self.ranking_file()
        return open(path, "rb").read() if path else None

    def ranking_lines(self):
        """The ranking's own lines: an entry that failed may leave its
        request's name and score lines above them, which the next call
        drops."""
        text = self.ranking_bytes() or b""
        return text[text.find(b"1\x88\xca"):]

    def run(self, *arguments, answer=None, game=None):
        done = subprocess.run(self.runner + [game or self.game] + list(arguments),
                              input=(answer or "").encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=self.env, timeout=600)
        output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        # Wine's own notes (a prefix's first start) are not the game's.
        return done.returncode, re.sub(r"(?m)^wine: .*\n", "", output)


def table_rows(output):
    """The table's filled rows as (place, name, score text)."""
    rows = []
    for line in output.splitlines():
        match = re.fullmatch(r"\s?(\d+)  (.*?) *(\S+)", line)
        if match and match.group(2).strip():
            rows.append((int(match.group(1)), match.group(2).strip(), match.group(3)))
    return rows


def main():
    prefix, game, files, runner = parse(sys.argv[1:])
    problems = []

    def expect(what, condition, output):
        if not condition:
            problems.append(f"{what}:\n{output}")

    with tempfile.TemporaryDirectory() as scratch:
        player = Game(scratch, prefix, game, files, runner)

        code, output = player.run("78400", "花子")
        first = output.splitlines()[0] if output else ""
        expect("the first line names the ranking in the player's folder",
               re.fullmatch(r"Ranking: .*[\\/]" + FOLDER + r"[\\/]ranking\.txt", first), output)
        expect("a first entry takes place 1",
               code == 0 and "Place 1!" in output and table_rows(output) == [(1, "花子", "78400")],
               output)
        expect("the first entry is in the ranking file", player.ranking_file() is not None, output)

        code, output = player.run("91500", "Mary-Ann")
        expect("a better second entry goes above the first, its name shown as typed",
               code == 0 and "Place 1!" in output and "[Y/n]" not in output
               and table_rows(output) == [(1, "Mary-Ann", "91500"), (2, "花子", "78400")], output)

        before = player.ranking_bytes()
        ranking_lines = player.ranking_lines()
        code, output = player.run("0", "Taro")
        expect("a score of 0 does not rank: told, the table shown, nothing entered",
               code == 0 and "0 does not make the ten best." in output and "Place" not in output
               and table_rows(output) == [(1, "Mary-Ann", "91500"), (2, "花子", "78400")]
               and player.ranking_bytes() == before, output)

        if not prefix:
            # Wine's runner gives the game no input, so only natively.
            code, output = player.run("500", " Alice ", answer="n\n")
            expect("a name shown back otherwise and declined is not entered",
                   code == 0 and 'will show your name as "Alice"' in output
                   and "Not entered." in output and player.ranking_bytes() == before, output)

        # The game alone, without the program beside it.
        alone = os.path.join(scratch, "alone")
        os.makedirs(alone)
        shutil.copy(player.game, alone)
        for file in files:
            if re.search(r"\.(dll|so(\.\d+)*)$", file):  # a library, by any of its names
                shutil.copy(file, alone)
        code, output = player.run("500", "Taro", game=os.path.join(alone, os.path.basename(game)))
        output += f"(exit status {code})\n"
        expect("without the program beside it: a failure told in a sentence naming it, "
               "its ranking lines as they were",
               code == 1 and re.search(r"The result (was not|cannot be) entered: .*alone", output)
               and player.ranking_lines() == ranking_lines, output)

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print("the sample game enters, ranks above, refuses a low score"
          + ("" if prefix else ", takes a declined name back") + " and tells a missing program")


if __name__ == "__main__":
    main()
