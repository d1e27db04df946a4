#!/usr/bin/env python3
"""Runs the Windows README's Python sample exactly as written, natively:
the sample as game.py in a folder whose name holds a space and non-ASCII
characters, beside the archive's topten_host.py, the native library under
the name the module loads here (libtopten_host.so) and the native program
under the name the sample gives it (topten.exe); the ranking under a scratch
XDG_DATA_HOME. A native interpreter cannot load the archive's Windows DLL,
and there is no Python under Wine.

    check-readme-python.py TEMPLATE MAKE_README BINDING LIBRARY PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    template, make_readme, binding, library, program = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as scratch:
        readme = os.path.join(scratch, "README.md")
        subprocess.run([sys.executable, make_readme, template, readme, "--platform=windows",
                        "TOPTEN_VERSION=0"], check=True)
        samples = re.findall(r"^```python\n(.*?)^```", open(readme, encoding="utf-8").read(),
                             re.S | re.M)
        if len(samples) != 1:
            sys.exit(f"want one Python sample in the README, found {len(samples)}")
        game = os.path.join(scratch, "game Zoë ランキング")
        os.makedirs(game)
        with open(os.path.join(game, "game.py"), "w", encoding="utf-8") as out:
            out.write(samples[0])
        shutil.copy(binding, game)
        shutil.copy(library, os.path.join(game, "libtopten_host.so"))
        shutil.copy(program, os.path.join(game, "topten.exe"))
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(scratch, "data"), PYTHONDONTWRITEBYTECODE="1")
        env.pop("TOPTEN_HOST_LIBRARY", None)
        # From another working folder: the sample finds its files beside itself.
        done = subprocess.run([sys.executable, os.path.join(game, "game.py")], cwd=scratch, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        output = done.stdout.decode("utf-8", "replace")
        ranking = os.path.join(scratch, "data", "YourGame", "ranking.txt")
        if done.returncode != 0 or "Place 1\n" not in output or "1 花子 78400\n" not in output \
                or not os.path.exists(ranking):
            sys.exit(f"the README's Python sample, run as written, gives {done.returncode}:\n{output}")
    print("the README's Python sample runs as written and enters its result in place 1")


if __name__ == "__main__":
    main()
