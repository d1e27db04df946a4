#!/usr/bin/env python3
"""Walks the Linux README's C quick starts as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters:

  - unpacks the archive afresh and reads its top README.md;
  - runs the sums' check and each ```sh block of "Quick start: C with
    pkg-config" and "Quick start: C with CMake" exactly as written, in
    order, from the archive's top folder (HOME a scratch folder, no
    XDG_DATA_HOME, PKG_CONFIG_PATH, CMAKE_PREFIX_PATH or LD_LIBRARY_PATH), and
    saves each ```cmake block as the file the text before it names;
  - holds a run's printed output to the plain ``` block after its lines (the
    ranking's path aside, which must be the one the README names);
  - finds the games the lines built (one by each route) and ships each as
    the README says, the game, topten and libtopten_host.so.1 (topten alone
    for a game with the library built in, which must need only the C
    library) copied into a
    folder of their own, then moves the archive's folder away and plays each
    shipped game through entries (play-sample.sh, XDG_DATA_HOME set);
  - compiles each ```c block of REFERENCE.md with the archive's header.

The blocks are the ones doc_blocks.CLAIMS lists for linux_readme_quick_start.

    check-readme-quick-start.py ARCHIVE WORK PLAY_SAMPLE C_COMPILER
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_blocks  # noqa: E402

TEST = "linux_readme_quick_start"

problems = []


def run_quick_start(top, readme, home):
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("XDG_DATA_HOME", "PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH",
                                   "LD_LIBRARY_PATH", "CFLAGS", "LDFLAGS")}
    environment["HOME"] = home
    ranking = os.path.join(home, ".local/share/topten-sample/ranking.txt")
    output = None
    ran = saved = 0
    for _, language, code, before in doc_blocks.claimed(TEST, "linux", "README.md", readme):
        if language == "sh":
            done = subprocess.run(["sh", "-e", "-c", code], cwd=top, env=environment,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            output = done.stdout
            ran += 1
            if done.returncode != 0:
                problems.append(f"quick start lines fail ({done.returncode}):\n{code}{output}")
                return ran, saved
        elif language == "cmake":
            named = re.findall(r"`([^`]*CMakeLists\.txt)`", before)
            if not named:
                problems.append(f"no file named for the CMake lines:\n{before}")
                return ran, saved
            with open(os.path.join(top, named[-1]), "w", encoding="utf-8") as out:
                out.write(code)
            saved += 1
        elif language == "":
            # What the lines above print: the first line names the reader's
            # own ranking, in ~/.local/share, the rest is printed as shown.
            shown = [line.rstrip() for line in code.splitlines()]
            printed = [line.rstrip() for line in (output or "").splitlines()]
            if not shown[0].startswith("Ranking: /home/you/.local/share/"):
                problems.append(f"the shown output names another ranking: {shown[0]}")
            if printed[:1] != [f"Ranking: {ranking}"] or printed[1:] != shown[1:]:
                problems.append(f"the lines print:\n{output}\nthe README shows:\n{code}")
    return ran, saved


# The games with the library built in, which ship with topten alone.
BUILT_IN = ("game_static", "game_archive")


def built_games(top, before):
    games = []
    for folder, _, files in os.walk(top):
        for name in files:
            path = os.path.join(folder, name)
            if (name in ("game",) + BUILT_IN and path not in before
                    and open(path, "rb").read(4) == b"\x7fELF"):
                games.append(path)
    return sorted(games)


def ship_and_play(top, games, work, play_sample):
    """Each game with topten and the library in a folder of its own, played
    with the archive's folder moved away."""
    shipped = []
    for number, game in enumerate(games, 1):
        folder = os.path.join(work, f"shipped {number} Zoë")
        os.makedirs(folder)
        built_in = os.path.basename(game) in BUILT_IN
        if built_in:
            needs = subprocess.run(["readelf", "-d", game], stdout=subprocess.PIPE,
                                   text=True).stdout
            libraries = re.findall(r"\(NEEDED\).*\[(.*)\]", needs)
            if [library for library in libraries if library != "libc.so.6"
                    and not library.startswith("ld-linux")]:
                problems.append(f"{game} needs {libraries}, beyond the C library")
            shutil.copy(game, os.path.join(folder, "game"))
            shutil.copy(os.path.join(top, "bin", "topten"), folder)
        else:
            for name in ("game", "topten", "libtopten_host.so.1"):
                source = os.path.join(os.path.dirname(game), name)
                if not os.path.isfile(source):
                    problems.append(f"no {name} beside {game}")
                    return
                shutil.copy(source, folder)  # the file a link names
        shipped.append(os.path.join(folder, "game"))
    moved = top + " moved"
    os.rename(top, moved)
    try:
        for number, game in enumerate(shipped, 1):
            done = subprocess.run([play_sample, game, os.path.join(work, f"data {number} ランキング")],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(done.stdout, end="")
            if done.returncode != 0:
                problems.append(f"{game} (built as {games[number - 1]}) does not play")
    finally:
        os.rename(moved, top)


def compile_snippets(top, reference, cc):
    count = 0
    for heading, language, code, _ in doc_blocks.claimed(TEST, "linux", "REFERENCE.md", reference):
        count += 1
        source = os.path.join(top, f"snippet-{count}.c")
        with open(source, "w", encoding="utf-8") as out:
            out.write(code)
        done = subprocess.run([cc, "-std=c99", "-Wall", "-Wextra", "-Werror",
                               "-Wno-unused-function", "-Iinclude", "-c", source,
                               "-o", source + ".o"], cwd=top, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            problems.append(f"C block under {heading} does not compile:\n{code}{done.stdout}")
    return count


def main():
    archive, work, play_sample, cc = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    unpacked = os.path.join(work, "unpacked Zoë ランキング")
    os.makedirs(unpacked)
    with tarfile.open(archive) as tar:
        tar.extractall(unpacked)
    (name,) = os.listdir(unpacked)
    top = os.path.join(unpacked, name)
    readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
    reference = open(os.path.join(top, "REFERENCE.md"), encoding="utf-8").read()
    home = os.path.join(work, "home Zoë ランキング")
    os.makedirs(home)

    before = {os.path.join(folder, file) for folder, _, files in os.walk(top) for file in files}
    ran, saved = run_quick_start(top, readme, home)
    games = built_games(top, before)
    if not problems:
        if ran < 4 or saved != 1 or len(games) != 4:
            problems.append(f"the quick start ran {ran} blocks of lines, saved {saved} files "
                            f"and built {games}: want a check, a game by gcc, two with the "
                            f"library built in, one by CMake")
        else:
            ship_and_play(top, games, work, play_sample)
    count = compile_snippets(top, reference, cc)
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"the README's quick start ran as written ({ran} blocks of lines) and built "
          f"{len(games)} games that play shipped on their own; its {count} C blocks compile")


if __name__ == "__main__":
    main()
