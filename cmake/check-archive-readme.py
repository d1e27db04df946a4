#!/usr/bin/env python3
"""Checks the code in a release archive's README against that archive alone,
as a game developer who has only the archive would use it:

  builds    runs each build command block (```sh) exactly as written, on the
            archive's own example as game.c, and checks that each makes a
            game.exe of the archive's width (PE_FORMAT, as objdump names it);
  snippets  compiles each C block (```c) on its own with the archive's
            compiler and header, warnings as errors, and the Python block.

    check-archive-readme.py MODE BUILD_DIR ARCHIVE_NAME C_COMPILER OBJDUMP PE_FORMAT
"""
import os
import re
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


def pe_format(objdump, path):
    code, output = run([objdump, "-f", path], os.path.dirname(path))
    match = re.search(r"file format (\S+)", output)
    return match.group(1) if code == 0 and match else "unreadable: " + output.strip()


def check_builds(top, readme, objdump, want_format):
    commands = blocks(readme, "sh")
    if len(commands) != 2:
        return [f"README: want the two build blocks (linked in, DLL), found {len(commands)}"]
    problems = []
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
        made = pe_format(objdump, os.path.join(top, "game.exe"))
        if made != want_format:
            problems.append(f"build block {number} makes a {made} game, not {want_format}:\n{block}")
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
    mode, build, name, cc, objdump, want_format = sys.argv[1:7]
    code, output = run(["cmake", "--build", ".", "--target", "package"], build)
    if code != 0:
        sys.exit("cannot make the archive:\n" + output)
    with tempfile.TemporaryDirectory() as scratch:
        zipfile.ZipFile(os.path.join(build, name + ".zip")).extractall(scratch)
        top = os.path.join(scratch, name)
        readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
        if mode == "builds":
            problems = check_builds(top, readme, objdump, want_format)
            summary = f"{name}.zip alone builds a {want_format} game both ways its README gives"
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
