#!/usr/bin/env python3
"""Walks the Linux README's Python quick start as a newcomer with only the
release archive does, in a folder whose name holds a space and non-ASCII
characters: unpacks the archive afresh; runs each ```sh block of the
"Quick start: Python" section exactly as written, in order, from the
archive's top folder (HOME a scratch folder; no XDG_DATA_HOME, PYTHONPATH,
LD_LIBRARY_PATH or pip settings of this machine's); saves each ```python
block as the file the text before it names; and holds the last run's output
to what the text after it says. Then runs each ```python block of the
package's reference (share/topten/python/README.md) as written, with that
venv's interpreter.

    check-readme-python-quick-start.py ARCHIVE WORK
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_blocks  # noqa: E402

TEST = "linux_readme_python_quick_start"


def main():
    archive, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    unpacked = os.path.join(work, "unpacked Zoë ランキング")
    os.makedirs(unpacked)
    with tarfile.open(archive) as tar:
        tar.extractall(unpacked)
    (name,) = os.listdir(unpacked)
    top = os.path.join(unpacked, name)
    readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
    taken = doc_blocks.claimed(TEST, "linux", "README.md", readme)
    after = doc_blocks.section(readme, "Quick start: Python")
    after = after[after.rindex("```\n") + 4:]
    home = os.path.join(work, "home Zoë")
    os.makedirs(home)
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("XDG_DATA_HOME", "PYTHONPATH", "LD_LIBRARY_PATH",
                                  "TOPTEN_HOST_LIBRARY") and not key.startswith("PIP_")}
    environment["HOME"] = home
    ran = saved = 0
    output = ""
    for _, language, code, before in taken:
        if language == "sh":
            done = subprocess.run(["sh", "-e", "-c", code], cwd=top, env=environment,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            output = done.stdout
            ran += 1
            if done.returncode != 0:
                sys.exit(f"the Python quick start's lines fail ({done.returncode}):\n{code}{output}")
        elif language == "python":
            named = re.findall(r"`([^`]+\.py)`", before)
            if not named:
                sys.exit(f"no file named for the Python lines:\n{before}")
            with open(os.path.join(top, named[-1]), "w", encoding="utf-8") as out:
                out.write(code)
            saved += 1
    said = re.search(r"It prints `([^`]*)`, then the ten places with\s+`([^`]*)` first", after)
    lines = output.splitlines()
    ranking = os.path.join(home, ".local", "share", "YourGame", "ranking.txt")
    if ran != 2 or saved != 1 or not said or lines[:2] != [said.group(1), said.group(2)] \
            or len(lines) != 11 or not os.path.isfile(ranking):
        sys.exit(f"ran {ran} blocks of lines and saved {saved} files; the last printed:\n{output}"
                 f"the README says: {said.group(0) if said else 'nothing'}")
    # The package's reference, share/topten/python/README.md: each of its
    # Python blocks runs as written with the venv the quick start made.
    reference = open(os.path.join(top, "share", "topten", "python", "README.md"),
                     encoding="utf-8").read()
    examples = [code for _, _, code, _ in doc_blocks.claimed(
        TEST, "linux", "share/topten/python/README.md", reference)]
    for number, code in enumerate(examples, 1):
        done = subprocess.run([os.path.join(top, "venv", "bin", "python"), "-c", code], cwd=top,
                              env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0 or "Place " not in done.stdout:
            sys.exit(f"the Python reference's block {number} fails ({done.returncode}):\n"
                     f"{code}{done.stdout}")
    if not examples:
        sys.exit("the Python reference shows no Python block")
    site = [folder for folder, _, files in os.walk(os.path.join(top, "venv"))
            if "lowlevel.py" in files and os.path.basename(folder) == "topten"]
    print(f"the README's Python quick start ran as written from {top}: the package installed "
          f"offline into {site[0] if site else 'the venv'} entered its result, {lines[1]!r}; "
          f"the {len(examples)} Python blocks of the package's reference run too")


if __name__ == "__main__":
    main()
