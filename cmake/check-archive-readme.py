#!/usr/bin/env python3
"""Walks the release archive's README as a newcomer who has only the archive
would, unpacked into a folder whose name holds a space and non-ASCII
characters:

  newcomer  runs each command block (```sh) exactly as written: the sums'
            check, and each build line, which must make a game.exe of the
            width its compiler names (i686-w64-mingw32- 32-bit,
            x86_64-w64-mingw32- 64-bit); runs each 64-bit game under 64-bit
            Wine, first as the quick start's run line says, then through an
            entry, a second entry and a score that does not rank
            (examples/game_test.py), and each 32-bit game likewise under
            32-bit Wine where this machine runs 32-bit code; checks that the
            files to ship are where the quick start's list says, and that
            the `cl` line names the archive's own files and the flags a DLL
            build needs.
  cmake     builds the sample game with the "With CMake" lines exactly as
            written, for each width, with a MinGW-w64 toolchain of that width
            given as CMAKE_TOOLCHAIN_FILE in the environment (as a developer's
            shell picks the compiler), and once more with topten::host_static;
            checks each game's width, that the files beside it are the
            archive's of that width, and that the static one loads no DLL but
            the system's; runs each 64-bit game under 64-bit Wine, and each
            32-bit one under 32-bit Wine where this machine runs 32-bit code.
  snippets  compiles each C block (```c) of README.md and PROTOCOL.md with
            the archive's header, warnings as errors, and links it with the
            library's sources as the quick start's build line names them;
            compiles the C# lines (Mono's mcs) and the Python block.

    check-archive-readme.py newcomer BUILD_DIR ARCHIVE_NAME SOURCE_DIR PREFIX RUNNER...
    check-archive-readme.py cmake BUILD_DIR ARCHIVE_NAME SOURCE_DIR PREFIX OBJDUMP RUNNER...
    check-archive-readme.py snippets BUILD_DIR ARCHIVE_NAME C_COMPILER CXX_COMPILER
"""
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

KIT_FOLDER = "kit Zoë ランキング"
SOURCE = None  # the project's sources (cmake mode)
COMPILERS = {"i686-w64-mingw32-": "32-bit", "x86_64-w64-mingw32-": "64-bit"}


def blocks(text, language):
    return re.findall(r"^```" + language + r"\n(.*?)^```", text, re.S | re.M)


def run(command, cwd, shell=False, env=None):
    done = subprocess.run(command, cwd=cwd, shell=shell, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=env)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def pe_machine(path):
    """The width a PE file is for, from its header's machine field."""
    try:
        data = open(path, "rb").read()
        offset = struct.unpack("<I", data[0x3C:0x40])[0]
        machine = struct.unpack("<H", data[offset + 4:offset + 6])[0]
    except (OSError, struct.error) as error:
        return f"unreadable ({error})"
    return {0x14C: "32-bit", 0x8664: "64-bit"}.get(machine, hex(machine))


def block_width(block):
    widths = {width for prefix, width in COMPILERS.items() if prefix in block}
    return widths.pop() if len(widths) == 1 else None


def unpack(build, name, scratch):
    folder = os.path.join(scratch, KIT_FOLDER)
    zipfile.ZipFile(os.path.join(build, name + ".zip")).extractall(folder)
    return os.path.join(folder, name)


def quick_start(readme):
    return readme[readme.index("## Quick start"):readme.index("## Contents")]


def files_to_ship(readme):
    """The names in the quick start's list of what to ship, as archive paths."""
    start = quick_start(readme)
    listing = start[start.index("**4. Ship**"):]
    names = []
    for item in re.findall(r"^- (.*)$", listing, re.M):
        names += re.findall(r"`([^`]+\.(?:exe|dll))`", item)
    return [name.replace("\\", "/") for name in names]


def check_ship_list(top, readme):
    names = files_to_ship(readme)
    problems = []
    if "topten.exe" not in names or "game.exe" not in names:
        problems.append(f"the quick start's list to ship lacks topten.exe or game.exe: {names}")
    for name in names:
        if name != "game.exe" and not os.path.isfile(os.path.join(top, name)):
            problems.append(f"the quick start ships {name}, which the archive does not hold")
    return problems, names


