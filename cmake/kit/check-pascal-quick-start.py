#!/usr/bin/env python3
"""Walks the Delphi / Free Pascal quick start as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters: carries out its blocks exactly as written, in order, from the
archive's top folder (HOME a scratch folder, no XDG_DATA_HOME or
LD_LIBRARY_PATH), the archive unpacked afresh for the first block and after
each block that runs a game; each game must win place 1 at its first run,
then is played from a folder of its own, with the files the blocks put
beside it, through entries (examples/game_test.py).

    check-pascal-quick-start.py linux ARCHIVE WORK SOURCE_DIR BLOCKS
    check-pascal-quick-start.py windows ARCHIVE WORK SOURCE_DIR WIN64_RTL WIN32_RTL COMPILERS
                                WIN64_PREFIX WIN32_PREFIX BLOCKS

BLOCKS: `--readme TEST`, the blocks of README.md's that doc_blocks.CLAIMS
lists for TEST.

A ```sh block runs in sh -e; a ```bat block, as cmd carries it out: `mkdir`
and `copy` as written, the `fpc` line with the same options (paths with /),
and the line starting with the game it built runs that game. Natively the
last line of a sh block runs the game. On Windows the game is built with
Free Pascal's units for Windows in WIN64_RTL and WIN32_RTL and its compilers
in the folder COMPILERS (on PATH), as an installed Free Pascal for Windows
finds its own (the developer's ~/.fpc.cfg names them), and runs under Wine
of its width, in WIN64_PREFIX or WIN32_PREFIX (whose ranking folder is
removed first). Where this machine runs no 32-bit code, a 64-bit game gets
the archive's 64-bit topten.exe beside it, which behaves identically, and a
32-bit game is built and not run.
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import doc_blocks  # noqa: E402  (beside this script)

FOLDER = "topten-sample"  # the game folder examples/game.pas names
WIDTHS = {0x8664: "x64", 0x14C: "x86"}


def unpack(archive, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as unpacked:
            unpacked.extractall(work)
            name = unpacked.namelist()[0]
    else:
        with tarfile.open(archive, "r:gz") as unpacked:
            unpacked.extractall(work)
            name = unpacked.getmembers()[0].name
    return os.path.join(work, name.split("/")[0])


def pe_width(path):
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[0x3C:0x40])[0]
    return WIDTHS.get(struct.unpack("<H", data[offset + 4:offset + 6])[0], "neither width")


def run(command, cwd, env):
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    print(output, end="")
    return done.returncode, re.sub(r"(?m)^wine: .*\n", "", output)


def readme_blocks(top, platform, test):
    text = open(os.path.join(top, "README.md"), encoding="utf-8").read()
    return [(language, code) for _, language, code, _ in
            doc_blocks.claimed(test, platform, "README.md", text)]


class Walk:
    def __init__(self, platform, archive, work, source, windows):
        self.platform, self.archive, self.work, self.source = platform, archive, work, source
        self.windows = windows  # rtl64, rtl32, compilers, prefix64, prefix32
        self.problems = []
        self.runs_i386 = subprocess.run(
            [os.path.join(source, "scripts/can-run-i386.sh")]).returncode == 0

    def fresh(self, number):
        """The archive unpacked afresh, and the newcomer's environment."""
        top = unpack(self.archive, os.path.join(self.work, f"block {number}"))
        home = os.path.join(self.work, f"block {number}", "home")
        os.makedirs(home)
        env = {name: value for name, value in os.environ.items()
               if name not in ("XDG_DATA_HOME", "LD_LIBRARY_PATH")}
        env["HOME"] = home
        if self.platform == "windows":
            rtl64, rtl32, compilers = self.windows[:3]
            env["PATH"] = compilers + os.pathsep + env.get("PATH", "")
            # Free Pascal reads the first configuration it finds, the user's
            # before the system's: this one adds the Windows units to the
            # system's.
            with open(os.path.join(home, ".fpc.cfg"), "w", encoding="utf-8") as config:
                if os.path.exists("/etc/fpc.cfg"):
                    config.write("#INCLUDE /etc/fpc.cfg\n")
                config.write(f"#IFDEF MSWINDOWS\n#IFDEF CPUX86_64\n-Fu{rtl64}\n#ENDIF\n"
                             f"#IFDEF CPUI386\n-Fu{rtl32}\n#ENDIF\n#ENDIF\n")
        return top, home, env

    def block(self, number, language, code, state):
        """Carries out one block in STATE (the unpacked archive, HOME and
        the environment; None for a fresh one); gives the state the next
        block starts in: None once a game has run."""
        top, home, env = state or self.fresh(number)
        if language == "sh":
            status, output = run(["sh", "-e", "-c", code], top, env)
            if status != 0:
                self.problems.append(f"block {number} fails ({status}):\n{code}")
                return None
            if self.platform == "linux":
                self.linux_game(number, code, top, home, output, env)
                return None
            return top, home, env
        if language != "bat":
            self.problems.append(f"block {number}: a ```{language} block this test does not know")
            return None
        built = None
        for line in code.splitlines():
            words = line.split()
            paths = doc_blocks.cmd_words(line)
            if doc_blocks.carry_out_folder_step(line, top):
                continue
            if words[0] == "fpc":
                status, output = run(paths, top, env)
                if status != 0:
                    self.problems.append(f"block {number}: the compiler line fails:\n{line}")
                    return None
            elif re.fullmatch(r"[\w\\-]*game\.exe", words[0]):
                built = os.path.join(top, paths[0])
                self.windows_game(number, line, built, words[1:], top, env)
            else:
                self.problems.append(f"block {number}: a line this test does not know: {line}")
        return None if built else (top, home, env)

    def linux_game(self, number, code, top, home, output, env):
        runs = [line.split()[0] for line in code.splitlines() if re.match(r"\S*game ", line)]
        if len(runs) != 1:
            self.problems.append(f"block {number} should run one game, runs {runs}")
            return
        game = os.path.join(top, runs[0])
        ranking = os.path.join(home, ".local/share", FOLDER, "ranking.txt")
        # The game's output follows the compiler's.
        if not re.search(r"(?m)^Ranking: ", output) or "Place 1!" not in output \
                or not os.path.exists(ranking):
            self.problems.append(f"block {number}'s game wins no place 1 in {ranking}")
        folder = os.path.dirname(game)
        beside = [os.path.join(folder, name) for name in ("topten", "libtopten_host.so.1")]
        self.play(number, [game] + beside, top, env)

    def windows_game(self, number, line, game, arguments, top, env):
        folder = os.path.dirname(game)
        beside = [os.path.join(folder, name) for name in ("topten.exe", "topten_host.dll")]
        width = pe_width(game)
        for file, want in ((beside[0], "x86"), (beside[1], width)):
            if not os.path.exists(file) or pe_width(file) != want:
                self.problems.append(f"block {number}: beside the {width} game, "
                                     f"{os.path.basename(file)} is not the archive's {want} one")
                return
        if width == "x86" and not self.runs_i386:
            print("this machine runs no 32-bit code: the 32-bit game is built, not run")
            return
        if width == "x64" and not self.runs_i386:
            print("this machine runs no 32-bit code: the game gets x64/topten.exe beside it")
            shutil.copy(os.path.join(top, "x64", "topten.exe"), beside[0])
        prefix = self.windows[3] if width == "x64" else self.windows[4]
        runner = [os.path.join(self.source, "cmake/wine-run.sh"),
                  "win64" if width == "x64" else "win32", prefix]
        for old in glob.glob(os.path.join(prefix, "drive_c/users/*/AppData/Local", FOLDER)):
            shutil.rmtree(old)
        status, output = run(runner + [game] + arguments, top, env)
        if status != 0 or not output.startswith("Ranking: ") or "Place 1!" not in output:
            self.problems.append(f"block {number}: the run line {line!r} wins no place 1 "
                                 f"({status})")
        self.play(number, ["--wine", prefix, game] + beside + ["--"] + runner, top, env)

    def play(self, number, arguments, top, env):
        status, _ = run([sys.executable, os.path.join(self.source, "examples/game_test.py")]
                        + arguments, top, env)
        if status != 0:
            self.problems.append(f"block {number}'s game fails its walk")


def main():
    platform, archive, work, source = sys.argv[1:5]
    rest = sys.argv[5:]
    windows = None
    if platform == "windows":
        windows = [os.path.abspath(path) for path in rest[:5]]
        rest = rest[5:]
    walk = Walk(platform, archive, os.path.abspath(work), source, windows)
    if rest[:1] == ["--readme"] and len(rest) == 2:
        blocks = readme_blocks(unpack(archive, os.path.join(walk.work, "readme")), platform,
                               rest[1])
    else:
        sys.exit(__doc__)
    state = None
    games = 0
    for number, (language, code) in enumerate(blocks, 1):
        state = walk.block(number, language, code, state)
        games += state is None
    if state is not None:
        walk.problems.append("the last blocks build a game and run none")
    for text in walk.problems:
        print(text)
    if walk.problems:
        sys.exit(1)
    print(f"the Delphi quick start's {len(blocks)} blocks run as written ({platform}): "
          f"{games} games built and played")


if __name__ == "__main__":
    main()
