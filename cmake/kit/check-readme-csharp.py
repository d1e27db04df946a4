#!/usr/bin/env python3
"""Walks the Linux README's "Quick start: C#" section as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters: unpacks the archive afresh, runs each ```sh block of the section
exactly as written, in order, from the archive's top folder (HOME a scratch
folder, no XDG_DATA_HOME or LD_LIBRARY_PATH), each game's first run must win
place 1; then plays each game it built from a folder of its own, with the
files the lines put beside it, through entries (examples/game_test.py).

    check-readme-csharp.py ARCHIVE WORK SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_blocks  # noqa: E402


def main():
    archive, work, source = sys.argv[1:4]
    problems = []
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with tarfile.open(archive, "r:gz") as tar:
        tar.extractall(work)
        top = os.path.join(work, tar.getmembers()[0].name.split("/")[0])
    readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
    commands = [code for _, _, code, _ in doc_blocks.claimed("linux_readme_csharp", "linux",
                                                             "README.md", readme)]
    if len(commands) != 2:
        problems.append(f"want two command blocks (with the package, without it), found {len(commands)}")
    home = os.path.join(work, "home")
    os.makedirs(home)
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("XDG_DATA_HOME", "LD_LIBRARY_PATH", "MONO_PATH")}
    environment["HOME"] = home
    games = []
    for number, block in enumerate(commands, 1):
        done = subprocess.run(["sh", "-e", "-c", block], cwd=top, env=environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        print(done.stdout, end="")
        if done.returncode != 0 or "Place 1!" not in done.stdout:
            problems.append(f"block {number} fails or wins no place 1 ({done.returncode}):\n{block}")
            continue
        built = re.findall(r"-out:(\S+\.exe)", block)
        if len(built) != 1:
            problems.append(f"block {number} should build one game, builds {built}")
            continue
        games.append(os.path.join(top, built[0]))
    for game in games:
        folder = os.path.dirname(game)
        files = [os.path.join(folder, name) for name in ("Topten.dll", "libtopten_host.so", "topten")]
        done = subprocess.run([sys.executable, os.path.join(source, "examples/game_test.py"), game]
                              + files + ["--", "mono"], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, env=environment)
        print(done.stdout, end="")
        if done.returncode != 0:
            problems.append(f"{game} fails its walk")
    for text in problems:
        print(text)
    if problems:
        sys.exit(1)
    print(f"README's C# lines run as written: {len(games)} games built and played")


if __name__ == "__main__":
    main()
