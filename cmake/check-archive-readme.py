#!/usr/bin/env python3
"""Checks the code in the release archive's README against that archive
alone, as a game developer who has only the archive would use it:

  builds    runs each build command block (```sh) exactly as written, on the
            archive's own example as game.c, and checks that each makes a
            game.exe of the width its compiler names (i686-w64-mingw32-
            32-bit, x86_64-w64-mingw32- 64-bit);
  snippets  compiles each C block (```c) on its own with the archive's
            header and the given compiler, warnings as errors, and the
            Python block.

    check-archive-readme.py MODE BUILD_DIR ARCHIVE_NAME C_COMPILER
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile


def blocks(readme, language):
    return re.findall(r"^```" + language + r"\n(.*?)^```", readme, re.S | re.M)


def run(command, cwd, shell=False):
    done = subprocess.run(command, cwd=cwd, shell=shell, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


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
    if "x86_64-w64-mingw32-" in block:
        return "64-bit"
    return "32-bit" if "i686-w64-mingw32-" in block else None


def check_builds(top, readme):
    commands = blocks(readme, "sh")
    problems = []
    widths = sorted(block_width(block) or "none" for block in commands)
    # Linked in and through the DLL, each for both widths.
    if widths != ["32-bit", "32-bit", "64-bit", "64-bit"]:
        return [f"README: want four build blocks, two of each width, found {widths}"]
    for number, block in enumerate(commands, 1):
        for leftover in ("game.c", "game.o", "game.exe"):
            if os.path.exists(os.path.join(top, leftover)):
                os.remove(os.path.join(top, leftover))
        with open(os.path.join(top, "src/host/example.c"), "rb") as example:
            with open(os.path.join(top, "game.c"), "wb") as game:
                game.write(example.read())
        code, output = run(["sh", "-e", "-c", block], top)
        if code != 0:
            problems.append(f"build block {number} fails:\n{block}{output}")
            continue
        made = pe_machine(os.path.join(top, "game.exe"))
        if made != block_width(block):
            problems.append(f"build block {number} makes a {made} game, not "
                            f"{block_width(block)}:\n{block}")
    return problems


def check_snippets(top, readme, cc):
    problems = []
    snippets = blocks(readme, "c")
    if len(snippets) < 5:
        problems.append(f"README: found only {len(snippets)} C blocks")
    for number, snippet in enumerate(snippets, 1):
        source = os.path.join(top, f"snippet-{number}.c")
        with open(source, "w", encoding="utf-8") as out:
            out.write(snippet)
        code, output = run([cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-Wno-unused-function",
                            "-Isrc/host", "-c", source, "-o", source + ".o"], top)
        if code != 0:
            problems.append(f"C block {number} does not compile:\n{snippet}{output}")
    for number, snippet in enumerate(blocks(readme, "python"), 1):
        try:
            compile(snippet, f"README python block {number}", "exec")
        except SyntaxError as error:
            problems.append(f"Python block {number}: {error}")
    return problems, len(snippets)


def main():
    mode, build, name, cc = sys.argv[1:5]
    code, output = run(["cmake", "--build", ".", "--target", "package"], build)
    if code != 0:
        sys.exit("cannot make the archive:\n" + output)
    with tempfile.TemporaryDirectory() as scratch:
        zipfile.ZipFile(os.path.join(build, name + ".zip")).extractall(scratch)
        top = os.path.join(scratch, name)
        readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
        if mode == "builds":
            problems = check_builds(top, readme)
            summary = f"{name}.zip alone builds a game of each width both ways its README gives"
        else:
            problems, count = check_snippets(top, readme, cc)
            summary = f"every one of the {count} C blocks of {name}'s README compiles"
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(summary)


if __name__ == "__main__":
    main()