def check_cl_line(top, readme):
    """The Visual C++ line cannot run here: its files and flags are checked,
    and the archive's .lib it names is the one the Visual C++ ABI test links
    (check-msvc-import.sh)."""
    lines = [line for block in blocks(quick_start(readme), "bat") for line in block.splitlines()
             if line.startswith("cl ")]
    if len(lines) != 1:
        return [f"want one cl line in the quick start, found {len(lines)}"]
    words = lines[0].split()
    problems = []
    for flag in ("/DTOPTEN_USING_DLL", "/Isrc\\host"):
        if flag not in words:
            problems.append(f"the cl line lacks {flag}: {lines[0]}")
    if not os.path.isfile(os.path.join(top, "src/host/topten_host.h")):
        problems.append("the cl line's include folder src\\host holds no topten_host.h")
    files = [word for word in words[1:] if not word.startswith("/")]
    if files != ["examples\\game.c", "x64\\topten_host.lib"]:
        problems.append(f"the cl line should build examples\\game.c with x64\\topten_host.lib: {files}")
    for file in files:
        if not os.path.isfile(os.path.join(top, file.replace("\\", "/"))):
            problems.append(f"the cl line names {file}, which the archive does not hold")
    return problems


def run_line(readme):
    """The quick start's run line: the game's arguments after game.exe."""
    for block in blocks(quick_start(readme), "bat"):
        for line in block.splitlines():
            if line.startswith("game.exe "):
                return shlex.split(line)[1:]
    return None


def check_newcomer(build, name, source, prefix, runner):
    problems = []
    # The 32-bit games run under 32-bit Wine, in the build's own prefix,
    # where this machine runs 32-bit code (in the test VM).
    win32_prefix = None
    if subprocess.run([os.path.join(source, "scripts/can-run-i386.sh")]).returncode == 0:
        win32_prefix = os.path.join(build, "wineprefix")
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
        commands = blocks(readme, "sh")
        if not commands or commands[0].strip() != "sha256sum -c SHA256SUMS":
            return ["the README's first command is not the sums' check"]
        code, output = run(["sh", "-e", "-c", commands[0]], top)
        if code != 0:
            problems.append(f"the sums' check fails:\n{output}")
        # The compilers' lines; the CMake lines are the cmake mode's.
        builds = [block for block in commands[1:] if not block.startswith(("cmake ", "mkdir "))]
        widths = sorted(block_width(block) or "none" for block in builds)
        # In the quick start with the sources, then with the static library,
        # then through the DLL: each for both widths.
        if widths != ["32-bit"] * 3 + ["64-bit"] * 3:
            return problems + [f"want six build lines, three of each width, found {widths}"]
        if len(blocks(quick_start(readme), "sh")) != 3:
            problems.append("the quick start should hold the sums' check and two build lines")
        ship_problems, shipped = check_ship_list(top, readme)
        problems += ship_problems + check_cl_line(top, readme)
        arguments = run_line(readme)
        if not arguments:
            problems.append("the quick start has no run line (game.exe ...)")
        for number, block in enumerate(builds, 1):
            if os.path.exists(os.path.join(top, "game.exe")):
                os.remove(os.path.join(top, "game.exe"))
            code, output = run(["sh", "-e", "-c", block], top)
            if code != 0:
                problems.append(f"build line {number} fails:\n{block}{output}")
                continue
            made = pe_machine(os.path.join(top, "game.exe"))
            if made != block_width(block):
                problems.append(f"build line {number} makes a {made} game, not {block_width(block)}")
                continue
            if made == "64-bit":
                problems += run_game(top, block, arguments, source, prefix, runner, scratch,
                                     number, "x64")
            elif win32_prefix:
                problems += run_game(top, block, arguments, source, win32_prefix,
                                     [os.path.join(source, "cmake/wine-run.sh"), "win32",
                                      win32_prefix], scratch, number, "x86")
        print(f"shipped as the quick start lists them: {', '.join(shipped)}")
    return problems


