#!/usr/bin/env python3
"""README's first quick-start command, run exactly as written from a fresh
copy of the checkout's files in a folder whose name holds a space and
non-ASCII characters: it builds topten there, enters the bundled sample's
result and shows the ranking before and after and the place won. The
sample's 78400 goes between 80010 and 75000: place 5, the last line drops.

    check-demo.py SOURCE_DIR WORK
"""
import os
import re
import shutil
import subprocess
import sys


def tracked_files(source):
    """The checkout's own files: git's list where there is one, else every
    file outside build/."""
    done = subprocess.run(["git", "-C", source, "ls-files", "-z"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    if done.returncode == 0 and done.stdout:
        return [name for name in done.stdout.decode().split("\0") if name]
    found = []
    for folder, folders, files in os.walk(source):
        folders[:] = [name for name in folders if name not in ("build", ".git")]
        found += [os.path.relpath(os.path.join(folder, name), source) for name in files]
    return found


def main():
    source, work = sys.argv[1:3]
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    quick = readme[readme.index("## Quick start"):]
    block = re.search(r"^```sh\n(.*?)^```", quick, re.S | re.M).group(1)
    command = block.splitlines()[0].split("#")[0].strip()
    if command != "scripts/demo.sh":
        sys.exit(f"README's first command is not the demo: {command!r}")
    shutil.rmtree(work, ignore_errors=True)
    checkout = os.path.join(work, "checkout Zoë ランキング")
    for name in tracked_files(source):
        path = os.path.join(source, name)
        if os.path.islink(path) or not os.path.isfile(path):
            if os.path.islink(path):
                os.makedirs(os.path.dirname(os.path.join(checkout, name)), exist_ok=True)
                os.symlink(os.readlink(path), os.path.join(checkout, name))
            continue
        os.makedirs(os.path.dirname(os.path.join(checkout, name)), exist_ok=True)
        shutil.copy2(path, os.path.join(checkout, name))
    done = subprocess.run(["sh", "-c", command], cwd=checkout, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode("utf-8", "replace")
    print(output, end="")
    after = output[output.find("== exchange file after"):].splitlines()[1:11]
    want = ["1位　ひかり-98200", "2位　Takeshi-91500", "3位　山田　太郎-87340", "4位　さくら-80010",
            "5位　花子-78400", "6位　KEN-75000", "7位　佐藤-62800", "8位　みどり-55120",
            "9位　Yuki-43900", "10位　鈴木　一郎-30000"]
    if done.returncode != 0 or after != want or \
            not output.rstrip().endswith("== rank file (place won): 5"):
        sys.exit(f"README's {command}, run as written, gives {done.returncode}: the ranking after "
                 f"{after}, not {want}")
    shutil.rmtree(work)
    print(f"README's {command} runs as written from a fresh copy: place 5, the ten lines as shown")


if __name__ == "__main__":
    main()
