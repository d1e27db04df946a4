#!/usr/bin/env python3
"""Walks the Delphi / Free Pascal quick start as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters: unpacks the archive afresh, runs the quick start's lines exactly
as written from the archive's top folder (HOME a scratch folder, no
XDG_DATA_HOME or LD_LIBRARY_PATH), and the game's first run must win place 1;
then plays the game it built from a folder of its own, with the files the
lines put beside it, through entries (examples/game_test.py).

    check-pascal-quick-start.py linux ARCHIVE WORK LINES SOURCE_DIR
    check-pascal-quick-start.py windows ARCHIVE WORK LINES RUN_LINE SOURCE_DIR RTL PREFIX RUNNER...

linux: LINES (sh) build the game with the archive's Topten.pas and lib/ and
run it. windows: LINES (sh) build the 64-bit game with the archive's
bindings/Topten.pas, using Free Pascal's Win64 units in RTL as an installed
Free Pascal for Windows finds its own (the developer's ~/.fpc.cfg names
them), and the one line of the file RUN_LINE (cmd) runs it under 64-bit Wine
(RUNNER, in PREFIX, whose ranking folder is removed first).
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

FOLDER = "topten-sample"  # the game folder examples/game.pas names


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


def pe_machine(path):
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[0x3C:0x40])[0]
    return struct.unpack("<H", data[offset + 4:offset + 6])[0]


def run(command, cwd, env):
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    print(output, end="")
    return done.returncode, output


def main():
    platform = sys.argv[1]
    if platform == "linux":
        archive, work, lines_path, source = sys.argv[2:6]
    else:
        archive, work, lines_path, run_line_path, source, rtl, prefix = sys.argv[2:9]
        runner = sys.argv[9:]
    lines = open(lines_path, encoding="utf-8").read()
    top = unpack(archive, work)
    home = os.path.join(work, "home")
    os.makedirs(home)
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("XDG_DATA_HOME", "LD_LIBRARY_PATH")}
    environment["HOME"] = home
    if platform == "windows":
        # Free Pascal reads the first configuration it finds, the user's
        # before the system's: this one adds the Win64 units to the system's.
        with open(os.path.join(home, ".fpc.cfg"), "w", encoding="utf-8") as config:
            if os.path.exists("/etc/fpc.cfg"):
                config.write("#INCLUDE /etc/fpc.cfg\n")
            config.write(f"#IFDEF WIN64\n-Fu{rtl}\n#ENDIF\n")

    problems = []
    code, output = run(["sh", "-e", "-c", lines], top, environment)
    if code != 0:
        sys.exit(f"the quick start's lines fail ({code}):\n{lines}")
    folder = os.path.join(top, "pascal-game")
    if platform == "linux":
        game = os.path.join(folder, "game")
        files = [os.path.join(folder, name) for name in ("topten", "libtopten_host.so.1")]
        ranking = os.path.join(home, ".local/share", FOLDER, "ranking.txt")
        if "Place 1!" not in output or not os.path.exists(ranking):
            problems.append(f"the game's first run wins no place 1 in {ranking}")
        game_test = [game] + files
    else:
        game = os.path.join(folder, "game.exe")
        files = [os.path.join(folder, name) for name in ("topten.exe", "topten_host.dll")]
        if pe_machine(game) != 0x8664:
            problems.append(f"{game} is not a 64-bit Windows program")
        run_lines = [line for line in open(run_line_path, encoding="utf-8").read().splitlines()
                     if line.strip() and not re.match(r"(?i)rem\b|::", line)]
        if len(run_lines) != 1:
            sys.exit(f"{run_line_path}: want one run line, found {run_lines}")
        words = run_lines[0].split()
        program = os.path.join(top, *words[0].split("\\"))
        for old in glob.glob(os.path.join(prefix, "drive_c/users/*/AppData/Local", FOLDER)):
            shutil.rmtree(old)
        code, output = run(runner + [program] + words[1:], top, environment)
        if code != 0 or "Place 1!" not in output:
            problems.append(f"the run line {run_lines[0]!r} wins no place 1 ({code})")
        game_test = ["--wine", prefix, game] + files + ["--"] + runner
    code, _ = run([sys.executable, os.path.join(source, "examples/game_test.py")] + game_test,
                  top, environment)
    if code != 0:
        problems.append(f"{game} fails its walk")
    for text in problems:
        print(text)
    if problems:
        sys.exit(1)
    print(f"the Delphi quick start's lines run as written ({platform}): the game built and played")


if __name__ == "__main__":
    main()