def run_game(top, block, arguments, source, prefix, runner, scratch, number, width):
    """The game as built, with what ships beside it: a 32-bit game with the
    topten.exe at the top of the archive. A 64-bit game under 64-bit Wine
    gets the 64-bit twin from x64/, which behaves identically: that Wine
    starts no 32-bit program where this machine runs no 32-bit code."""
    game = os.path.join(scratch, f"game {number}")
    os.makedirs(game)
    files = [os.path.join(top, "x64/topten.exe" if width == "x64" else "topten.exe")]
    if "libtopten_host.dll.a" in block:
        files.append(os.path.join(top, width, "topten_host.dll"))
    for file in [os.path.join(top, "game.exe")] + files:
        shutil.copy(file, game)
    problems = []
    # First as the quick start's run line says, on a ranking of its own.
    for old in glob.glob(os.path.join(prefix, "drive_c/users/*/AppData/Local/topten-sample")):
        shutil.rmtree(old)
    if arguments:
        code, output = run(runner + [os.path.join(game, "game.exe")] + arguments, game)
        # Wine's own notes (a prefix's first start) are not the game's.
        output = re.sub(r"(?m)^wine: .*\n", "", output.replace("\r\n", "\n"))
        if code != 0 or not output.startswith("Ranking: ") or "Place 1!" not in output:
            problems.append(f"build line {number}'s game, run as the quick start says, "
                            f"gives {code}:\n{output}")
    # Then the whole walk, from a folder of the walk's own.
    code, output = run([sys.executable, os.path.join(source, "examples/game_test.py"), "--wine",
                        prefix, os.path.join(game, "game.exe")] + files + ["--"] + runner, game)
    print(output, end="")
    if code != 0:
        problems.append(f"build line {number}'s game fails its walk:\n{block}")
    return problems


def is_game_loop(snippet):
    return "void on_game_over(" in snippet and "void every_frame(" in snippet


# A game around README's game loop: one game over, then frames until the
# table shows, the place and the table checked. The ranking starts empty, so
# the result wins place 1. Any failure logged ends it.
GAME_LOOP_MAIN = r"""
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "topten_host.h"
void on_game_over(const char* player, int32_t result);
void every_frame(void);
static int placed = -1, shown = 0, failed = 0;
void show_place(int place) { placed = place; }
void show_table(const topten_entry entries[TOPTEN_RANKING_SLOTS]) {
  shown = strcmp(entries[0].name, "Ann") == 0 && entries[0].score == 78400 ? 1 : -1;
}
void log_failure(const char* sentence) { printf("logged: %s\n", sentence); failed = 1; }
int main(void) {
  char ranking[MAX_PATH * 3];
  wchar_t wide[MAX_PATH];
  if (topten_ranking_path_utf8("YourGame", "ranking.txt", ranking, sizeof ranking) != TOPTEN_OK ||
      !MultiByteToWideChar(CP_UTF8, 0, ranking, -1, wide, MAX_PATH)) return 2;
  DeleteFileW(wide);
  on_game_over("Ann", 78400);
  for (int frame = 0; frame < 60 * 60 && !shown && !failed; ++frame) {
    every_frame();
    Sleep(16);
  }
  printf("place %d, table %d\n", placed, shown);
  return placed == 1 && shown == 1 && !failed ? 0 : 1;
}
"""


def blocks_with_text(text):
    """(language, code, text before it since the previous block) in order."""
    found, start = [], 0
    for match in re.finditer(r"^```([a-z]*)\n(.*?)^```\n", text, re.S | re.M):
        found.append((match.group(1), match.group(2), text[start:match.start()]))
        start = match.end()
    return found


