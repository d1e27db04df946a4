#!/usr/bin/env python3
"""Walks the release archive's documents as a newcomer who has only the
archive would, unpacked into a folder whose name holds a space and non-ASCII
characters. Each mode takes its blocks through doc_blocks.claimed, by the
name of the test that runs it:

  newcomer  (release_archive_readme_newcomer) runs the sums' check and each
            MinGW build line of README's quick start and of REFERENCE's
            "Other ways to build" exactly as written, each of which must make
            a game.exe of the width its compiler names (i686-w64-mingw32-
            32-bit, x86_64-w64-mingw32- 64-bit); ships each game with the
            files README's "Files to ship" lists for its build, and runs each
            64-bit game under 64-bit Wine, first as the quick start's run line
            says, then through an entry, a second entry and a score that does
            not rank (examples/game_test.py), and each 32-bit game likewise
            under 32-bit Wine where this machine runs 32-bit code. Visual C++
            is not here: its lines are checked to name the archive's own
            files and the flags a DLL build needs (the Visual C++ ABI test,
            check-msvc-import.sh, links the same .lib).
  cmake     (release_archive_cmake_package) builds the sample game with
            README's "Quick start: CMake" lines exactly as written, for each
            width, with a MinGW-w64 toolchain of that width given as
            CMAKE_TOOLCHAIN_FILE in the environment (as a developer's shell
            picks the compiler), and once more with topten::host_static;
            checks each game's width, that the files beside it are the
            archive's of that width, and that the static one loads no DLL but
            the system's; runs each 64-bit game under 64-bit Wine, and each
            32-bit one under 32-bit Wine where this machine runs 32-bit code.
  snippets  (release_archive_readme_snippets) compiles each C block of
            REFERENCE.md and PROTOCOL.md with the archive's header, warnings
            as errors, links it with the library's sources as the quick
            start's build line names them, and runs the game loop; compiles
            REFERENCE's C# lines (Mono's mcs, with the archive's Topten.dll);
            enters a result in the exchange file PROTOCOL.md shows, with the
            archive's topten.exe, and checks the place and the ten lines.
  csharp    (release_archive_readme_csharp) carries out README's "Quick
            start: C#" lines: the folder and the copies as written, the
            compiler line with Mono's mcs (which takes csc's options), and
            checks the game's width and the files beside it. There is no .NET
            under Wine here: the same game.cs plays under Mono natively
            (linux_readme_csharp).

    check-archive-readme.py newcomer BUILD_DIR ARCHIVE_NAME SOURCE_DIR PREFIX RUNNER...
    check-archive-readme.py cmake BUILD_DIR ARCHIVE_NAME SOURCE_DIR PREFIX OBJDUMP RUNNER...
    check-archive-readme.py snippets BUILD_DIR ARCHIVE_NAME C_COMPILER CXX_COMPILER RUNNER...
    check-archive-readme.py csharp BUILD_DIR ARCHIVE_NAME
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "kit"))
import doc_blocks  # noqa: E402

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


def document(top, name):
    return open(os.path.join(top, name), encoding="utf-8").read()


def newcomer_blocks(top):
    """(section, language, code) of every block the newcomer runs."""
    test = "release_archive_readme_newcomer"
    found = []
    for name in ("README.md", "REFERENCE.md"):
        found += [(section, language, code) for section, language, code, _
                  in doc_blocks.claimed(test, "windows", name, document(top, name))]
    return found


def ship_table(readme):
    """{row's first cell: [archive paths of the files to ship]} of README's
    "Files to ship"."""
    table = {}
    for row in re.findall(r"^\| (.*) \|$", doc_blocks.section(readme, "Files to ship"), re.M):
        cells = [cell.strip() for cell in row.split(" | ")]
        if len(cells) == 2 and not cells[0].startswith(("---", "your game")):
            table[cells[0]] = [name.replace("\\", "/")
                               for name in re.findall(r"`([^`]+\.(?:exe|dll))`", cells[1])]
    return table


def shipped_with(table, block, width):
    """The files README ships beside a game built by BLOCK, of WIDTH."""
    through_dll = "libtopten_host.dll.a" in block
    rows = [names for first, names in table.items()
            if first.startswith("C or C++ through the DLL" if through_dll
                                else "C or C++ with the library built in")]
    if len(rows) != 1:
        return None
    return [name for name in rows[0] if "/" not in name or name.startswith(width + "/")]


def check_ship_table(top, table):
    problems = []
    if not table:
        problems.append("README's \"Files to ship\" has no rows")
    for first, names in table.items():
        if "topten.exe" not in names and "Python" not in first:
            problems.append(f"README ships no topten.exe with {first}")
        for name in names:
            # A name without its folder is a file the archive holds in one.
            held = os.path.isfile(os.path.join(top, name)) or "/" not in name and any(
                name in files for _, _, files in os.walk(top))
            if not held:
                problems.append(f"README ships {name}, which the archive does not hold")
    return problems


def check_cl_block(top, block):
    """The Visual C++ lines cannot run here: their files and flags are
    checked, and the archive's .lib they name is the one the Visual C++ ABI
    test links (check-msvc-import.sh)."""
    lines = block.splitlines()
    if len(lines) != 3 or not lines[0].startswith("cl ") or not lines[1].startswith("copy ") \
            or lines[2] != "game.exe 78400 Hanako":
        return [f"want the cl line, the DLL's copy and the run line: {lines}"]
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
    if lines[1].split() != ["copy", "x64\\topten_host.dll", "."]:
        problems.append(f"the copy line should put x64\\topten_host.dll beside the game: {lines[1]}")
    for file in files + [lines[1].split()[1]]:
        if not os.path.isfile(os.path.join(top, file.replace("\\", "/"))):
            problems.append(f"the Visual C++ lines name {file}, which the archive does not hold")
    return problems


def check_newcomer(build, name, source, prefix, runner):
    problems = []
    # The 32-bit games run under 32-bit Wine, in the build's own prefix,
    # where this machine runs 32-bit code (in the test VM).
    win32_prefix = None
    if subprocess.run([os.path.join(source, "scripts/can-run-i386.sh")]).returncode == 0:
        win32_prefix = os.path.join(build, "wineprefix")
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        readme = document(top, "README.md")
        found = newcomer_blocks(top)
        sums = [code for section, language, code in found if section == ""]
        if sums != ["sha256sum -c SHA256SUMS\n"]:
            return [f"README's first command is not the sums' check: {sums}"]
        code, output = run(["sh", "-e", "-c", sums[0]], top)
        if code != 0:
            problems.append(f"the sums' check fails:\n{output}")
        builds = [code for section, language, code in found if section and language == "sh"]
        widths = sorted(block_width(block) or "none" for block in builds)
        # In the quick start with the sources, then with the static library,
        # then through the DLL: each for both widths.
        if widths != ["32-bit"] * 3 + ["64-bit"] * 3:
            return problems + [f"want six build lines, three of each width, found {widths}"]
        runs = [code for section, language, code in found
                if section.endswith("MinGW-w64") and language == "bat"]
        if len(runs) != 1 or not runs[0].startswith("game.exe "):
            return problems + [f"the MinGW quick start has no run line (game.exe ...): {runs}"]
        arguments = shlex.split(runs[0])[1:]
        (cl_block,) = [code for section, language, code in found if section.endswith("Visual C++")]
        table = ship_table(readme)
        problems += check_ship_table(top, table) + check_cl_block(top, cl_block)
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
            width = "x64" if made == "64-bit" else "x86"
            shipped = shipped_with(table, block, width)
            if shipped is None:
                problems.append(f"README's \"Files to ship\" has no row for build line {number}")
                continue
            if made == "64-bit":
                problems += run_game(top, block, shipped, arguments, source, prefix, runner, scratch,
                                     number, "x64")
            elif win32_prefix:
                problems += run_game(top, block, shipped, arguments, source, win32_prefix,
                                     [os.path.join(source, "cmake/wine-run.sh"), "win32",
                                      win32_prefix], scratch, number, "x86")
        print(f"shipped as README's table lists them: {table}")
    return problems


def run_game(top, block, shipped, arguments, source, prefix, runner, scratch, number, width):
    """The game as built, with the files README ships beside it. A 64-bit
    game under 64-bit Wine gets the 64-bit twin of topten.exe from x64/,
    which behaves identically: that Wine starts no 32-bit program where this
    machine runs no 32-bit code."""
    game = os.path.join(scratch, f"game {number}")
    os.makedirs(game)
    files = [os.path.join(top, "x64/topten.exe" if width == "x64" and name == "topten.exe" else name)
             for name in shipped]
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
        steps = [(language, code, before) for _, language, code, before in doc_blocks.claimed(
            "release_archive_cmake_package", "windows", "README.md", document(top, "README.md"))]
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


def enter_shown_exchange(top, shown, runner):
    """The exchange file PROTOCOL.md shows (a line end drawn as ⏎, the rest
    of the ranking as …), written in Shift-JIS and entered by the archive's
    topten.exe: the name goes to the place its score earns among the lines
    shown, and the file then holds ten lines."""
    text = shown.strip()
    if not text.endswith("…") or "⏎ " not in text:
        return [f"PROTOCOL's exchange file is not drawn as expected: {text!r}"]
    lines = text[:-1].strip().split("⏎")
    lines = [line.strip() for line in lines if line.strip()]
    folder = os.path.join(top, "protocol exchange")
    os.makedirs(folder)
    with open(os.path.join(folder, "ranking.txt"), "wb") as out:
        out.write(b"".join(line.encode("cp932") + b"\r\n" for line in lines))
    code, output = run(runner + [os.path.join(top, "topten.exe"), "rankingentry", "ranking.txt"],
                       folder)
    scores = sorted((int(line.split("-")[-1]) for line in lines[2:]), reverse=True)
    place = 1 + sum(1 for score in scores if score >= int(lines[1]))
    try:
        written = open(os.path.join(folder, "ranking.txt"), "rb").read().split(b"\r\n")
        told = open(os.path.join(folder, "ranking.txt.sys"), "rb").read()
    except OSError as error:
        return [f"topten.exe left no files for PROTOCOL's exchange file ({code}): {error}\n{output}"]
    entered = written[place - 1] if len(written) > place else b""
    if told != str(place).encode() or len(written) != 11 or written[10] != b"" or \
            not entered.startswith(f"{place}位　{lines[0]}-{lines[1]}".encode("cp932")):
        return [f"PROTOCOL's exchange file entered at {told!r}, not {place}: {written!r}"]
    return []


def check_snippets(build, name, cc, cxx, *runner):
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        test = "release_archive_readme_snippets"
        snippets, others = [], []
        for name in ("REFERENCE.md", "PROTOCOL.md"):
            taken = doc_blocks.claimed(test, "windows", name, document(top, name))
            snippets += [(name, number, code) for number, (_, _, code, _) in enumerate(
                [block for block in taken if block[1] == "c"], 1)]
            others += [(name, language, code) for _, language, code, _ in taken if language != "c"]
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
        for source_name, number, snippet in snippets:
            base = os.path.join(top, f"{source_name}-{number}")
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
                problems.append(f"{source_name}'s C block {number} does not build:\n{snippet}{output}")
            elif is_game_loop(snippet):
                # Run as written, beside the archive's topten.exe.
                ran += 1
                code, output = run(list(runner) + [base + ".exe"], top)
                if code != 0:
                    problems.append(f"{source_name}'s game loop, block {number}, gives {code}:\n{output}")
        if ran != 1:
            problems.append(f"found {ran} game loops to run, not 1")
        # C# lines, in a method of a program of their own, by Mono's compiler,
        # with the archive's Topten.dll (and the .NET Standard it needs).
        csharp = [code for _, language, code in others if language == "csharp"]
        for number, snippet in enumerate(csharp, 1):
            program = os.path.join(top, f"csharp-{number}.cs")
            with open(program, "w", encoding="utf-8") as out:
                out.write("using System;\nusing System.IO;\nusing System.Reflection;\nusing Topten;\n"
                          "static class Snippet {\n  static void Main() {\n" + snippet
                          + "  }\n}\n")
            code, output = run(["mcs", "-warnaserror", "-nowarn:219", "-r:Facades/netstandard.dll",
                                "-r:bindings/Topten.dll", "-out:" + program + ".exe", program], top)
            if code != 0:
                problems.append(f"REFERENCE's C# block {number} does not compile:\n{snippet}{output}")
        shown = [code for _, language, code in others if language == ""]
        if len(shown) != 1:
            problems.append(f"want PROTOCOL's one exchange file shown, found {len(shown)}")
        else:
            problems += enter_shown_exchange(top, shown[0], list(runner))
    print(f"{len(snippets)} C blocks of REFERENCE.md and PROTOCOL.md compile and link with the "
          f"library; the exchange file PROTOCOL.md shows takes its entry")
    return problems


def check_csharp(build, name):
    """README's C# lines, as a Windows shell carries them out: each `mkdir`
    and `copy` as written, the compiler line by Mono's mcs with the same
    options (it takes csc's), which finds netstandard.dll among its facades
    as csc finds it in .NET Framework's folder."""
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        top = unpack(build, name, scratch)
        (block,) = [code for _, _, code, _ in doc_blocks.claimed(
            "release_archive_readme_csharp", "windows", "README.md", document(top, "README.md"))]
        facades = os.path.join(os.path.dirname(shutil.which("mcs")), "..", "lib", "mono", "4.5",
                               "Facades")
        built = None
        for line in block.splitlines():
            words = doc_blocks.cmd_words(line)
            if doc_blocks.carry_out_folder_step(line, top):
                continue
            if words[0] == "csc":
                code, output = run(["mcs", "-lib:" + os.path.abspath(facades)] + words[1:], top)
                if code != 0:
                    problems.append(f"the compiler line fails:\n{line}\n{output}")
                built = [word[len("/out:"):] for word in words if word.startswith("/out:")]
            elif built and words[0] == built[0] and len(words) == 3:
                # The run line: the game, the folder the copies filled.
                folder = os.path.join(top, os.path.dirname(built[0]))
                beside = sorted(os.listdir(folder))
                want = ["Topten.dll", "game.exe", "topten.exe", "topten_host.dll"]
                if beside != want:
                    problems.append(f"the game's folder holds {beside}, not {want}")
                if pe_machine(os.path.join(top, built[0])) != "64-bit":
                    problems.append("/platform:x64 made no 64-bit game")
                if pe_machine(os.path.join(folder, "topten_host.dll")) != "64-bit":
                    problems.append("the DLL beside the 64-bit game is not 64-bit")
                if open(os.path.join(folder, "topten.exe"), "rb").read() != \
                        open(os.path.join(top, "topten.exe"), "rb").read():
                    problems.append("the topten.exe beside the game is not the archive's")
                built.append("run")
            else:
                problems.append(f"a line of the C# quick start this test does not know: {line}")
        if not built or built[-1] != "run":
            problems.append(f"the C# quick start builds no game and runs none:\n{block}")
    print("README's C# lines build the sample game with the archive's Topten.dll, its files beside it")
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
    elif mode == "csharp":
        problems = check_csharp(build, name)
    else:
        problems = check_snippets(build, name, *sys.argv[4:])
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{name}.zip's README: {mode} checks pass")


if __name__ == "__main__":
    main()
