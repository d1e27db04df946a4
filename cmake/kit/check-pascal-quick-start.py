#!/usr/bin/env python3
"""Walks the Delphi / Free Pascal quick start as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters: unpacks the archive afresh, runs the quick start's lines exactly
as written from the archive's top folder (HOME a scratch folder, no
XDG_DATA_HOME or LD_LIBRARY_PATH), and the game's first run must win place 1;
then plays the game it built from a folder of its own, with the files the
lines put beside it, through entries (examples/game_test.py).

    check-pascal-quick-start.py linux ARCHIVE WORK LINES SOURCE_DIR
    check-pascal-quick-start.py x64|x86 ARCHIVE WORK LINES RUN_LINE SOURCE_DIR RTL COMPILERS
                                PREFIX RUNNER...

linux: LINES (sh) build the game with the archive's Topten.pas and lib/ and
run it. x64, x86: LINES (sh) build the Windows game of that width with the
archive's bindings/Topten.pas, with Free Pascal's units for that Windows in
RTL and its compilers in the folder COMPILERS (on PATH), as an installed Free
Pascal for Windows finds its own (the developer's ~/.fpc.cfg names them);
the one line of the file RUN_LINE (cmd) runs it under Wine of that width
(RUNNER, in PREFIX, whose ranking folder is removed first). Where this
machine runs no 32-bit code, a 64-bit game gets the archive's 64-bit
topten.exe, which behaves identically, beside it, and a 32-bit game is built
and not run.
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
        archive, work, lines_path, run_line_path, source, rtl, compilers, prefix = sys.argv[2:10]
        runner = sys.argv[10:]
        rtl, compilers = os.path.abspath(rtl), os.path.abspath(compilers)
    lines = open(lines_path, encoding="utf-8").read()
    top = unpack(archive, work)
    home = os.path.join(work, "home")
    os.makedirs(home)
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("XDG_DATA_HOME", "LD_LIBRARY_PATH")}
    environment["HOME"] = home
    if platform != "linux":
        environment["PATH"] = compilers + os.pathsep + environment.get("PATH", "")
        # Free Pascal reads the first configuration it finds, the user's
        # before the system's: this one adds the Windows units to the
        # system's.
        cpu = {"x64": "CPUX86_64", "x86": "CPUI386"}[platform]
        with open(os.path.join(home, ".fpc.cfg"), "w", encoding="utf-8") as config:
            if os.path.exists("/etc/fpc.cfg"):
                config.write("#INCLUDE /etc/fpc.cfg\n")
            config.write(f"#IFDEF MSWINDOWS\n#IFDEF {cpu}\n-Fu{rtl}\n#ENDIF\n#ENDIF\n")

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
        want = {"x64": 0x8664, "x86": 0x14C}[platform]
        if pe_machine(game) != want:
            sys.exit(f"{game} is not a {platform} program")
        for file in files:
            if pe_machine(file) != (0x14C if file.endswith("topten.exe") else want):
                problems.append(f"{file} is not of the width the archive gives it")
        run_lines = [line for line in open(run_line_path, encoding="utf-8").read().splitlines()
                     if line.strip() and not re.match(r"(?i)rem\b|::", line)]
        if len(run_lines) != 1:
            sys.exit(f"{run_line_path}: want one run line, found {run_lines}")
        if subprocess.run([os.path.join(source, "scripts/can-run-i386.sh")]).returncode != 0:
            if platform == "x86":
                print("this machine runs no 32-bit code: the 32-bit game is built, not run")
                for text in problems:
                    print(text)
                sys.exit(1 if problems else 0)
            print("this machine runs no 32-bit code: the game gets x64/topten.exe beside it")
            shutil.copy(os.path.join(top, "x64", "topten.exe"), files[0])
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