def play(folder, files, prefix, runner):
    """examples/game_test.py on the game.exe in `folder` with `files` beside it."""
    done = subprocess.run([sys.executable, os.path.join(SOURCE, "examples/game_test.py"), "--wine",
                           prefix, os.path.join(folder, "game.exe")] + files + ["--"] + runner,
                          cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    print(done.stdout.decode("utf-8", "replace"), end="")
    return done.returncode == 0


def check_cmake(build, name, source, prefix, objdump, runner):
    problems = []
    win32_prefix = None
    if subprocess.run([os.path.join(source, "scripts/can-run-i386.sh")]).returncode == 0:
        win32_prefix = os.path.join(build, "wineprefix")
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
        section = readme[readme.index("**With CMake**"):readme.index("The DLL needs only")]
        steps = blocks_with_text(section)
        if [language for language, _, _ in steps] != ["sh", "cmake", "sh"]:
            return [f"want the folder's lines, the CMake lines and the build lines: {steps}"]
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("CMAKE_PREFIX_PATH", "CMAKE_GENERATOR", "CFLAGS", "LDFLAGS")}
        played = 0
        for arch, width, folder in (("i686", "32-bit", "x86"), ("x86_64", "64-bit", "x64")):
            for library in ("topten::host", "topten::host_static"):
                label = f"{width} {library}"
                shutil.rmtree(os.path.join(top, "cmake-game"), ignore_errors=True)
                environment["CMAKE_TOOLCHAIN_FILE"] = os.path.join(
                    source, f"cmake/kit/windows/mingw-game-{arch}.cmake")
                failed = False
                for language, code, before in steps:
                    if language == "cmake":
                        (named,) = re.findall(r"`([^`]*CMakeLists\.txt)`", before)[-1:]
                        if library != "topten::host":
                            # As the text says: the static library in place
                            # of the DLL, and only the program copied.
                            code = code.replace("PRIVATE topten::host)", f"PRIVATE {library})")
                            code = code.replace("\n          $<TARGET_FILE:topten::host>", "")
                        with open(os.path.join(top, named), "w", encoding="utf-8") as out:
                            out.write(code)
                        continue
                    result, output = run(["sh", "-e", "-c", code], top, env=environment)
                    if result != 0:
                        problems.append(f"{label}: the lines fail:\n{code}{output}")
                        failed = True
                        break
                if failed:
                    continue
                built = os.path.join(top, "cmake-game/build")
                game = os.path.join(built, "game.exe")
                made = pe_machine(game)
                if made != width:
                    problems.append(f"{label}: the lines make a {made} game")
                    continue
                beside = {"topten.exe": os.path.join(top, "topten.exe")}
                if library == "topten::host":
                    beside["topten_host.dll"] = os.path.join(top, folder, "topten_host.dll")
                for file, original in beside.items():
                    if not os.path.isfile(os.path.join(built, file)) or \
                            open(os.path.join(built, file), "rb").read() != open(original, "rb").read():
                        problems.append(f"{label}: {file} beside the game is not the archive's")
                if os.path.exists(os.path.join(built, "topten_host.dll")) != (library == "topten::host"):
                    problems.append(f"{label}: topten_host.dll beside the game or missing")
                result, output = run([objdump, "-p", game], built)
                loads = sorted(re.findall(r"DLL Name: (\S+)", output))
                want = ["KERNEL32.dll", "msvcrt.dll"] + (["topten_host.dll"] if library == "topten::host" else [])
                if loads != sorted(want):
                    problems.append(f"{label}: the game loads {loads}, not {want}")
                # The game as shipped: game.exe with the files beside it.
                # Under 64-bit Wine the 64-bit twin of topten.exe stands in
                # for the 32-bit one, which that Wine cannot start here.
                shipped = os.path.join(scratch, f"shipped {label.replace(':', '')}")
                os.makedirs(shipped)
                shutil.copy(game, shipped)
                files = [os.path.join(built, "topten_host.dll")] if library == "topten::host" else []
                if width == "64-bit":
                    files.append(os.path.join(top, "x64/topten.exe"))
                    if not play(shipped, files, prefix, runner):
                        problems.append(f"{label}: the game fails its walk")
                    played += 1
                elif win32_prefix:
                    files.append(os.path.join(built, "topten.exe"))
                    if not play(shipped, files, win32_prefix,
                                [os.path.join(source, "cmake/wine-run.sh"), "win32", win32_prefix]):
                        problems.append(f"{label}: the game fails its walk")
                    played += 1
        print(f"the CMake lines built the sample game at both widths, with the DLL and the static "
              f"library; {played} of the 4 games played under Wine")
    return problems


def stubs_for(snippet):
    """Definitions of the functions a block declares as the game's own; for
    the game loop, a game that runs it."""
    if is_game_loop(snippet):
        return GAME_LOOP_MAIN
    declared = re.findall(r"^(void|int) (\w+)\(([^)]*)\);", snippet, re.M)
    lines = ['#include "topten_host.h"']
    for result, function, parameters in declared:
        lines.append(f"{result} {function}({parameters}) {{ return{' 0' if result == 'int' else ''}; }}")
    lines.append("int main(void) { return 0; }")
    return "\n".join(lines) + "\n"


