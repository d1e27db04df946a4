#!/usr/bin/env python3
"""Runs the Python blocks of the Windows README and REFERENCE exactly as
written, natively, each as game.py in a folder whose name holds a space and
non-ASCII characters, the ranking under a scratch XDG_DATA_HOME:

  - the low-level sample, beside the archive's topten_host.py, the native
    library under the name the module loads here (libtopten_host.so) and
    the native program under the name the sample gives it (topten.exe);
  - the package's quick start, in a fresh venv with only the package
    installed offline from WHEEL (the Linux wheel: the same modules as the
    Windows ones, with this platform's library and program).

A native interpreter cannot load the archive's Windows DLL, and there is no
Python under Wine.

    check-readme-python.py README_TEMPLATE MAKE_README BINDING LIBRARY PROGRAM WHEEL_DIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "kit"))
import doc_blocks  # noqa: E402


def run(game, python, scratch):
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(scratch, "data"), PYTHONDONTWRITEBYTECODE="1")
    env.pop("TOPTEN_HOST_LIBRARY", None)
    env.pop("PYTHONPATH", None)
    # From another working folder: the sample finds its files itself.
    done = subprocess.run([python, os.path.join(game, "game.py")], cwd=scratch, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def main():
    template, make_readme, binding, library, program, wheel_dir = sys.argv[1:7]
    (wheel,) = glob.glob(os.path.join(wheel_dir, "*.whl"))
    with tempfile.TemporaryDirectory() as scratch:
        texts = {}
        for document in ("README", "REFERENCE"):
            made = os.path.join(scratch, f"{document}.md")
            subprocess.run([sys.executable, make_readme,
                            os.path.join(os.path.dirname(template), f"{document}-release.md"), made,
                            "--platform=windows", "TOPTEN_VERSION=0"], check=True)
            texts[document] = open(made, encoding="utf-8").read()
        test = "release_readme_python_sample"
        quick = doc_blocks.claimed(test, "windows", "README.md", texts["README"])
        reference = doc_blocks.claimed(test, "windows", "REFERENCE.md", texts["REFERENCE"])
        samples = [code for _, language, code, _ in quick + reference if language == "python"]
        low = [sample for sample in samples if "import topten_host" in sample]
        package = [sample for sample in samples if re.search(r"^import topten$", sample, re.M)]
        if len(samples) != 2 or len(low) != 1 or len(package) != 1:
            sys.exit(f"want the low-level sample and the package's quick start, "
                     f"found {len(samples)} Python blocks")
        # The install line names the wheel of a 64-bit Python, which only
        # Windows runs: here the Linux wheel, of the same modules, stands in.
        installs = [code for _, language, code, _ in quick if language == "bat"]
        if installs != ["py -m pip install --no-index python\\topten-0-py3-none-win_amd64.whl\n"]:
            sys.exit(f"the quick start's install line is not the offline install of the wheel: "
                     f"{installs}")

        game = os.path.join(scratch, "game Zoë ランキング")
        os.makedirs(game)
        with open(os.path.join(game, "game.py"), "w", encoding="utf-8") as out:
            out.write(low[0])
        shutil.copy(binding, os.path.join(game, "topten_host.py"))
        shutil.copy(library, os.path.join(game, "libtopten_host.so"))
        shutil.copy(program, os.path.join(game, "topten.exe"))
        code, output = run(game, sys.executable, scratch)
        ranking = os.path.join(scratch, "data", "YourGame", "ranking.txt")
        if code != 0 or "Place 1\n" not in output or "1 花子 78400\n" not in output \
                or not os.path.exists(ranking):
            sys.exit(f"the README's low-level Python sample, run as written, gives {code}:\n{output}")
        os.remove(ranking)

        venv = os.path.join(scratch, "venv Zoë")
        subprocess.run([sys.executable, "-m", "venv", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        subprocess.run([python, "-m", "pip", "install", "--isolated", "--no-index", "--quiet",
                        "--disable-pip-version-check", "--no-cache-dir", wheel], check=True)
        with open(os.path.join(game, "game.py"), "w", encoding="utf-8") as out:
            out.write(package[0])
        code, output = run(game, python, scratch)
        if code != 0 or not output.startswith("Place 1\n1 Zoe 78400\n2  0\n") \
                or not os.path.exists(ranking):
            sys.exit(f"the README's Python quick start, run as written, gives {code}:\n{output}")
    print("the README's Python blocks run as written: the low-level sample and the package's "
          "quick start each enter their result in place 1")


if __name__ == "__main__":
    main()