def check_snippets(build, name, cc, cxx, *runner):
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        snippets = []
        for document in ("README.md", "PROTOCOL.md"):
            text = open(os.path.join(top, document), encoding="utf-8").read()
            snippets += [(document, number, block) for number, block in enumerate(blocks(text, "c"), 1)]
        if len(snippets) < 5:
            problems.append(f"found only {len(snippets)} C blocks")
        # The library as the quick start's line builds it in: every source of
        # src/host, src/fileio and src/ranking, linked statically.
        library = sorted(glob.glob(os.path.join(top, "src/*/*.cpp")))
        objects = []
        for source in library:
            objects.append(source + ".o")
            code, output = run([cxx, "-O1", "-Isrc", "-Isrc/host", "-c", source, "-o", objects[-1]], top)
            if code != 0:
                return [f"the library's {source} does not compile:\n{output}"]
        ran = 0
        for document, number, snippet in snippets:
            base = os.path.join(top, f"{document}-{number}")
            with open(base + ".c", "w", encoding="utf-8") as out:
                out.write(snippet)
            with open(base + "-stubs.c", "w", encoding="utf-8") as out:
                out.write(stubs_for(snippet))
            # Static functions kept, so that every call they make must link.
            code, output = run([cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-Wno-unused-function",
                                "-fkeep-static-functions", "-Isrc/host", "-c", base + ".c", "-o",
                                base + ".o"], top)
            if code == 0:
                code, output = run([cc, "-Isrc/host", "-c", base + "-stubs.c", "-o", base + "-stubs.o"],
                                   top)
            if code == 0:
                code, output = run([cxx, "-static", base + ".o", base + "-stubs.o"] + objects
                                   + ["-o", base + ".exe"], top)
            if code != 0:
                problems.append(f"{document}'s C block {number} does not build:\n{snippet}{output}")
            elif is_game_loop(snippet):
                # Run as written, beside the archive's topten.exe.
                ran += 1
                code, output = run(list(runner) + [base + ".exe"], top)
                if code != 0:
                    problems.append(f"{document}'s game loop, block {number}, gives {code}:\n{output}")
        if ran != 1:
            problems.append(f"found {ran} game loops to run, not 1")
        readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
        # C# lines, in a method of a program of their own, by Mono's compiler.
        for number, snippet in enumerate(blocks(readme, "csharp"), 1):
            program = os.path.join(top, f"csharp-{number}.cs")
            with open(program, "w", encoding="utf-8") as out:
                out.write("using System;\nusing System.IO;\nusing System.Reflection;\n"
                          "static class Snippet {\n  static void Main() {\n" + snippet
                          + "  }\n}\n")
            code, output = run(["mcs", "-warnaserror", "-nowarn:219", "-out:" + program + ".exe",
                                program], top)
            if code != 0:
                problems.append(f"README's C# block {number} does not compile:\n{snippet}{output}")
        for number, snippet in enumerate(blocks(readme, "python"), 1):
            try:
                compile(snippet, f"README python block {number}", "exec")
            except SyntaxError as error:
                problems.append(f"Python block {number}: {error}")
    print(f"{len(snippets)} C blocks of README.md and PROTOCOL.md compile and link with the library")
    return problems


def main():
    mode, build, name = sys.argv[1:4]
    code, output = run(["cmake", "--build", ".", "--target", "package"], build)
    if code != 0:
        sys.exit("cannot make the archive:\n" + output)
    if mode == "newcomer":
        source, prefix = sys.argv[4:6]
        problems = check_newcomer(build, name, source, prefix, sys.argv[6:])
    elif mode == "cmake":
        global SOURCE
        source, prefix, objdump = sys.argv[4:7]
        SOURCE = source
        problems = check_cmake(build, name, source, prefix, objdump, sys.argv[7:])
    else:
        problems = check_snippets(build, name, *sys.argv[4:])
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{name}.zip's README: {mode} checks pass")


if __name__ == "__main__":
    main()
